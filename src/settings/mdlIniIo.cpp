// mdlIniIo: reading and writing the settings file.
#include "settings/mdlIniIo.h"

#include "settings/FirstRunSettings.h"
#include "settings/SettingsRecord.h"
#include "support/ApiLib.h"
#include "support/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <new>
#include <stdexcept>

namespace mdlIniIo {
namespace {

QString& configDirOverride() {
  static QString dir;
  return dir;
}

FileWriter* currentWriter = nullptr;

// The settings file the last load found but could not read (no permission, a pipe in its
// place): the board runs on defaults, and nothing of them may replace that file, or stand in for
// it from another folder, at the next save.
struct Unread {
  QString path;
  IniError error;
};
Unread& unread() {
  static Unread u;
  return u;
}

QString& lastSaveProblem() {
  static QString text;
  return text;
}

QString native(const QString& path) { return QDir::toNativeSeparators(path); }

// Why a file that is there could not be opened or read, with the system's reason: "Code:75 the
// path is invalid" sent users looking for a typo when the file had no read permission.
IniError readError(const ApiLib::FileRead& r, const QString& path) {
  // A pipe or a device in the file's place would block the start-up or never end.
  if (r.error == ApiLib::FileReadError::NotRegular) return IniError::of(IniErrorNo::PathFileAccess);
  const QString reason = ApiLib::SystemErrorText(r.systemError);
  if (r.systemError == EACCES || r.systemError == EPERM)
    return IniError(IniErrorNo::PermissionDenied,
                    QStringLiteral("設定ファイル %1 を読む権限がありません。%2").arg(native(path), reason));
  if (r.systemError == EIO) return IniError::of(IniErrorNo::DeviceIo);
  return IniError(IniErrorNo::PathFileAccess,
                  QStringLiteral("設定ファイル %1 を読めません。%2").arg(native(path), reason));
}

IniError errorOf(const QFileDevice& file, int otherwise) {
  switch (file.error()) {
    case QFileDevice::ResourceError: return IniError::of(IniErrorNo::DiskFull);  // ENOSPC
    case QFileDevice::OpenError:
    case QFileDevice::PermissionsError:
    case QFileDevice::RenameError:
    case QFileDevice::RemoveError: return IniError::of(IniErrorNo::PathFileAccess);
    case QFileDevice::ReadError:
    case QFileDevice::WriteError: return IniError::of(IniErrorNo::DeviceIo);
    default: return IniError::of(otherwise);
  }
}

// A rename is only lasting once the folder that holds it is on disk too.
void syncFolder(const QString& folder) {
  const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

IniError errorOfException(const std::exception& e) {
  if (dynamic_cast<const std::bad_alloc*>(&e)) return IniError::of(IniErrorNo::OutOfMemory);
  if (dynamic_cast<const std::out_of_range*>(&e)) return IniError::of(IniErrorNo::SubscriptRange);
  // A procedure that stopped at one of the board's own errors keeps its number.
  if (const auto* board = dynamic_cast<const BoardError*>(&e)) return *board;
  return IniError::of(IniErrorNo::Internal);
}

void showLoadError(const IniError& e, const QString& keptAs = QString()) {
  ApiLib::MsgBox(LoadErrorText(e, keptAs));
}

void showSaveError(const IniError& e) { ApiLib::MsgBox(SaveErrorText(e)); }

// A missing file is the first start: nothing to say. Any other failure says why.
void loadIni(SettingsRecord& record, IniWindows* windows) {
  unread() = Unread{};
  const QString name = QFileInfo(IniFileName(ApiLib::ProgramDir())).fileName();
  RemoveStaleSaves(ApiLib::ProgramDir(), name);
  RemoveStaleSaves(ConfigDir(), name);
  const QString path = LoadPath();
  if (path.isEmpty()) return;
  // Any bytes past the last field are never read: at most the longest file there can be.
  const ApiLib::FileRead read = ApiLib::ReadRegularFile(path, IniCodec::kMaxFileSize, false);
  if (read.error == ApiLib::FileReadError::Missing) return;  // gone between the look and the open
  if (!read.ok()) {
    const IniError e = readError(read, path);
    unread() = Unread{path, e};
    // The pipe's message stays the board's own; a file the user can mend is told it is kept.
    if (read.error == ApiLib::FileReadError::NotRegular) {
      showLoadError(e);
      return;
    }
    ApiLib::MsgBox(LoadErrorText(e) +
                   QStringLiteral("\r\n\r\nこの設定ファイルは終了時に上書きせず、ほかの場所にも保存しません。"
                                  "読めるようにしてから起動し直すと、その設定で始まります。"));
    return;
  }
  // The whole file is checked before any value is applied: a short file changes nothing.
  IniCodec::Decoded decoded = IniCodec::decode(read.bytes);
  if (!decoded.error.ok()) {
    showLoadError(decoded.error, KeepBroken(path));
    return;
  }
  record = std::move(*decoded.record);
  if (!windows) return;
  const IniError stopped = windows->applyLoaded(record);
  if (!stopped.ok()) showLoadError(stopped, KeepBroken(path));
}

QString failedSave(const QString& path, int systemError, const IniError& e) {
  const QString why = systemError ? ApiLib::SystemErrorText(systemError) : e.description;
  return QStringLiteral("設定ファイル %1 を保存できませんでした: %2。前のファイルはそのままです。").arg(native(path), why);
}

IniError writeSettings(const QByteArray& bytes) {
  FileWriter::Result result;
  QString tried;
  if (ProgramFolderWritable()) {
    tried = ProgramIniPath();
    result = fileWriter().writeWhole(tried, bytes);
    if (result.error.ok()) return result.error;
    lastSaveProblem() = failedSave(tried, result.systemError, result.error);
    // Only a folder that takes no new file sends the settings elsewhere: a write that failed
    // on its way is reported, or the next start would read the older file beside the program.
    if (result.created) return result.error;
  }
  const QString dir = ConfigDir();
  errno = 0;
  if (dir.isEmpty() || !QDir().mkpath(dir)) {
    const int why = errno;
    if (result.error.ok()) {
      lastSaveProblem() =
          dir.isEmpty() ? QStringLiteral("設定を保存できませんでした: 設定フォルダーがありません（HOME が設定されていません）。")
                        : QStringLiteral("設定を保存できませんでした: フォルダー %1 を作れません%2。")
                              .arg(native(dir), why ? QStringLiteral("（%1）").arg(ApiLib::SystemErrorText(why)) : QString());
      return IniError::of(IniErrorNo::PathFileAccess);
    }
    return result.error;
  }
  const FileWriter::Result second = fileWriter().writeWhole(ConfigIniPath(), bytes);
  lastSaveProblem() = second.error.ok() ? QString() : failedSave(ConfigIniPath(), second.systemError, second.error);
  return second.error;
}

IniError saveIni(SettingsRecord& r, IniWindows* windows) {
  lastSaveProblem().clear();
  // Defaults in place of a file the start could not read would lose it, or hide it behind a
  // file in the configuration folder that every later start reads instead.
  const Unread& u = unread();
  if (!u.path.isEmpty() && (QFileInfo::exists(u.path) || QFileInfo(u.path).isSymLink())) {
    const IniError e(u.error.number, QStringLiteral("起動時に読めなかった設定ファイル %1 を残すため、設定を保存しませんでした。")
                                         .arg(native(u.path)));
    lastSaveProblem() = e.description;
    showSaveError(e);
    return e;
  }
  if (windows) windows->collect(r);
  r.CellCount = IniCodec::kCellEntries;
  const IniError e = writeSettings(IniCodec::encode(r));
  if (!e.ok()) showSaveError(e);
  return e;
}

}  // namespace

void LoadIni(SettingsRecord& record, IniWindows* windows) {
  try {
    loadIni(record, windows);
  } catch (const std::exception& e) {
    showLoadError(errorOfException(e));
  } catch (...) {
    showLoadError(IniError::of(IniErrorNo::Internal));
  }
}

IniError SaveIni(SettingsRecord& record, IniWindows* windows) {
  // Nothing has been written when collecting the values fails: the old file stays.
  IniError failed;
  try {
    return saveIni(record, windows);
  } catch (const std::exception& e) {
    failed = errorOfException(e);
  } catch (...) {
    failed = IniError::of(IniErrorNo::Internal);
  }
  lastSaveProblem() = QStringLiteral("設定を保存できませんでした: %1。前のファイルはそのままです。").arg(failed.description);
  showSaveError(failed);
  return failed;
}

QString LastSaveProblem() { return lastSaveProblem(); }

// A file the load could not take whole would be replaced at the next save by what the board
// holds now (defaults, or the values before a bad one): a copy beside it keeps the user's data.
QString KeepBroken(const QString& path) {
  const QString base =
      path + QStringLiteral(".broken-") + ApiLib::Now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  QString target = base;
  for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n) {
    if (n > 99) return QString();
    target = base + QLatin1Char('-') + QString::number(n);
  }
  if (!QFile::copy(path, target)) return QString();
  // The copy is what the user keeps: on disk before the save that follows replaces the original.
  const int fd = ::open(QFile::encodeName(target).constData(), O_RDONLY | O_CLOEXEC);
  const bool synced = fd >= 0 && ::fsync(fd) == 0;
  if (fd >= 0) ::close(fd);
  if (!synced) {
    QFile::remove(target);
    return QString();
  }
  syncFolder(QFileInfo(target).absolutePath());
  return target;
}

// A save killed between writing its temporary file and renaming it leaves the temporary file
// behind (the name, "." and six letters or digits, the saver's own naming): nothing else ever
// takes it away.
void RemoveStaleSaves(const QString& folder, const QString& fileName) {
  if (folder.isEmpty() || fileName.isEmpty()) return;
  // Matched by hand, not by a wildcard filter: that would compile a pattern engine at every
  // start for a folder that is nearly always clean.
  const auto isLeftover = [&fileName](const QString& entry) {
    if (entry.size() != fileName.size() + 7 || !entry.startsWith(fileName) || entry[fileName.size()] != u'.')
      return false;
    for (qsizetype i = fileName.size() + 1; i < entry.size(); ++i) {
      const char16_t c = entry[i].unicode();
      if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))) return false;
    }
    return true;
  };
  const QDir dir(folder);
  const QStringList found = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
  for (const QString& entry : found) {
    if (!isLeftover(entry)) continue;
    const QFileInfo info(dir.filePath(entry));
    // Only our own leftovers: a plain file, never what a link points at.
    if (info.isSymLink() || !info.isFile()) continue;
    QFile::remove(info.filePath());
  }
}

