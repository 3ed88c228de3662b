// SeirikenPlugin: the .4SP ticket plug-in, a hand-writable text that describes one kind of
// boarding ticket: its capability record, comment, company list and drawing. This file owns the
// model, the strict reader (docs/plugin-format.md) and the cache of read plug-ins.
#pragma once

#include "plugin/KVP4Plugin.h"
#include "support/Problem.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace Seiriken {

// Limits that keep any plug-in file small to read and quick to draw.
constexpr qsizetype kMaxFileBytes = 64 * 1024;
constexpr int kMaxLines = 4000;
constexpr int kMaxLineChars = 1024;
constexpr int kMaxItems = 256;
constexpr int kMaxCommentLines = 50;
constexpr int kMaxCommentChars = 2000;
constexpr int kMaxCorps = 32;
constexpr int kMaxCorpChars = 40;
constexpr int kMaxTextChars = 200;
constexpr int kMaxCoord = 15000;  // twips, the largest preview side

// The part of a ticket the console shows when its preview is open: from the preview area's
// corner (5415, 390) to the console's right and bottom edges (9000 twips wide, 430 pixels
// high). A larger ticket is drawn whole but seen only up to this size.
constexpr int kVisiblePrevWidth = 9000 - 5415;      // 3585 twips, 239 pixels
constexpr int kVisiblePrevHeight = 430 * 15 - 390;  // 6060 twips, 404 pixels

// The values a ticket can print.
enum class Field { Teimei, Date, Time, Keitou, SeiriNum, RecordNo, Corp };

struct TemplatePart {
  QString literal;             // used when field is empty
  std::optional<Field> field;
  int width = 0;               // numbers: zero-padded to this many digits
  QString format;              // date / time: a pattern (plugin/TicketPattern.h)
};
using Template = QList<TemplatePart>;

struct FontStyle {
  QString face = QStringLiteral("ＭＳ ゴシック");
  double size = 9;  // points
  bool bold = false;
  bool italic = false;
  QColor color = Qt::black;
};

enum class Align { Left, Center, Right };
enum class BarcodeType { NW7, ITF };

struct DrawItem {
  enum class Kind { Paper, Line, Box, Text, Barcode } kind = Kind::Paper;
  int x = 0, y = 0, w = 0, h = 0;  // twips; Line uses x,y to x2,y2
  int x2 = 0, y2 = 0;
  int pen = 15;                    // twips; 0 = no outline (Box)
  QColor color = Qt::black;
  std::optional<QColor> fill;      // Box
  FontStyle font;                   // Text: the font in force on its line
  Align align = Align::Left;
  Template text;                   // Text; Barcode data
  std::optional<Field> when, unless;
  BarcodeType barcode = BarcodeType::NW7;
  int ratio = 3;                   // wide to narrow
  int line = 0;                    // where it stands in the file, for messages
};

struct Plugin {
  QString name;
  PlgInfo info;
  QString comment;  // lines joined by '\n'
  QStringList corps;
  QList<DrawItem> items;
};

// One thing wrong with a plug-in file, for its author.
struct Problem {
  int line = 0;          // 1-based; 0 for the file as a whole
  QString message;       // Japanese
  bool warning = false;  // the plug-in loads all the same
};
// "31行目: {Time} を使うには ..." (the line left out when there is none).
QString Describe(const Problem& p);

struct ParseResult {
  std::shared_ptr<const Plugin> plugin;  // null when there is any error
  QString error;                         // the first error, described; empty when it loads
  int line = 0;                          // that error's line
  QList<Problem> problems;               // every error and warning, by line (file-wide last)
  // The same as the problem record every reader hands back, about `file`.
  ::Problems records(const QString& file = {}) const;
};

// Reads a whole file's bytes: UTF-8 (with or without BOM), or Shift-JIS when not valid UTF-8.
// Reading goes on past an error wherever it can, so `problems` names them all.
ParseResult Parse(const QByteArray& bytes);

// The plug-in at a path, read again only when the file's size or modification time changed.
// A missing file, a folder, a pipe or device, or an unreadable file is an error like any
// other; only a regular file is ever opened.
ParseResult Load(const QString& path);
void ClearCache();

// Field names as written inside braces, "Teimei" and so on.
QString FieldName(Field f);

}  // namespace Seiriken
