// GtfsSource: zip archives through libzip, folders through plain reads, both bounded.
#include "gtfs/GtfsSource.h"

#include "gtfs/ZipLibrary.h"
#include "support/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gtfs {

namespace {

// The one file in the feed the tables are found by: every feed has its stops.
const QString kAnchor = QStringLiteral("stops.txt");

QString systemError(int err) { return ApiLib::SystemErrorText(err); }

// Opens a path for reading only when it is a regular file after links. O_NONBLOCK keeps a
// pipe under the name from holding open(); the descriptor is made blocking again after the
// check, for the reads.
int openRegular(const QString& path, QString* error) {
  const QByteArray native = QFile::encodeName(path);
  const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *error = systemError(errno);
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    *error = QStringLiteral("通常のファイルではありません");
    return -1;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

// ---- a folder -----------------------------------------------------------------------------

class FdStream : public ByteStream {
public:
  explicit FdStream(int fd) : fd_(fd) {}
  ~FdStream() override { ::close(fd_); }
  qint64 read(char* buf, qint64 max) override {
    for (;;) {
      const ssize_t n = ::read(fd_, buf, size_t(max));
      if (n >= 0) return n;
      if (errno == EINTR) continue;
      error_ = systemError(errno);
      return -1;
    }
  }
  QString errorString() const override { return error_; }

private:
  int fd_;
  QString error_;
};

class FolderSource : public FeedSource {
public:
  FolderSource(QString description, QString dir, QMap<QString, QString> files)
      : description_(std::move(description)), dir_(std::move(dir)), files_(std::move(files)) {}
  QString description() const override { return description_; }
  bool has(const QString& table) const override { return files_.contains(table.toLower()); }
  qint64 size(const QString& table) const override {
    const auto it = files_.find(table.toLower());
    return it == files_.end() ? -1 : QFileInfo(dir_ + QLatin1Char('/') + *it).size();
  }
  std::unique_ptr<ByteStream> open(const QString& table, QString* error) override {
    const auto it = files_.find(table.toLower());
    if (it == files_.end()) {
      *error = QStringLiteral("%1 がありません").arg(table);
      return nullptr;
    }
    QString why;
    const int fd = openRegular(dir_ + QLatin1Char('/') + *it, &why);
    if (fd < 0) {
      *error = QStringLiteral("%1 を開けません: %2").arg(*it, why);
      return nullptr;
    }
    return std::make_unique<FdStream>(fd);
  }

private:
  QString description_;
  QString dir_;
  QMap<QString, QString> files_;  // lower-case table name -> the file's own name
};

// The .txt files of a folder by their lower-case names.
QMap<QString, QString> tablesIn(const QDir& dir) {
  QMap<QString, QString> files;
  const QStringList names = dir.entryList({QStringLiteral("*.txt"), QStringLiteral("*.TXT")},
                                          QDir::Files | QDir::System, QDir::Name);
  for (const QString& n : names) files.insert(n.toLower(), n);
  return files;
}

OpenedSource openFolder(const QString& path) {
  OpenedSource r;
  QDir dir(path);
  QMap<QString, QString> files = tablesIn(dir);
  if (!files.contains(kAnchor)) {
    // A feed unpacked with its folder: the tables one level down, in exactly one folder.
    QStringList found;
    for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
      if (sub.startsWith(QLatin1String("__MACOSX"))) continue;
      if (tablesIn(QDir(dir.filePath(sub))).contains(kAnchor)) found << sub;
    }
    if (found.size() > 1) {
      r.error = QStringLiteral("%1: stops.txt のあるフォルダーが複数あります (%2)。1つのフィードのフォルダーを選んでください")
                    .arg(path, found.join(QStringLiteral("、")));
      return r;
    }
    if (found.size() == 1) {
      dir.setPath(dir.filePath(found.first()));
      files = tablesIn(dir);
    }
  }
  r.source = std::make_unique<FolderSource>(path, dir.path(), files);
  return r;
}

// ---- a zip archive ------------------------------------------------------------------------

// libzip's functions, once an archive is being opened and the library is known to be there.
const ZipLibrary& libzip() { return *Libzip(); }

QString noLibzip() { return QStringLiteral("ZIP ファイルを読むためのライブラリ (%1) がありません").arg(QLatin1String(kLibzipSoname)); }

QString zipErrorText(int code, int sys) {
  switch (code) {
    case ZIP_ER_NOZIP:
      return QStringLiteral("ZIP ファイルとして読めません (途中で切れているか、ZIP ではありません)");
    case ZIP_ER_INCONS:
    case ZIP_ER_EOF:
      return QStringLiteral("ZIP ファイルが壊れています (途中で切れているか、中身が食い違っています)");
    case ZIP_ER_CRC:
      return QStringLiteral("展開したデータが壊れています (CRC が合いません)");
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA:
      return QStringLiteral("圧縮されたデータが壊れています");
    case ZIP_ER_COMPNOTSUPP:
      return QStringLiteral("この圧縮方式には対応していません");
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
      return QStringLiteral("暗号化されています");
    case ZIP_ER_MULTIDISK:
      return QStringLiteral("複数に分かれた ZIP には対応していません");
    case ZIP_ER_MEMORY:
      return QStringLiteral("メモリーが足りません");
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
      return QStringLiteral("読めません: %1").arg(systemError(sys));
    default: {
      zip_error_t e;
      libzip().zip_error_init_with_code(&e, code);
      const QString t = QString::fromLocal8Bit(libzip().zip_error_strerror(&e));
      libzip().zip_error_fini(&e);
      return QStringLiteral("ZIP ファイルを読めません (%1)").arg(t);
    }
  }
}

QString zipErrorText(zip_error_t* e) { return zipErrorText(libzip().zip_error_code_zip(e), libzip().zip_error_code_system(e)); }

class ZipStream : public ByteStream {
public:
  explicit ZipStream(zip_file_t* f) : f_(f) {}
  ~ZipStream() override { libzip().zip_fclose(f_); }
  qint64 read(char* buf, qint64 max) override {
    const zip_int64_t n = libzip().zip_fread(f_, buf, zip_uint64_t(max));
    if (n < 0) {
      error_ = zipErrorText(libzip().zip_file_get_error(f_));
      return -1;
    }
    return n;
  }
  QString errorString() const override { return error_; }

private:
  zip_file_t* f_;
  QString error_;
};

class ZipSource : public FeedSource {
public:
  ZipSource(QString description, zip_t* za, QByteArray keep)
      : description_(std::move(description)), za_(za), keep_(std::move(keep)) {}
  ~ZipSource() override { libzip().zip_discard(za_); }

