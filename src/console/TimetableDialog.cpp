// TimetableDialog: the window of the ride by the timetable.
#include "console/TimetableDialog.h"

#include "ride/Ride.h"
#include "ride/RideLog.h"
#include "ride/Timetable.h"
#include "settings/SettingsRecord.h"
#include "support/Clock.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

constexpr int kSpeeds[] = {1, 2, 5, 10, 30, 60};
constexpr int kRefreshMs = 250;

QString ClockText(int64_t ms) {
  if (ms < 0) return QStringLiteral("--:--:--");
  return timetable::TimeText(int32_t(ms / 1000));
}

QString Left(int64_t ms) {
  if (ms < 0) return QStringLiteral("--");
  const int64_t s = (ms + 999) / 1000;
  if (s >= 3600) return QStringLiteral("%1 時間 %2 分").arg(s / 3600).arg(s / 60 % 60);
  if (s >= 60) return QStringLiteral("%1 分 %2 秒").arg(s / 60).arg(s % 60);
  return QStringLiteral("%1 秒").arg(s);
}

}  // namespace

TimetableDialog::TimetableDialog(Ride& ride, TimetableRide& driver, RideLog& log, QWidget* parent)
    : QDialog(parent), ride_(ride), driver_(driver), log_(log) {
  setObjectName(QStringLiteral("TimetableDialog"));
  setWindowTitle(QStringLiteral("時刻表で運行"));
  // The console's own look: its colours and its face.
  if (parent) {
    setPalette(parent->palette());
    setFont(parent->font());
  }
  auto* top = new QVBoxLayout(this);

  auto* tripBox = new QGroupBox(QStringLiteral("便"), this);
  auto* tripForm = new QFormLayout(tripBox);
  route_ = new QLabel(tripBox);
  tripForm->addRow(QStringLiteral("系統"), route_);
  trip_ = new QComboBox(tripBox);
  trip_->setObjectName(QStringLiteral("cboTrip"));
  trip_->setAccessibleName(QStringLiteral("便"));
  tripForm->addRow(QStringLiteral("便(&B)"), trip_);
  interval_ = new QSpinBox(tripBox);
  interval_->setObjectName(QStringLiteral("spnInterval"));
  interval_->setRange(10, 3600);
  interval_->setValue(60);
  interval_->setSuffix(QStringLiteral(" 秒"));
  interval_->setAccessibleName(QStringLiteral("時刻表がないときの停留所の間隔"));
  tripForm->addRow(QStringLiteral("時刻表がないときの間隔"), interval_);
  top->addWidget(tripBox);

  auto* clockBox = new QGroupBox(QStringLiteral("時計"), this);
  auto* clockLayout = new QVBoxLayout(clockBox);
  realTime_ = new QRadioButton(QStringLiteral("実時刻 (今の時刻で、便の発車を待ちます)(&R)"), clockBox);
  realTime_->setObjectName(QStringLiteral("optRealTime"));
  simulated_ = new QRadioButton(QStringLiteral("模擬 (始発の少し前から)(&M)"), clockBox);
  simulated_->setObjectName(QStringLiteral("optSimulated"));
  simulated_->setChecked(true);
  auto* group = new QButtonGroup(this);
  group->addButton(realTime_);
  group->addButton(simulated_);
  speed_ = new QComboBox(clockBox);
  speed_->setObjectName(QStringLiteral("cboSpeed"));
  speed_->setAccessibleName(QStringLiteral("速さ"));
  for (const int s : kSpeeds) speed_->addItem(QStringLiteral("x%1").arg(s), s);
  auto* simRow = new QHBoxLayout;
  auto* speedLabel = new QLabel(QStringLiteral("速さ(&X)"), clockBox);
  speedLabel->setBuddy(speed_);
  simRow->addWidget(simulated_);
  simRow->addWidget(speedLabel);
  simRow->addWidget(speed_);
  simRow->addStretch();
  clockLayout->addWidget(realTime_);
  clockLayout->addLayout(simRow);
  auto* note = new QLabel(QStringLiteral("2 倍速以上では、放送が終わるまで時計を止めて待ちます。"), clockBox);
  note->setWordWrap(true);
  clockLayout->addWidget(note);
  connect(simulated_, &QRadioButton::toggled, speed_, &QWidget::setEnabled);
  top->addWidget(clockBox);

  auto* runBox = new QGroupBox(QStringLiteral("運行"), this);
  auto* runForm = new QFormLayout(runBox);
  delay_ = new QSpinBox(runBox);
  delay_->setObjectName(QStringLiteral("spnDelay"));
  delay_->setRange(0, TimetableRide::kMaxDelaySeconds);
  delay_->setSuffix(QStringLiteral(" 秒"));
  delay_->setAccessibleName(QStringLiteral("発車から表示を送るまで"));
  runForm->addRow(QStringLiteral("発車から表示を送るまで(&D)"), delay_);
  loop_ = new QCheckBox(QStringLiteral("繰り返し(&L)"), runBox);
  loop_->setObjectName(QStringLiteral("chkLoop"));
  sameTrip_ = new QCheckBox(QStringLiteral("同じ便を繰り返す"), runBox);
  sameTrip_->setObjectName(QStringLiteral("chkSameTrip"));
  loopPause_ = new QSpinBox(runBox);
  loopPause_->setObjectName(QStringLiteral("spnLoopPause"));
  loopPause_->setRange(0, 3600);
  loopPause_->setValue(30);
  loopPause_->setSuffix(QStringLiteral(" 秒"));
  loopPause_->setAccessibleName(QStringLiteral("次の便までの間"));
  auto* loopRow = new QHBoxLayout;
  loopRow->addWidget(loop_);
  loopRow->addWidget(new QLabel(QStringLiteral("次の便までの間"), runBox));
  loopRow->addWidget(loopPause_);
  loopRow->addWidget(sameTrip_);
  loopRow->addStretch();
  runForm->addRow(loopRow);
  auto* logRow = new QHBoxLayout;
  logLabel_ = new QLabel(QStringLiteral("なし"), runBox);
  logLabel_->setObjectName(QStringLiteral("lblLog"));
  auto* chooseLog = new QPushButton(QStringLiteral("運行記録(&K)..."), runBox);
  chooseLog->setObjectName(QStringLiteral("cmdLog"));
  logRow->addWidget(chooseLog);
  logRow->addWidget(logLabel_, 1);
  runForm->addRow(logRow);
  connect(chooseLog, &QPushButton::clicked, this, [this] {
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("運行記録"), logPath_,
                                                      QStringLiteral("CSV (*.csv)"));
    if (!path.isEmpty()) setLogPath(path);
  });
  top->addWidget(runBox);

  auto* buttons = new QHBoxLayout;
  start_ = new QPushButton(QStringLiteral("開始(&S)"), this);
  start_->setObjectName(QStringLiteral("cmdStart"));
  pause_ = new QPushButton(QStringLiteral("一時停止(&P)"), this);
  pause_->setObjectName(QStringLiteral("cmdPause"));
  stop_ = new QPushButton(QStringLiteral("停止(&T)"), this);
  stop_->setObjectName(QStringLiteral("cmdStop"));
  resume_ = new QPushButton(QStringLiteral("再開(&G)"), this);
  resume_->setObjectName(QStringLiteral("cmdResume"));
  for (QPushButton* b : {start_, pause_, stop_, resume_}) {
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  top->addLayout(buttons);

  auto* showBox = new QGroupBox(QStringLiteral("次の停留所"), this);
  auto* showForm = new QFormLayout(showBox);
  nextStop_ = new QLabel(showBox);
  nextStop_->setObjectName(QStringLiteral("lblNextStop"));
  nextTime_ = new QLabel(showBox);
  nextTime_->setObjectName(QStringLiteral("lblNextTime"));
  timeLeft_ = new QLabel(showBox);
  timeLeft_->setObjectName(QStringLiteral("lblTimeLeft"));
  clock_ = new QLabel(showBox);
  clock_->setObjectName(QStringLiteral("lblClock"));
  status_ = new QLabel(showBox);
  status_->setObjectName(QStringLiteral("lblStatus"));
  status_->setWordWrap(true);
  QFont big = nextStop_->font();
  big.setPointSizeF(big.pointSizeF() * 1.4);
  big.setBold(true);
  nextStop_->setFont(big);
  showForm->addRow(QStringLiteral("停留所"), nextStop_);
  showForm->addRow(QStringLiteral("時刻"), nextTime_);
  showForm->addRow(QStringLiteral("あと"), timeLeft_);
  showForm->addRow(QStringLiteral("運行の時計"), clock_);
  showForm->addRow(status_);
  top->addWidget(showBox);

  connect(start_, &QPushButton::clicked, this, &TimetableDialog::startRide);
  connect(pause_, &QPushButton::clicked, this, [this] { driver_.pause(); });
  connect(stop_, &QPushButton::clicked, this, [this] { driver_.stop(); });
  connect(resume_, &QPushButton::clicked, this, [this] {
    if (const RideAnswer a = driver_.resume(); !a) status_->setText(a.why);
  });
  connect(&driver_, &TimetableRide::changed, this, &TimetableDialog::refresh);
  connect(&tick_, &QTimer::timeout, this, &TimetableDialog::refresh);
  tick_.setInterval(kRefreshMs);
  tick_.start();
  refresh();
}

