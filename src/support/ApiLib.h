// ApiLib: our stand-in for the platform services the board relies on (files, units, the
// Shift-JIS codec, program name, date and time texts, message boxes, waiting while painting).
#pragma once

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>

class QEvent;
class QObject;

class QWidget;

namespace ApiLib {

// ---- files and units -------------------------------------------------------------------
bool FileExists(const QString& path);  // false for an empty path and for folders

// The board was designed in twips; the screen is 96 dpi logical, 15 twips a pixel.
constexpr int TwipsPerPixel = 15;
int TwipsToPx(int twips);
int PxToTwips(int px);

// Colours travel as 0x00BBGGRR.
QColor ColorFromBgr(uint32_t bgr);
uint32_t BgrFromColor(const QColor& color);

// ---- Shift-JIS (code page 932) ---------------------------------------------------------
// The files and plug-ins speak CP932; the rest of the program speaks QString. Characters that
// CP932 cannot hold become '?', as the platform's own conversion did.
QByteArray ToSjis(const QString& text);
QString FromSjis(const QByteArray& bytes);

// ---- the program -----------------------------------------------------------------------
// The base name is the model number the board shows ("K31_000"); the settings file carries it.
QString ProgramBaseName();
QString ProgramDir();
// Tests and tools run under another binary name: let them say what the program is.
void SetProgramPath(const QString& path);

// ---- date and time ---------------------------------------------------------------------
class Clock {
public:
  virtual ~Clock() = default;
  virtual QDateTime now() const;
};
Clock& clock();
void setClock(Clock* clock);  // nullptr restores the system clock
QDateTime Now();
QString DateText(const QDateTime& t);  // mm-dd-yyyy, as other components take the date
QString TimeText(const QDateTime& t);  // hh:mm:ss, 24-hour
QString SlashDateText(const QDate& d); // yyyy/mm/dd, the form a fixed ticket date is kept in

// ---- message boxes ---------------------------------------------------------------------
enum class MsgIcon { None, Critical, Question, Exclamation, Information };
enum class MsgButtons { Ok, YesNo };
enum class MsgResult { Ok, Yes, No };

struct MessageRequest {
  QString text;
  QString title;  // empty: the program's own title
  MsgIcon icon = MsgIcon::None;
  MsgButtons buttons = MsgButtons::Ok;
};

// The base service has no window: it writes the text to the error stream and answers No to a
// question. The user-interface library installs the real boxes (support/MessageBoxes.h).
class MessageBoxService {
public:
  virtual ~MessageBoxService() = default;
  virtual MsgResult show(QWidget* owner, const MessageRequest& request);
};

// Tests install this one: it records every box and answers from a queue (Yes / Ok by default).
class RecordingMessageBox : public MessageBoxService {
public:
  MsgResult show(QWidget* owner, const MessageRequest& request) override;
  QList<MessageRequest> shown;
  QList<MsgResult> answers;
};

MessageBoxService& messageBoxService();
void setMessageBoxService(MessageBoxService* service);  // nullptr restores the real one
// The real one: the window boxes of the user-interface library, once it installs them.
void setRealMessageBoxService(MessageBoxService* service);
MsgResult MsgBox(const QString& text, MsgButtons buttons = MsgButtons::Ok,
                 MsgIcon icon = MsgIcon::None, const QString& title = QString(),
                 QWidget* owner = nullptr);
QString ProgramTitle();  // what a box without a title of its own shows

// ---- waiting ---------------------------------------------------------------------------
// Lets pending window events run once (the board's one yield).
void DoEvents();

// A wait that blocks the operator but keeps every window painting: a local event loop with the
// user's input swallowed for its length. Tests swap in a wait that only records.
class Waiter {
public:
  virtual ~Waiter() = default;
  virtual void wait(int ms);
  // Waits until done() is true or timeoutMs passes (a synchronous sound, say). With a `wakeFd`
  // (an eventfd that whoever changes the state writes to) done() is looked at when the fd
  // becomes readable and every `checkMs`, not polled.
  virtual void waitUntil(const std::function<bool()>& done, int timeoutMs, int wakeFd = -1,
                         int checkMs = 5);
  // The time the waits run on, in milliseconds that never go back: the wall clock's, or the
  // ride's where a wait stands in for it (a recording steps the ride's clock while it waits).
  // Whoever measures a time inside a wait measures it on this.
  virtual int64_t msecs() const;
};
Waiter& waiter();
void setWaiter(Waiter* w);  // nullptr restores the real one
void WaitPainting(int ms);

// The few events a wait lets through although it holds the operator's input back: those that
// end what the board waits for ("■" ends a synchronous sound). Each owner adds one test of its
// own and removes it before it goes.
using WaitPassThrough = std::function<bool(QObject* receiver, QEvent* event)>;
void addWaitPassThrough(const QObject* owner, WaitPassThrough passes);
void removeWaitPassThrough(const QObject* owner);
// Whether a wait lets `event` through.
bool WaitLetsThrough(QObject* receiver, QEvent* event);

}  // namespace ApiLib
