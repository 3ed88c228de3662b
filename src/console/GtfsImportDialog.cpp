// GtfsImportDialog: the import's window. The rules are the importer's (gtfs/GtfsImport) and
// the files are GtfsRoute's; this holds the controls, the reading thread and the questions.
#include "console/GtfsImportDialog.h"

#include "gtfs/GtfsTimes.h"
#include "route/GtfsBatch.h"
#include "route/GtfsRoute.h"
#include "route/RouteFolders.h"
#include "settings/SettingsRecord.h"
#include "support/ApiLib.h"
#include "support/KVP4Res.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

namespace {

QString routeTitle(const gtfs::Route& r) {
  QStringList parts;
  if (!r.shortName.isEmpty()) parts << r.shortName;
  if (!r.longName.isEmpty()) parts << r.longName;
  if (parts.isEmpty()) parts << r.id;
  return parts.join(QLatin1Char(' '));
}

// The route number a route suggests: the digits of its short name ("川57" -> 57), when they fit.
QString suggestedRouteNo(const gtfs::Route& r) {
  QString digits;
  for (QChar c : r.shortName)
    if (c >= u'0' && c <= u'9') digits += c;
  return GtfsRoute::ValidRouteNo(digits) ? digits : QString();
}

// A path as a message names it: the whole folder, never "./31.hy3".
QString shownPath(const QString& path) { return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()); }

QStringList shownPaths(const QStringList& paths) {
  QStringList out;
  for (const QString& p : paths) out << shownPath(p);
  return out;
}

// A folder as the settings hold it ("" is the current folder; a Windows backslash at the end
// is dropped).
QString folder(const QString& setting) {
  QString dir = setting;
  while (dir.endsWith(QLatin1Char('\\'))) dir.chop(1);
  return dir.isEmpty() ? QStringLiteral(".") : dir;
}

// Where this import writes: an installed board's samples are read-only, so its new routes
// (and their numbers file) go to the user's own folder.
DataDirInfo Writable(const DataDirInfo& configured) {
  const RouteFolders::Pair folders = RouteFolders::WriteTo(configured);
  return {folders.fare, folders.tape};
}

QString numbersPath(const DataDirInfo& dirs) {
  return QDir(folder(dirs.FareDataDir)).filePath(QLatin1String(GtfsBatch::kNumbersFileName));
}

QPushButton* button(const QString& text, const QString& name, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  b->setAutoDefault(false);
  return b;
}

}  // namespace

