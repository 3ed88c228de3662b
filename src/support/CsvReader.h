// CsvReader: comma-separated records as spreadsheets, editors and feed publishers write them,
// for every table a user brings (fare tables, announcement lists, a feed's tables). RFC 4180
// quoting (a quoted field may hold separators, line ends and quotes written twice), CR LF, LF
// or a lone CR, a UTF-8 byte-order mark, the physical line each record starts on, and every
// size bounded. The split runs on bytes: the quote, the separators and the line ends are bytes
// below 0x40 that no Shift-JIS trail byte and no UTF-8 sequence uses, so the same split serves
// both encodings and each format decodes its fields afterwards (support/TextDecoder.h).
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

// Where a streamed table's bytes come from: a file, a zip entry.
class ByteSource {
public:
  virtual ~ByteSource() = default;
  // Up to max bytes into buf; 0 at the end, -1 on an error (errorString says what).
  virtual qint64 read(char* buf, qint64 max) = 0;
  virtual QString errorString() const = 0;
};

struct CsvOptions {
  char separator = ',';
  // Spaces and tabs around an unquoted field are no part of it. Before an opening quote they
  // are always skipped.
  bool trimBlanks = true;
  // What follows a closing quote before the separator: kept as part of the field (what
  // spreadsheets do), dropped, or refused.
  enum class AfterQuote { Keep, Drop, Refuse } afterQuote = AfterQuote::Keep;
  // A quote inside an unquoted field: kept as a character, or refused.
  bool refuseStrayQuote = false;
  // A quote still open at the end of the input: refused, or the field runs to the end (what
  // spreadsheets do when they open such a file).
  bool refuseUnclosedQuote = true;
  // A line with nothing but spaces and tabs is no record.
  bool skipBlankLines = true;
  // One record's bytes, quotes and line ends inside quotes included.
  qint64 maxRecordBytes = 1 << 20;
  // Fields kept of one record. Beyond them fields are only counted, so a row of millions of
  // separators costs no more memory than a short one; the first of them that holds text is
  // remembered (firstExtraWithText).
  int maxFields = 1 << 16;
  // Records of the table, blank lines not counted.
  qint64 maxRecords = std::numeric_limits<qint64>::max();
  // Where the bytes stand in their table when they are a later piece of it (starting at a
  // record's start): the line the first record is on, the records before it, and whether a
  // byte-order mark may lead (only the table's own first bytes may hold one).
  qint64 firstLine = 1;
  qint64 recordsBefore = 0;
  bool byteOrderMark = true;
};

class CsvReader {
public:
  // Which of 64 bytes are the separator, line ends, quotes and past ASCII (bit i: byte i).
  struct BlockMasks {
    uint64_t sep = 0, lineEnd = 0, quote = 0, high = 0;
  };

  enum class Error { None, Source, RecordTooLong, TooManyRecords, UnclosedQuote, StrayQuote, TextAfterQuote };

  // Over bytes in memory, read in place: the bytes must outlive the reader.
  CsvReader(QByteArrayView bytes, const CsvOptions& options = {});
  // Over a stream, read a megabyte at a time.
  CsvReader(ByteSource& source, const CsvOptions& options = {});

  // The next record; false at the end of the table or on an error (see error()).
  bool next() {
    // The common record (no quote, whole in the buffer) is taken here, without the careful
    // path's preamble; anything else goes the long way.
    if (error_ == Error::None && started_ && begin_ < end_) {
      reset();
      if (fastRecord()) {
        line_ = nextLine_;
        ++nextLine_;
        if (!blankRecord()) {
          if (++records_ <= options_.maxRecords) return true;
          fail(Error::TooManyRecords, line_, -1);
          return false;
        }
      } else {
        return nextCarefully(/*fastTried=*/true);
      }
    }
    return nextCarefully(false);
  }