  // Finds the folder of the archive that holds the tables.
  QString index(const Limits& limits) {
    const zip_int64_t n = libzip().zip_get_num_entries(za_, 0);
    if (n < 0) return zipErrorText(libzip().zip_get_error(za_));
    if (n > limits.maxZipEntries)
      return QStringLiteral("ZIP の中のファイルが多すぎます (%1 個、%2 個まで)").arg(n).arg(limits.maxZipEntries);
    // folder prefix -> lower-case table name -> entry index
    QMap<QString, QMap<QString, zip_uint64_t>> byFolder;
    for (zip_int64_t i = 0; i < n; ++i) {
      const char* raw = libzip().zip_get_name(za_, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
      if (!raw) continue;
      const QString name = QString::fromUtf8(raw);
      if (name.endsWith(QLatin1Char('/')) || name.startsWith(QLatin1String("__MACOSX/"))) continue;
      const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
      const QString folder = name.left(slash + 1);
      const QString base = name.mid(slash + 1).toLower();
      if (base.startsWith(QLatin1String("._")) || !base.endsWith(QLatin1String(".txt"))) continue;
      auto& tables = byFolder[folder];
      if (!tables.contains(base)) tables.insert(base, zip_uint64_t(i));
    }
    QStringList best;
    int bestDepth = 0;
    for (auto it = byFolder.cbegin(); it != byFolder.cend(); ++it) {
      if (!it->contains(kAnchor)) continue;
      const int depth = int(it.key().count(QLatin1Char('/')));
      if (best.isEmpty() || depth < bestDepth) {
        best = QStringList{it.key()};
        bestDepth = depth;
      } else if (depth == bestDepth) {
        best << it.key();
      }
    }
    if (best.size() > 1)
      return QStringLiteral("ZIP の中に stops.txt のあるフォルダーが複数あります (%1)").arg(best.join(QStringLiteral("、")));
    folder_ = best.isEmpty() ? QString() : best.first();
    tables_ = byFolder.value(folder_);
    return QString();
  }

  QString description() const override { return description_; }
  bool has(const QString& table) const override { return tables_.contains(table.toLower()); }
  qint64 size(const QString& table) const override {
    const auto it = tables_.find(table.toLower());
    if (it == tables_.end()) return -1;
    zip_stat_t st;
    libzip().zip_stat_init(&st);
    if (libzip().zip_stat_index(za_, *it, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) return -1;
    return qint64(std::min<zip_uint64_t>(st.size, zip_uint64_t(1) << 62));
  }
  std::unique_ptr<ByteStream> open(const QString& table, QString* error) override {
    const auto it = tables_.find(table.toLower());
    if (it == tables_.end()) {
      *error = QStringLiteral("%1 がありません").arg(table);
      return nullptr;
    }
    zip_file_t* f = libzip().zip_fopen_index(za_, *it, 0);
    if (!f) {
      *error = QStringLiteral("%1%2: %3").arg(folder_, table, zipErrorText(libzip().zip_get_error(za_)));
      return nullptr;
    }
    return std::make_unique<ZipStream>(f);
  }

private:
  QString description_;
  zip_t* za_;
  QByteArray keep_;  // the archive's bytes when it is read from memory
  QString folder_;
  QMap<QString, zip_uint64_t> tables_;
};

OpenedSource finishZip(zip_t* za, const QString& description, QByteArray keep, const Limits& limits) {
  OpenedSource r;
  auto src = std::make_unique<ZipSource>(description, za, std::move(keep));
  const QString why = src->index(limits);
  if (!why.isEmpty()) {
    r.error = QStringLiteral("%1: %2").arg(description, why);
    return r;
  }
  r.source = std::move(src);
  return r;
}

bool looksLikeZip(int fd) {
  char magic[2] = {};
  const ssize_t n = ::pread(fd, magic, 2, 0);
  return n == 2 && magic[0] == 'P' && magic[1] == 'K';
}

}  // namespace

OpenedSource OpenFeed(const QString& path, const Limits& limits) {
  OpenedSource r;
  if (path.isEmpty()) {
    r.error = QStringLiteral("フィードが指定されていません");
    return r;
  }
  const QFileInfo info(path);
  if (!info.exists()) {
    r.error = QStringLiteral("%1 がありません").arg(path);
    return r;
  }
  if (info.isDir()) return openFolder(path);
  QString why;
  const int fd = openRegular(path, &why);
  if (fd < 0) {
    r.error = QStringLiteral("%1 を開けません: %2").arg(path, why);
    return r;
  }
  if (!looksLikeZip(fd)) {
    ::close(fd);
    r.error = QStringLiteral("%1: ZIP ファイルでもフォルダーでもありません").arg(path);
    return r;
  }
  if (!Libzip()) {
    ::close(fd);
    r.error = QStringLiteral("%1: %2").arg(path, noLibzip());
    return r;
  }
  int err = 0;
  zip_t* za = libzip().zip_fdopen(fd, 0, &err);
  if (!za) {
    ::close(fd);
    r.error = QStringLiteral("%1: %2").arg(path, zipErrorText(err, errno));
    return r;
  }
  return finishZip(za, path, QByteArray(), limits);
}

OpenedSource OpenZipBytes(const QByteArray& zip, const QString& description, const Limits& limits) {
  OpenedSource r;
  if (!Libzip()) {
    r.error = QStringLiteral("%1: %2").arg(description, noLibzip());
    return r;
  }
  zip_error_t e;
  libzip().zip_error_init(&e);
  zip_source_t* src = libzip().zip_source_buffer_create(zip.constData(), zip_uint64_t(zip.size()), 0, &e);
  if (!src) {
    r.error = QStringLiteral("%1: %2").arg(description, zipErrorText(&e));
    libzip().zip_error_fini(&e);
    return r;
  }
  zip_t* za = libzip().zip_open_from_source(src, ZIP_RDONLY, &e);
  if (!za) {
    libzip().zip_source_free(src);
    r.error = QStringLiteral("%1: %2").arg(description, zipErrorText(&e));
    libzip().zip_error_fini(&e);
    return r;
  }
  libzip().zip_error_fini(&e);
  // The buffer source reads the bytes in place: the source keeps its own shared copy alive.
  return finishZip(za, description, zip, limits);
}

namespace {

class MemoryStream : public ByteStream {
public:
  explicit MemoryStream(QByteArray bytes) : bytes_(std::move(bytes)) {}
  qint64 read(char* buf, qint64 max) override {
    const qint64 n = std::min<qint64>(max, bytes_.size() - pos_);
    std::memcpy(buf, bytes_.constData() + pos_, size_t(n));
    pos_ += n;
    return n;
  }
  QString errorString() const override { return QString(); }

private:
  QByteArray bytes_;
  qint64 pos_ = 0;
};

class BytesSource : public FeedSource {
public:
  BytesSource(const QMap<QString, QByteArray>& tables, QString description)
      : description_(std::move(description)) {
    for (auto it = tables.cbegin(); it != tables.cend(); ++it) tables_.insert(it.key().toLower(), *it);
  }
  QString description() const override { return description_; }
  bool has(const QString& table) const override { return tables_.contains(table.toLower()); }
  qint64 size(const QString& table) const override {
    const auto it = tables_.find(table.toLower());
    return it == tables_.end() ? -1 : it->size();
  }
  std::unique_ptr<ByteStream> open(const QString& table, QString* error) override {
    const auto it = tables_.find(table.toLower());
    if (it == tables_.end()) {
      *error = QStringLiteral("%1 がありません").arg(table);
      return nullptr;
    }
    return std::make_unique<MemoryStream>(*it);
  }

private:
  QString description_;
  QMap<QString, QByteArray> tables_;
};

}  // namespace

std::unique_ptr<FeedSource> MemorySource(const QMap<QString, QByteArray>& tables, const QString& description) {
  return std::make_unique<BytesSource>(tables, description);
}

}  // namespace gtfs
