// TextDecoder: the one place that turns the bytes of a text file a user brings (a fare table,
// an announcement list, a ticket plug-in, a feed's table) into text. Every reader tells
// Shift-JIS (code page 932) from UTF-8 by the same rule, so a file that one reader takes is
// read the same by every other.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstddef>

enum class TextEncoding { Auto, Utf8, Sjis };

namespace TextDecoder {

// The UTF-8 byte-order mark, which editors and spreadsheets put before UTF-8 text.
inline constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";
bool HasUtf8Bom(QByteArrayView bytes);
QByteArrayView WithoutBom(QByteArrayView bytes);

// Well-formed UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF. Checked in place
// eight ASCII bytes at a time, so a feed of hundreds of megabytes is never copied to be judged.
bool IsUtf8(const char* data, size_t size);
inline bool IsUtf8(QByteArrayView bytes) { return IsUtf8(bytes.data(), size_t(bytes.size())); }

// Every byte sequence is a character of code page 932 (glibc's table, as the board writes).
bool IsSjis(QByteArrayView bytes);

// UTF-16 text, what Excel saves as "Unicode テキスト" and Notepad as "Unicode": a byte-order
// mark, or the NUL bytes that every ASCII character brings in one of the two byte positions.
bool LooksUtf16(QByteArrayView bytes);

enum class Kind { Table, Text };
// Why UTF-16 is refused and how to save the file instead; a table names Excel's choices.
QString Utf16Refusal(Kind kind);

// Which encoding the bytes are in, by the one rule (a BOM is allowed in front):
//
//   1. A UTF-8 byte-order mark: UTF-8.
//   2. Not well-formed UTF-8: Shift-JIS.
//   3. Well-formed UTF-8 is UTF-8, except when its UTF-8 reading holds a character of the
//      two-byte range U+0080..U+07FF (Latin-1 supplement, Latin extended, Greek, Cyrillic...)
//      and no Japanese character (kana, kanji, CJK punctuation, full-width and half-width
//      forms), and the bytes are also well-formed Shift-JIS: then Shift-JIS.
//
// Why the exception: half-width katakana are the single bytes A1..DF in Shift-JIS, and a pair
// of them whose first is C2..DF and second A1..BF is a valid two-byte UTF-8 sequence ("ﾃｽ" is
// C3 BD, which UTF-8 reads "ý"). A name written in half-width kana therefore often reads as
// UTF-8 by chance, and what comes out is a run of accented Latin or Greek letters. Japanese
// text saved as UTF-8 always carries kana or kanji, which are three-byte sequences that
// Shift-JIS bytes practically never form. The price is that a UTF-8 file holding accented
// letters and nothing Japanese ("Café") reads as Shift-JIS; no file of this board is one.
TextEncoding Detect(QByteArrayView bytes);

// Decodes in the given encoding (Auto: detected). False when a byte sequence is not a
// character of that encoding; `out` then holds the text with "・" (Shift-JIS) or U+FFFD
// (UTF-8) in the places that did not read. A BOM is not skipped here: see WithoutBom.
bool DecodeAs(QByteArrayView bytes, TextEncoding encoding, QString& out);

struct Decoded {
  QString text;
  TextEncoding encoding = TextEncoding::Utf8;  // what it was read as
  bool bom = false;                            // a UTF-8 byte-order mark was skipped
  bool utf16 = false;                          // refused: UTF-16, text is empty
  bool clean = true;                           // every byte read as a character
};

// A whole file: UTF-16 refused, the BOM skipped, the encoding detected unless given, and
// what does not read replaced (clean says whether anything was).
Decoded Decode(QByteArrayView bytes, TextEncoding encoding = TextEncoding::Auto);

}  // namespace TextDecoder
