// GtfsCsv: the record splitter. It parses in a buffer of its own; a record that does not end
// inside the buffer is parsed again once more bytes are in, up to the record bound.
#include "gtfs/GtfsCsv.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace gtfs {

namespace {

constexpr size_t kChunk = size_t(1) << 20;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The bytes that end an unquoted field.
struct Delimiters {
  bool ends[256] = {};
  constexpr Delimiters() {
    ends[uint8_t(',')] = true;
    ends[uint8_t('\n')] = true;
    ends[uint8_t('\r')] = true;
  }
};
constexpr Delimiters kDelimiters;
inline bool endsField(char c) { return kDelimiters.ends[uint8_t(c)]; }

// Whether s is well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool validUtf8(const char* s, size_t n) {
  const auto* p = reinterpret_cast<const unsigned char*>(s);
  size_t i = 0;
  while (i < n) {
    // Eight ASCII bytes at a time: most of a feed is ids and numbers.
    while (i + 8 <= n) {
      uint64_t w;
      std::memcpy(&w, p + i, 8);
      if (w & 0x8080808080808080ULL) break;
      i += 8;
    }
    if (i >= n) break;
    const unsigned c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    int len;
    unsigned cp;
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + size_t(len) > n) return false;
    for (int k = 1; k < len; ++k) {
      const unsigned t = p[i + size_t(k)];
      if ((t & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (t & 0x3F);
    }
    if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
        (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
      return false;
    i += size_t(len);
  }
  return true;
}

}  // namespace

QString Describe(const TableError& e) {
  if (e.table.isEmpty()) return e.message;
  QString where = e.table;
  if (e.line > 0) where += QStringLiteral(" %1行目").arg(e.line);
  if (!e.field.isEmpty()) where += QStringLiteral("「%1」").arg(e.field);
  return where + QStringLiteral(": ") + e.message;
}

CsvTable::CsvTable(ByteStream& in, QString table, const Limits& limits, ReadBudget& budget)
    : in_(in), table_(std::move(table)), limits_(limits), budget_(budget) {
  buf_.resize(kChunk + size_t(std::max(limits_.maxRecordBytes, 1)));
}

void CsvTable::failLine(const QString& message) {
  if (!error_.ok()) return;
  error_.table = table_;
  error_.line = line_;
  error_.message = message;
}

QString CsvTable::columnName(int column) const {
  if (column >= 0 && size_t(column) < header_.size()) return Utf8(header_[size_t(column)]);
  return QStringLiteral("%1列目").arg(column + 1);
}

void CsvTable::fail(int column, const QString& message) {
  if (!error_.ok()) return;
  failLine(message);
  error_.field = column >= 0 ? columnName(column) : QString();
}

bool CsvTable::refill() {
  if (begin_ > 0) {
    std::memmove(buf_.data(), buf_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  const size_t room = buf_.size() - end_;
  if (room == 0) return true;  // the caller sees the record bound
  const qint64 n = in_.read(buf_.data() + end_, qint64(std::min(room, kChunk)));
  if (n < 0) {
    line_ = nextLine_;
    failLine(QStringLiteral("読めません: %1").arg(in_.errorString()));
    return false;
  }
  if (n == 0) {
    eof_ = true;
    started_ = true;  // fewer than three bytes hold no byte-order mark
    return true;
  }
  tableBytes_ += n;
  budget_.total += n;
  if (tableBytes_ > limits_.maxTableBytes) {
    line_ = 0;
    failLine(QStringLiteral("大きすぎます (展開して %1 バイトまで読めます)").arg(limits_.maxTableBytes));
    return false;
  }
  if (budget_.total > limits_.maxTotalBytes) {
    line_ = 0;
    failLine(QStringLiteral("フィード全体が大きすぎます (展開して合わせて %1 バイトまで読めます)").arg(limits_.maxTotalBytes));
    return false;
  }
  if (budget_.progress && !budget_.progress(budget_.total)) {
    budget_.cancelled = true;
    line_ = 0;
    failLine(QStringLiteral("取り込みを中止しました"));
    return false;
  }
  end_ += size_t(n);
  if (!started_) {
    // A byte-order mark is kept by some editors; it is no part of the first column's name.
    if (end_ - begin_ < 3 && !eof_) return true;
    started_ = true;
    if (end_ - begin_ >= 3 && std::memcmp(buf_.data() + begin_, "\xEF\xBB\xBF", 3) == 0) begin_ += 3;
  }
  return true;
}

CsvTable::Parse CsvTable::parse() {
  const char* b = buf_.data();
  size_t p = begin_;
  fields_.clear();
  scratch_.clear();
  recordLines_ = 0;
  if (!started_) return Parse::NeedMore;
  if (p == end_) return eof_ ? Parse::End : Parse::NeedMore;
  for (;;) {
    while (p < end_ && isBlank(b[p])) ++p;
    Span span;
    if (p < end_ && b[p] == '"') {
      ++p;
      span.scratch = true;
      span.offset = uint32_t(scratch_.size());
      for (;;) {
        if (p == end_) {
          if (!eof_) return Parse::NeedMore;
          line_ = nextLine_;
          failLine(QStringLiteral("引用符 (\") が閉じられないままファイルが終わっています"));
          error_.field = columnName(int(fields_.size()));
          return Parse::Error;
        }
        const char c = b[p];
        if (c == '"') {
          if (p + 1 == end_ && !eof_) return Parse::NeedMore;
          if (p + 1 < end_ && b[p + 1] == '"') {
            scratch_ += '"';
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        // A quoted run of ordinary bytes is copied in one go.
        size_t q = p;
        while (q < end_ && b[q] != '"') {
          if (b[q] == '\n') ++recordLines_;
          ++q;
        }
        scratch_.append(b + p, q - p);
        p = q;
      }
      // Text between the closing quote and the separator is kept, as spreadsheets do.
      size_t q = p;
      while (q < end_ && !endsField(b[q])) ++q;
      if (q == end_ && !eof_) return Parse::NeedMore;
      size_t e = q;
      while (e > p && isBlank(b[e - 1])) --e;
      scratch_.append(b + p, e - p);
      p = q;
      span.length = uint32_t(scratch_.size() - span.offset);
    } else {
      const size_t s = p;
      while (p < end_ && !endsField(b[p])) ++p;
      if (p == end_ && !eof_) return Parse::NeedMore;
      size_t e = p;
      while (e > s && isBlank(b[e - 1])) --e;
      span.offset = uint32_t(s);
      span.length = uint32_t(e - s);
    }
    fields_.push_back(span);
    if (p == end_) break;  // the last record has no line end
    if (b[p] == ',') {
      ++p;
      continue;
    }
    if (b[p] == '\r') {
      if (p + 1 == end_ && !eof_) return Parse::NeedMore;
      ++p;
      if (p < end_ && b[p] == '\n') ++p;
    } else {
      ++p;
    }
    ++recordLines_;
    break;
  }
  if (p - begin_ > size_t(limits_.maxRecordBytes)) {
    line_ = nextLine_;
    failLine(QStringLiteral("1行が長すぎます (%1 バイトまで)").arg(limits_.maxRecordBytes));
    return Parse::Error;
  }
  recordBytesValid_ = validUtf8(b + begin_, p - begin_);
  begin_ = p;
  return Parse::Record;
}

bool CsvTable::checkUtf8() {
  // The whole record at once; only a record that fails is looked at field by field.
  if (recordBytesValid_) return true;
  for (size_t i = 0; i < fields_.size(); ++i) {
    const std::string_view f = field(int(i));
    if (!validUtf8(f.data(), f.size())) {
      fail(int(i), QStringLiteral("UTF-8 として読めない文字があります (Shift-JIS などで保存されていませんか)"));
      return false;
    }
  }
  // The quotes and separators are ASCII: a record whose raw bytes fail has a field that fails.
  return true;
}

bool CsvTable::next() {
  if (failed()) return false;
  for (;;) {
    Parse r = parse();
    while (r == Parse::NeedMore) {
      if (end_ - begin_ >= size_t(limits_.maxRecordBytes)) {
        line_ = nextLine_;
        failLine(QStringLiteral("1行が長すぎます (%1 バイトまで)").arg(limits_.maxRecordBytes));
        return false;
      }
      if (!refill()) return false;
      r = parse();
    }
    if (r == Parse::Error) return false;
    if (r == Parse::End) return false;
    line_ = nextLine_;
    nextLine_ += recordLines_;
    if (fields_.size() == 1 && fields_[0].length == 0 && !fields_[0].scratch) continue;  // blank line
    if (!checkUtf8()) return false;
    if (++rows_ > limits_.maxRows + 1) {  // the heading is a record too
      failLine(QStringLiteral("行が多すぎます (%1 行まで)").arg(limits_.maxRows));
      return false;
    }
    return true;
  }
}

bool CsvTable::readHeader() {
  if (!next()) {
    if (!failed()) {
      line_ = 1;
      failLine(QStringLiteral("空です (見出しの行がありません)"));
    }
    return false;
  }
  header_.clear();
  for (size_t i = 0; i < fields_.size(); ++i) {
    std::string name(field(int(i)));
    for (char& c : name)
      if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    header_.push_back(std::move(name));
  }
  return true;
}

int CsvTable::column(std::string_view name) const {
  for (size_t i = 0; i < header_.size(); ++i)
    if (header_[i] == name) return int(i);
  return -1;
}

bool CsvTable::require(std::string_view name, int& col) {
  col = column(name);
  if (col >= 0) return true;
  if (error_.ok()) {
    error_.table = table_;
    error_.line = 1;
    error_.message = QStringLiteral("列「%1」がありません").arg(Utf8(name));
  }
  return false;
}

QString CsvTable::text(int column) const { return Utf8(field(column)); }

bool ParseInt(std::string_view s, int64_t& out) {
  if (s.empty()) return false;
  size_t i = 0;
  bool negative = false;
  if (s[0] == '-' || s[0] == '+') {
    negative = s[0] == '-';
    i = 1;
  }
  if (i == s.size()) return false;
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c < '0' || c > '9') return false;
    if (v > (std::numeric_limits<int64_t>::max() - (c - '0')) / 10) return false;
    v = v * 10 + (c - '0');
  }
  out = negative ? -v : v;
  return true;
}

bool ParseWholeAmount(std::string_view s, int64_t& out) {
  const size_t dot = s.find('.');
  if (dot != std::string_view::npos) {
    const std::string_view frac = s.substr(dot + 1);
    if (!std::all_of(frac.begin(), frac.end(), [](char c) { return c == '0'; })) return false;
    s = s.substr(0, dot);
    if (s.empty() && !frac.empty()) s = "0";
  }
  if (s.empty() || s[0] == '-' || s[0] == '+') return false;
  return ParseInt(s, out);
}

}  // namespace gtfs
