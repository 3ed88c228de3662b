// SeirikenPlugin: the strict .4SP reader and the path + mtime cache.
#include "plugin/SeirikenPlugin.h"

#include "plugin/Barcode.h"
#include "plugin/SeirikenRender.h"
#include "plugin/TicketPattern.h"
#include "support/ApiLib.h"
#include "support/RegularFile.h"
#include "support/TextDecoder.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <variant>

namespace Seiriken {

namespace {

struct Fail {
  int line;
  QString message;
};

// ---- bytes to text -------------------------------------------------------------------

std::variant<QString, Fail> DecodeText(const QByteArray& raw) {
  if (TextDecoder::LooksUtf16(raw)) return Fail{0, TextDecoder::Utf16Refusal(TextDecoder::Kind::Text)};
  const TextDecoder::Decoded decoded = TextDecoder::Decode(raw);
  if (!decoded.clean)
    return Fail{0, QStringLiteral("テキストファイルではありません（UTF-8 としても Shift-JIS としても読めません）")};
  const QString& text = decoded.text;
  int line = 1;
  for (QChar ch : text) {
    const char16_t u = ch.unicode();
    if (u == u'\n') ++line;
    if ((u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0x7F)
      return Fail{line, QStringLiteral("制御文字 (0x%1) があります: テキストファイルではないようです")
                            .arg(int(u), 2, 16, QLatin1Char('0'))};
  }
  return text;
}

// ---- small value readers -------------------------------------------------------------

std::optional<int> ReadInt(const QString& s, int lo, int hi) {
  bool ok = false;
  const qlonglong v = s.trimmed().toLongLong(&ok, 10);
  if (!ok || v < lo || v > hi) return std::nullopt;
  return int(v);
}

std::optional<QColor> ReadColor(const QString& s) {
  static const QRegularExpression re(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
  if (!re.match(s).hasMatch()) return std::nullopt;
  return QColor(s);
}

std::optional<bool> ReadBool(const QString& s) {
  if (s == u"1") return true;
  if (s == u"0") return false;
  return std::nullopt;
}

std::optional<double> ReadSize(const QString& s) {
  static const QRegularExpression re(QStringLiteral("^[0-9]{1,2}(\\.[0-9])?$"));
  if (!re.match(s).hasMatch()) return std::nullopt;
  const double v = s.toDouble();
  if (v < 4 || v > 72) return std::nullopt;
  return v;
}

const std::array<std::pair<const char16_t*, Field>, 7> kFields = {{
    {u"Teimei", Field::Teimei},
    {u"Date", Field::Date},
    {u"Time", Field::Time},
    {u"Keitou", Field::Keitou},
    {u"SeiriNum", Field::SeiriNum},
    {u"RecordNo", Field::RecordNo},
    {u"Corp", Field::Corp},
}};

std::optional<Field> ReadField(const QString& name) {
  for (const auto& [n, f] : kFields)
    if (name.compare(QString::fromUtf16(n), Qt::CaseInsensitive) == 0) return f;
  return std::nullopt;
}

std::variant<Template, QString> ReadTemplate(const QString& s) {
  if (s.size() > kMaxTextChars) return QStringLiteral("文字列が長すぎます（%1文字まで）").arg(kMaxTextChars);
  Template t;
  QString lit;
  for (qsizetype i = 0; i < s.size(); ++i) {
    const QChar c = s[i];
    if (c == u'}') {
      if (i + 1 < s.size() && s[i + 1] == u'}') { lit += c; ++i; continue; }
      return QStringLiteral("対になる { のない } があります（} そのものは }} と書きます）");
    }
    if (c != u'{') { lit += c; continue; }
    if (i + 1 < s.size() && s[i + 1] == u'{') { lit += c; ++i; continue; }
    const qsizetype close = s.indexOf(u'}', i + 1);
    if (close < 0) return QStringLiteral("{ に対になる } がありません（{ そのものは {{ と書きます）");
    const QString inner = s.mid(i + 1, close - i - 1);
    const qsizetype colon = inner.indexOf(u':');
    const QString name = colon < 0 ? inner : inner.left(colon);
    const QString suffix = colon < 0 ? QString() : inner.mid(colon + 1);
    const auto f = ReadField(name);
    if (!f)
      return QStringLiteral("{%1} というフィールドはありません（Teimei Date Time Keitou SeiriNum RecordNo Corp）").arg(name);
    TemplatePart part;
    part.field = f;
    if (colon >= 0) {
      switch (*f) {
        case Field::Keitou: case Field::SeiriNum: case Field::RecordNo: {
          const auto w = ReadInt(suffix, 1, 9);
          if (!w || suffix.trimmed() != suffix) return QStringLiteral("{%1} の桁数は 1 から 9 にしてください").arg(name);
          part.width = *w;
          break;
        }
        case Field::Date:
          if (const QString why = DatePatternProblem(suffix); !why.isEmpty()) return why;
          part.format = suffix;
          break;
        case Field::Time:
          if (const QString why = TimePatternProblem(suffix); !why.isEmpty()) return why;
          part.format = suffix;
          break;
        default:
          return QStringLiteral("{%1} には書式を付けられません").arg(name);
      }
    }
    if (!lit.isEmpty()) { t.append(TemplatePart{lit, {}, 0, {}}); lit.clear(); }
    t.append(part);
    i = close;
  }
  if (!lit.isEmpty()) t.append(TemplatePart{lit, {}, 0, {}});
  return t;
}

// ---- draw lines: Command key=value key="quoted value" ----------------------------------

struct Command {
  QString word;
  QList<std::pair<QString, QString>> args;  // keys lower-cased
};

std::variant<Command, QString> Tokenize(const QString& line) {
  Command cmd;
  qsizetype i = 0;
  const qsizetype n = line.size();
  auto skipSpace = [&] { while (i < n && (line[i] == u' ' || line[i] == u'\t' || line[i] == QChar(0x3000))) ++i; };
  skipSpace();
  while (i < n && line[i].isLetterOrNumber() && line[i].unicode() < 0x80) cmd.word += line[i++];
  if (cmd.word.isEmpty()) return QStringLiteral("描画の行はコマンド名 (Paper, Font, Text, Line, Box, Barcode) で始めてください");
  while (true) {
    skipSpace();
    if (i >= n) break;
    QString key;
    while (i < n && line[i].unicode() < 0x80 && line[i].isLetterOrNumber()) key += line[i++];
    if (key.isEmpty() || i >= n || line[i] != u'=') return QStringLiteral("「キー=値」の形になっていない所があります");
    ++i;
    QString value;
    if (i < n && line[i] == u'"') {
      ++i;
      bool closed = false;
      while (i < n) {
        const QChar c = line[i++];
        if (c == u'\\' && i < n && (line[i] == u'"' || line[i] == u'\\')) { value += line[i++]; continue; }
        if (c == u'"') { closed = true; break; }
        value += c;
      }
      if (!closed) return QStringLiteral("引用符(\")が閉じていません");
      if (i < n && line[i] != u' ' && line[i] != u'\t' && line[i] != QChar(0x3000))
        return QStringLiteral("引用符で囲んだ値の後には空白を置いてください");
    } else {
      while (i < n && line[i] != u' ' && line[i] != u'\t' && line[i] != QChar(0x3000)) {
        if (line[i] == u'"') return QStringLiteral("引用符で囲まない値の中に引用符(\")があります");
        value += line[i++];
      }
    }
    key = key.toLower();
    for (const auto& a : cmd.args)
      if (a.first == key) return QStringLiteral("%1 が2回あります").arg(key);
    cmd.args.append({key, value});
  }
  return cmd;
}

class Args {
public:
  Args(const Command& c, int line) : c_(c), line_(line) {}
  // Throws nothing: every reader records its failure and returns a neutral value.
  bool has(const char* key) const { return find(key) != nullptr; }
  int coord(const char* key, bool required, int def = 0, int lo = 0, int hi = kMaxCoord) {
    const QString* v = find(key);
    if (!v) { if (required) fail(QStringLiteral("%1 がありません").arg(QLatin1String(key))); return def; }
    const auto r = ReadInt(*v, lo, hi);
    if (!r) fail(QStringLiteral("%1 は %2 から %3 までの整数にしてください（「%4」）").arg(QLatin1String(key)).arg(lo).arg(hi).arg(*v));
    return r.value_or(def);
  }
  QColor color(const char* key, QColor def) {
    const QString* v = find(key);
    if (!v) return def;
    const auto r = ReadColor(*v);
    if (!r) fail(QStringLiteral("%1 は #RRGGBB の形にしてください（「%2」）").arg(QLatin1String(key), *v));
    return r.value_or(def);
  }
  std::optional<QColor> optColor(const char* key) {
    if (!has(key)) return std::nullopt;
    return color(key, Qt::white);
  }
  bool flag(const char* key, bool def) {
    const QString* v = find(key);
    if (!v) return def;
    const auto r = ReadBool(*v);
    if (!r) fail(QStringLiteral("%1 は 0 か 1 にしてください（「%2」）").arg(QLatin1String(key), *v));
    return r.value_or(def);
  }
  QString text(const char* key, bool required) {
    const QString* v = find(key);
    if (!v && required) fail(QStringLiteral("%1 がありません").arg(QLatin1String(key)));
    return v ? *v : QString();
  }
  std::optional<Field> field(const char* key) {
    const QString* v = find(key);
    if (!v) return std::nullopt;
    const auto f = ReadField(*v);
    if (!f) fail(QStringLiteral("%1=%2 というフィールドはありません（Teimei Date Time Keitou SeiriNum RecordNo Corp）").arg(QLatin1String(key), *v));
    return f;
  }
  // Every key given must be one the command knows.
  void only(std::initializer_list<const char*> keys) {
    for (const auto& a : c_.args) {
      bool known = false;
      for (const char* k : keys) known = known || a.first == QLatin1String(k);
      if (!known) fail(QStringLiteral("%1 に %2 というキーはありません").arg(c_.word, a.first));
    }
  }
  void fail(const QString& m) { all.append(Fail{line_, m}); }
  QList<Fail> all;  // every problem of the line, in the order found

private:
  const QString* find(const char* key) const {
    for (const auto& a : c_.args)
      if (a.first == QLatin1String(key)) return &a.second;
    return nullptr;
  }
  const Command& c_;
  int line_;
};

// ---- the whole file ------------------------------------------------------------------

const std::array<const char*, 14> kInfoKeys = {
    "Reserved", "PrevWidth", "PrevHeight", "CanDate", "CanTime", "CanKeitou", "CanTeimei",
    "CanBarcode", "BarcodeNum", "KeitouMax", "BarcodeMode", "TeiFrom", "TeiTo", "CorpChange"};

struct Range {
  int lo, hi;
};
const std::array<Range, 14> kInfoRanges = {{
    {0, 0},        // Reserved
    {300, 15000},  // PrevWidth
    {300, 15000},  // PrevHeight
    {0, 9}, {0, 9}, {0, 9}, {0, 9}, {0, 9},  // CanDate .. CanBarcode
    {0, 8},        // BarcodeNum
    {1, 999999},   // KeitouMax
    {0, 9},        // BarcodeMode
    {0, 9999},     // TeiFrom
    {0, 9999},     // TeiTo
    {0, 9},        // CorpChange
}};

int32_t& InfoField(PlgInfo& p, size_t i) {
  int32_t* fields[] = {&p.Reserved, &p.PrevWidth, &p.PrevHeight, &p.CanDate, &p.CanTime,
                       &p.CanKeitou, &p.CanTeimei, &p.CanBarcode, &p.BarcodeNum, &p.KeitouMax,
                       &p.BarcodeMode, &p.TeiFrom, &p.TeiTo, &p.CorpChange};
  return *fields[i];
}

enum class Section { None, Plugin, PlgInfo, Comment, Corps, Draw, Skipped };

std::optional<Section> SectionOf(const QString& trimmed) {
  if (!trimmed.startsWith(u'[') || !trimmed.endsWith(u']')) return std::nullopt;
  const QString name = trimmed.mid(1, trimmed.size() - 2).trimmed();
  static const std::array<std::pair<const char*, Section>, 5> names = {{
      {"Plugin", Section::Plugin}, {"PlgInfo", Section::PlgInfo}, {"Comment", Section::Comment},
      {"Corps", Section::Corps}, {"Draw", Section::Draw}}};
  for (const auto& [n, s] : names)
    if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0) return s;
  return Section::None;  // a header, but not one of ours
}

class Reader {
public:
  // Reads the whole text, noting every problem with its line and going on where it can, so an
  // author sees them all at once.
  Plugin run(const QString& text) {
    const QStringList lines = text.split(u'\n');
    if (lines.size() > kMaxLines) {
      add(0, QStringLiteral("行が多すぎます（%1行まで）").arg(kMaxLines));
      return p_;
    }
    QStringList comment;
    bool toldPluginFirst = false;
    for (int n = 0; n < lines.size(); ++n) {
      QString line = lines[n];
      if (line.endsWith(u'\r')) line.chop(1);
      const int ln = n + 1;
      if (line.size() > kMaxLineChars) {
        add(ln, QStringLiteral("行が長すぎます（%1文字まで）").arg(kMaxLineChars));
        continue;
      }
      const QString t = line.trimmed();
      if (const auto s = SectionOf(t)) {
        if (*s == Section::None) {
          if (section_ == Section::Comment) { comment << line; continue; }
          add(ln, QStringLiteral("%1 というセクションはありません（[Plugin] [PlgInfo] [Comment] [Corps] [Draw]）").arg(t));
          section_ = Section::Skipped;
          continue;
        }
        if (sectionLine_.contains(int(*s))) {
          add(ln, QStringLiteral("セクション %1 が2回あります（%2行目にもあります）").arg(t).arg(sectionLine_.value(int(*s))));
          section_ = Section::Skipped;
          continue;
        }
        if (sectionLine_.isEmpty() && *s != Section::Plugin && !toldPluginFirst) {
          add(ln, QStringLiteral("ファイルは [Plugin] セクションで始めてください"));
          toldPluginFirst = true;
        }
        sectionLine_.insert(int(*s), ln);
        section_ = *s;
        continue;
      }
      if (section_ == Section::Comment) {
        comment << line;
        continue;
      }
      if (t.isEmpty() || t.startsWith(u';') || t.startsWith(u'#')) continue;
      switch (section_) {
        case Section::None:
          if (!toldPluginFirst) add(ln, QStringLiteral("ファイルは [Plugin] セクションで始めてください"));
          toldPluginFirst = true;
          break;
        case Section::Plugin: pluginLine(t, ln); break;
        case Section::PlgInfo: infoLine(t, ln); break;
        case Section::Corps: corpLine(t, ln); break;
        case Section::Draw: drawLine(t, ln); break;
        case Section::Comment:
        case Section::Skipped: break;
      }
    }
    finish(comment);
    return p_;
  }

  QList<Problem> problems;

private:
  void add(int line, const QString& message, bool warning = false) {
    problems.append(Problem{line, message, warning});
  }
  void add(const Fail& f) { add(f.line, f.message); }

  std::optional<std::pair<QString, QString>> keyValue(const QString& t) {
    const qsizetype eq = t.indexOf(u'=');
    if (eq <= 0) return std::nullopt;
    return std::pair{t.left(eq).trimmed(), t.mid(eq + 1).trimmed()};
  }

  void pluginLine(const QString& t, int ln) {
    const auto kv = keyValue(t);
    if (!kv) return add(ln, QStringLiteral("「キー=値」の形ではありません"));
    const auto& [k, v] = *kv;
    const QString key = k.toLower();
    if (pluginKeys_.contains(key)) return add(ln, QStringLiteral("%1 が2回あります").arg(k));
    pluginKeys_.insert(key);
    if (key == u"format") {
      if (v != u"4SP") add(ln, QStringLiteral("Format は 4SP にしてください（「%1」）").arg(v));
    } else if (key == u"version") {
      if (v != u"1") add(ln, QStringLiteral("Version は 1 だけです（「%1」）").arg(v));
    } else if (key == u"name") {
      if (v.size() > 64) add(ln, QStringLiteral("Name が長すぎます（64文字まで）"));
      p_.name = v;
    } else {
      add(ln, QStringLiteral("[Plugin] に %1 というキーはありません（Format Version Name）").arg(k));
    }
  }

  void infoLine(const QString& t, int ln) {
    const auto kv = keyValue(t);
    if (!kv) return add(ln, QStringLiteral("「キー=値」の形ではありません"));
    const auto& [k, v] = *kv;
    for (size_t i = 0; i < kInfoKeys.size(); ++i) {
      if (k.compare(QLatin1String(kInfoKeys[i]), Qt::CaseInsensitive) != 0) continue;
      if (infoLine_[i])
        return add(ln, QStringLiteral("%1 が2回あります（%2行目にもあります）").arg(k).arg(infoLine_[i]));
      infoLine_[i] = ln;
      const auto r = ReadInt(v, kInfoRanges[i].lo, kInfoRanges[i].hi);
      if (!r)
        return add(ln, QStringLiteral("%1 は %2 から %3 までの整数にしてください（「%4」）")
                           .arg(QLatin1String(kInfoKeys[i])).arg(kInfoRanges[i].lo).arg(kInfoRanges[i].hi).arg(v));
      infoValid_[i] = true;
      InfoField(p_.info, i) = *r;
      return;
    }
    add(ln, QStringLiteral("[PlgInfo] に %1 というキーはありません").arg(k));
  }

  void corpLine(const QString& t, int ln) {
    if (p_.corps.size() >= kMaxCorps) {
      if (!toldCorps_) add(ln, QStringLiteral("会社名が多すぎます（%1件まで）").arg(kMaxCorps));
      toldCorps_ = true;
      return;
    }
    if (t.size() > kMaxCorpChars) add(ln, QStringLiteral("会社名が長すぎます（%1文字まで）").arg(kMaxCorpChars));
    p_.corps << t;
  }

  void drawLine(const QString& t, int ln) {
    const auto tok = Tokenize(t);
    if (const QString* e = std::get_if<QString>(&tok)) return add(ln, *e);
    const Command& c = std::get<Command>(tok);
    Args a(c, ln);
    const QString word = c.word.toLower();
    DrawItem it;
    it.line = ln;
    if (word == u"font") {
      a.only({"face", "size", "bold", "italic", "color"});
      if (a.has("face")) {
        const QString face = a.text("face", false).trimmed();
        if (face.isEmpty() || face.size() > 64) a.fail(QStringLiteral("face は 1 から 64 文字にしてください"));
        font_.face = face;
      }
      if (a.has("size")) {
        const QString given = a.text("size", false);
        const auto s = ReadSize(given);
        if (!s) a.fail(QStringLiteral("size は 4 から 72 ポイント（小数は1桁まで）にしてください（「%1」）").arg(given));
        font_.size = s.value_or(font_.size);
      }
      font_.bold = a.flag("bold", font_.bold);
      font_.italic = a.flag("italic", font_.italic);
      font_.color = a.color("color", font_.color);
      for (const Fail& f : a.all) add(f);
      return;  // a state change, not an item
    }
    if (items_ >= kMaxItems) {
      if (!toldItems_) add(ln, QStringLiteral("描画の行が多すぎます（Font 以外で%1行まで）").arg(kMaxItems));
      toldItems_ = true;
      return;
    }
    ++items_;
    if (word == u"paper") {
      a.only({"color"});
      it.kind = DrawItem::Kind::Paper;
      if (!a.has("color")) a.fail(QStringLiteral("color がありません"));
      it.color = a.color("color", Qt::white);
    } else if (word == u"line") {
      a.only({"x1", "y1", "x2", "y2", "pen", "color"});
      it.kind = DrawItem::Kind::Line;
      it.x = a.coord("x1", true);
      it.y = a.coord("y1", true);
      it.x2 = a.coord("x2", true);
      it.y2 = a.coord("y2", true);
      it.pen = a.coord("pen", false, 15, 1, 300);
      it.color = a.color("color", Qt::black);
    } else if (word == u"box") {
      a.only({"x", "y", "w", "h", "pen", "color", "fill"});
      it.kind = DrawItem::Kind::Box;
      it.x = a.coord("x", true);
      it.y = a.coord("y", true);
      it.w = a.coord("w", true, 0, 1);
      it.h = a.coord("h", true, 0, 1);
      it.pen = a.coord("pen", false, 15, 0, 300);
      it.color = a.color("color", Qt::black);
      it.fill = a.optColor("fill");
    } else if (word == u"text") {
      a.only({"x", "y", "w", "align", "text", "when", "unless"});
      it.kind = DrawItem::Kind::Text;
      it.x = a.coord("x", true);
      it.y = a.coord("y", true);
      it.w = a.coord("w", false, 0, 1);
      const QString align = a.text("align", false).toLower();
      if (align.isEmpty() || align == u"left") it.align = Align::Left;
      else if (align == u"center") it.align = Align::Center;
      else if (align == u"right") it.align = Align::Right;
      else a.fail(QStringLiteral("align は left, center, right のどれかにしてください（「%1」）").arg(align));
      it.when = a.field("when");
      it.unless = a.field("unless");
      it.font = font_;
      if (a.has("text")) {
        const auto tpl = ReadTemplate(a.text("text", true));
        if (const QString* e = std::get_if<QString>(&tpl)) a.fail(*e);
        else it.text = std::get<Template>(tpl);
      } else {
        a.text("text", true);
      }
    } else if (word == u"barcode") {
      a.only({"type", "x", "y", "w", "h", "data", "ratio", "color"});
      it.kind = DrawItem::Kind::Barcode;
      const bool typed = a.has("type");
      const QString type = a.text("type", true).toUpper();
      bool typeKnown = true;
      if (type == u"NW7" || type == u"NW-7" || type == u"CODABAR") it.barcode = BarcodeType::NW7;
      else if (type == u"ITF") it.barcode = BarcodeType::ITF;
      else if (typed) {
        a.fail(QStringLiteral("type は NW7 か ITF にしてください（「%1」）").arg(type));
        typeKnown = false;
      } else {
        typeKnown = false;
      }
      it.x = a.coord("x", true);
      it.y = a.coord("y", true);
      it.w = a.coord("w", true, 15, 15);
      it.h = a.coord("h", true, 15, 15);
      it.ratio = a.coord("ratio", false, 3, 2, 3);
      it.color = a.color("color", Qt::black);
      bool dataRead = false;
      if (a.has("data")) {
        const auto tpl = ReadTemplate(a.text("data", true));
        if (const QString* e = std::get_if<QString>(&tpl)) a.fail(*e);
        else { it.text = std::get<Template>(tpl); dataRead = true; }
      } else {
        a.text("data", true);
      }
      if (typeKnown && dataRead) checkBarcodeData(it, a.text("data", false), a);
    } else {
      --items_;
      return add(ln, QStringLiteral("%1 という描画コマンドはありません（Paper Font Text Line Box Barcode）").arg(c.word));
    }
    for (const Fail& f : a.all) add(f);
    if (a.all.isEmpty()) p_.items.append(it);
    else failedItems_.append(it);  // still counted when the bar codes are counted
  }

  // Bar-code data is tried on the encoder itself with stand-in values for its fields, so a
  // plug-in that loads is one whose every ticket can be coded, the route and ticket number
  // within their ranges. Start and stop characters and fixed marks come only from the fixed
  // text, so the stand-ins decide nothing the real values could change.
  static void checkBarcodeData(const DrawItem& it, const QString& written, Args& a) {
    Plugin none;
    TicketFields sample;
    sample.Date = QStringLiteral("12-24-2026");
    sample.Time = QStringLiteral("12:34:56");
    sample.Keitou = 1;
    sample.SeiriNum = 1;
    sample.RecordNo = 1;
    for (const auto& part : it.text) {
      if (!part.field) continue;
      const Field f = *part.field;
      if (f == Field::Teimei || f == Field::Corp)
        return a.fail(QStringLiteral("{%1} はバーコードに入れられません（数字のフィールドだけです）").arg(FieldName(f)));
      if ((f == Field::Date || f == Field::Time) && part.format.isEmpty())
        return a.fail(QStringLiteral("バーコードの {%1} には {Date:yyMMdd} や {Time:HHmm} のような書式が要ります").arg(FieldName(f)));
    }
    const QString data = Expand(it.text, none, sample);
    const QString why = it.barcode == BarcodeType::ITF ? Barcode::ItfRefusal(data) : Barcode::Nw7Refusal(data);
    if (!why.isEmpty()) a.fail(QStringLiteral("%1（data=\"%2\"）").arg(why, written));
  }

  int infoAt(const char* key) const {
    for (size_t i = 0; i < kInfoKeys.size(); ++i)
      if (qstrcmp(kInfoKeys[i], key) == 0) return infoLine_[i];
    return 0;
  }

  void finish(QStringList& comment) {
    if (!sectionLine_.contains(int(Section::Plugin))) add(0, QStringLiteral("[Plugin] セクションがありません"));
    else {
      if (!pluginKeys_.contains(QStringLiteral("format"))) add(sectionLine_.value(int(Section::Plugin)), QStringLiteral("[Plugin] に Format=4SP がありません"));
      if (!pluginKeys_.contains(QStringLiteral("version"))) add(sectionLine_.value(int(Section::Plugin)), QStringLiteral("[Plugin] に Version=1 がありません"));
    }
    if (!sectionLine_.contains(int(Section::PlgInfo))) {
      add(0, QStringLiteral("[PlgInfo] セクションがありません"));
    } else {
      QStringList missing;
      for (size_t i = 0; i < kInfoKeys.size(); ++i)
        if (!infoLine_[i]) missing << QLatin1String(kInfoKeys[i]);
      if (!missing.isEmpty())
        add(sectionLine_.value(int(Section::PlgInfo)), QStringLiteral("[PlgInfo] に %1 がありません（14個のキーがどれも要ります）").arg(missing.join(u' ')));
    }
    if (!sectionLine_.contains(int(Section::Draw))) add(0, QStringLiteral("[Draw] セクションがありません"));

    auto valid = [&](const char* key) {
      for (size_t i = 0; i < kInfoKeys.size(); ++i)
        if (qstrcmp(kInfoKeys[i], key) == 0) return infoValid_[i];
      return false;
    };
    const PlgInfo& in = p_.info;
    if (valid("TeiFrom") && valid("TeiTo") && in.TeiFrom > in.TeiTo)
      add(infoAt("TeiFrom"), QStringLiteral("TeiFrom (%1) が TeiTo (%2) より大きくなっています").arg(in.TeiFrom).arg(in.TeiTo));

    const int commentLine = sectionLine_.value(int(Section::Comment));
    while (!comment.isEmpty() && comment.first().trimmed().isEmpty()) comment.removeFirst();
    while (!comment.isEmpty() && comment.last().trimmed().isEmpty()) comment.removeLast();
    p_.comment = comment.join(u'\n');
    if (comment.size() > kMaxCommentLines)
      add(commentLine, QStringLiteral("特記事項が長すぎます（%1行まで）").arg(kMaxCommentLines));
    else if (p_.comment.size() > kMaxCommentChars)
      add(commentLine, QStringLiteral("特記事項が長すぎます（%1文字まで）").arg(kMaxCommentChars));

    if (valid("CorpChange")) {
      if (in.CorpChange >= 1 && p_.corps.isEmpty())
        add(infoAt("CorpChange"), QStringLiteral("CorpChange が 1 以上のときは [Corps] に会社名を書いてください"));
      if (in.CorpChange < 1 && !p_.corps.isEmpty())
        add(sectionLine_.value(int(Section::Corps)), QStringLiteral("[Corps] の会社名を使うには CorpChange を 1 以上にしてください"));
    }

    // What the capability list tells the user must be what the ticket prints.
    int barcodes = 0;
    int firstBarcodeLine = 0;
    QList<const DrawItem*> all;
    for (const DrawItem& it : p_.items) all.append(&it);
    for (const DrawItem& it : failedItems_) all.append(&it);
    std::sort(all.begin(), all.end(), [](const DrawItem* x, const DrawItem* y) { return x->line < y->line; });
    for (const DrawItem* it : all) {
      if (it->kind == DrawItem::Kind::Barcode) {
        ++barcodes;
        if (!firstBarcodeLine) firstBarcodeLine = it->line;
      }
      auto uses = [&](Field f) {
        if (it->when == f || it->unless == f) return true;
        for (const auto& part : it->text)
          if (part.field == f) return true;
        return false;
      };
      const std::array<std::tuple<Field, const char*, bool>, 5> needs = {{
          {Field::Date, "CanDate", in.CanDate == 1},
          {Field::Time, "CanTime", in.CanTime == 1},
          {Field::Keitou, "CanKeitou", in.CanKeitou == 1},
          {Field::Teimei, "CanTeimei", in.CanTeimei == 1},
          {Field::Corp, "CorpChange", in.CorpChange >= 1}}};
      for (const auto& [f, key, allowed] : needs)
        if (uses(f) && valid(key) && !allowed)
          add(it->line, QStringLiteral("{%1} を使うには [PlgInfo] の %2 を 1 にしてください（いまは %3）")
                            .arg(FieldName(f), QLatin1String(key)).arg(InfoField(p_.info, infoIndex(key))));
    }
    if (valid("CanBarcode") && in.CanBarcode == 1) {
      if (valid("BarcodeNum") && barcodes != in.BarcodeNum)
        add(infoAt("BarcodeNum"), QStringLiteral("BarcodeNum は %1 ですが、[Draw] のバーコードは %2 本です").arg(in.BarcodeNum).arg(barcodes));
    } else if (valid("CanBarcode") && barcodes > 0) {
      add(firstBarcodeLine, QStringLiteral("バーコードを描くには [PlgInfo] の CanBarcode を 1 にしてください"));
    }

    // The console shows only so much of the ticket; the rest is there but never seen.
    if (valid("PrevWidth") && valid("PrevHeight") &&
        (in.PrevWidth > kVisiblePrevWidth || in.PrevHeight > kVisiblePrevHeight))
      add(in.PrevWidth > kVisiblePrevWidth ? infoAt("PrevWidth") : infoAt("PrevHeight"),
          QStringLiteral("整理券の大きさ %1 × %2 twips は集中操作盤のプレビューに見える %3 × %4 twips "
                         "を超えています。はみ出した所は見えません")
              .arg(in.PrevWidth).arg(in.PrevHeight).arg(kVisiblePrevWidth).arg(kVisiblePrevHeight),
          /*warning=*/true);

    std::stable_sort(problems.begin(), problems.end(), [](const Problem& x, const Problem& y) {
      // File-wide problems (line 0) after the ones that have a line.
      const int lx = x.line > 0 ? x.line : INT_MAX, ly = y.line > 0 ? y.line : INT_MAX;
      return lx < ly;
    });
  }

  static size_t infoIndex(const char* key) {
    for (size_t i = 0; i < kInfoKeys.size(); ++i)
      if (qstrcmp(kInfoKeys[i], key) == 0) return i;
    return 0;
  }

  Plugin p_;
  Section section_ = Section::None;
  QHash<int, int> sectionLine_;  // section -> the line of its header
  QSet<QString> pluginKeys_;
  std::array<int, 14> infoLine_{};    // where each key was given, 0 = not given
  std::array<bool, 14> infoValid_{};  // and whether its value read
  FontStyle font_;
  int items_ = 0;
  bool toldItems_ = false;
  bool toldCorps_ = false;
  QList<DrawItem> failedItems_;
};

struct CacheEntry {
  QDateTime mtime;
  qint64 size = -1;
  ParseResult result;
};

QHash<QString, CacheEntry>& cache() {
  static QHash<QString, CacheEntry> c;
  return c;
}

ParseResult Failed(int line, const QString& message) {
  ParseResult r;
  r.problems.append(Problem{line, message, false});
  r.line = line;
  r.error = Describe(r.problems.first());
  return r;
}

}  // namespace

QString FieldName(Field f) {
  for (const auto& [n, field] : kFields)
    if (field == f) return QString::fromUtf16(n);
  return QString();
}

QString Describe(const Problem& p) {
  const QString text = p.warning ? QStringLiteral("注意: ") + p.message : p.message;
  return p.line > 0 ? QStringLiteral("%1行目: %2").arg(p.line).arg(text) : text;
}

::Problems ParseResult::records(const QString& file) const {
  ::Problems list;
  for (const Problem& p : problems)
    list.add(p.warning ? ::Problem::warning(p.message, file, p.line) : ::Problem::error(p.message, file, p.line));
  return list;
}

ParseResult Parse(const QByteArray& bytes) {
  if (bytes.isEmpty()) return Failed(0, QStringLiteral("ファイルが空です"));
  if (bytes.size() > kMaxFileBytes)
    return Failed(0, QStringLiteral("ファイルが大きすぎます（%1バイトまで）").arg(kMaxFileBytes));
  const auto text = DecodeText(bytes);
  if (const Fail* f = std::get_if<Fail>(&text)) return Failed(f->line, f->message);
  Reader reader;
  Plugin plugin = reader.run(std::get<QString>(text));
  ParseResult r;
  r.problems = reader.problems;
  for (const Problem& p : r.problems) {
    if (p.warning) continue;
    r.line = p.line;
    r.error = Describe(p);
    break;
  }
  if (r.error.isEmpty()) r.plugin = std::make_shared<const Plugin>(std::move(plugin));
  return r;
}

ParseResult Load(const QString& path) {
  if (path.isEmpty()) return Failed(0, QStringLiteral("ファイルが指定されていません"));
  const QFileInfo fi(path);
  if (!fi.exists()) return Failed(0, QStringLiteral("ファイルがありません"));
  const QString key = fi.absoluteFilePath();
  const QDateTime mtime = fi.lastModified();
  auto& c = cache();
  if (fi.isFile())
    if (auto it = c.find(key); it != c.end() && it->mtime == mtime && it->size == fi.size())
      return it->result;
  // Whatever the name showed a moment ago, only a regular file is read, and never more than a
  // plug-in can be.
  const ApiLib::FileRead file = ApiLib::ReadRegularFile(path, kMaxFileBytes);
  if (file.error == ApiLib::FileReadError::TooLarge)
    return Failed(0, QStringLiteral("ファイルが大きすぎます（%1バイトまで）").arg(kMaxFileBytes));
  if (!file.ok()) return Failed(0, file.message());
  const ParseResult r = Parse(file.bytes);
  // A handful of plug-ins is the usual; a long session of trying files should not grow forever.
  if (c.size() >= 64) c.clear();
  c.insert(key, CacheEntry{mtime, fi.size(), r});
  return r;
}

void ClearCache() { cache().clear(); }

}  // namespace Seiriken
