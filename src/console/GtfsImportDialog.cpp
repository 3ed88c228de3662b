// GtfsImportDialog: the import's window. The rules are the importer's (gtfs/GtfsImport) and
// the files are GtfsRoute's; this holds the controls, the reading thread and the questions.
#include "console/GtfsImportDialog.h"

#include "route/GtfsRoute.h"
#include "settings/SettingsRecord.h"
#include "support/ApiLib.h"
#include "support/KVP4Res.h"

#include <QFileInfo>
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
  routes_->setMinimumWidth(260);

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
  split->setStretchFactor(1, 1);

  summary_ = new QPlainTextEdit(this);
  summary_->setObjectName(QStringLiteral("summary"));
  summary_->setReadOnly(true);
  summary_->setMaximumHeight(110);

  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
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
  resize(960, 620);

  // What a screen reader says for each control.
  const std::pair<QWidget*, const char*> names[] = {
      {openZip_, "GTFS-JP のフィード (ZIP) を開く"}, {openFolder_, "GTFS-JP のフィードのフォルダーを開く"},
      {progress_, "フィードの読み込みの進み具合"}, {cancel_, "読み込みを中止"},
      {routes_, "系統と停留所の並び"}, {from_, "取り込む最初の停留所 (便の何番目)"},
      {to_, "取り込む最後の停留所 (便の何番目)"}, {routeNo_, "系統番号"},
      {table_, "書き込む運賃表"}, {summary_, "取り込みの結果"},
      {write_, "運賃データと放送用データを書き込む"}, {close_, "閉じる"}};
  for (const auto& [w, name] : names) w->setAccessibleName(QString::fromUtf8(name));

  connect(openZip_, &QPushButton::clicked, this, &GtfsImportDialog::chooseZip);
  connect(openFolder_, &QPushButton::clicked, this, &GtfsImportDialog::chooseFolder);
  connect(cancel_, &QPushButton::clicked, this, &GtfsImportDialog::cancelRead);
  connect(routes_, &QTreeWidget::currentItemChanged, this, &GtfsImportDialog::selectPattern);
  connect(from_, &QSpinBox::valueChanged, this, &GtfsImportDialog::updatePreview);
  connect(to_, &QSpinBox::valueChanged, this, &GtfsImportDialog::updatePreview);
  connect(routeNo_, &QLineEdit::textChanged, this, &GtfsImportDialog::updateWriteButton);
  connect(write_, &QPushButton::clicked, this, &GtfsImportDialog::write);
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
  patterns_.clear();
  pattern_ = -1;
  routes_->clear();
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
  from_->setEnabled(!busy);
  to_->setEnabled(!busy);
  routeNo_->setEnabled(!busy);
  cancel_->setEnabled(busy);
  updateWriteButton();
}

// ---- choosing -------------------------------------------------------------------------------

void GtfsImportDialog::fillRoutes() {
  patterns_ = gtfs::Patterns(*feed_);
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
    auto* item = new QTreeWidgetItem(routeItem, {QStringLiteral("パターン %1: %2 停留所 %3 → %4、%5 便")
                                                     .arg(QString::number(++number), QString::number(p.stops.size()),
                                                          gtfs::StopDisplayName(*feed_, p.stops.front()),
                                                          gtfs::StopDisplayName(*feed_, p.stops.back()),
                                                          QString::number(p.tripCount))});
    item->setData(0, Qt::UserRole, int(i));
    item->setToolTip(0, QStringLiteral("代表便 %1").arg(feed_->trips[size_t(p.trip)].id));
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
  routeNo_->setText(suggestedRouteNo(feed_->routes[size_t(p.route)]));
  updatePreview();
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
    QString text = result_.error;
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
  write_->setEnabled(!worker_ && result_.ok() && !result_.records.empty() &&
                     GtfsRoute::ValidRouteNo(routeNo_->text()));
}

// ---- writing --------------------------------------------------------------------------------

void GtfsImportDialog::write() {
  if (!write_->isEnabled()) return;
  const QString routeNo = routeNo_->text();
  const QString fareDir = dirs_.FareDataDir;
  const QString tapeDir = dirs_.TapeDataDir;
  const QString farePath = GtfsRoute::FareFilePath(fareDir, routeNo);
  const QString tapePath = GtfsRoute::TapeFilePath(tapeDir, routeNo);
  const bool fareThere = QFileInfo::exists(farePath), tapeThere = QFileInfo::exists(tapePath);
  if (fareThere || tapeThere) {
    QStringList there;
    if (fareThere) there << farePath;
    if (tapeThere) there << tapePath;
    const QString question = QStringLiteral("系統 %1 のファイルがすでにあります。上書きしますか？\n%2")
                                 .arg(routeNo, there.join(QLatin1Char('\n')));
    if (ApiLib::MsgBox(question, ApiLib::MsgButtons::YesNo, ApiLib::MsgIcon::Question, QString(), this) !=
        ApiLib::MsgResult::Yes)
      return;
  }
  const GtfsRoute::Written w = GtfsRoute::Write(result_, routeNo, fareDir, tapeDir);
  if (!w.ok()) {
    ApiLib::MsgBox(w.error, ApiLib::MsgButtons::Ok, ApiLib::MsgIcon::Critical, QString(), this);
    return;
  }
  summary_->appendPlainText(QStringLiteral("運賃データ %1 と放送用データ %2 を書き込みました").arg(w.fareFile, w.tapeFile));
  const QString offer = QStringLiteral("運賃データ %1 と放送用データ %2 を書き込みました。\n系統 %3 を今すぐ設定しますか？")
                            .arg(w.fareFile, w.tapeFile, routeNo);
  if (ApiLib::MsgBox(offer, ApiLib::MsgButtons::YesNo, ApiLib::MsgIcon::Question, QString(), this) ==
      ApiLib::MsgResult::Yes) {
    routeToSet_ = routeNo;
    accept();
  }
}