GtfsImportDialog::GtfsImportDialog(const DataDirInfo& dirs, QWidget* parent)
    : QDialog(parent), dirs_(dirs) {
  setObjectName(QStringLiteral("GtfsImportDialog"));
  setWindowTitle(QStringLiteral("GTFS-JPから取り込む"));
  reader_ = [](const QString& path, const gtfs::Progress& progress) {
    return gtfs::ReadFeedAt(path, gtfs::Limits(), progress);
  };

  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("フィード:"), this));
  feedLabel_ = new QLabel(QStringLiteral("(開いていません)"), this);
  feedLabel_->setObjectName(QStringLiteral("feedLabel"));
  feedLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  top->addWidget(feedLabel_, 1);
  openZip_ = button(QStringLiteral("ZIPを開く..."), QStringLiteral("openZip"), this);
  openFolder_ = button(QStringLiteral("フォルダーを開く..."), QStringLiteral("openFolder"), this);
  top->addWidget(openZip_);
  top->addWidget(openFolder_);

  auto* busy = new QHBoxLayout;
  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("progress"));
  progress_->setFormat(QStringLiteral("読み込み中… %p%"));
  cancel_ = button(QStringLiteral("中止"), QStringLiteral("cancel"), this);
  busy->addWidget(progress_, 1);
  busy->addWidget(cancel_);
  progress_->hide();
  cancel_->hide();

  routes_ = new QTreeWidget(this);
  routes_->setObjectName(QStringLiteral("routes"));
  routes_->setHeaderLabels({QStringLiteral("系統と停留所の並び")});
  // Wide enough for a real line's stops and where it is bound; the tool tip has the rest.
  routes_->setMinimumWidth(380);
  // A line longer than that scrolls rather than losing its end (the destination).
  routes_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  routes_->header()->setStretchLastSection(false);

  auto* right = new QWidget(this);
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  auto* choose = new QHBoxLayout;
  choose->addWidget(new QLabel(QStringLiteral("停留所:"), right));
  from_ = new QSpinBox(right);
  from_->setObjectName(QStringLiteral("fromStop"));
  to_ = new QSpinBox(right);
  to_->setObjectName(QStringLiteral("toStop"));
  choose->addWidget(from_);
  choose->addWidget(new QLabel(QStringLiteral("番目から"), right));
  choose->addWidget(to_);
  choose->addWidget(new QLabel(QStringLiteral("番目まで"), right));
  choose->addSpacing(16);
  choose->addWidget(new QLabel(QStringLiteral("系統番号:"), right));
  routeNo_ = new QLineEdit(right);
  routeNo_->setObjectName(QStringLiteral("routeNo"));
  routeNo_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), routeNo_));
  routeNo_->setMaximumWidth(80);
  choose->addWidget(routeNo_);
  choose->addStretch(1);
  rightLayout->addLayout(choose);
  table_ = new QTableWidget(right);
  table_->setObjectName(QStringLiteral("fareTable"));
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->verticalHeader()->setDefaultSectionSize(20);
  rightLayout->addWidget(table_, 1);

  auto* split = new QSplitter(this);
  split->addWidget(routes_);
  split->addWidget(right);
  split->setStretchFactor(0, 2);
  split->setStretchFactor(1, 3);
  split->setSizes({520, 660});

  summary_ = new QPlainTextEdit(this);
  summary_->setObjectName(QStringLiteral("summary"));
  summary_->setReadOnly(true);
  summary_->setMaximumHeight(110);

  auto* bottom = new QHBoxLayout;
  writeAll_ = button(QStringLiteral("すべてのパターンを取り込む"), QStringLiteral("writeAll"), this);
  bottom->addWidget(writeAll_);
  bottom->addStretch(1);
  writeHint_ = new QLabel(this);
  writeHint_->setObjectName(QStringLiteral("writeHint"));
  bottom->addWidget(writeHint_);
  write_ = button(QStringLiteral("書き込む"), QStringLiteral("write"), this);
  close_ = button(QStringLiteral("閉じる"), QStringLiteral("close"), this);
  bottom->addWidget(write_);
  bottom->addWidget(close_);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(busy);
  layout->addWidget(split, 1);
  layout->addWidget(summary_);
  layout->addLayout(bottom);
  resize(1180, 660);

  // What a screen reader says for each control.
  const std::pair<QWidget*, const char*> names[] = {
      {openZip_, "GTFS-JP のフィード (ZIP) を開く"}, {openFolder_, "GTFS-JP のフィードのフォルダーを開く"},
      {progress_, "フィードの読み込みの進み具合"}, {cancel_, "読み込みを中止"},
      {routes_, "系統と停留所の並び"}, {from_, "取り込む最初の停留所 (便の何番目)"},
      {to_, "取り込む最後の停留所 (便の何番目)"}, {routeNo_, "系統番号"},
      {table_, "書き込む運賃表"}, {summary_, "取り込みの結果"},
      {write_, "運賃データと放送用データを書き込む"}, {writeAll_, "すべてのパターンを取り込む"},
      {writeHint_, "書き込めない理由"}, {close_, "閉じる"}};
  for (const auto& [w, name] : names) w->setAccessibleName(QString::fromUtf8(name));

  connect(openZip_, &QPushButton::clicked, this, &GtfsImportDialog::chooseZip);
  connect(openFolder_, &QPushButton::clicked, this, &GtfsImportDialog::chooseFolder);
  connect(cancel_, &QPushButton::clicked, this, &GtfsImportDialog::cancelRead);
  connect(routes_, &QTreeWidget::currentItemChanged, this, &GtfsImportDialog::selectPattern);
  connect(from_, &QSpinBox::valueChanged, this, &GtfsImportDialog::updatePreview);
  connect(to_, &QSpinBox::valueChanged, this, &GtfsImportDialog::updatePreview);
  connect(routeNo_, &QLineEdit::textChanged, this, &GtfsImportDialog::updateWriteButton);
  connect(write_, &QPushButton::clicked, this, &GtfsImportDialog::write);
  connect(writeAll_, &QPushButton::clicked, this, &GtfsImportDialog::writeAll);
  connect(close_, &QPushButton::clicked, this, &GtfsImportDialog::reject);
  poll_.setInterval(50);
  connect(&poll_, &QTimer::timeout, this, &GtfsImportDialog::pollRead);
  updatePreview();
}

