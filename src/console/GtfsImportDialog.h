// GtfsImportDialog: "GTFS-JPから取り込む": opens a GTFS-JP feed (a .zip or a folder), lists its
// routes and their stop sequences, shows the stops and the fare table an import would write,
// takes the route number and the range of stops, and writes the fare data, the tape, the
// timetable and the record of the feed into the fare data and announcement folders of the
// live settings; or writes every pattern at once under the numbers of the feed's mapping file. A feed is read on a thread of
// its own, with a progress bar and "中止" once it takes longer than a moment. The owner opens
// it and sets the route it was asked for (routeToSet()).
#pragma once

#include "gtfs/GtfsFeed.h"
#include "gtfs/GtfsImport.h"
#include "settings/SettingsRecord.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QThread;
class QTreeWidget;

class GtfsImportDialog : public QDialog {
  Q_OBJECT
public:
  // How a feed is read: ReadFeedAt unless a test stands in.
  using Reader = std::function<gtfs::ReadResult(const QString& path, const gtfs::Progress& progress)>;

  // The routes are written into the folders `dirs` names (the owner's live settings).
  explicit GtfsImportDialog(const DataDirInfo& dirs, QWidget* parent = nullptr);
  ~GtfsImportDialog() override;

  void setReader(Reader reader) { reader_ = std::move(reader); }
  // Starts reading a feed; the lists fill when it has been read.
  void OpenFeed(const QString& path);
  bool reading() const { return worker_ != nullptr; }
  // The route the user asked to set after writing it; empty when none.
  const QString& routeToSet() const { return routeToSet_; }
  const gtfs::ImportResult& preview() const { return result_; }
  // Closing stops a read first.
  void reject() override;

  // The progress bar appears once a read has taken this long.
  static constexpr int kProgressDelayMs = 300;

signals:
  // A read ended, with a feed or with a message in the summary.
  void feedFinished(bool ok);

private:
  const DataDirInfo& dirs_;
  void chooseZip();
  void chooseFolder();
  void cancelRead();
  void pollRead();
  void finishRead();
  void fillRoutes();
  void selectPattern();
  void updatePreview();
  void updateWriteButton();
  void write();
  void writeAll();
  // The number offered for a pattern: the mapping file's, the route's short name's, or the
  // first no route file of the folders has.
  QString offeredRouteNo(const gtfs::Pattern& pattern) const;
  void setBusy(bool busy);

  Reader reader_;
  QLabel* feedLabel_ = nullptr;
  QPushButton* openZip_ = nullptr;
  QPushButton* openFolder_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QTreeWidget* routes_ = nullptr;
  QSpinBox* from_ = nullptr;
  QSpinBox* to_ = nullptr;
  QLineEdit* routeNo_ = nullptr;
  QTableWidget* table_ = nullptr;
  QPlainTextEdit* summary_ = nullptr;
  QPushButton* write_ = nullptr;
  QPushButton* writeAll_ = nullptr;
  QLabel* writeHint_ = nullptr;  // why "書き込む" cannot be pressed yet
  QPushButton* close_ = nullptr;

  // The read in progress: the worker writes the result and the counters, the dialog polls.
  QThread* worker_ = nullptr;
  std::atomic<bool> cancelRequested_{false};
  std::atomic<qint64> done_{0};
  std::atomic<qint64> total_{-1};
  gtfs::ReadResult pending_;
  QString pendingPath_;
  QTimer poll_;
  QElapsedTimer since_;

  std::unique_ptr<gtfs::Feed> feed_;
  QString feedPath_;
  std::vector<gtfs::Pattern> patterns_;
  int pattern_ = -1;
  gtfs::ImportResult result_;
  QString routeToSet_;
};
