// RegularFile: the bounded, non-blocking read of an outside file, and errno texts in Japanese.
#include "support/RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ApiLib {

namespace {

struct ErrnoText {
  int number;
  const char* name;
  const char* text;
};

// The reasons a user meets when reading or writing files; anything else keeps the system's
// own wording beside its number.
constexpr ErrnoText kErrnoTexts[] = {
    {EACCES, "EACCES", "アクセスが拒否されました（読み書きの権限がありません）"},
    {EPERM, "EPERM", "この操作は許可されていません"},
    {ENOENT, "ENOENT", "ファイルまたはフォルダーがありません"},
    {ENOTDIR, "ENOTDIR", "パスの途中にフォルダーでないものがあります"},
    {EISDIR, "EISDIR", "フォルダーです"},
    {ELOOP, "ELOOP", "シンボリックリンクが多すぎるか、循環しています"},
    {ENAMETOOLONG, "ENAMETOOLONG", "ファイル名が長すぎます"},
    {ENOSPC, "ENOSPC", "ディスクに空きがありません"},
    {EDQUOT, "EDQUOT", "ディスクの使用量の上限を超えました"},
    {EROFS, "EROFS", "読み取り専用のファイルシステムです"},
    {EIO, "EIO", "入出力エラーが起きました（ディスクや媒体を確かめてください）"},
    {EFBIG, "EFBIG", "ファイルが大きすぎます"},
    {EMFILE, "EMFILE", "開いているファイルが多すぎます"},
    {ENFILE, "ENFILE", "システム全体で開いているファイルが多すぎます"},
    {ENOMEM, "ENOMEM", "メモリーが足りません"},
    {EBUSY, "EBUSY", "ファイルが使用中です"},
    {ETXTBSY, "ETXTBSY", "ファイルが使用中です"},
    {EEXIST, "EEXIST", "同じ名前のファイルがすでにあります"},
    {EXDEV, "EXDEV", "別のファイルシステムへは移動できません"},
    {ENXIO, "ENXIO", "装置またはアドレスがありません"},
    {ENODEV, "ENODEV", "装置がありません"},
    {EAGAIN, "EAGAIN", "いまは使えません（後でもう一度試してください）"},
    {EINVAL, "EINVAL", "引数が正しくありません"},
    {ESTALE, "ESTALE", "ネットワーク上のファイルが古くなっています"},
};

QString kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return QStringLiteral("フォルダー");
  if (S_ISFIFO(mode)) return QStringLiteral("名前付きパイプ (FIFO)");
  if (S_ISCHR(mode) || S_ISBLK(mode)) return QStringLiteral("デバイス");
  if (S_ISSOCK(mode)) return QStringLiteral("ソケット");
  return QStringLiteral("特殊なファイル");
}

FileRead failedWith(FileReadError e, int err = 0) {
  FileRead r;
  r.error = e;
  r.systemError = err;
  return r;
}

}  // namespace

QString SystemErrorText(int errnum) {
  for (const ErrnoText& t : kErrnoTexts)
    if (t.number == errnum)
      return QStringLiteral("%1 (%2)").arg(QString::fromUtf8(t.text), QLatin1String(t.name));
  return QStringLiteral("システムエラー %1 (%2)").arg(errnum).arg(QString::fromLocal8Bit(std::strerror(errnum)));
}

QString FileRead::message(qint64 bound) const {
  switch (error) {
    case FileReadError::None: return QString();
    case FileReadError::Missing: return QStringLiteral("ファイルがありません");
    case FileReadError::NotRegular:
      return QStringLiteral("通常のファイルではありません (%1です)").arg(kind);
    case FileReadError::TooLarge:
      return bound > 0 ? QStringLiteral("ファイルが大きすぎます (%1 バイト、%2 バイトまで)").arg(fileSize).arg(bound)
                       : QStringLiteral("ファイルが大きすぎます (%1 バイト)").arg(fileSize);
    case FileReadError::System: return SystemErrorText(systemError);
  }
  return QString();
}

FileRead ReadRegularFile(const QString& path, qint64 maxBytes, bool refuseLarger) {
  if (path.isEmpty()) return failedWith(FileReadError::Missing, ENOENT);
  const QByteArray name = QFile::encodeName(path);
  // O_NONBLOCK: opening a pipe with no writer would otherwise wait for one. It changes nothing
  // for a regular file, and every other kind is refused before any read.
  int fd = -1;
  do fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int e = errno;
    return failedWith(e == ENOENT ? FileReadError::Missing : FileReadError::System, e);
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};

  struct stat st {};
  if (::fstat(fd, &st) != 0) return failedWith(FileReadError::System, errno);
  if (!S_ISREG(st.st_mode)) {
    FileRead r = failedWith(FileReadError::NotRegular);
    r.kind = kindOf(st.st_mode);
    return r;
  }
  FileRead r;
  r.fileSize = qint64(st.st_size);
  if (r.fileSize > maxBytes && refuseLarger) {
    r.error = FileReadError::TooLarge;
    return r;
  }
  // The file's own size, held to the bound; a file that grows meanwhile is read no further.
  const qint64 want = std::min<qint64>(r.fileSize, maxBytes);
  r.bytes.resize(want);
  qint64 got = 0;
  while (got < want) {
    const ssize_t n = ::read(fd, r.bytes.data() + got, size_t(want - got));
    if (n < 0) {
      if (errno == EINTR) continue;
      const int e = errno;
      FileRead failed = failedWith(FileReadError::System, e);
      failed.fileSize = r.fileSize;
      return failed;
    }
    if (n == 0) break;  // shrank since fstat
    got += n;
  }
  r.bytes.truncate(got);
  return r;
}

int WriteWholeFile(const QString& path, const QByteArray& bytes) {
  if (path.isEmpty()) return ENOENT;
  QFileInfo info(path);
  const QString target = info.isSymLink() && info.exists() ? info.canonicalFilePath()
                                                           : info.absoluteFilePath();
  QFileInfo targetInfo(target);
  const QString folder = targetInfo.absolutePath();
  struct stat old {};
  const bool replacing = ::stat(QFile::encodeName(target).constData(), &old) == 0;
  if (replacing && S_ISDIR(old.st_mode)) return EISDIR;

  // O_EXCL on a fresh name: never into someone else's file; the umask decides a new file's
  // permissions, as for any other file the user makes.
  QByteArray temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = QFile::encodeName(QStringLiteral("%1/.%2.%3.tmp")
                                 .arg(folder, targetInfo.fileName())
                                 .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
    fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST && errno != EINTR) return errno;
  }
  if (fd < 0) return EEXIST;
  auto fail = [&](int e) {
    if (fd >= 0) ::close(fd);
    ::unlink(temp.constData());
    return e;
  };
  if (replacing) (void)::fchmod(fd, old.st_mode & 07777);
  qint64 done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    done += n;
  }
  if (::fsync(fd) != 0) return fail(errno);
  const int closed = ::close(fd);
  fd = -1;
  if (closed != 0) return fail(errno);
  if (::rename(temp.constData(), QFile::encodeName(target).constData()) != 0) return fail(errno);
  return 0;
}

}  // namespace ApiLib
