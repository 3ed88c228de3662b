// CsvReader: the record splitter. It parses in place (the caller's bytes, or a buffer of its
// own for a stream); a record that does not end inside the buffer is parsed again once more
// bytes are in, up to the record bound.
#include "support/CsvReader.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr size_t kChunk = size_t(1) << 20;

// A tab is a blank only where it is not the separator: in a tab-separated table it ends a field.
inline bool isBlank(char c, char sep) { return c == ' ' || (c == '\t' && sep != '\t'); }

// The first separator, CR or LF (or quote, when asked) at or after p; end when none.
inline const char* scanField(const char* p, const char* end, char sep, bool quote) {
  for (; p < end; ++p) {
    const char c = *p;
    if (c == sep || c == '\n' || c == '\r' || (quote && c == '"')) return p;
  }
  return end;
}

#if defined(__SSE2__)
// Bit i: byte i of the 64 at p is the separator, a line end (CR or LF), a quote, past ASCII.
inline void blockMasks(const char* p, char sep, CsvReader::BlockMasks& m) {
  const __m128i vs = _mm_set1_epi8(sep);
  const __m128i vr = _mm_set1_epi8('\r');
  const __m128i vn = _mm_set1_epi8('\n');
  const __m128i vq = _mm_set1_epi8('"');
  m = {};
  for (int k = 0; k < 4; ++k) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    const unsigned shift = 16 * unsigned(k);
    m.sep |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(x, vs)))) << shift;
    m.lineEnd |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, vr), _mm_cmpeq_epi8(x, vn)))))
                 << shift;
    m.quote |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(x, vq)))) << shift;
    m.high |= uint64_t(uint32_t(_mm_movemask_epi8(x))) << shift;
  }
}
#endif

inline bool allAscii(const char* p, size_t n) {
  size_t i = 0;
  uint64_t acc = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    acc |= w;
  }
  for (; i < n; ++i) acc |= uint8_t(p[i]);
  return (acc & 0x8080808080808080ULL) == 0;
}

inline bool hasText(const char* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (p[i] != ' ' && p[i] != '\t') return true;
  return false;
}

}  // namespace

CsvReader::CsvReader(QByteArrayView bytes, const CsvOptions& options) : options_(options) {
  maxKept_ = std::max(options_.maxFields, 0);
  trim_ = options_.trimBlanks;
  nextLine_ = options_.firstLine;
  records_ = options_.recordsBefore;
  data_ = bytes.data();
  end_ = size_t(bytes.size());
  eof_ = true;
  bytesRead_ = bytes.size();
  if (bytes.size() > qsizetype(std::numeric_limits<uint32_t>::max())) {
    fail(Error::RecordTooLong, 0, -1);
    return;
  }
  started_ = true;
  if (options_.byteOrderMark && end_ >= 3 && std::memcmp(data_, "\xEF\xBB\xBF", 3) == 0) {
    begin_ = 3;
    bom_ = true;
  }
}

CsvReader::CsvReader(ByteSource& source, const CsvOptions& options) : options_(options), source_(&source) {
  maxKept_ = std::max(options_.maxFields, 0);
  trim_ = options_.trimBlanks;
  nextLine_ = options_.firstLine;
  records_ = options_.recordsBefore;
  started_ = !options_.byteOrderMark;  // nothing to look for before the first record
  const qint64 record = std::clamp<qint64>(options_.maxRecordBytes, 1, qint64(1) << 30);
  buffer_.resize(kChunk + size_t(record));
  data_ = buffer_.data();
}

void CsvReader::fail(Error e, qint64 line, int field) {
  if (failed()) return;
  error_ = e;
  errorLine_ = line;
  errorField_ = field;
}

QString CsvReader::errorText() const {
  switch (error_) {
    case Error::None: return {};
    case Error::Source: return QStringLiteral("読めません: %1").arg(sourceError_);
    case Error::RecordTooLong: return QStringLiteral("1行が長すぎます (%1 バイトまで)").arg(options_.maxRecordBytes);
    case Error::TooManyRecords: return QStringLiteral("行が多すぎます (%1 行まで)").arg(options_.maxRecords);
    case Error::UnclosedQuote: return QStringLiteral("引用符 (\") が閉じられないままファイルが終わっています");
    case Error::StrayQuote: return QStringLiteral("引用符 (\") の位置が正しくありません");
    case Error::TextAfterQuote: return QStringLiteral("引用符 (\") で閉じた後に文字があります");
  }
  return {};
}

