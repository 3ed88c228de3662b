// Thousands of random operator actions on the running board (console keypad and lists, steps,
// display clear, late night, backlight, tape, the options dialog), with good and bad fare
// files. After every action the route state must describe the table actually loaded, no modal
// wait may be left running, and memory must not creep up over the run.
// The seed is printed first; K31_SOAK_SEED=<n> replays a failing run.
#include "route/FareFiles.h"
#include "TestSupport.h"
#include "app/Program.h"
#include "route/DataIo.h"
#include "console/frmCtl.h"
#include "controls/ChimeiCtl_A.h"
#include "panel/Form1.h"
#include "settings/SettingsRecord.h"
#include "settings/frmOption.h"
#include "sound/Speech.h"
#include "sound/mdlM_Tape.h"
#include "sound/mdlSndAPI.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

#include "reliability/ProcMemory.h"

using namespace consoletest;

namespace {

class QuietVoice : public sound::Voice {
public:
  void Speak(const QString&) override { status = sound::kSpeechSpeaking; }
  void Stop() override { status = sound::kSpeechIdle; }
  int32_t Status() override { return status; }
  void ShowAdjust(QWidget*, const QString&) override {}
  int32_t status = sound::kSpeechIdle;
};

void sendMouse(QWidget* w, QEvent::Type type, QPoint pos) {
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), Qt::LeftButton, held, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

// A click as the operator makes it; a disabled control takes none, as on screen.
bool click(QWidget* w) {
  if (!w || !w->isEnabled()) return false;
  const QPoint c = w->rect().center();
  sendMouse(w, QEvent::MouseButtonPress, c);
  sendMouse(w, QEvent::MouseButtonRelease, c);
  return true;
}

bool clickRow(QListWidget* list, int row) {
  if (!list || !list->isEnabled() || row < 0 || row >= list->count()) return false;
  list->scrollToItem(list->item(row));
  const QPoint c = list->visualItemRect(list->item(row)).center();
  sendMouse(list->viewport(), QEvent::MouseButtonPress, c);
  sendMouse(list->viewport(), QEvent::MouseButtonRelease, c);
  return true;
}

QByteArray readSample(const char* name) {
  QFile f(QStringLiteral(K31_SOURCE_DIR "/data/sample/") + QLatin1String(name));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Aborts the whole run when one action hangs outside any event loop, where no timer can fire.
class HangGuard {
public:
  explicit HangGuard(unsigned seed) : seed_(seed), thread_([this] { run(); }) {}
  ~HangGuard() {
    {
      std::lock_guard<std::mutex> l(m_);
      done_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  void beat(int action) { action_.store(action); beats_.fetch_add(1); }

private:
  void run() {
    std::unique_lock<std::mutex> l(m_);
    long last = -1;
    while (!done_) {
      if (cv_.wait_for(l, std::chrono::seconds(60), [this] { return done_; })) return;
      const long now = beats_.load();
      if (now == last) {
        std::fprintf(stderr, "soak: action %d has run for over a minute (K31_SOAK_SEED=%u)\n",
                     action_.load(), seed_);
        std::abort();
      }
      last = now;
    }
  }
  unsigned seed_;
  std::atomic<int> action_{0};
  std::atomic<long> beats_{0};
  std::mutex m_;
  std::condition_variable cv_;
  bool done_ = false;
  std::thread thread_;
};

class OperatorSoak : public ::testing::Test {
protected:
  testsupport::Stubs stubs;
  FareDir fares;
  FareDir tapes;
  testsupport::LampTestClock rideClock;
  std::unique_ptr<Program> program;

  void SetUp() override {
    // Good routes of several lengths, and the broken files an operator's folder may hold.
    fares.write(QStringLiteral("12.hy3"), readSample("12.hy3"));
    fares.writeStops(QStringLiteral("5"), 5);
    fares.writeStops(QStringLiteral("301"), 301);
    fares.write(QStringLiteral("7.hy3"), Int16Bytes(0));
    fares.write(QStringLiteral("8.hy3"), DataIo::EncodeFareData(MakeStops(4)).left(700));
    fares.write(QStringLiteral("302.hy3"), Int16Bytes(302) + DataIo::EncodeFareData(MakeStops(302)).mid(2));
    fares.write(QStringLiteral("33.hy3"), Int16Bytes(-3));
    fares.write(QStringLiteral("44.hy3"), QByteArray());
    tapes.write(QStringLiteral("12Tp.csv"), readSample("12Tp.csv"));
    tapes.write(QStringLiteral("5tp.csv"), ApiLib::ToSjis(QStringLiteral("発車します,1,1\r\n次は終点です,1,2\r\n")));
    tapes.write(QStringLiteral("301tp.csv"), ApiLib::ToSjis(QStringLiteral("一,x,1\r\n")));  // a bad flag

    dialogDriver.setSingleShot(true);
    QObject::connect(&dialogDriver, &QTimer::timeout, [this] { driveDialog(); });
    program = std::make_unique<Program>(&rideClock.clock);
    program->tape().setVoiceFactory([] { return std::make_unique<QuietVoice>(); });
    rideClock.follow(program->ride());
    program->Start();
    SettingsRecord& live = program->settings();
    live.dataDir.FareDataDir = fares.path();
    live.dataDir.TapeDataDir = tapes.path();
    // No sound files: the sound paths are run, nothing reaches a device.
    SoundInfo& s = live.sound;
    for (QString* p : {&s.RouteSetSound, &s.ResetSound, &s.StepSound, &s.StepSound1, &s.StepSound2,
                       &s.StepSound3, &s.PreTapeSound, &s.PreTapeSound1, &s.PreTapeSound2, &s.PreTapeSound3})
      p->clear();
    // The ticket preview on, drawn by a sample plug-in at every display update.
    live.seiriken.UseSeiriPrev = 1;
    live.seiriken.SeiriPlgFile = QStringLiteral(K31_SOURCE_DIR "/data/plugins/Barcode.4SP");
  }
  void TearDown() override {
    program.reset();
  }

  frmCtl& ctl() { return program->console(); }
  frmOption& options() { return program->options(); }
  template <class W = QWidget>
  W* find(QWidget& in, const QString& name) {
    return in.findChild<W*>(name);
  }
  QWidget* key(const QString& k) { return find(ctl(), QStringLiteral("CommandButton1_") + k); }

  static QString routeText(std::mt19937& rng) {
    static const char* const routes[] = {"12", "00012", "5", "301", "7", "8", "302", "33", "44", "9", "0", "99999"};
    std::uniform_int_distribution<int> pick(0, int(std::size(routes)));
    const int i = pick(rng);
    if (i < int(std::size(routes))) return QString::fromLatin1(routes[i]);
    return QString::number(std::uniform_int_distribution<int>(0, 99999)(rng));
  }
  static QString sectionText(std::mt19937& rng) {
    const int kind = std::uniform_int_distribution<int>(0, 9)(rng);
    if (kind < 6) return QString::number(std::uniform_int_distribution<int>(1, 12)(rng));
    if (kind < 8) return QString::number(std::uniform_int_distribution<int>(0, 999)(rng));
    return kind == 8 ? QStringLiteral("0") : QStringLiteral("300");
  }

  void keypadRoute(std::mt19937& rng) {
    click(key(QStringLiteral("10")));
    for (QChar c : routeText(rng)) click(key(c));
    click(key(QStringLiteral("11")));
    for (QChar c : sectionText(rng)) click(key(c));
    // Now and then a stray key press on top.
    if (rng() % 8 == 0) click(key(QString::number(rng() % 12)));
    click(find(ctl(), QStringLiteral("Command1_1")));
  }
  void listRoute(std::mt19937& rng) {
    const QString route = routeText(rng).rightJustified(5, QLatin1Char('0')).right(5);
    const QString section = sectionText(rng).rightJustified(3, QLatin1Char('0')).right(3);
    for (int i = 0; i < 5; ++i)
      clickRow(find<QListWidget>(ctl(), QStringLiteral("List2_%1").arg(i)), route[i].digitValue());
    for (int i = 0; i < 3; ++i)
      clickRow(find<QListWidget>(ctl(), QStringLiteral("List3_%1").arg(i)), section[i].digitValue());
    click(find(ctl(), QStringLiteral("Command1_0")));
  }
  void tapeStep(std::mt19937& rng) {
    static const char* const names[] = {"cmdTapeNext", "cmdTapeBack", "cmdTapeStop"};
    const int i = int(rng() % 3);
    if (QWidget* b = find(ctl(), QString::fromLatin1(names[i]))) {
      click(b);
    } else if (i == 0) {
      if (program->tape().Frame().buttonsEnabled) program->tape().cmdTapeNext_Click();
    } else if (i == 1) {
      if (program->tape().Frame().buttonsEnabled) program->tape().cmdTapeBack_Click();
    } else {
      program->tape().TapeStop();
    }
  }
  // "設定..." opens the dialog modally; the operator changes a few things and presses OK.
  bool optionsRound(std::mt19937& rng) {
    QWidget* open = find(ctl(), QStringLiteral("Command4"));
    if (!open || !open->isEnabled()) return false;
    dialogPick = rng();
    dialogSeen = false;
    dialogDriver.start(0);
    click(open);
    dialogDriver.stop();  // never left waiting for a later action's event loop
    return true;
  }
  void driveDialog() {
    dialogSeen = options().isVisible();
    std::mt19937 local(dialogPick);
    for (int n = 0; n < 3; ++n) {
      const int i = int(local() % 5);
      if (local() % 2) {
        click(find(options(), QStringLiteral("Check3_%1").arg(i)));
      } else if (auto* combo = find<QComboBox>(options(), QStringLiteral("Combo4_%1").arg(i))) {
        if (combo->isEnabled() && combo->count() > 0) combo->setCurrentIndex(int(local() % unsigned(combo->count())));
      }
    }
    click(find(options(), QStringLiteral("Command4")));
  }
  QTimer dialogDriver;
  unsigned dialogPick = 0;
  bool dialogSeen = false;

  // One random action; returns its name for the failure message.
  const char* act(std::mt19937& rng) {
    const int kind = std::uniform_int_distribution<int>(0, 99)(rng);
    if (kind < 12) return keypadRoute(rng), "keypad route";
    if (kind < 18) return listRoute(rng), "list route";
    if (kind < 44) return click(find(ctl(), QStringLiteral("Command2_1"))), "step forward";
    if (kind < 62) return click(find(ctl(), QStringLiteral("Command2_0"))), "step back";
    if (kind < 67) return click(find(ctl(), QStringLiteral("Check1"))), "display clear";
    if (kind < 72) return click(find(ctl(), QStringLiteral("Check2"))), "late night";
    if (kind < 77) return click(find(ctl(), QStringLiteral("Option4_%1").arg(rng() % 3))), "backlight";
    if (kind < 88) return tapeStep(rng), "tape";
    if (kind < 91) {
      auto* bar = find<QScrollBar>(ctl(), QStringLiteral("HScroll1_%1").arg(rng() % 2));
      if (bar && bar->isEnabled()) bar->setValue(bar->minimum() + int(rng() % unsigned(bar->maximum() - bar->minimum() + 1)));
      return "scroll bar";
    }
    if (kind < 94) {
      if (auto* frame = find(ctl(), QStringLiteral("Frame1_%1").arg(rng() % 2)))
        sendMouse(frame, QEvent::MouseButtonDblClick, QPoint(4, 120));
      return "swap input panels";
    }
    if (kind < 96) return click(find(ctl(), QStringLiteral("CommandButton1_%1").arg(rng() % 12))), "stray key";
    return optionsRound(rng) ? "options dialog" : "options button (disabled)";
  }
};

}  // namespace

TEST_F(OperatorSoak, RandomActionsKeepTheBoardConsistent) {
  unsigned seed = 20261224;
  if (const QByteArray env = qgetenv("K31_SOAK_SEED"); !env.isEmpty()) seed = unsigned(env.toULongLong());
  std::printf("soak seed: %u (K31_SOAK_SEED=%u replays it)\n", seed, seed);
  std::fflush(stdout);
  RecordProperty("seed", int(seed));
  std::mt19937 rng(seed);

  const int actions = reliability::kUnderAsan ? 4000 : 20000;
  const int firstThousand = 1000;
  long rssAfterFirst = 0;
  HangGuard guard(seed);

  // A modal wait left running past 5 s fails the run and is taken down so the test ends.
  bool stuck = false;
  QTimer watchdog;
  watchdog.setSingleShot(true);
  watchdog.setInterval(5000);
  QObject::connect(&watchdog, &QTimer::timeout, [&] {
    stuck = true;
    if (QWidget* modal = QApplication::activeModalWidget()) modal->hide();
    options().hide();
  });

  int routeSettings = 0, loadsOk = 0, messages = 0, dialogs = 0;
  QElapsedTimer clock;
  clock.start();
  for (int a = 1; a <= actions; ++a) {
    guard.beat(a);
    dialogSeen = false;
    watchdog.start();
    const char* what = act(rng);
    watchdog.stop();
    const std::string where = std::string("action ") + std::to_string(a) + " (" + what + "), seed " + std::to_string(seed);
    ASSERT_FALSE(stuck) << "a modal wait ran past 5 s at " << where;

    const DataIo::RouteData& r = program->ride().route();
    ASSERT_GE(r.RecordCount, 0) << where;
    ASSERT_LE(r.RecordCount, DataIo::kTableRecords) << where;
    if (r.loaded()) {
      ASSERT_GE(r.CurrentIndex, 0) << where;
      ASSERT_LT(r.CurrentIndex, r.RecordCount) << where;
      ASSERT_GE(r.StartSection, 1) << where;
      ASSERT_LE(r.StartSection, 300) << where;
    }
    ASSERT_GE(program->tape().TapePos(), 0) << where;
    ASSERT_LE(program->tape().TapePos(), std::max(program->tape().TapeCount(), 0)) << where;
    ASSERT_EQ(QApplication::activeModalWidget(), nullptr) << where;
    ASSERT_FALSE(options().isVisible()) << where;
    ASSERT_TRUE(ctl().isEnabled()) << where;
    ASSERT_TRUE(program->panel().isEnabled()) << where;
    if (std::string(what) == "options dialog") {
      ASSERT_TRUE(dialogSeen) << "the dialog never showed at " << where;
      ++dialogs;
    }
    for (const auto& box : stubs.boxes.shown) ASSERT_FALSE(box.text.isEmpty()) << where;
    const std::string kind = what;
    if (kind.find("route") != std::string::npos) {
      ++routeSettings;
      if (stubs.boxes.shown.isEmpty() && r.loaded()) ++loadsOk;
    }
    // A step shows the stop it lands on, unless the board is cleared.
    auto* clear = find<QCheckBox>(ctl(), QStringLiteral("Check1"));
    if (kind.rfind("step", 0) == 0 && r.loaded() && clear && !clear->isChecked() &&
        find(ctl(), QStringLiteral("Command2_1"))->isEnabled())
      ASSERT_EQ(program->panel().ChimeiCtl()->currentName(), r.table(r.CurrentIndex + 1).Chimei) << where;
    messages += int(stubs.boxes.shown.size());
    // What the stand-ins record would grow with the run: keep only this action's.
    stubs.boxes.shown.clear();
    stubs.waits.waits.clear();
    if (a == firstThousand) rssAfterFirst = reliability::ResidentKb();
  }
  const long rssEnd = reliability::ResidentKb();
  std::printf("soak: %d actions in %lld ms: %d route settings (%d loaded), %d messages, %d dialog rounds; "
              "VmRSS %ld kB after %d actions, %ld kB at the end\n",
              actions, static_cast<long long>(clock.elapsed()), routeSettings, loadsOk, messages, dialogs,
              rssAfterFirst, firstThousand, rssEnd);
  EXPECT_GT(loadsOk, 10);
  EXPECT_GT(messages, 10);
  EXPECT_GT(dialogs, 5);
  if (reliability::kUnderAsan) {
    std::printf("soak: memory check skipped under AddressSanitizer\n");
  } else {
    ASSERT_GT(rssAfterFirst, 0);
    EXPECT_LE(rssEnd, rssAfterFirst + 8 * 1024) << "memory grew from " << rssAfterFirst << " kB to " << rssEnd
                                                 << " kB, seed " << seed;
  }
}