GtfsImportDialog::~GtfsImportDialog() {
  if (worker_) {
    cancelRequested_ = true;
    worker_->wait();
    delete worker_;
  }
}

void GtfsImportDialog::reject() {
  // Closing while reading stops the read first: the thread writes into this dialog.
  if (worker_) {
    cancelRequested_ = true;
    worker_->wait();
    finishRead();
  }
  QDialog::reject();
}

// ---- reading --------------------------------------------------------------------------------

void GtfsImportDialog::chooseZip() {
  const QString filter = QStringLiteral("GTFS-JP フィード (*.zip)") + QChar(u'\0') + QStringLiteral("*.zip") +
                         QChar(u'\0') + QChar(u'\0');
  const QString path = KVP4Res::dialogs().openFile(this, filter, QString(), QStringLiteral("GTFS-JP のフィードを開く"));
  if (!path.isEmpty()) OpenFeed(path);
}

void GtfsImportDialog::chooseFolder() {
  const QString path = KVP4Res::dialogs().pickFolder(this, QStringLiteral("GTFS-JP のフィードのフォルダー"));
  if (!path.isEmpty()) OpenFeed(path);
}

void GtfsImportDialog::OpenFeed(const QString& path) {
  if (worker_) return;
  feed_.reset();
  feedPath_ = path;
  patterns_.clear();
  pattern_ = -1;
  routes_->clear();
  // Nothing of the last feed stays: its range of stops and its number belong to its trips.
  {
    const QSignalBlocker a(from_), b(to_), c(routeNo_);
    from_->setRange(0, 0);
    to_->setRange(0, 0);
    routeNo_->clear();
  }
  feedLabel_->setText(path);
  summary_->setPlainText(QStringLiteral("読み込み中…"));
  cancelRequested_ = false;
  done_ = 0;
  total_ = -1;
  pendingPath_ = path;
  pending_ = gtfs::ReadResult();
  const Reader reader = reader_;
  worker_ = QThread::create([this, reader, path] {
    pending_ = reader(path, [this](qint64 done, qint64 total) {
      done_ = done;
      total_ = total;
      return !cancelRequested_.load();
    });
  });
  connect(worker_, &QThread::finished, this, &GtfsImportDialog::finishRead, Qt::QueuedConnection);
  setBusy(true);
  since_.start();
  poll_.start();
  worker_->start();
  updatePreview();
}

void GtfsImportDialog::cancelRead() {
  cancelRequested_ = true;
  cancel_->setEnabled(false);
  progress_->setFormat(QStringLiteral("中止しています…"));
}

void GtfsImportDialog::pollRead() {
  if (!worker_) return;
  if (since_.elapsed() < kProgressDelayMs) return;
  progress_->show();
  cancel_->show();
  const qint64 total = total_.load();
  if (total > 0) {
    progress_->setRange(0, 1000);
    progress_->setValue(int(std::min<qint64>(1000, done_.load() * 1000 / total)));
  } else {
    progress_->setRange(0, 0);  // the feed does not say how big it is
  }
}