QString IniFileName(const QString& folder) {
  QString name = folder;
  if (!name.endsWith(QLatin1Char('/'))) name += QLatin1Char('/');
  return name + ApiLib::ProgramBaseName() + QStringLiteral(".in4");
}

QString ProgramIniPath() { return IniFileName(ApiLib::ProgramDir()); }

QString ConfigDir() {
  if (!configDirOverride().isEmpty()) return configDirOverride();
  const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  return base.isEmpty() ? QString() : base + QStringLiteral("/K31");
}

QString ConfigIniPath() {
  const QString dir = ConfigDir();
  return dir.isEmpty() ? QString() : IniFileName(dir);
}

void SetConfigDir(const QString& dir) { configDirOverride() = dir; }

bool ProgramFolderWritable() {
  // An installed program's folder is the system's bin/ (or the user's ~/.local/bin), no place
  // for one user's settings whoever may write there: those live in the configuration folder.
  if (FirstRunSettings::InstalledSamples()) return false;
  const QFileInfo folder(ApiLib::ProgramDir());
  return folder.isDir() && folder.isWritable();
}

QString LoadPath() {
  const QString beside = ProgramIniPath();
  const QString config = ConfigIniPath();
  // Read the file the last save wrote: beside the program unless that folder is closed to us.
  const QString first = ProgramFolderWritable() ? beside : config;
  const QString second = ProgramFolderWritable() ? config : beside;
  const bool haveFirst = ApiLib::FileExists(first), haveSecond = ApiLib::FileExists(second);
  // A save the program folder refused although it looked writable went to the config folder;
  // the older file beside the program must not win over it at the next start.
  if (haveFirst && haveSecond &&
      QFileInfo(second).lastModified() > QFileInfo(first).lastModified())
    return second;
  if (haveFirst) return first;
  if (haveSecond) return second;
  return QString();
}

