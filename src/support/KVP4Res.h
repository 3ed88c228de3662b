// KVP4Res: the companion library of the board's family: common dialogs, the OS name and byte-wise
// helpers for double-byte text. The dialogs belong to the user-interface library (KVP4Res.cpp);
// the text helpers and the OS name to the core library (KVP4ResText.cpp). The plug-in bridge lives
// with the plug-in code, in plugin/KVP4Plugin.h.
//
// Texts cross this boundary as the platform's ANSI code page does: where a caller hands bytes,
// they are Shift-JIS. Values passed by reference are in/out, as the callers expect.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>

class QWidget;

namespace KVP4Res {

// The 16-byte date record of the date picker: eight 16-bit fields in this order.
struct DateRecord {
  int16_t wYear = 0, wMonth = 0, wDayOfWeek = 0, wDay = 0;
  int16_t wHour = 0, wMinute = 0, wSecond = 0, wMilliseconds = 0;
};
static_assert(sizeof(DateRecord) == 16);

using CustomColors = std::array<uint32_t, 17>;

// The dialogs behind the library calls. Tests install their own so that nothing modal opens.
class Dialogs {
public:
  virtual ~Dialogs() = default;
  // Returns 1 when the user asks to apply the settings to every cell, 0 for this cell only,
  // -1 when cancelled (the values then come back unchanged).
  virtual int32_t digitSettings(QWidget* owner, int16_t keta, int16_t& zeroMode, int16_t& shift,
                                int16_t& fillZero);
  virtual int32_t about(QWidget* owner, int32_t kind, const QString& text);
  virtual int32_t pickDate(QWidget* owner, DateRecord& date);
  // filter: description / pattern pairs, each item ended by NUL.
  virtual QString openFile(QWidget* owner, const QString& filter, const QString& initial,
                           const QString& title);
  virtual QString pickFolder(QWidget* owner, const QString& prompt);
  virtual int32_t chooseColor(QWidget* owner, uint32_t& color, CustomColors& custom);
};
Dialogs& dialogs();
void setDialogs(Dialogs* d);  // nullptr restores the real dialogs

// What the digit settings dialog previews: a cell of `keta` digits showing `sample` with the
// settings chosen. The digit control provides it (DegitPreviewFace); without one, no preview.
using DigitPreview = std::function<QImage(int16_t keta, int32_t sample, int16_t zeroMode,
                                          int16_t fillZero, int16_t shift)>;
void SetDigitPreview(DigitPreview preview);

int32_t Call_dlg100(QWidget* owner, int16_t keta, int16_t& zeroMode, int16_t& shift,
                    int16_t& fillZero);
int32_t Call_dlg110(QWidget* owner, int32_t kind, const QByteArray& sjisText);
int32_t Call_dlg111(QWidget* owner, DateRecord& date);
QString Kv3FileDlg(QWidget* owner, int32_t reserved, const QString& filter,
                   const QString& initial, const QString& title);
QString Kv3FolderDlg(QWidget* owner, const QString& prompt);
int32_t Kv3ChooseColor(QWidget* owner, uint32_t& color, CustomColors& custom);

QString GetOsInfo();

// Byte-wise helpers over the Shift-JIS form of the text.
int32_t LenB_ASCII(const QByteArray& sjis);
int32_t LenB_ASCII(const QString& text);
// `length` bytes from the 1-based byte position `start`; empty past the end.
QByteArray MidB_ASCII(const QByteArray& sjis, int32_t start, int32_t length);
QString MidB_ASCII(const QString& text, int32_t start, int32_t length);

// Splits a NUL-separated filter into (description, pattern) pairs.
QList<QPair<QString, QString>> ParseFilter(const QString& filter);
// The chooser's labels for a NUL-separated filter: a description that already ends with its
// patterns in parentheses is shown as it is, any other gets them added.
QStringList NameFilters(const QString& filter);

}  // namespace KVP4Res
