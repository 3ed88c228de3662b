// mdlIniIo: the settings file: read once at start-up, written once at quit. It reads and writes
// the record; the owner of the windows hands a loaded record's values out and gathers them in
// again before a save.
#pragma once

#include "settings/IniCodec.h"

#include <QByteArray>
#include <QString>

class QSaveFile;

namespace mdlIniIo {

// Where a record's values go and come from: the windows, through their owner.
class IniWindows {
public:
  virtual ~IniWindows() = default;
  // After the whole file read: the values to the windows, in the board's order. Returns where
  // a window refused a value (error 380), none when every value took.
  virtual IniError applyLoaded(const SettingsRecord& record) = 0;
  // Before a save: what the windows hold now, into the record.
  virtual void collect(SettingsRecord& record) = 0;
};

// The file is read into `record` or written from it; with windows, they take the values and
// give them back. Without windows the file alone is read or written. Loading first
// removes the temporary files that killed saves left, and keeps a copy of a file it could not
// take whole (error 62, 380 ...) as "K31_000.in4.broken-YYYYMMDD-HHMMSS" beside it.
// A file that is there but cannot be read (no permission, a pipe in its place) is reported with
// its reason and never replaced, nor stood in for from another folder: SaveIni then saves
// nothing and says why. SaveIni returns what its message box said (none on success).
void LoadIni(SettingsRecord& record, IniWindows* windows = nullptr);
IniError SaveIni(SettingsRecord& record, IniWindows* windows = nullptr);
// The last SaveIni's failure in one line, with the file and the system's reason ("...: ディスクに
// 空きがありません (ENOSPC)。前のファイルはそのままです。"); empty when it saved. For the standard
// error stream when nobody is there to read a box.
QString LastSaveProblem();

// ---- where the file is -----------------------------------------------------------------
// The file's name in a folder: the folder, one "/" (none added when it ends in one), the
// program's base name and ".in4".
QString IniFileName(const QString& folder);
// Beside the program: the board's own place for it.
QString ProgramIniPath();
// The user's configuration folder ("~/.config/K31"), for a program folder we may not write.
QString ConfigDir();
QString ConfigIniPath();
// Tests point the configuration folder elsewhere; an empty text restores the user's.
void SetConfigDir(const QString& dir);

// The file LoadIni reads: the one where SaveIni writes when it exists, unless the other is
// strictly newer (a save that had to fall back to the configuration folder); else the other;
// empty when neither exists. SaveIni writes beside the program when that folder can be written.
QString LoadPath();
// Whether the settings may live beside the program: its folder can be written and is not the
// bin/ folder of an installation.
bool ProgramFolderWritable();

// A copy of a file that could not be taken whole, "NAME.broken-YYYYMMDD-HHMMSS" beside it;
// the copy's path, empty when none could be made (the file cannot be read, say).
QString KeepBroken(const QString& path);
// Removes the temporary files ("NAME." and six letters or digits) that killed saves of the
// file `fileName` left in `folder`; never a link or what it points at.
void RemoveStaleSaves(const QString& folder, const QString& fileName);

// ---- writing ---------------------------------------------------------------------------
// Puts a whole settings file in place: the new bytes go to a temporary file beside the
// target, are flushed to disk and then renamed over the target, so a write that fails part-way
// leaves the previous file as it was. Tests override writePiece to fail in the middle.
class FileWriter {
public:
  virtual ~FileWriter() = default;
  struct Result {
    IniError error;
    bool created = false;  // false: the folder would not even take a new file
    int systemError = 0;   // the errno of the step that failed, where the system gave one
  };
  virtual Result writeWhole(const QString& path, const QByteArray& bytes);

protected:
  // Writes one piece of the new file; returns the bytes written, -1 on failure.
  virtual qint64 writePiece(QSaveFile& file, const char* data, qint64 size);
};
FileWriter& fileWriter();
void SetFileWriter(FileWriter* writer);  // nullptr restores the real one

// The texts of the two message boxes; keptAs names the copy of a file the load could not take
// whole, kept before a save replaces it.
QString LoadErrorText(const IniError& error, const QString& keptAs = QString());
QString SaveErrorText(const IniError& error);

}  // namespace mdlIniIo