FileWriter::Result FileWriter::writeWhole(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  errno = 0;
  // Unbuffered: a full disk must fail the piece that hits it. Through QFileDevice's buffer the
  // failure surfaced only in commit()'s flush, which commit() did not heed: it renamed an empty
  // file over the old settings and reported success.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
    return {errorOf(file, IniErrorNo::PathFileAccess), false, errno};
  constexpr qint64 kPiece = 256;
  for (qint64 at = 0; at < bytes.size(); at += kPiece) {
    const qint64 n = std::min<qint64>(kPiece, bytes.size() - at);
    errno = 0;
    if (writePiece(file, bytes.constData() + at, n) != n) {
      const int err = errno;
      const IniError e = err == ENOSPC ? IniError::of(IniErrorNo::DiskFull) : errorOf(file, IniErrorNo::DeviceIo);
      file.cancelWriting();
      return {e, true, err};
    }
  }
  // The new file must be on disk before it replaces the old one; a late ENOSPC or EIO shows
  // here, where the old file can still be kept.
  errno = 0;
  if (!file.flush() || ::fsync(file.handle()) != 0) {
    const int err = errno;
    const IniError e = err == ENOSPC || file.error() == QFileDevice::ResourceError
                           ? IniError::of(IniErrorNo::DiskFull)
                           : errorOf(file, IniErrorNo::DeviceIo);
    file.cancelWriting();
    return {e, true, err};
  }
  // commit() renames the new file over the old one.
  errno = 0;
  if (!file.commit()) return {errorOf(file, IniErrorNo::DeviceIo), true, errno};
  syncFolder(QFileInfo(path).absolutePath());
  return {IniError::none(), true, 0};
}

qint64 FileWriter::writePiece(QSaveFile& file, const char* data, qint64 size) {
  return file.write(data, size);
}

FileWriter& fileWriter() {
  static FileWriter real;
  return currentWriter ? *currentWriter : real;
}

void SetFileWriter(FileWriter* writer) { currentWriter = writer; }

QString LoadErrorText(const IniError& e, const QString& keptAs) {
  QString text = SaveErrorText(e) + QStringLiteral("\r\nモジュール:mdlIniIo.LoadIni()");
  if (!keptAs.isEmpty())
    text += QStringLiteral("\r\n\r\n読み込めなかった設定ファイルは、終了時に上書きされる前に「") +
            QFileInfo(keptAs).fileName() + QStringLiteral("」として同じフォルダーに残しました。");
  return text;
}

QString SaveErrorText(const IniError& e) {
  return QStringLiteral("エラー Code:") + QString::number(e.number) + QStringLiteral("\r\n内容:") +
         e.description;
}

}  // namespace mdlIniIo