void GtfsImportDialog::finishRead() {
  if (!worker_) return;
  worker_->wait();
  delete worker_;
  worker_ = nullptr;
  poll_.stop();
  setBusy(false);
  progress_->hide();
  cancel_->hide();
  progress_->setFormat(QStringLiteral("読み込み中… %p%"));
  const bool ok = pending_.feed != nullptr;
  if (ok) {
    feed_ = std::move(pending_.feed);
    // A feed past its last day may no longer hold the trips that run.
    const QDate end = feed_->EndDate();
    if (end.isValid() && end < QDate::currentDate())
      feedLabel_->setText(QStringLiteral("%1  (注意: 有効期限 %2 を過ぎています)").arg(feedPath_, end.toString(Qt::ISODate)));
    fillRoutes();
  } else {
    summary_->setPlainText(pending_.message());
  }
  pending_ = gtfs::ReadResult();
  updatePreview();
  emit feedFinished(ok);
}

void GtfsImportDialog::setBusy(bool busy) {
  openZip_->setEnabled(!busy);
  openFolder_->setEnabled(!busy);
  routes_->setEnabled(!busy);
  writeAll_->setEnabled(!busy && feed_ && !patterns_.empty());
  from_->setEnabled(!busy);
  to_->setEnabled(!busy);
  routeNo_->setEnabled(!busy);
  cancel_->setEnabled(busy);
  updateWriteButton();
}

// ---- choosing -------------------------------------------------------------------------------

void GtfsImportDialog::fillRoutes() {
  patterns_ = gtfs::Patterns(*feed_);
  const std::vector<std::vector<int>> tripsOf = gtfs::TripsOfPatterns(*feed_, patterns_);
  const std::vector<QStringList> parting = gtfs::PartingStops(*feed_, patterns_);
  routes_->clear();
  QTreeWidgetItem* routeItem = nullptr;
  int shownRoute = -1;
  int number = 0;
  QTreeWidgetItem* first = nullptr;
  for (size_t i = 0; i < patterns_.size(); ++i) {
    const gtfs::Pattern& p = patterns_[i];
    if (p.route != shownRoute) {
      shownRoute = p.route;
      number = 0;
      const gtfs::FlatFare flat = gtfs::FareLookup(*feed_, p.route).flat();
      QString text = routeTitle(feed_->routes[size_t(p.route)]);
      if (flat.flat) text += QStringLiteral(" [均一運賃 %1 円]").arg(flat.price);
      routeItem = new QTreeWidgetItem(routes_, {text});
      routeItem->setFlags(Qt::ItemIsEnabled);
      routeItem->setExpanded(true);
    }
    const QStringList headsigns = gtfs::Headsigns(*feed_, tripsOf[i]);
    // Where it is bound first: that is what tells a real line's patterns apart, and what is
    // left of a line too long for the list.
    QString bound;
    if (!headsigns.isEmpty()) {
      QStringList names;
      for (const int32_t stop : p.stops) names << gtfs::StopDisplayName(*feed_, stop);
      QStringList each;
      for (const QString& h : headsigns) each << gtfs::BoundFor(h, names);
      bound = QStringLiteral("%1行き  ").arg(each.join(QStringLiteral("・")));
    }
    if (!parting[i].isEmpty()) bound += QStringLiteral("(%1 経由)  ").arg(parting[i].join(QStringLiteral("・")));
    const QString text = QStringLiteral("パターン %1: %2%3 → %4、%5 停留所、%6 便")
                             .arg(QString::number(++number), bound, gtfs::StopDisplayName(*feed_, p.stops.front()),
                                  gtfs::StopDisplayName(*feed_, p.stops.back()), QString::number(p.stops.size()),
                                  QString::number(p.tripCount));
    auto* item = new QTreeWidgetItem(routeItem, {text});
    item->setData(0, Qt::UserRole, int(i));
    // The tool tip: the whole line, then when the pattern runs.
    QStringList tip{text, QStringLiteral("代表便 %1").arg(feed_->trips[size_t(p.trip)].id)};
    std::vector<int> services;
    std::map<int, std::vector<int32_t>> leaves;
    for (const int t : tripsOf[i]) {
      const gtfs::Trip& trip = feed_->trips[size_t(t)];
      if (!leaves.count(trip.service)) services.push_back(trip.service);
      leaves[trip.service].push_back(gtfs::FirstDeparture(trip));
    }
    for (const int sv : services) {
      const QString times = gtfs::CompactTimes(leaves[sv]);
      tip << QStringLiteral("%1 (%2): %3")
                 .arg(sv >= 0 ? feed_->services[size_t(sv)].id : QStringLiteral("(service_id なし)"),
                      gtfs::ServiceDays(*feed_, sv), times.isEmpty() ? QStringLiteral("発車時刻なし") : times);
    }
    item->setToolTip(0, tip.join(QLatin1Char('\n')));
    if (!first) first = item;
  }
  if (first) {
    routes_->setCurrentItem(first);
  } else {
    summary_->setPlainText(QStringLiteral("取り込める便がありません"));
  }
}