void TimetableDialog::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (!driver_.active() && driver_.state() != TimetableRide::State::Paused) loadRoute();
  refresh();
}

void TimetableDialog::setLogPath(const QString& path) {
  logPath_ = path;
  logLabel_->setText(path.isEmpty() ? QStringLiteral("なし") : QFileInfo(path).fileName());
  logLabel_->setToolTip(path);
}

void TimetableDialog::loadRoute() {
  trip_->clear();
  const DataIo::RouteData& r = ride_.route();
  if (!r.loaded()) {
    route_->setText(QStringLiteral("系統が設定されていません"));
    driver_.setTable({}, QString());
    refresh();
    return;
  }
  QStringList stops;
  for (int i = 1; i <= r.RecordCount; ++i) stops << r.table(i).Chimei;
  const QString path = timetable::TimetablePath(ride_.settings().dataDir.FareDataDir, r.RouteNo);
  route_->setText(r.RouteNo);
  if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) {
    // Without a table the stops follow one another on the interval set here.
    driver_.setTable(timetable::FixedInterval(stops, 0, interval_->value()), r.RouteNo);
    trip_->addItem(QStringLiteral("時刻表なし: 一定の間隔で運行"));
    interval_->setEnabled(true);
    refresh();
    return;
  }
  interval_->setEnabled(false);
  const timetable::ReadResult read = timetable::ReadTimetable(path, stops);
  if (!read.ok()) {
    driver_.setTable({}, r.RouteNo);
    status_->setText(read.problems.text(3));
    refresh();
    return;
  }
  for (const timetable::Trip& t : read.table.trips) trip_->addItem(timetable::TripCaption(t), t.id);
  // The trip that leaves next by the time of day comes first to hand.
  const int32_t now = ride_.clock().now().time().msecsSinceStartOfDay() / 1000;
  int choice = 0;
  for (size_t i = 0; i < read.table.trips.size(); ++i)
    if (read.table.trips[i].firstDeparture() >= now) {
      choice = int(i);
      break;
    }
  trip_->setCurrentIndex(choice);
  driver_.setTable(read.table, r.RouteNo);
  refresh();
}

