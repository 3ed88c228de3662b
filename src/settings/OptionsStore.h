// OptionsStore: the settings that live beside the 538-byte settings file, in small text files
// of their own in the user's configuration folder (display.ini, voice.ini, keys.ini, ...).
// Every entry is declared once (settings/SideOptions.h: file, group, key, type, default,
// bounds); the store reads and writes the files, announces every change, and keeps one habit
// for trouble: a file that cannot be read is reported and copied aside before anything
// replaces it, and a failed save is reported and leaves the old file as it was.
#pragma once

#include "support/Problem.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>

// One side file. Sections: "[group]" headers and one "key=value" a key. Lines: "key = value"
// lines, a key may come again (each line one value of a list), "key =" for an empty list.
struct OptionsFile {
  enum class Layout { Sections, Lines };
  const char* name;    // the file's name in the configuration folder
  Layout layout;
  qint64 maxBytes;     // a larger file is not this file
  const char* header;  // comment lines written at the top (UTF-8, each ending in "\n"); may be null
};

// The entries' types. A value that does not read as its type, or lies outside its bounds, reads
// as the default (an integer is held to its bounds).
struct IntOption {
  const OptionsFile* file;
  const char* group;
  const char* key;
  int defaultValue, min, max;
};
struct BoolOption {
  const OptionsFile* file;
  const char* group;
  const char* key;
  bool defaultValue;
};
struct TextOption {
  const OptionsFile* file;
  const char* group;
  const char* key;
  const char* defaultValue;  // UTF-8
  int maxChars;              // longer texts are cut; control characters never reach the file
};

class OptionsStore : public QObject {
  Q_OBJECT
public:
  // One line of a file as read or as it will be written.
  struct Line {
    QString group;  // the "[group]" above it; empty for none
    QString key;
    QString value;
    int line = 0;   // 1-based where it was read; 0 for a value set since
  };
  // What reading a file gave: its lines, and what could not be read (the whole file, or a line).
  struct Text {
    std::vector<Line> lines;
    Problems problems;
    bool present = false;   // there was a file
    bool readable = false;  // and its bytes were read (perhaps with lines that did not read)
  };

  // `folder` empty: the user's configuration folder as mdlIniIo::ConfigDir() names it at the
  // moment of use, so a redirect of that folder moves every side file with the settings file.
  explicit OptionsStore(QString folder = QString(), QObject* parent = nullptr);

  QString folder() const;
  QString pathOf(const OptionsFile& file) const;

  // Reads the file anew (a missing one is the defaults, without a word), after removing the
  // temporary files killed saves of it left. Returns what could not be read.
  const Problems& load(const OptionsFile& file);
  // What the last load of the file found; whether there was a file that was read.
  const Problems& problems(const OptionsFile& file) const;
  bool fromFile(const OptionsFile& file) const;
  // There is a file the last load could not read whole (the file, or some of its lines), and no
  // save has kept it aside yet: a save now replaces what the user wrote. Ask first where a
  // person is there to answer.
  bool unread(const OptionsFile& file) const;
  // What a reader of the file's values found wrong beyond the text (a key name that means
  // nothing, say): the file then counts as not read whole, as above, until a save.
  void setValueProblems(const OptionsFile& file, Problems problems);
  const Text& text(const OptionsFile& file) const;

  int value(const IntOption& o) const;
  bool value(const BoolOption& o) const;
  QString value(const TextOption& o) const;
  void set(const IntOption& o, int v);
  void set(const BoolOption& o, bool v);
  void set(const TextOption& o, const QString& v);

  // A Lines file's lines, in the file's order (a key with several values has several lines).
  const std::vector<Line>& lines(const OptionsFile& file) const;
  // Replaces every line of the file; values keep to one line.
  void setLines(const OptionsFile& file, std::vector<Line> lines);

  // Writes the file whole, or leaves the old one as it was. A file the last load could not
  // read whole is first copied aside ("NAME.broken-YYYYMMDD-HHMMSS"), or moved there when it
  // cannot be read to copy; one that can be neither is not replaced. nullopt on success; else what went wrong, with its reason.
  std::optional<Problem> save(const OptionsFile& file);
  // The copy the last save made of a file it replaced that had not read whole; empty for none.
  QString keptAs(const OptionsFile& file) const;

  // The codec, both ways, for any bytes.
  static Text decode(const OptionsFile& file, const QByteArray& bytes, const QString& path = QString());
  static QByteArray encode(const OptionsFile& file, const std::vector<Line>& lines);
  // Reads `path` as `file`: only a regular file (after links), at most file.maxBytes, never
  // waiting on a pipe.
  static Text read(const OptionsFile& file, const QString& path);
  // Writes `bytes` over `path` through the settings file's checked writer; nullopt on success.
  static std::optional<Problem> write(const QString& path, const QByteArray& bytes);

  // Typed values of a decoded text (the last line of the key counts), for readers without a store.
  static int valueIn(const std::vector<Line>& lines, const IntOption& o);
  static bool valueIn(const std::vector<Line>& lines, const BoolOption& o);
  static QString valueIn(const std::vector<Line>& lines, const TextOption& o);

signals:
  // A value or a file's lines changed (by set, setLines or load): the file's name and the key
  // (empty when the whole file changed).
  void changed(const QString& file, const QString& key);

private:
  struct FileState {
    Text text;
    Problems valueProblems;
    QString keptAs;
    bool loaded = false;
  };
  FileState& state(const OptionsFile& file);
  const FileState* find(const OptionsFile& file) const;
  void setRaw(const OptionsFile& file, const char* group, const char* key, const QString& value);

  QString folder_;
  std::map<QString, FileState> files_;
};
