// KVP4Plugin: the companion library's bridge to ticket plug-ins (.4SP). The program never reads a
// plug-in itself; it hands the path to these four functions, which read the plug-in's ticket
// description (src/plugin/SeirikenPlugin.h) and answer or draw for it. Nothing in a plug-in runs.
//
// Where the library took a window handle or a device context, these take the Qt object. The
// stop name, date and time cross as Shift-JIS buffers, as the board's callers hand them; the
// path stays a QString, since a Linux file name need not fit in CP932.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

class QPaintDevice;
class QPainter;
class QWidget;

// The 56-byte capability record, fourteen signed 32-bit fields in the library's order. The
// caller zeroes it before KV4_GetPlgInfo fills it.
struct PlgInfo {
  int32_t Reserved = 0;
  int32_t PrevWidth = 0;   // preview area, twips
  int32_t PrevHeight = 0;  // twips
  int32_t CanDate = 0;     // 1 = prints the date; any other value = does not
  int32_t CanTime = 0;
  int32_t CanKeitou = 0;
  int32_t CanTeimei = 0;
  int32_t CanBarcode = 0;  // 1 = prints bar codes; the next five fields matter only then
  int32_t BarcodeNum = 0;
  int32_t KeitouMax = 0;   // highest route number, the range starting at 1
  int32_t BarcodeMode = 0; // 1 = serial numbering, else route number plus direction flag
  int32_t TeiFrom = 0;
  int32_t TeiTo = 0;
  int32_t CorpChange = 0;  // 1 or more = has a company list to switch between
};
static_assert(sizeof(PlgInfo) == 56);

// 0 when the file is not a usable plug-in (missing, not text, not our format, out-of-range
// values); otherwise 1 and the record is filled.
int32_t KV4_GetPlgInfo(const QString& path, PlgInfo& info);

// Puts the plug-in's comment into a multi-line text box (QPlainTextEdit, QTextEdit or
// QLineEdit). Returns 0 and leaves the box alone when the plug-in does not load.
int32_t KV4_SetPlgComment(const QString& path, QWidget* textBox);

// Adds the plug-in's company names to a combo box (QComboBox) or list (QListWidget).
int32_t KV4_SetCorpAddList(const QString& path, QWidget* list);

// Draws the whole ticket into the preview area's paint device (top-left at the origin, one
// pixel for 15 twips). A plug-in that does not load draws nothing. chimei, date and time are
// Shift-JIS buffers; the library may write into them (this one never does).
int32_t KV4_DrawSeiriken(const QString& path, QPaintDevice* dc, QByteArray& chimei,
                         QByteArray& date, QByteArray& time, int32_t keitou, int16_t seiriNum,
                         int16_t recordNo, int16_t corpIndex);
// The same onto a painter the caller already holds (its state is restored afterwards).
int32_t KV4_DrawSeiriken(const QString& path, QPainter* dc, QByteArray& chimei, QByteArray& date,
                         QByteArray& time, int32_t keitou, int16_t seiriNum, int16_t recordNo,
                         int16_t corpIndex);

// The texts the two handle-taking calls put into their controls, for callers without one.
// Empty when the plug-in does not load.
QString KV4_PlgCommentText(const QString& path);
QStringList KV4_CorpNames(const QString& path);