TimetableRide::Options TimetableDialog::chosenOptions() const {
  TimetableRide::Options o;
  o.realTime = realTime_->isChecked();
  o.speed = speed_->currentData().toInt();
  o.delaySeconds = delay_->value();
  o.loop = loop_->isChecked();
  o.sameTrip = sameTrip_->isChecked();
  o.loopPauseSeconds = loopPause_->value();
  return o;
}

void TimetableDialog::startRide() {
  if (driver_.table().fixedInterval && !driver_.table().stops.isEmpty()) {
    const int32_t soon = ride_.clock().now().time().msecsSinceStartOfDay() / 1000 + 60;
    driver_.setTable(timetable::FixedInterval(driver_.table().stops, soon, interval_->value()), driver_.routeNo());
  }
  if (!logPath_.isEmpty()) {
    const QString why = log_.open(logPath_);
    if (!why.isEmpty()) {
      status_->setText(why);
      return;
    }
    driver_.setLog(&log_);
  } else {
    driver_.setLog(nullptr);
  }
  if (const RideAnswer a = driver_.start(trip_->currentIndex(), chosenOptions()); !a) status_->setText(a.why);
  refresh();
}

void TimetableDialog::refresh() {
  using State = TimetableRide::State;
  const State s = driver_.state();
  const bool haveTrips = !driver_.table().trips.empty();
  start_->setEnabled(haveTrips && s != State::Starting);
  pause_->setEnabled(driver_.active());
  stop_->setEnabled(s != State::Idle);
  resume_->setEnabled(s == State::Paused);
  for (QWidget* w : std::initializer_list<QWidget*>{trip_, realTime_, simulated_, delay_, loop_, sameTrip_, loopPause_})
    w->setEnabled(!driver_.active() && s != State::Paused);
  speed_->setEnabled(simulated_->isChecked() && !driver_.active() && s != State::Paused);

  const int next = driver_.nextPosition();
  const DataIo::RouteData& r = ride_.route();
  nextStop_->setText(next && next <= r.RecordCount ? r.table(next).Chimei : QStringLiteral("―"));
  const int64_t due = driver_.nextDueMs();
  const bool running = s == State::Running || s == State::Paused;
  nextTime_->setText(next && running ? ClockText(due) : QStringLiteral("--:--:--"));
  const int64_t left = next && s == State::Running ? due - driver_.rideMs() : -1;
  timeLeft_->setText(Left(left < 0 && next && s == State::Running ? 0 : left));
  clock_->setText(s == State::Idle ? QStringLiteral("--:--:--") : ClockText(driver_.rideMs()));
  QString text = driver_.status();
  if (text.isEmpty()) {
    switch (s) {
      case State::Idle: text = haveTrips ? QStringLiteral("便を選んで「開始」を押してください") : text; break;
      case State::Running: text = QStringLiteral("運行中"); break;
      default: break;
    }
  }
  if (!text.isEmpty() || s != State::Idle) status_->setText(text);
}
