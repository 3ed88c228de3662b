// RecordDialog: the choices, the recording process and its progress.
#include "console/RecordDialog.h"

#include "ride/Ride.h"
#include "ride/Timetable.h"
#include "route/DataIo.h"
#include "settings/SettingsRecord.h"
#include "support/ApiLib.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

QString clockText(int64_t seconds) {
  return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

RecordDialog::RecordDialog(Ride& ride, QWidget* parent)
    : QDialog(parent), ride_(ride), program_(QCoreApplication::applicationFilePath()) {
  setWindowTitle(QStringLiteral("録画"));
  setObjectName(QStringLiteral("RecordDialog"));
  auto* form = new QFormLayout;
  route_ = new QLabel(this);
  form->addRow(QStringLiteral("系統:"), route_);
  trip_ = new QComboBox(this);
  trip_->setAccessibleName(QStringLiteral("便"));
  form->addRow(QStringLiteral("便(&B):"), trip_);
  file_ = new QLineEdit(this);
  file_->setAccessibleName(QStringLiteral("書き出すファイル"));
  choose_ = new QPushButton(QStringLiteral("参照(&R)..."), this);
  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(file_, 1);
  fileRow->addWidget(choose_);
  form->addRow(QStringLiteral("ファイル(&F):"), fileRow);
  fps_ = new QComboBox(this);
  fps_->addItem(QStringLiteral("30 こま/秒"), 30);
  fps_->addItem(QStringLiteral("60 こま/秒"), 60);
  fps_->setAccessibleName(QStringLiteral("こま数"));
  form->addRow(QStringLiteral("こま数(&S):"), fps_);
  zoom_ = new QSpinBox(this);
  zoom_->setRange(1, 6);
  zoom_->setSuffix(QStringLiteral(" 倍"));
  zoom_->setAccessibleName(QStringLiteral("拡大"));
  form->addRow(QStringLiteral("拡大(&Z):"), zoom_);
  part_ = new QComboBox(this);
  part_->addItem(QStringLiteral("表示器"), QStringLiteral("panel"));
  part_->addItem(QStringLiteral("表示器と操作盤"), QStringLiteral("panel+console"));
  part_->setAccessibleName(QStringLiteral("録画する部分"));
  form->addRow(QStringLiteral("部分(&P):"), part_);
  lossless_ = new QCheckBox(QStringLiteral("劣化しない形式 (PNG と FLAC、.mkv)(&L)"), this);
  form->addRow(QString(), lossless_);
  progress_ = new QProgressBar(this);
  progress_->setRange(0, 1000);
  progress_->setValue(0);
  progress_->setAccessibleName(QStringLiteral("録画の進み"));
  left_ = new QLabel(this);
  status_ = new QLabel(this);
  status_->setWordWrap(true);
  start_ = new QPushButton(QStringLiteral("開始(&O)"), this);
  abort_ = new QPushButton(QStringLiteral("中止(&A)"), this);
  auto* close = new QPushButton(QStringLiteral("閉じる"), this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(start_);
  buttons->addWidget(abort_);
  buttons->addWidget(close);
  auto* top = new QVBoxLayout(this);
  top->addLayout(form);
  top->addWidget(progress_);
  top->addWidget(left_);
  top->addWidget(status_);
  top->addLayout(buttons);

  connect(choose_, &QPushButton::clicked, this, [this] {
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("録画の書き出し先"), file_->text(),
                                                      QStringLiteral("動画 (*.mp4 *.mkv)"), nullptr,
                                                      QFileDialog::DontConfirmOverwrite);
    if (!path.isEmpty()) setOutput(path);
  });
  connect(lossless_, &QCheckBox::toggled, this, [this](bool on) {
    // The lossless choice lives in Matroska: the name follows the choice.
    const QString path = file_->text();
    if (path.isEmpty()) return;
    const QFileInfo info(path);
    setOutput(info.dir().filePath(info.completeBaseName() + (on ? QStringLiteral(".mkv") : QStringLiteral(".mp4"))));
  });
  connect(start_, &QPushButton::clicked, this, [this] { start(); });
  connect(abort_, &QPushButton::clicked, this, &RecordDialog::abort);
  connect(close, &QPushButton::clicked, this, &RecordDialog::reject);
  connect(&process_, &QProcess::readyReadStandardOutput, this, &RecordDialog::readProgress);
  connect(&process_, &QProcess::finished, this, &RecordDialog::ended);
  setRunning(false);
}

RecordDialog::~RecordDialog() {
  // A recording still going when the board ends stops with it; what it wrote plays.
  if (recording()) {
    process_.terminate();
    if (!process_.waitForFinished(3000)) process_.kill();
    process_.waitForFinished(3000);
  }
}

const QString& RecordDialog::lastMessage() const {
  static QString text;
  text = status_->text();
  return text;
}

void RecordDialog::showEvent(QShowEvent* e) {
  if (!recording()) loadRoute();
  QDialog::showEvent(e);
}

void RecordDialog::reject() {
  // Closing does not stop a recording: 中止 does.
  hide();
}

void RecordDialog::setOutput(const QString& path) { file_->setText(path); }

void RecordDialog::loadRoute() {
  trip_->clear();
  const DataIo::RouteData& r = ride_.route();
  if (!r.loaded()) {
    route_->setText(QStringLiteral("系統が設定されていません"));
    start_->setEnabled(false);
    return;
  }
  route_->setText(r.RouteNo);
  QStringList stops;
  for (int i = 1; i <= r.RecordCount; ++i) stops << r.table(i).Chimei;
  const QString path = timetable::TimetablePath(ride_.settings().dataDir.FareDataDir, r.RouteNo);
  if (QFileInfo::exists(path)) {
    const timetable::ReadResult read = timetable::ReadTimetable(path, stops);
    for (const timetable::Trip& t : read.table.trips) trip_->addItem(timetable::TripCaption(t), t.id);
  }
  if (trip_->count() == 0) trip_->addItem(QStringLiteral("時刻表なし: 1 分ごとに運行"), QString());
  if (file_->text().isEmpty())
    setOutput(QDir::home().filePath(QStringLiteral("系統%1.mp4").arg(r.RouteNo.trimmed())));
  start_->setEnabled(!recording());
}

QStringList RecordDialog::arguments(bool replace) const {
  QStringList a{QStringLiteral("--record"), file_->text(), QStringLiteral("--ride"), route_->text().trimmed()};
  const QString trip = trip_->currentData().toString();
  if (!trip.isEmpty()) a << QStringLiteral("--trip") << trip;
  a << QStringLiteral("--fps") << QString::number(fps_->currentData().toInt()) << QStringLiteral("--zoom")
    << QString::number(zoom_->value()) << QStringLiteral("--part") << part_->currentData().toString();
  if (lossless_->isChecked()) a << QStringLiteral("--lossless");
  if (replace) a << QStringLiteral("--force");
  a << QStringLiteral("--progress");
  return a;
}

bool RecordDialog::start() {
  if (recording()) return false;
  const QString path = file_->text().trimmed();
  if (path.isEmpty() || !ride_.route().loaded()) {
    status_->setText(QStringLiteral("系統とファイルを選んでください。"));
    return false;
  }
  bool replace = false;
  if (QFileInfo::exists(path)) {
    if (ApiLib::MsgBox(QStringLiteral("「%1」はもうあります。置き換えますか?").arg(path), ApiLib::MsgButtons::YesNo,
                       ApiLib::MsgIcon::Question, QString(), this) != ApiLib::MsgResult::Yes)
      return false;
    replace = true;
  }
  aborted_ = false;
  pending_.clear();
  progress_->setValue(0);
  left_->clear();
  status_->setText(QStringLiteral("録画しています..."));
  process_.setProgram(program_);
  process_.setArguments(arguments(replace));
  process_.setProcessChannelMode(QProcess::SeparateChannels);
  elapsed_.start();
  process_.start();
  if (!process_.waitForStarted(10000)) {
    status_->setText(QStringLiteral("録画を始められません: %1").arg(process_.errorString()));
    return false;
  }
  setRunning(true);
  return true;
}

void RecordDialog::abort() {
  if (!recording()) return;
  aborted_ = true;
  process_.terminate();
}

void RecordDialog::readProgress() {
  pending_ += process_.readAllStandardOutput();
  qsizetype nl;
  while ((nl = pending_.indexOf('\n')) >= 0) {
    const QList<QByteArray> f = pending_.left(nl).trimmed().split(' ');
    pending_.remove(0, nl + 1);
    if (f.size() != 3 || f[0] != "progress") continue;
    const double done = f[1].toDouble(), total = f[2].toDouble();
    if (total <= 0 || done <= 0) continue;
    progress_->setValue(int(1000 * std::min(1.0, done / total)));
    const double secondsLeft = double(elapsed_.elapsed()) / 1000.0 * (total - done) / done;
    left_->setText(QStringLiteral("残り およそ %1").arg(clockText(int64_t(secondsLeft + 0.5))));
  }
}

void RecordDialog::ended(int code, QProcess::ExitStatus status) {
  readProgress();
  setRunning(false);
  const QString err = QString::fromLocal8Bit(process_.readAllStandardError()).trimmed();
  QString said;
  for (const QString& line : err.split(u'\n'))
    if (line.startsWith(QLatin1String("K31_000: "))) said = line.mid(9);
  const bool ok = !aborted_ && status == QProcess::NormalExit && code == 0;
  if (ok) {
    progress_->setValue(1000);
    left_->clear();
    status_->setText(QStringLiteral("録画しました: %1").arg(file_->text()));
  } else if (aborted_) {
    status_->setText(QStringLiteral("中止しました。ここまでの映像は「%1」に残っています。").arg(file_->text()));
  } else {
    status_->setText(said.isEmpty() ? QStringLiteral("録画できませんでした。") : said);
  }
  emit finished(ok);
}

void RecordDialog::setRunning(bool running) {
  start_->setEnabled(!running);
  abort_->setEnabled(running);
  for (QWidget* w : std::initializer_list<QWidget*>{trip_, file_, choose_, fps_, zoom_, part_, lossless_})
    w->setEnabled(!running);
}