void GtfsImportDialog::selectPattern() {
  QTreeWidgetItem* item = routes_->currentItem();
  const QVariant v = item ? item->data(0, Qt::UserRole) : QVariant();
  pattern_ = v.isValid() ? v.toInt() : -1;
  if (pattern_ < 0 || !feed_) return;
  const gtfs::Pattern& p = patterns_[size_t(pattern_)];
  const int n = int(p.stops.size());
  {
    const QSignalBlocker a(from_), b(to_);
    from_->setRange(1, n);
    to_->setRange(1, n);
    from_->setValue(1);
    to_->setValue(n);
  }
  routeNo_->setText(offeredRouteNo(p));
  updatePreview();
}

QString GtfsImportDialog::offeredRouteNo(const gtfs::Pattern& p) const {
  const GtfsBatch::NumbersFile numbers = GtfsBatch::ReadNumbers(numbersPath(Writable(dirs_)));
  const QString routeId = feed_->routes[size_t(p.route)].id, key = GtfsBatch::PatternKey(*feed_, p);
  for (const GtfsBatch::Entry& e : numbers.entries)
    if (e.routeId == routeId && e.pattern == key) return e.number;
  const QString digits = suggestedRouteNo(feed_->routes[size_t(p.route)]);
  if (!digits.isEmpty()) return digits;
  const DataDirInfo dirs = Writable(dirs_);
  const QString fareDir = dirs.FareDataDir, tapeDir = dirs.TapeDataDir;
  for (int n = 1; n <= 99999; ++n)
    if (GtfsRoute::ExistingRouteFiles(fareDir, tapeDir, QString::number(n)).isEmpty()) return QString::number(n);
  return QString();
}

