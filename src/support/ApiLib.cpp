// ApiLib: platform services over Qt and glibc.
#include "support/ApiLib.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iconv.h>
#include <memory>
#include <unistd.h>
#include <utility>
#include <vector>

namespace ApiLib {

bool FileExists(const QString& path) {
  if (path.isEmpty()) return false;
  QFileInfo info(path);
  return info.exists() && !info.isDir();
}

int TwipsToPx(int twips) {
  // Round half away from zero, as the platform's conversion of whole twips did.
  return twips >= 0 ? (twips + TwipsPerPixel / 2) / TwipsPerPixel
                    : -((-twips + TwipsPerPixel / 2) / TwipsPerPixel);
}

int PxToTwips(int px) { return px * TwipsPerPixel; }

QColor ColorFromBgr(uint32_t bgr) {
  return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

uint32_t BgrFromColor(const QColor& c) {
  return uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16);
}

namespace {

// One converter per direction and thread: opening one costs far more than converting a name.
class Converter {
public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }

private:
  iconv_t cd_;
};

// Invalid or unconvertible input is replaced, never fatal.
QByteArray convert(const Converter& conv, bool fromUtf8, const QByteArray& in,
                   const QByteArray& bad) {
  if (!conv.ok()) return QByteArray();
  iconv_t cd = conv.get();
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // a fresh shift state
  QByteArray out;
  out.reserve(in.size() * 2 + 4);
  char buf[1024];
  char* src = const_cast<char*>(in.constData());
  size_t srcLeft = size_t(in.size());
  while (srcLeft > 0) {
    char* dst = buf;
    size_t dstLeft = sizeof buf;
    size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    out.append(buf, int(dst - buf));
    if (r == size_t(-1)) {
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL: skip one input unit and put the replacement in its place.
      out.append(bad);
      size_t skip = 1;
      if (fromUtf8) {
        unsigned char lead = static_cast<unsigned char>(*src);
        skip = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (skip > srcLeft) skip = srcLeft;
      }
      src += skip;
      srcLeft -= skip;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  return out;
}

}  // namespace

QByteArray ToSjis(const QString& text) {
  if (text.isEmpty()) return QByteArray();
  thread_local const Converter toSjis("CP932", "UTF-8");
  return convert(toSjis, true, text.toUtf8(), QByteArray("?"));
}

QString FromSjis(const QByteArray& bytes) {
  if (bytes.isEmpty()) return QString();
  thread_local const Converter fromSjis("UTF-8", "CP932");
  return QString::fromUtf8(convert(fromSjis, false, bytes, QByteArray("\xE3\x83\xBB")));  // ・
}

namespace {
QString& programPathOverride() {
  static QString path;
  return path;
}
QString programPath() {
  if (!programPathOverride().isEmpty()) return programPathOverride();
  if (QCoreApplication::instance()) return QCoreApplication::applicationFilePath();
  return QStringLiteral("K31_000");
}
}  // namespace

void SetProgramPath(const QString& path) { programPathOverride() = path; }

QString ProgramBaseName() { return QFileInfo(programPath()).completeBaseName(); }

QString ProgramDir() { return QFileInfo(programPath()).absolutePath(); }

QDateTime Clock::now() const { return QDateTime::currentDateTime(); }

namespace {
Clock& systemClock() {
  static Clock c;
  return c;
}
Clock* currentClock = nullptr;
}  // namespace

Clock& clock() { return currentClock ? *currentClock : systemClock(); }
void setClock(Clock* c) { currentClock = c; }
QDateTime Now() { return clock().now(); }

QString DateText(const QDateTime& t) { return t.date().toString(QStringLiteral("MM-dd-yyyy")); }
QString TimeText(const QDateTime& t) { return t.time().toString(QStringLiteral("HH:mm:ss")); }
QString SlashDateText(const QDate& d) { return d.toString(QStringLiteral("yyyy/MM/dd")); }

QString ProgramTitle() { return ProgramBaseName(); }

// Without the user-interface library there is no window to show: the text goes to the error
// stream, and a question counts as No.
MsgResult MessageBoxService::show(QWidget*, const MessageRequest& r) {
  std::fprintf(stderr, "%s\n", qPrintable(QString(r.text).replace(QStringLiteral("\r\n"), QStringLiteral(" "))));
  return r.buttons == MsgButtons::YesNo ? MsgResult::No : MsgResult::Ok;
}

MsgResult RecordingMessageBox::show(QWidget*, const MessageRequest& r) {
  shown.append(r);
  if (!answers.isEmpty()) return answers.takeFirst();
  return r.buttons == MsgButtons::YesNo ? MsgResult::Yes : MsgResult::Ok;
}

namespace {
MessageBoxService& textBoxes() {
  static MessageBoxService s;
  return s;
}
MessageBoxService* realBoxes = nullptr;
MessageBoxService* currentBoxes = nullptr;
}  // namespace

MessageBoxService& messageBoxService() {
  if (currentBoxes) return *currentBoxes;
  return realBoxes ? *realBoxes : textBoxes();
}
void setMessageBoxService(MessageBoxService* s) { currentBoxes = s; }
void setRealMessageBoxService(MessageBoxService* s) { realBoxes = s; }

MsgResult MsgBox(const QString& text, MsgButtons buttons, MsgIcon icon, const QString& title,
                 QWidget* owner) {
  return messageBoxService().show(owner, MessageRequest{text, title, icon, buttons});
}

void DoEvents() {
  if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

namespace {

std::vector<std::pair<const QObject*, WaitPassThrough>>& passThroughs() {
  static std::vector<std::pair<const QObject*, WaitPassThrough>> list;
  return list;
}

// Swallows what the operator does while the board is busy; painting and timers go on.
class InputSwallower : public QObject {
public:
  bool eventFilter(QObject* receiver, QEvent* e) override {
    switch (e->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
      case QEvent::Wheel:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::Shortcut:
      case QEvent::ShortcutOverride:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
      case QEvent::Close:
        if (WaitLetsThrough(receiver, e)) return false;
        e->ignore();
        return true;
      default:
        return false;
    }
  }
};

}  // namespace

void addWaitPassThrough(const QObject* owner, WaitPassThrough passes) {
  removeWaitPassThrough(owner);
  if (owner && passes) passThroughs().emplace_back(owner, std::move(passes));
}

void removeWaitPassThrough(const QObject* owner) {
  auto& list = passThroughs();
  list.erase(std::remove_if(list.begin(), list.end(),
                            [owner](const auto& p) { return p.first == owner; }),
             list.end());
}

bool WaitLetsThrough(QObject* receiver, QEvent* event) {
  // A copy: what the event starts may add or remove a test.
  const auto list = passThroughs();
  for (const auto& p : list)
    if (p.second(receiver, event)) return true;
  return false;
}

int64_t Waiter::msecs() const {
  static const QElapsedTimer since = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return since.elapsed();
}

void Waiter::wait(int ms) {
  waitUntil([] { return false; }, ms);
}

void Waiter::waitUntil(const std::function<bool()>& done, int timeoutMs, int wakeFd, int checkMs) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  InputSwallower swallower;
  app->installEventFilter(&swallower);
  QElapsedTimer elapsed;
  elapsed.start();
  QEventLoop loop;
  auto look = [&] {
    if (done() || elapsed.elapsed() >= timeoutMs) loop.quit();
  };
  QTimer tick;
  tick.setInterval(std::max(1, checkMs));
  QObject::connect(&tick, &QTimer::timeout, &loop, look);
  // The end itself, to the millisecond, without a short tick.
  QTimer end;
  end.setSingleShot(true);
  QObject::connect(&end, &QTimer::timeout, &loop, look);
  std::unique_ptr<QSocketNotifier> notifier;
  if (wakeFd >= 0) {
    notifier = std::make_unique<QSocketNotifier>(wakeFd, QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, &loop, [&] {
      uint64_t count = 0;
      // Emptied here so that it wakes us again only for the next change.
      while (::read(wakeFd, &count, sizeof count) == ssize_t(sizeof count)) {
      }
      look();
    });
  }
  if (!done() && timeoutMs > 0) {
    tick.start();
    end.start(timeoutMs);
    loop.exec();
  }
  app->removeEventFilter(&swallower);
}

namespace {
Waiter& realWaiter() {
  static Waiter w;
  return w;
}
Waiter* currentWaiter = nullptr;
}  // namespace

Waiter& waiter() { return currentWaiter ? *currentWaiter : realWaiter(); }
void setWaiter(Waiter* w) { currentWaiter = w; }
void WaitPainting(int ms) { waiter().wait(ms); }

}  // namespace ApiLib