bool CsvReader::refill() {
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
    maskBase_ = std::numeric_limits<size_t>::max();
  }
  const size_t room = buffer_.size() - end_;
  if (room == 0) return true;  // next() sees the record bound
  const qint64 n = source_->read(buffer_.data() + end_, qint64(std::min(room, kChunk)));
  if (n < 0) {
    sourceError_ = source_->errorString();
    fail(Error::Source, nextLine_, -1);
    return false;
  }
  if (n == 0) {
    eof_ = true;
    started_ = true;  // fewer than three bytes hold no byte-order mark
    return true;
  }
  bytesRead_ += n;
  end_ += size_t(n);
  if (!started_) {
    if (end_ - begin_ < 3) return true;
    started_ = true;
    if (std::memcmp(buffer_.data() + begin_, "\xEF\xBB\xBF", 3) == 0) {
      begin_ += 3;
      bom_ = true;
    }
  }
  return true;
}

void CsvReader::growFields() {
  fields_.resize(std::min<size_t>(std::max<size_t>(fields_.size() * 2, 16), size_t(maxKept_)));
}

void CsvReader::noteExtra(size_t offset, size_t length, bool scratch) {
  const char* f = (scratch ? scratch_.data() : data_) + offset;  // blanks are no text
  if (hasText(f, length)) firstExtraWithText_ = fieldCount_;
}

// The common record, taken from the masks of whole 64-byte blocks: no quote in it and its
// line end inside the buffer. False leaves the record to the byte-by-byte path.
bool CsvReader::fastRecord() {
#if defined(__SSE2__)
  const char* const b = data_;
  const size_t first = begin_;
  const size_t limit = end_;
  const size_t maxBytes = size_t(std::max<qint64>(options_.maxRecordBytes, 0));
  // The fields go straight into their slots through locals: stores through the reader's own
  // members would make the compiler reload them after every field.
  Span* out = fields_.data();
  int room = int(fields_.size());
  int kept = 0, count = 0;
  size_t fieldStart = first;
  auto add = [&](size_t end) {
    if (kept < room) {
      out[kept].offset = uint32_t(fieldStart);
      out[kept].length = uint32_t(end - fieldStart);
      out[kept].flags = 0;
      ++kept;
      ++count;
    } else {
      // The slots are full: the ordinary path grows them or counts the extra field.
      kept_ = kept;
      fieldCount_ = count;
      addField(fieldStart, end - fieldStart, false, false);
      out = fields_.data();
      room = int(fields_.size());
      kept = kept_;
      count = fieldCount_;
    }
  };
  size_t base = first & ~size_t(63);
  uint64_t live = ~uint64_t(0) << (first - base);  // bits of this record in the first block
  bool high = false;
  for (;;) {
    if (base + 64 > limit) return false;
    if (base != maskBase_) {
      blockMasks(b + base, options_.separator, masks_);
      maskBase_ = base;
    }
    const uint64_t ends = masks_.lineEnd & live;
    // The bits before the record's end in this block (all of them when it ends further on).
    const uint64_t before = ends ? (ends & (0 - ends)) - 1 : ~uint64_t(0);
    // A quote anywhere in the record leaves it to the careful path.
    if (masks_.quote & live & before) return false;
    for (uint64_t m = masks_.sep & live & before; m != 0; m &= m - 1) {
      const size_t at = base + unsigned(__builtin_ctzll(m));
      add(at);
      fieldStart = at + 1;
    }
    high = high || (masks_.high & live & before) != 0;
    if (ends) {
      const size_t at = base + unsigned(__builtin_ctzll(ends));
      size_t next = at + 1;
      if (b[at] == '\r') {
        if (next == limit) return false;  // an LF may follow in bytes not yet read
        if (b[next] == '\n') ++next;
      }
      if (next - first > maxBytes) return false;
      add(at);
      kept_ = kept;
      fieldCount_ = count;
      recordLines_ = 1;
      ascii_ = !high;
      begin_ = next;
      return true;
    }
    base += 64;
    live = ~uint64_t(0);
    if (base - first > maxBytes) return false;
  }
#else
  return false;
#endif
}