void GtfsImportDialog::updatePreview() {
  result_ = gtfs::ImportResult();
  table_->clear();
  table_->setRowCount(0);
  table_->setColumnCount(0);
  if (!feed_ || pattern_ < 0) {
    updateWriteButton();
    return;
  }
  const gtfs::Pattern& p = patterns_[size_t(pattern_)];
  result_ = gtfs::ImportTrip(*feed_, {feed_->trips[size_t(p.trip)].id, from_->value(), to_->value(), false});
  if (!result_.ok()) {
    // The command line's advice ("--stops 1-51") is no help here: the range boxes are.
    QString text = result_.reason.isEmpty() ? result_.error : result_.reason;
    if (result_.suggestTo > 0)
      text += QStringLiteral("\n停留所を %1 番目から %2 番目までにすると取り込めます。")
                  .arg(QString::number(result_.suggestFrom), QString::number(result_.suggestTo));
    summary_->setPlainText(text);
    updateWriteButton();
    return;
  }
  // The table as the fare data file will hold it: name, ticket number, the fare columns in use.
  const int fares = std::max(1, result_.tickets);
  const int m = int(result_.records.size());
  table_->setColumnCount(3 + fares);
  QStringList headers{QStringLiteral("停留所名"), QStringLiteral("読み"), QStringLiteral("整理券")};
  for (int k = 1; k <= fares; ++k) headers << QString::number(k);
  table_->setHorizontalHeaderLabels(headers);
  table_->setRowCount(m);
  for (int r = 0; r < m; ++r) {
    const gtfs::RouteStop& s = result_.records[size_t(r)];
    table_->setItem(r, 0, new QTableWidgetItem(s.Chimei));
    table_->setItem(r, 1, new QTableWidgetItem(result_.readings.value(r)));
    table_->setItem(r, 2, new QTableWidgetItem(QString::number(s.SeiriNum)));
    for (int k = 1; k <= fares; ++k) {
      auto* cell = new QTableWidgetItem(QString::number(s.Fare[size_t(k)]));
      cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      table_->setItem(r, 2 + k, cell);
    }
  }
  table_->resizeColumnsToContents();
  summary_->setPlainText(gtfs::Summary(*feed_, result_).join(QLatin1Char('\n')));
  updateWriteButton();
}

void GtfsImportDialog::updateWriteButton() {
  QString why;
  if (worker_) why = QStringLiteral("フィードを読み込んでいます");
  else if (!feed_) why = QStringLiteral("フィードを開いてください");
  else if (pattern_ < 0) why = QStringLiteral("左の一覧でパターンを選んでください");
  else if (!result_.ok() || result_.records.empty()) why = QStringLiteral("この範囲は取り込めません (下の説明)");
  else if (!GtfsRoute::ValidRouteNo(routeNo_->text())) why = QStringLiteral("系統番号 (1～5 桁の数字) を入れてください");
  write_->setEnabled(why.isEmpty());
  writeHint_->setText(why);
  write_->setToolTip(why);
  if (writeAll_) writeAll_->setEnabled(!worker_ && feed_ && !patterns_.empty());
}

// ---- writing --------------------------------------------------------------------------------

void GtfsImportDialog::write() {
  if (!write_->isEnabled()) return;
  const QString routeNo = routeNo_->text();
  const DataDirInfo dirs = Writable(dirs_);
  const QString fareDir = dirs.FareDataDir;
  const QString tapeDir = dirs.TapeDataDir;
  const QStringList there = GtfsRoute::ExistingRouteFiles(fareDir, tapeDir, routeNo);
  if (!there.isEmpty()) {
    const QString question = QStringLiteral("系統 %1 のファイルがすでにあります。上書きしますか？\n%2")
                                 .arg(routeNo, shownPaths(there).join(QLatin1Char('\n')));
    if (ApiLib::MsgBox(question, ApiLib::MsgButtons::YesNo, ApiLib::MsgIcon::Question, QString(), this) !=
        ApiLib::MsgResult::Yes)
      return;
  }
  const GtfsRoute::Written w = GtfsRoute::Write(result_, routeNo, fareDir, tapeDir, feed_.get(), {feedPath_, {}});
  if (!w.ok()) {
    ApiLib::MsgBox(w.error, ApiLib::MsgButtons::Ok, ApiLib::MsgIcon::Critical, QString(), this);
    return;
  }
  summary_->appendPlainText(QStringLiteral("運賃データ %1 と放送用データ %2 を書き込みました (時刻表 %3、取り込み元の記録 %4)")
                                .arg(shownPath(w.fareFile), shownPath(w.tapeFile), QFileInfo(w.timesFile).fileName(),
                                     QFileInfo(w.sourceFile).fileName()));
  const QString offer = QStringLiteral("運賃データ %1 と放送用データ %2 を書き込みました。\n系統 %3 を今すぐ設定しますか？")
                            .arg(shownPath(w.fareFile), shownPath(w.tapeFile), routeNo);
  if (ApiLib::MsgBox(offer, ApiLib::MsgButtons::YesNo, ApiLib::MsgIcon::Question, QString(), this) ==
      ApiLib::MsgResult::Yes) {
    routeToSet_ = routeNo;
    accept();
  }
}

