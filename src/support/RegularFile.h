// RegularFile: reading a file that comes from outside the program, the one safe way: only a
// regular file (after following links), opened without ever waiting on a pipe or device, read
// by its own size with a bound that fits its format, and failures worded in Japanese.
#pragma once

#include <QByteArray>
#include <QString>

namespace ApiLib {

enum class FileReadError {
  None,
  Missing,     // no such file (or a link pointing nowhere)
  NotRegular,  // a folder, pipe, device or socket stands under the name
  TooLarge,    // larger than the bound, when the caller refuses larger files
  System,      // open or read failed; systemError says why
};

struct FileRead {
  QByteArray bytes;
  qint64 fileSize = 0;  // the file's size when it was opened
  FileReadError error = FileReadError::None;
  int systemError = 0;  // errno for Missing and System
  QString kind;         // NotRegular: "フォルダー", "名前付きパイプ (FIFO)", "デバイス", ...

  bool ok() const { return error == FileReadError::None; }
  // "通常のファイルではありません (フォルダーです)" and the like; empty when ok.
  QString message(qint64 bound = 0) const;
};

// Reads at most maxBytes. A larger file is refused with TooLarge when refuseLarger is set;
// otherwise its first maxBytes are returned and fileSize tells the caller what it left unread.
// Memory is the file's own size (or the bound), never the bound for a small file.
FileRead ReadRegularFile(const QString& path, qint64 maxBytes, bool refuseLarger = true);

// Writes the whole file or nothing: a temporary file beside it, synced, then renamed over it
// (a link is followed to the file it names, whose permissions the new file keeps). Returns 0,
// or the errno of the step that failed; the old file then stays as it was.
int WriteWholeFile(const QString& path, const QByteArray& bytes);

// The system's reason for an errno value in Japanese ("アクセスが拒否されました (EACCES)").
QString SystemErrorText(int errnum);

}  // namespace ApiLib
