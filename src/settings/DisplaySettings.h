// DisplaySettings: how big and where the board is shown (the zoom, full screen and the
// monitor), kept in a small file of their own beside the voice settings, since the board's
// settings file has no room for them.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

class OptionsStore;
struct Problem;

struct DisplaySettings {
  int zoom = 1;             // 1..6
  bool fullScreen = false;
  QString monitor;          // the monitor's name as the window system gives it; empty: any
  bool fitToScreen = false; // "画面に合わせる": the largest size that fits, whole or not

  bool operator==(const DisplaySettings&) const = default;

  // display.ini in the configuration folder (mdlIniIo::ConfigDir()).
  static QString FilePath();

  // The values the store holds, and back into it (settings/SideOptions.h declares them).
  static DisplaySettings From(const OptionsStore& store);
  void To(OptionsStore& store) const;
  // Into the store and its file; nullopt when the file was written.
  std::optional<Problem> Save(OptionsStore& store) const;

  // The file is a few lines of `key=value`; a longer one is not this file.
  static constexpr qint64 MaxFileBytes = 4096;
  static constexpr int MaxMonitorName = 200;

  // Without a store (tools, tests): a file on its own, through the store's reader and writer.

  // Reads the file. A missing file gives the defaults quietly; a file that is not a regular
  // file (a pipe, a device, a link to one), is too large or cannot be read gives the defaults
  // and says why in `problem`. Values that do not read are left at their defaults.
  static DisplaySettings Load(QString* problem = nullptr);
  static DisplaySettings Load(const QString& path, QString* problem);
  // Writes the file whole or not at all; false and `problem` when it could not.
  bool Save(QString* problem = nullptr) const;
  bool Save(const QString& path, QString* problem) const;

  // The file's text, both ways; decoding takes any bytes.
  QByteArray Encode() const;
  static DisplaySettings Decode(const QByteArray& bytes);
};

