// TextDecoder: encoding detection and decoding over glibc iconv (code page 932) and Qt's UTF-8.
#include "support/TextDecoder.h"

#include <QStringDecoder>

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace TextDecoder {

namespace {

// One converter a thread, reset before each use: iconv handles are not shareable.
class SjisConverter {
public:
  SjisConverter() : cd_(iconv_open("UTF-8", "CP932")) {}
  ~SjisConverter() {
    if (ok()) iconv_close(cd_);
  }
  SjisConverter(const SjisConverter&) = delete;
  SjisConverter& operator=(const SjisConverter&) = delete;
  bool ok() const { return cd_ != iconv_t(-1); }

  // To UTF-8 bytes (into *out when given); false when some byte sequence is no character.
  // What does not read becomes "・", the one byte skipped, and the rest is still converted.
  bool convert(QByteArrayView in, QByteArray* out) {
    if (!ok()) return false;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    if (out) out->reserve(out->size() + in.size() * 3 / 2 + 4);
    char* src = const_cast<char*>(in.data());
    size_t left = size_t(in.size());
    bool clean = true;
    char buf[4096];
    while (left > 0) {
      char* dst = buf;
      size_t room = sizeof buf;
      const size_t r = iconv(cd_, &src, &left, &dst, &room);
      if (out) out->append(buf, qsizetype(dst - buf));
      if (r != size_t(-1) || errno == E2BIG) continue;
      clean = false;
      if (!out) return false;
      out->append("\xE3\x83\xBB");
      ++src;
      --left;
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    return clean;
  }

private:
  iconv_t cd_;
};

SjisConverter& sjis() {
  thread_local SjisConverter converter;
  return converter;
}

bool isJapanese(char16_t u) {
  return (u >= 0x3000 && u <= 0x30FF) ||  // CJK punctuation, hiragana, katakana
         (u >= 0x3400 && u <= 0x4DBF) ||  // CJK extension A
         (u >= 0x4E00 && u <= 0x9FFF) ||  // CJK unified ideographs
         (u >= 0xF900 && u <= 0xFAFF) ||  // CJK compatibility ideographs
         (u >= 0xFF00 && u <= 0xFFEF);    // full-width and half-width forms
}

bool decodeUtf8(QByteArrayView bytes, QString& out) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  out = decoder.decode(bytes);
  return !decoder.hasError();
}

// Rule 3 of Detect, given that the bytes are well-formed UTF-8: walked in place, so a large
// table is not decoded into a string just to be judged.
bool readsAsSjisRather(QByteArrayView bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = size_t(bytes.size());
  bool twoByte = false;
  for (size_t i = 0; i < n;) {
    const unsigned c = p[i];
    if (c < 0x80) {
      ++i;
    } else if (c < 0xE0) {
      twoByte = true;
      i += 2;
    } else if (c < 0xF0) {
      const char16_t u = char16_t(((c & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F));
      if (isJapanese(u)) return false;
      i += 3;
    } else {
      i += 4;
    }
  }
  return twoByte && IsSjis(bytes);
}

}  // namespace

bool HasUtf8Bom(QByteArrayView bytes) { return bytes.startsWith(QByteArrayView(kUtf8Bom, 3)); }

QByteArrayView WithoutBom(QByteArrayView bytes) { return HasUtf8Bom(bytes) ? bytes.sliced(3) : bytes; }

bool IsUtf8(const char* s, size_t n) {
  const auto* p = reinterpret_cast<const unsigned char*>(s);
  size_t i = 0;
  while (i < n) {
    // Eight ASCII bytes at a time: most of a table is digits, commas and Latin ids.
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

bool IsSjis(QByteArrayView bytes) { return sjis().convert(bytes, nullptr); }

bool LooksUtf16(QByteArrayView bytes) {
  if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) return true;
  const qsizetype n = std::min<qsizetype>(bytes.size(), 4096) & ~qsizetype(1);
  if (n < 4) return false;
  qsizetype even = 0, odd = 0;
  for (qsizetype i = 0; i < n; i += 2) {
    if (bytes[i] == '\0') ++even;
    if (bytes[i + 1] == '\0') ++odd;
  }
  const qsizetype pairs = n / 2;
  return (odd * 2 > pairs && even * 10 < pairs) || (even * 2 > pairs && odd * 10 < pairs);
}

QString Utf16Refusal(Kind kind) {
  if (kind == Kind::Table)
    return QStringLiteral("UTF-16 のテキスト（Excel の「Unicode テキスト」）は読めません。"
                          "Excel では「CSV UTF-8 (コンマ区切り)」か「CSV (コンマ区切り)」で"
                          "保存し直してください");
  return QStringLiteral("UTF-16 のテキストは読めません。UTF-8 か Shift-JIS で保存してください");
}

TextEncoding Detect(QByteArrayView bytes) {
  if (HasUtf8Bom(bytes)) return TextEncoding::Utf8;
  if (!IsUtf8(bytes)) return TextEncoding::Sjis;
  return readsAsSjisRather(bytes) ? TextEncoding::Sjis : TextEncoding::Utf8;
}

bool DecodeAs(QByteArrayView bytes, TextEncoding encoding, QString& out) {
  if (encoding == TextEncoding::Auto) encoding = Detect(bytes);
  if (encoding == TextEncoding::Utf8) return decodeUtf8(bytes, out);
  if (bytes.isEmpty()) {
    out.clear();
    return true;
  }
  QByteArray utf8;
  const bool clean = sjis().convert(bytes, &utf8);
  out = QString::fromUtf8(utf8);
  return clean;
}

Decoded Decode(QByteArrayView bytes, TextEncoding encoding) {
  Decoded d;
  if (LooksUtf16(bytes)) {
    d.utf16 = true;
    d.clean = false;
    return d;
  }
  d.encoding = encoding == TextEncoding::Auto ? Detect(bytes) : encoding;
  if (d.encoding == TextEncoding::Utf8 && HasUtf8Bom(bytes)) {
    d.bom = true;
    bytes = bytes.sliced(3);
  }
  d.clean = DecodeAs(bytes, d.encoding, d.text);
  return d;
}

}  // namespace TextDecoder