void GtfsImportDialog::writeAll() {
  if (!feed_ || patterns_.empty() || worker_) return;
  const DataDirInfo dirs = Writable(dirs_);
  const QString fareDir = dirs.FareDataDir;
  const QString tapeDir = dirs.TapeDataDir;
  const QString mapping = numbersPath(dirs);
  const GtfsBatch::NumbersFile numbers = GtfsBatch::ReadNumbers(mapping);
  if (!numbers.ok()) {
    ApiLib::MsgBox(numbers.error, ApiLib::MsgButtons::Ok, ApiLib::MsgIcon::Critical, QString(), this);
    return;
  }
  // A large feed's patterns take a moment to import and a little more to write.
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  const GtfsBatch::Plan plan = GtfsBatch::MakePlan(*feed_, patterns_, -1, numbers, fareDir, tapeDir, false);
  QGuiApplication::restoreOverrideCursor();
  if (!plan.ok()) {
    ApiLib::MsgBox(plan.error, ApiLib::MsgButtons::Ok, ApiLib::MsgIcon::Critical, QString(), this);
    return;
  }
  const int fits = int(std::count_if(plan.items.begin(), plan.items.end(),
                                     [](const GtfsBatch::Item& i) { return i.result.ok(); }));
  QString question = QStringLiteral("%1 パターンのうち %2 パターンを、系統番号の対応表 %3 の番号で運賃データのフォルダー %4 "
                                    "と放送用データのフォルダー %5 に書き込みます。")
                         .arg(QString::number(plan.items.size()), QString::number(fits), shownPath(mapping),
                              shownPath(folder(fareDir)), shownPath(folder(tapeDir)));
  if (!plan.existing.isEmpty()) {
    QStringList shown = shownPaths(plan.existing);
    const qsizetype more = shown.size() - 10;
    if (more > 0) shown = shown.mid(0, 10) << QStringLiteral("ほか %1 ファイル").arg(more);
    question += QStringLiteral("\n次のファイルは上書きします:\n") + shown.join(QLatin1Char('\n'));
  }
  question += QStringLiteral("\nよろしいですか？");
  if (ApiLib::MsgBox(question, ApiLib::MsgButtons::YesNo, ApiLib::MsgIcon::Question, QString(), this) !=
      ApiLib::MsgResult::Yes)
    return;
  // The mapping lives beside the fare data: that folder has to be there before it.
  if (!QDir().mkpath(folder(fareDir))) {
    ApiLib::MsgBox(QStringLiteral("フォルダー %1 を作れません").arg(shownPath(folder(fareDir))), ApiLib::MsgButtons::Ok,
                   ApiLib::MsgIcon::Critical, QString(), this);
    return;
  }
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  const GtfsBatch::Outcome done =
      GtfsBatch::Execute(*feed_, patterns_, plan, mapping, fareDir, tapeDir, {feedPath_, {}});
  QGuiApplication::restoreOverrideCursor();
  QStringList lines = done.lines;
  lines << QStringLiteral("%1 パターンを書き込みました%2。系統番号の対応表: %3")
               .arg(QString::number(done.written),
                    done.skipped ? QStringLiteral("、%1 パターンは取り込めません").arg(done.skipped) : QString(),
                    shownPath(mapping));
  summary_->setPlainText(lines.join(QLatin1Char('\n')));
  if (!done.ok()) ApiLib::MsgBox(done.error, ApiLib::MsgButtons::Ok, ApiLib::MsgIcon::Critical, QString(), this);
}