  // Fields kept of the current record, and every field it has.
  int size() const { return kept_; }
  int fieldCount() const { return fieldCount_; }
  // The 0-based index of the first field past maxFields that holds text; -1 for none.
  int firstExtraWithText() const { return firstExtraWithText_; }
  // A field's bytes, unquoted; empty for a field the record does not reach. An unquoted
  // field is kept as it stands and trimmed here, so a column nobody asks for costs nothing.
  [[gnu::always_inline]] std::string_view field(int i) const {
    if (i < 0 || i >= kept_) return {};
    const Span& s = fields_[size_t(i)];
    const char* p = ((s.flags & kScratch) ? scratch_.data() : data_) + s.offset;
    size_t n = s.length;
    if (trim_ && !(s.flags & kQuoted)) {
      while (n > 0 && (*p == ' ' || *p == '\t')) ++p, --n;
      while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '\t')) --n;
    }
    return std::string_view(p, n);
  }
  QByteArrayView bytes(int i) const {
    const std::string_view f = field(i);
    return QByteArrayView(f.data(), qsizetype(f.size()));
  }
  bool quoted(int i) const { return i >= 0 && i < kept_ && (fields_[size_t(i)].flags & kQuoted); }
  // Whether the record's bytes hold anything but ASCII (the fields need decoding, not copying).
  bool ascii() const { return ascii_; }
  // The physical line the record starts on, 1-based.
  qint64 line() const { return line_; }
  qint64 records() const { return records_; }
  // Bytes taken from the input so far, the byte-order mark included.
  qint64 bytesRead() const { return bytesRead_; }
  // Bytes of the input the records so far span, the byte-order mark and skipped blank lines
  // included: where the next record starts.
  qint64 consumed() const { return bytesRead_ - qint64(end_ - begin_); }
  // The line the next record starts on.
  qint64 nextLine() const { return nextLine_; }
  bool hadBom() const { return bom_; }

  bool failed() const { return error_ != Error::None; }
  Error error() const { return error_; }
  // The line and the 0-based field where the error was found (-1: the whole line or table).
  qint64 errorLine() const { return errorLine_; }
  int errorField() const { return errorField_; }
  // What went wrong, in Japanese, without where.
  QString errorText() const;

private:
  enum class Parse { Record, NeedMore, End, Error };
  struct Span;
  bool nextCarefully(bool fastTried);
  Parse parse(bool fastTried);
  bool fastRecord();
  bool blankRecord() const {
    return options_.skipBlankLines && fieldCount_ == 1 && kept_ == 1 && !(fields_[0].flags & kQuoted) &&
           blankBytes(data_ + fields_[0].offset, fields_[0].length);
  }
  static bool blankBytes(const char* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
      if (p[i] != ' ' && p[i] != '\t') return false;
    return true;
  }
  void reset() {
    kept_ = 0;
    scratch_.clear();
    recordLines_ = 0;
    fieldCount_ = 0;
    firstExtraWithText_ = -1;
  }
  // Kept in place, member by member: a field is a few bytes of work, and a struct copied
  // through memory costs more than that.
  void addField(size_t offset, size_t length, bool scratch, bool quoted) {
    if (kept_ < maxKept_) {
      if (size_t(kept_) == fields_.size()) growFields();
      Span& s = fields_[size_t(kept_)];
      s.offset = uint32_t(offset);
      s.length = uint32_t(length);
      s.flags = uint8_t((scratch ? kScratch : 0) | (quoted ? kQuoted : 0));
      ++kept_;
    } else if (firstExtraWithText_ < 0) {
      noteExtra(offset, length, scratch);
    }
    ++fieldCount_;
  }
  void growFields();
  void noteExtra(size_t offset, size_t length, bool scratch);
  bool refill();
  void fail(Error e, qint64 line, int field);

  static constexpr uint8_t kScratch = 1;  // in the copy that quoted fields are unquoted into
  static constexpr uint8_t kQuoted = 2;
  struct Span {
    uint32_t offset = 0;
    uint32_t length = 0;
    uint8_t flags = 0;
  };

  CsvOptions options_;
  bool trim_ = true;
  ByteSource* source_ = nullptr;
  std::vector<char> buffer_;
  const char* data_ = nullptr;
  size_t begin_ = 0, end_ = 0;
  bool eof_ = false, started_ = false, bom_ = false;
  qint64 bytesRead_ = 0;
  std::string scratch_;
  std::vector<Span> fields_;  // room for the record's kept fields; kept_ of them are its
  int kept_ = 0;
  int maxKept_ = 0;
  int fieldCount_ = 0;
  int firstExtraWithText_ = -1;
  bool ascii_ = true;
  qint64 line_ = 0, nextLine_ = 1, records_ = 0;
  qint64 recordLines_ = 0;
  Error error_ = Error::None;
  qint64 errorLine_ = 0;
  int errorField_ = -1;
  QString sourceError_;
  size_t maskBase_ = std::numeric_limits<size_t>::max();  // the 64-byte block the masks are of
  BlockMasks masks_;
};
