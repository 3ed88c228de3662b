// SeirikenPlugin: the strict .4SP reader and the path + mtime cache.
#include "plugin/SeirikenPlugin.h"

#include "support/ApiLib.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QRegularExpression>
#include <QStringDecoder>

#include <array>
#include <cmath>
#include <variant>

namespace Seiriken {

namespace {

struct Fail {
  int line;
  QString message;
};

// ---- bytes to text -------------------------------------------------------------------

bool ValidUtf8(const QByteArray& bytes, QString& out) {
  QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  out = dec(bytes);
  return !dec.hasError();
}

// Shift-JIS (CP932) structure: single bytes 00-7F and A1-DF; lead 81-9F / E0-FC with a trail
// 40-7E / 80-FC. The codec itself replaces bad bytes, so the check comes first.
bool ValidSjis(const QByteArray& bytes) {
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c <= 0x7F || (c >= 0xA1 && c <= 0xDF)) continue;
    if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) {
      if (++i >= bytes.size()) return false;
      const auto t = static_cast<unsigned char>(bytes[i]);
      if (t < 0x40 || t == 0x7F || t > 0xFC) return false;
      continue;
    }
    return false;
  }
  return true;
}

std::optional<QString> DecodeText(const QByteArray& raw) {
  QByteArray bytes = raw;
  if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
  QString text;
  if (!ValidUtf8(bytes, text)) {
    if (!ValidSjis(bytes)) return std::nullopt;
    text = ApiLib::FromSjis(bytes);
  }
  for (QChar ch : text) {
    const char16_t u = ch.unicode();
    if ((u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0x7F) return std::nullopt;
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

// Date and time patterns: only their own letters, so nothing else of QDate's format language
// (quotes, AP, weekday names) sneaks in.
bool ValidPattern(const QString& p, const QString& letters) {
  if (p.isEmpty() || p.size() > 20) return false;
  for (QChar c : p) {
    if (c == u'\'') return false;
    if (c.unicode() < 0x80 && c.isLetter() && !letters.contains(c)) return false;
  }
  return true;
}

std::variant<Template, QString> ReadTemplate(const QString& s) {
  if (s.size() > kMaxTextChars) return QStringLiteral("text longer than %1 characters").arg(kMaxTextChars);
  Template t;
  QString lit;
  for (qsizetype i = 0; i < s.size(); ++i) {
    const QChar c = s[i];
    if (c == u'}') {
      if (i + 1 < s.size() && s[i + 1] == u'}') { lit += c; ++i; continue; }
      return QStringLiteral("lone '}' (write '}}')");
    }
    if (c != u'{') { lit += c; continue; }
    if (i + 1 < s.size() && s[i + 1] == u'{') { lit += c; ++i; continue; }
    const qsizetype close = s.indexOf(u'}', i + 1);
    if (close < 0) return QStringLiteral("'{' without '}'");
    const QString inner = s.mid(i + 1, close - i - 1);
    const qsizetype colon = inner.indexOf(u':');
    const QString name = colon < 0 ? inner : inner.left(colon);
    const QString suffix = colon < 0 ? QString() : inner.mid(colon + 1);
    const auto f = ReadField(name);
    if (!f) return QStringLiteral("unknown field {%1}").arg(name);
    TemplatePart part;
    part.field = f;
    if (colon >= 0) {
      switch (*f) {
        case Field::Keitou: case Field::SeiriNum: case Field::RecordNo: {
          const auto w = ReadInt(suffix, 1, 9);
          if (!w || suffix.trimmed() != suffix) return QStringLiteral("width of {%1} must be 1 to 9").arg(name);
          part.width = *w;
          break;
        }
        case Field::Date:
          if (!ValidPattern(suffix, QStringLiteral("yMd"))) return QStringLiteral("bad date pattern '%1'").arg(suffix);
          part.format = suffix;
          break;
        case Field::Time:
          if (!ValidPattern(suffix, QStringLiteral("Hms"))) return QStringLiteral("bad time pattern '%1'").arg(suffix);
          part.format = suffix;
          break;
        default:
          return QStringLiteral("{%1} takes no format").arg(name);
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
  if (cmd.word.isEmpty()) return QStringLiteral("a drawing line starts with its command");
  while (true) {
    skipSpace();
    if (i >= n) break;
    QString key;
    while (i < n && line[i].unicode() < 0x80 && line[i].isLetterOrNumber()) key += line[i++];
    if (key.isEmpty() || i >= n || line[i] != u'=') return QStringLiteral("expected key=value");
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
      if (!closed) return QStringLiteral("unclosed quote");
      if (i < n && line[i] != u' ' && line[i] != u'\t' && line[i] != QChar(0x3000))
        return QStringLiteral("space expected after a quoted value");
    } else {
      while (i < n && line[i] != u' ' && line[i] != u'\t' && line[i] != QChar(0x3000)) {
        if (line[i] == u'"') return QStringLiteral("quote inside an unquoted value");
        value += line[i++];
      }
    }
    key = key.toLower();
    for (const auto& a : cmd.args)
      if (a.first == key) return QStringLiteral("'%1' given twice").arg(key);
    cmd.args.append({key, value});
  }
  return cmd;
}

class Args {
public:
  Args(const Command& c, int line) : c_(c), line_(line) {}
  // Throws nothing: every reader records its first failure and returns a neutral value.
  bool has(const char* key) const { return find(key) != nullptr; }
  int coord(const char* key, bool required, int def = 0, int lo = 0, int hi = kMaxCoord) {
    const QString* v = find(key);
    if (!v) { if (required) fail(QStringLiteral("'%1' is missing").arg(QLatin1String(key))); return def; }
    const auto r = ReadInt(*v, lo, hi);
    if (!r) fail(QStringLiteral("'%1' must be a whole number from %2 to %3").arg(QLatin1String(key)).arg(lo).arg(hi));
    return r.value_or(def);
  }
  QColor color(const char* key, QColor def) {
    const QString* v = find(key);
    if (!v) return def;
    const auto r = ReadColor(*v);
    if (!r) fail(QStringLiteral("'%1' must be #RRGGBB").arg(QLatin1String(key)));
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
    if (!r) fail(QStringLiteral("'%1' must be 0 or 1").arg(QLatin1String(key)));
    return r.value_or(def);
  }
  QString text(const char* key, bool required) {
    const QString* v = find(key);
    if (!v && required) fail(QStringLiteral("'%1' is missing").arg(QLatin1String(key)));
    return v ? *v : QString();
  }
  std::optional<Field> field(const char* key) {
    const QString* v = find(key);
    if (!v) return std::nullopt;
    const auto f = ReadField(*v);
    if (!f) fail(QStringLiteral("'%1' names no field").arg(QLatin1String(key)));
    return f;
  }
  // Every key given must be one the command knows.
  void only(std::initializer_list<const char*> keys) {
    for (const auto& a : c_.args) {
      bool known = false;
      for (const char* k : keys) known = known || a.first == QLatin1String(k);
      if (!known) fail(QStringLiteral("%1 has no '%2'").arg(c_.word, a.first));
    }
  }
  void fail(const QString& m) {
    if (!error) error = Fail{line_, m};
  }
  std::optional<Fail> error;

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

enum class Section { None, Plugin, PlgInfo, Comment, Corps, Draw };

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
  std::variant<Plugin, Fail> run(const QString& text) {
    const QStringList lines = text.split(u'\n');
    if (lines.size() > 4000) return Fail{0, QStringLiteral("too many lines")};
    QStringList comment;
    for (int n = 0; n < lines.size(); ++n) {
      QString line = lines[n];
      if (line.endsWith(u'\r')) line.chop(1);
      const int ln = n + 1;
      if (line.size() > kMaxLineChars) return Fail{ln, QStringLiteral("line longer than %1 characters").arg(kMaxLineChars)};
      const QString t = line.trimmed();
      if (const auto s = SectionOf(t)) {
        if (*s == Section::None) {
          if (section_ == Section::Comment) { comment << line; continue; }
          return Fail{ln, QStringLiteral("unknown section %1").arg(t)};
        }
        if (seen_.contains(int(*s))) return Fail{ln, QStringLiteral("section %1 given twice").arg(t)};
        if (seen_.isEmpty() && *s != Section::Plugin) return Fail{ln, QStringLiteral("the file must begin with [Plugin]")};
        seen_.insert(int(*s));
        section_ = *s;
        continue;
      }
      if (section_ == Section::Comment) {
        comment << line;
        continue;
      }
      if (t.isEmpty() || t.startsWith(u';') || t.startsWith(u'#')) continue;
      std::optional<Fail> f;
      switch (section_) {
        case Section::None: return Fail{ln, QStringLiteral("the file must begin with [Plugin]")};
        case Section::Plugin: f = pluginLine(t, ln); break;
        case Section::PlgInfo: f = infoLine(t, ln); break;
        case Section::Corps: f = corpLine(t, ln); break;
        case Section::Draw: f = drawLine(t, ln); break;
        case Section::Comment: break;
      }
      if (f) return *f;
    }
    if (auto f = finish(comment)) return *f;
    return p_;
  }

private:
  std::optional<std::pair<QString, QString>> keyValue(const QString& t) {
    const qsizetype eq = t.indexOf(u'=');
    if (eq <= 0) return std::nullopt;
    return std::pair{t.left(eq).trimmed(), t.mid(eq + 1).trimmed()};
  }

  std::optional<Fail> pluginLine(const QString& t, int ln) {
    const auto kv = keyValue(t);
    if (!kv) return Fail{ln, QStringLiteral("expected Key=Value")};
    const auto& [k, v] = *kv;
    const QString key = k.toLower();
    if (pluginKeys_.contains(key)) return Fail{ln, QStringLiteral("%1 given twice").arg(k)};
    pluginKeys_.insert(key);
    if (key == u"format") {
      if (v != u"4SP") return Fail{ln, QStringLiteral("Format must be 4SP")};
    } else if (key == u"version") {
      if (v != u"1") return Fail{ln, QStringLiteral("only Version=1 is known")};
    } else if (key == u"name") {
      if (v.size() > 64) return Fail{ln, QStringLiteral("Name longer than 64 characters")};
      p_.name = v;
    } else {
      return Fail{ln, QStringLiteral("[Plugin] has no key %1").arg(k)};
    }
    return std::nullopt;
  }

  std::optional<Fail> infoLine(const QString& t, int ln) {
    const auto kv = keyValue(t);
    if (!kv) return Fail{ln, QStringLiteral("expected Key=Value")};
    const auto& [k, v] = *kv;
    for (size_t i = 0; i < kInfoKeys.size(); ++i) {
      if (k.compare(QLatin1String(kInfoKeys[i]), Qt::CaseInsensitive) != 0) continue;
      if (infoSeen_[i]) return Fail{ln, QStringLiteral("%1 given twice").arg(k)};
      const auto r = ReadInt(v, kInfoRanges[i].lo, kInfoRanges[i].hi);
      if (!r)
        return Fail{ln, QStringLiteral("%1 must be a whole number from %2 to %3")
                            .arg(QLatin1String(kInfoKeys[i])).arg(kInfoRanges[i].lo).arg(kInfoRanges[i].hi)};
      infoSeen_[i] = true;
      InfoField(p_.info, i) = *r;
      return std::nullopt;
    }
    return Fail{ln, QStringLiteral("[PlgInfo] has no key %1").arg(k)};
  }

  std::optional<Fail> corpLine(const QString& t, int ln) {
    if (p_.corps.size() >= kMaxCorps) return Fail{ln, QStringLiteral("more than %1 companies").arg(kMaxCorps)};
    if (t.size() > kMaxCorpChars) return Fail{ln, QStringLiteral("company name longer than %1 characters").arg(kMaxCorpChars)};
    p_.corps << t;
    return std::nullopt;
  }

  std::optional<Fail> drawLine(const QString& t, int ln) {
    if (p_.items.size() >= kMaxItems) return Fail{ln, QStringLiteral("more than %1 drawing lines").arg(kMaxItems)};
    const auto tok = Tokenize(t);
    if (const QString* e = std::get_if<QString>(&tok)) return Fail{ln, *e};
    const Command& c = std::get<Command>(tok);
    Args a(c, ln);
    const QString word = c.word.toLower();
    DrawItem it;
    it.line = ln;
    if (word == u"font") {
      a.only({"face", "size", "bold", "italic", "color"});
      if (a.has("face")) {
        const QString face = a.text("face", false).trimmed();
        if (face.isEmpty() || face.size() > 64) a.fail(QStringLiteral("face must be 1 to 64 characters"));
        font_.face = face;
      }
      if (a.has("size")) {
        const auto s = ReadSize(a.text("size", false));
        if (!s) a.fail(QStringLiteral("size must be 4 to 72 points, at most one decimal"));
        font_.size = s.value_or(font_.size);
      }
      font_.bold = a.flag("bold", font_.bold);
      font_.italic = a.flag("italic", font_.italic);
      font_.color = a.color("color", font_.color);
      if (a.error) return a.error;
      return std::nullopt;  // a state change, not an item
    }
    if (word == u"paper") {
      a.only({"color"});
      it.kind = DrawItem::Kind::Paper;
      if (!a.has("color")) a.fail(QStringLiteral("'color' is missing"));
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
      else a.fail(QStringLiteral("align must be left, center or right"));
      it.when = a.field("when");
      it.unless = a.field("unless");
      it.font = font_;
      const auto tpl = ReadTemplate(a.text("text", true));
      if (const QString* e = std::get_if<QString>(&tpl)) a.fail(*e);
      else it.text = std::get<Template>(tpl);
    } else if (word == u"barcode") {
      a.only({"type", "x", "y", "w", "h", "data", "ratio", "color"});
      it.kind = DrawItem::Kind::Barcode;
      const QString type = a.text("type", true).toUpper();
      if (type == u"NW7" || type == u"NW-7" || type == u"CODABAR") it.barcode = BarcodeType::NW7;
      else if (type == u"ITF") it.barcode = BarcodeType::ITF;
      else if (!a.error) a.fail(QStringLiteral("type must be NW7 or ITF"));
      it.x = a.coord("x", true);
      it.y = a.coord("y", true);
      it.w = a.coord("w", true, 15, 15);
      it.h = a.coord("h", true, 15, 15);
      it.ratio = a.coord("ratio", false, 3, 2, 3);
      it.color = a.color("color", Qt::black);
      const auto tpl = ReadTemplate(a.text("data", true));
      if (const QString* e = std::get_if<QString>(&tpl)) a.fail(*e);
      else it.text = std::get<Template>(tpl);
      if (!a.error) checkBarcodeLiterals(it, a);
    } else {
      return Fail{ln, QStringLiteral("unknown drawing command %1").arg(c.word)};
    }
    if (a.error) return a.error;
    p_.items.append(it);
    return std::nullopt;
  }

  // The fixed characters of bar-code data must be ones the code can carry; the fields are
  // checked when the ticket is drawn.
  static void checkBarcodeLiterals(const DrawItem& it, Args& a) {
    auto codable = [&](QChar c) {
      const bool digit = c >= u'0' && c <= u'9';
      return it.barcode == BarcodeType::ITF ? digit
                                            : digit || QStringLiteral("-$:/.+ABCDabcd").contains(c);
    };
    for (const auto& part : it.text) {
      QString fixed = part.literal;
      if (part.field) {
        const Field f = *part.field;
        if (f == Field::Teimei || f == Field::Corp) {
          a.fail(QStringLiteral("{%1} cannot go into a bar code").arg(FieldName(f)));
          return;
        }
        if ((f == Field::Date || f == Field::Time) && part.format.isEmpty()) {
          a.fail(QStringLiteral("{%1} in a bar code needs a pattern such as {Date:yyMMdd}").arg(FieldName(f)));
          return;
        }
        fixed.clear();
        for (QChar c : part.format)  // the pattern's letters become digits
          if (!(c.unicode() < 0x80 && c.isLetter())) fixed += c;
      }
      for (QChar c : fixed)
        if (!codable(c)) {
          a.fail(QStringLiteral("'%1' cannot be coded in this bar code").arg(c));
          return;
        }
    }
  }

  std::optional<Fail> finish(QStringList& comment) {
    if (!seen_.contains(int(Section::Plugin))) return Fail{0, QStringLiteral("no [Plugin] section")};
    if (!pluginKeys_.contains(QStringLiteral("format"))) return Fail{0, QStringLiteral("[Plugin] needs Format=4SP")};
    if (!pluginKeys_.contains(QStringLiteral("version"))) return Fail{0, QStringLiteral("[Plugin] needs Version=1")};
    if (!seen_.contains(int(Section::PlgInfo))) return Fail{0, QStringLiteral("no [PlgInfo] section")};
    for (size_t i = 0; i < kInfoKeys.size(); ++i)
      if (!infoSeen_[i]) return Fail{0, QStringLiteral("[PlgInfo] lacks %1").arg(QLatin1String(kInfoKeys[i]))};
    if (!seen_.contains(int(Section::Draw))) return Fail{0, QStringLiteral("no [Draw] section")};
    const PlgInfo& in = p_.info;
    if (in.TeiFrom > in.TeiTo) return Fail{0, QStringLiteral("TeiFrom is above TeiTo")};

    while (!comment.isEmpty() && comment.first().trimmed().isEmpty()) comment.removeFirst();
    while (!comment.isEmpty() && comment.last().trimmed().isEmpty()) comment.removeLast();
    if (comment.size() > kMaxCommentLines) return Fail{0, QStringLiteral("comment longer than %1 lines").arg(kMaxCommentLines)};
    p_.comment = comment.join(u'\n');
    if (p_.comment.size() > kMaxCommentChars) return Fail{0, QStringLiteral("comment longer than %1 characters").arg(kMaxCommentChars)};

    if (in.CorpChange >= 1 && p_.corps.isEmpty()) return Fail{0, QStringLiteral("CorpChange needs a [Corps] list")};
    if (in.CorpChange < 1 && !p_.corps.isEmpty()) return Fail{0, QStringLiteral("a [Corps] list needs CorpChange=1")};

    // What the capability list tells the user must be what the ticket prints.
    int barcodes = 0;
    for (const DrawItem& it : p_.items) {
      if (it.kind == DrawItem::Kind::Barcode) ++barcodes;
      auto uses = [&](Field f) {
        if (it.when == f || it.unless == f) return true;
        for (const auto& part : it.text)
          if (part.field == f) return true;
        return false;
      };
      const std::array<std::tuple<Field, bool, const char*>, 5> needs = {{
          {Field::Date, in.CanDate == 1, "CanDate=1"},
          {Field::Time, in.CanTime == 1, "CanTime=1"},
          {Field::Keitou, in.CanKeitou == 1, "CanKeitou=1"},
          {Field::Teimei, in.CanTeimei == 1, "CanTeimei=1"},
          {Field::Corp, in.CorpChange >= 1, "CorpChange=1"}}};
      for (const auto& [f, allowed, what] : needs)
        if (uses(f) && !allowed)
          return Fail{it.line, QStringLiteral("{%1} needs %2").arg(FieldName(f), QLatin1String(what))};
    }
    if (in.CanBarcode == 1) {
      if (barcodes != in.BarcodeNum)
        return Fail{0, QStringLiteral("BarcodeNum is %1 but the drawing has %2 bar codes").arg(in.BarcodeNum).arg(barcodes)};
    } else if (barcodes > 0) {
      return Fail{0, QStringLiteral("bar codes need CanBarcode=1")};
    }
    return std::nullopt;
  }

  Plugin p_;
  Section section_ = Section::None;
  QSet<int> seen_;
  QSet<QString> pluginKeys_;
  std::array<bool, 14> infoSeen_{};
  FontStyle font_;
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
  r.line = line;
  r.error = line > 0 ? QStringLiteral("line %1: %2").arg(line).arg(message) : message;
  return r;
}

}  // namespace

QString FieldName(Field f) {
  for (const auto& [n, field] : kFields)
    if (field == f) return QString::fromUtf16(n);
  return QString();
}

ParseResult Parse(const QByteArray& bytes) {
  if (bytes.isEmpty()) return Failed(0, QStringLiteral("empty file"));
  if (bytes.size() > kMaxFileBytes) return Failed(0, QStringLiteral("larger than %1 bytes").arg(kMaxFileBytes));
  const auto text = DecodeText(bytes);
  if (!text) return Failed(0, QStringLiteral("not a text file"));
  Reader reader;
  auto r = reader.run(*text);
  if (const Fail* f = std::get_if<Fail>(&r)) return Failed(f->line, f->message);
  ParseResult ok;
  ok.plugin = std::make_shared<const Plugin>(std::move(std::get<Plugin>(r)));
  return ok;
}

ParseResult Load(const QString& path) {
  if (path.isEmpty()) return Failed(0, QStringLiteral("no path"));
  const QFileInfo fi(path);
  if (!fi.exists()) return Failed(0, QStringLiteral("no such file"));
  if (!fi.isFile()) return Failed(0, QStringLiteral("not a file"));
  const QString key = fi.absoluteFilePath();
  const QDateTime mtime = fi.lastModified();
  auto& c = cache();
  if (auto it = c.find(key); it != c.end() && it->mtime == mtime && it->size == fi.size())
    return it->result;
  ParseResult r;
  if (fi.size() > kMaxFileBytes) {
    r = Failed(0, QStringLiteral("larger than %1 bytes").arg(kMaxFileBytes));
  } else {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
      r = Failed(0, QStringLiteral("cannot be read"));
    } else {
      r = Parse(f.read(kMaxFileBytes + 1));
    }
  }
  // A handful of plug-ins is the usual; a long session of trying files should not grow forever.
  if (c.size() >= 64) c.clear();
  c.insert(key, CacheEntry{mtime, fi.size(), r});
  return r;
}

void ClearCache() { cache().clear(); }

}  // namespace Seiriken
