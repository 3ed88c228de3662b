// mdlIniIo: reading and writing the settings file.
#include "settings/mdlIniIo.h"

#include "settings/FirstRunSettings.h"
#include "settings/SettingsRecord.h"
#include "support/ApiLib.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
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

// A file the load could not take whole would be replaced at the next save by what the board
// holds now (defaults, or the values before a bad one): a copy beside it keeps the user's data.
// Returns the copy's path, empty when none could be made.
QString keepBroken(const QString& path) {
  const QString base =
      path + QStringLiteral(".broken-") + ApiLib::Now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  QString target = base;
  for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n) {
    if (n > 99) return QString();
    target = base + QLatin1Char('-') + QString::number(n);
  }
  if (!QFile::copy(path, target)) return QString();
  syncFolder(QFileInfo(target).absolutePath());
  return target;
}

// A save killed between writing its temporary file and renaming it leaves the temporary file
// behind ("K31_000.in4." and six letters or digits, the saver's own naming): nothing else ever
// takes it away.
void removeStaleSaves(const QString& folder) {
  if (folder.isEmpty()) return;
  const QString name = QFileInfo(IniFileName(folder)).fileName();
  static const QRegularExpression tail(QStringLiteral("^\\.[A-Za-z0-9]{6}$"));
  const QDir dir(folder);
  const QStringList found =
      dir.entryList({name + QStringLiteral(".??????")}, QDir::Files | QDir::Hidden | QDir::System);
  for (const QString& entry : found) {
    if (!tail.match(entry.mid(name.size())).hasMatch()) continue;
    const QFileInfo info(dir.filePath(entry));
    // Only our own leftovers: a plain file, never what a link points at.
    if (info.isSymLink() || !info.isFile()) continue;
    QFile::remove(info.filePath());
  }
}
void showSaveError(const IniError& e) { ApiLib::MsgBox(SaveErrorText(e)); }

// A missing file is the first start: nothing to say. Any other failure says why.
void loadIni(SettingsRecord& record, IniWindows* windows) {
  removeStaleSaves(ApiLib::ProgramDir());
  removeStaleSaves(ConfigDir());
  const QString path = LoadPath();
  if (path.isEmpty()) return;
  // A pipe or a device in the file's place would block the start-up or never end.
  if (!QFileInfo(path).isFile()) {
    showLoadError(IniError::of(IniErrorNo::PathFileAccess));
    return;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    if (!file.exists()) return;  // gone between the look and the open
    showLoadError(IniError::of(IniErrorNo::PathFileAccess));
    return;
  }
  // read(n) sets aside n bytes first: ask for the file's own size, not the limit.
  const QByteArray bytes = file.read(std::min<qint64>(file.size(), IniCodec::kMaxFileSize));
  const bool readFailed = file.error() != QFileDevice::NoError;
  const IniError readError = readFailed ? errorOf(file, IniErrorNo::DeviceIo) : IniError::none();
  file.close();
  if (readFailed) {
    showLoadError(readError);
    return;
  }
  // The whole file is checked before any value is applied: a short file changes nothing.
  IniCodec::Decoded decoded = IniCodec::decode(bytes);
  if (!decoded.error.ok()) {
    showLoadError(decoded.error, keepBroken(path));
    return;
  }
  record = std::move(*decoded.record);
  if (!windows) return;
  const IniError stopped = windows->applyLoaded(record);
  if (!stopped.ok()) showLoadError(stopped, keepBroken(path));
}

IniError writeSettings(const QByteArray& bytes) {
  FileWriter::Result result;
  if (ProgramFolderWritable()) {
    result = fileWriter().writeWhole(ProgramIniPath(), bytes);
    // Only a folder that takes no new file sends the settings elsewhere: a write that failed
    // on its way is reported, or the next start would read the older file beside the program.
    if (result.error.ok() || result.created) return result.error;
  }
  const QString dir = ConfigDir();
  if (dir.isEmpty() || !QDir().mkpath(dir))
    return result.error.ok() ? IniError::of(IniErrorNo::PathFileAccess) : result.error;
  return fileWriter().writeWhole(ConfigIniPath(), bytes).error;
}

void saveIni(SettingsRecord& r, IniWindows* windows) {
  if (windows) windows->collect(r);
  r.CellCount = IniCodec::kCellEntries;
  const IniError e = writeSettings(IniCodec::encode(r));
  if (!e.ok()) showSaveError(e);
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

void SaveIni(SettingsRecord& record, IniWindows* windows) {
  // Nothing has been written when collecting the values fails: the old file stays.
  try {
    saveIni(record, windows);
  } catch (const std::exception& e) {
    showSaveError(errorOfException(e));
  } catch (...) {
    showSaveError(IniError::of(IniErrorNo::Internal));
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
  // Unbuffered: a full disk must fail the piece that hits it. Through QFileDevice's buffer the
  // failure surfaced only in commit()'s flush, which commit() did not heed: it renamed an empty
  // file over the old settings and reported success.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
    return {errorOf(file, IniErrorNo::PathFileAccess), false};
  constexpr qint64 kPiece = 256;
  for (qint64 at = 0; at < bytes.size(); at += kPiece) {
    const qint64 n = std::min<qint64>(kPiece, bytes.size() - at);
    if (writePiece(file, bytes.constData() + at, n) != n) {
      const IniError e = errorOf(file, IniErrorNo::DeviceIo);
      file.cancelWriting();
      return {e, true};
    }
  }
  // The new file must be on disk before it replaces the old one; a late ENOSPC or EIO shows
  // here, where the old file can still be kept.
  if (!file.flush() || ::fsync(file.handle()) != 0) {
    const IniError e = errno == ENOSPC || file.error() == QFileDevice::ResourceError
                           ? IniError::of(IniErrorNo::DiskFull)
                           : errorOf(file, IniErrorNo::DeviceIo);
    file.cancelWriting();
    return {e, true};
  }
  // commit() renames the new file over the old one.
  if (!file.commit()) return {errorOf(file, IniErrorNo::DeviceIo), true};
  syncFolder(QFileInfo(path).absolutePath());
  return {IniError::none(), true};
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