CsvReader::Parse CsvReader::parse(bool fastTried) {
  const char* b = data_;
  const char* const end = b + end_;
  const char sep = options_.separator;
  size_t p = begin_;
  reset();
  if (!started_) return Parse::NeedMore;
  if (p == end_) return eof_ ? Parse::End : Parse::NeedMore;
  if (!fastTried && fastRecord()) return Parse::Record;
  reset();
  for (;;) {
    size_t q = p;
    while (q < end_ && isBlank(b[q], sep)) ++q;
    Span span;
    size_t r;  // where the field's delimiter stands
    if (q < end_ && b[q] == '"') {
      p = q + 1;
      span.flags = kScratch | kQuoted;
      span.offset = uint32_t(scratch_.size());
      for (;;) {
        const char* quote = static_cast<const char*>(std::memchr(b + p, '"', end_ - p));
        const size_t stop = quote ? size_t(quote - b) : end_;
        for (size_t k = p; k < stop; ++k) {
          if (b[k] == '\n') ++recordLines_;
          else if (b[k] == '\r' && (k + 1 == end_ || b[k + 1] != '\n')) ++recordLines_;
        }
        scratch_.append(b + p, stop - p);
        p = stop;
        if (p == end_) {
          if (!eof_) return Parse::NeedMore;
          if (!options_.refuseUnclosedQuote) break;
          fail(Error::UnclosedQuote, nextLine_, fieldCount_);
          return Parse::Error;
        }
        if (p + 1 == end_ && !eof_) return Parse::NeedMore;
        if (p + 1 < end_ && b[p + 1] == '"') {
          scratch_ += '"';
          p += 2;
          continue;
        }
        ++p;
        break;
      }
      r = size_t(scanField(b + p, end, sep, false) - b);
      if (r == end_ && !eof_) return Parse::NeedMore;
      size_t e = r;
      while (e > p && isBlank(b[e - 1], sep)) --e;
      if (e > p) {
        if (options_.afterQuote == CsvOptions::AfterQuote::Refuse) {
          fail(Error::TextAfterQuote, nextLine_, fieldCount_);
          return Parse::Error;
        }
        if (options_.afterQuote == CsvOptions::AfterQuote::Keep) scratch_.append(b + p, e - p);
      }
      span.length = uint32_t(scratch_.size() - span.offset);
    } else {
      // Kept as it stands: field() trims it.
      r = size_t(scanField(b + q, end, sep, options_.refuseStrayQuote) - b);
      if (r < end_ && b[r] == '"') {
        fail(Error::StrayQuote, nextLine_, fieldCount_);
        return Parse::Error;
      }
      if (r == end_ && !eof_) return Parse::NeedMore;
      span.offset = uint32_t(p);
      span.length = uint32_t(r - p);
    }
    addField(span.offset, span.length, span.flags & kScratch, span.flags & kQuoted);
    p = r;
    if (p == end_) break;  // the last record has no line end
    if (b[p] == sep) {
      ++p;
      if (p - begin_ > size_t(options_.maxRecordBytes)) break;  // refused below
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
  if (p - begin_ > size_t(options_.maxRecordBytes)) {
    fail(Error::RecordTooLong, nextLine_, -1);
    return Parse::Error;
  }
  ascii_ = allAscii(b + begin_, p - begin_);
  begin_ = p;
  return Parse::Record;
}

bool CsvReader::nextCarefully(bool fastTried) {
  if (failed()) return false;
  for (;;) {
    Parse r = parse(fastTried);
    while (r == Parse::NeedMore) {
      if (end_ - begin_ >= size_t(options_.maxRecordBytes)) {
        fail(Error::RecordTooLong, nextLine_, -1);
        return false;
      }
      if (!refill()) return false;
      r = parse(false);
    }
    fastTried = false;
    if (r != Parse::Record) return false;
    line_ = nextLine_;
    nextLine_ += recordLines_;
    if (blankRecord()) continue;
    if (++records_ > options_.maxRecords) {
      fail(Error::TooManyRecords, line_, -1);
      return false;
    }
    return true;
  }
}
