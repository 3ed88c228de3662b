// JapaneseReading: MeCab readings with a small table of words the dictionary misreads in bus
// announcements.
#include "sound/JapaneseReading.h"

#include "sound/SoundLibraries.h"

#include <QByteArray>
#include <QFileInfo>
#include <QStringList>

#include <mutex>
#include <utility>
#include <vector>

namespace sound {

namespace {

// Words both voices misread in bus announcements (MeCab's ipadic and Open JTalk's naist-jdic
// alike), with the reading an announcer gives them, in pronunciation form. Longest first where
// one word begins another. Found by reading the stock phrases and stop names of real routes:
// "お降りの方" came out オフリノホー, "前経由" ゼンケーユ, a bus "行き" イキ.
struct ReadingFix {
  QString word;
  QString reading;
  QString notBefore;  // the fix does not apply when one of these follows (a verb's ending)
};

const std::vector<ReadingFix>& readingFixes() {
  static const std::vector<ReadingFix> fixes = {
      {QStringLiteral("お降りの方"), QStringLiteral("オーリノカタ"), {}},
      {QStringLiteral("お乗りの方"), QStringLiteral("オノリノカタ"), {}},
      {QStringLiteral("お越しの方"), QStringLiteral("オコシノカタ"), {}},
      {QStringLiteral("お急ぎの方"), QStringLiteral("オイソギノカタ"), {}},
      {QStringLiteral("お持ちの方"), QStringLiteral("オモチノカタ"), {}},
      {QStringLiteral("お降り"), QStringLiteral("オーリ"), {}},
      // A stop "…前" before where the bus goes: 前 is マエ, not the prefix ゼン.
      {QStringLiteral("前経由"), QStringLiteral("マエケーユ"), {}},
      {QStringLiteral("前方面"), QStringLiteral("マエホーメン"), {}},
      {QStringLiteral("前行き"), QStringLiteral("マエユキ"), QStringLiteral("まませたそな")},
      // Where a bus goes is ユキ; 行きます and 行きたい stay verbs.
      {QStringLiteral("行き"), QStringLiteral("ユキ"), QStringLiteral("まませたそな")},
  };
  return fixes;
}

bool isDigit(QChar c) {
  return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c.unicode() >= 0xFF10 && c.unicode() <= 0xFF19);
}

// Cuts the text into the words of the fix table, runs of digits and the rest, and hands each
// to its reader.
template <typename Fixed, typename Digits, typename Rest>
void walk(const QString& text, Fixed fixed, Digits digits, Rest rest) {
  QString pending;
  int i = 0;
  while (i < text.size()) {
    bool matched = false;
    for (const ReadingFix& f : readingFixes()) {
      if (text.mid(i, f.word.size()) != f.word) continue;
      const int after = i + int(f.word.size());
      if (after < text.size() && f.notBefore.contains(text[after])) continue;
      rest(pending);
      pending.clear();
      fixed(f.reading);
      i = after;
      matched = true;
      break;
    }
    if (matched) continue;
    if (isDigit(text[i])) {
      int j = i;
      while (j < text.size() && isDigit(text[j])) ++j;
      rest(pending);
      pending.clear();
      digits(text.mid(i, j - i));
      i = j;
      continue;
    }
    pending += text[i++];
  }
  rest(pending);
}

QStringList dictionaryCandidates() {
  return {QStringLiteral("/var/lib/mecab/dic/ipadic-utf8"),
          QStringLiteral("/usr/lib/x86_64-linux-gnu/mecab/dic/ipadic-utf8"),
          QStringLiteral("/usr/share/mecab/dic/ipadic-utf8"),
          QStringLiteral("/var/lib/mecab/dic/debian")};
}

struct Tagger {
  const MecabLibrary* lib = nullptr;  // set with mecab
  mecab_t* mecab = nullptr;
  std::mutex lock;
};

Tagger& tagger() {
  static Tagger t;
  static std::once_flag once;
  std::call_once(once, [] {
    // Opened only now, at the first reading: most runs never speak through espeak-ng.
    const MecabLibrary* lib = Mecab();
    if (!lib) return;
    for (const QString& dir : dictionaryCandidates()) {
      if (!QFileInfo(dir + QStringLiteral("/sys.dic")).isFile()) continue;
      // The dictionary is named explicitly: two are installed and the system default may be
      // the one Open JTalk uses, whose features differ.
      QByteArray d = dir.toUtf8();
      std::vector<QByteArray> args = {QByteArrayLiteral("mecab"), QByteArrayLiteral("-d"), d};
      if (QFileInfo(QStringLiteral("/etc/mecabrc")).isFile()) {
        args.push_back(QByteArrayLiteral("-r"));
        args.push_back(QByteArrayLiteral("/etc/mecabrc"));
      }
      std::vector<char*> argv;
      for (QByteArray& a : args) argv.push_back(a.data());
      mecab_t* m = lib->mecab_new(int(argv.size()), argv.data());
      if (!m) continue;
      const mecab_dictionary_info_t* info = lib->mecab_dictionary_info(m);
      const QByteArray charset = info && info->charset ? QByteArray(info->charset).toLower()
                                                       : QByteArray();
      if (charset != "utf8" && charset != "utf-8") {
        lib->mecab_destroy(m);
        continue;
      }
      t.lib = lib;
      t.mecab = m;
      break;
    }
  });
  return t;
}

QString readWithMecab(const QString& text) {
  Tagger& t = tagger();
  if (!t.mecab || text.isEmpty()) return QString();
  const QByteArray utf8 = text.toUtf8();
  std::lock_guard<std::mutex> guard(t.lock);
  const mecab_node_t* node = t.lib->mecab_sparse_tonode2(t.mecab, utf8.constData(), size_t(utf8.size()));
  QString out;
  for (; node; node = node->next) {
    if (node->stat == MECAB_BOS_NODE || node->stat == MECAB_EOS_NODE) continue;
    const QString surface = QString::fromUtf8(node->surface, int(node->length));
    const QStringList features = QString::fromUtf8(node->feature).split(QLatin1Char(','));
    // ipadic: part of speech ×4, conjugation ×2, base form, reading, pronunciation.
    if (features.size() > 8 && features[8] != QLatin1String("*") && !features[8].isEmpty())
      out += features[8];
    else
      out += surface;
  }
  return out;
}

}  // namespace

bool ReadingAvailable() { return tagger().mecab != nullptr; }

bool ReadingInstalled() {
  for (const QString& dir : dictionaryCandidates())
    if (QFileInfo(dir + QStringLiteral("/sys.dic")).isFile()) return true;
  return false;
}

QString NumberReading(const QString& digits) {
  static const QString kDigit[10] = {
      QStringLiteral("ゼロ"), QStringLiteral("イチ"), QStringLiteral("ニ"), QStringLiteral("サン"),
      QStringLiteral("ヨン"), QStringLiteral("ゴ"), QStringLiteral("ロク"), QStringLiteral("ナナ"),
      QStringLiteral("ハチ"), QStringLiteral("キュー")};
  QString ascii;
  for (QChar c : digits) {
    if (c.unicode() >= 0xFF10 && c.unicode() <= 0xFF19) c = QChar(c.unicode() - 0xFF10 + '0');
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ascii += c;
  }
  if (ascii.isEmpty()) return QString();
  // A code or a telephone number is read digit by digit.
  if (ascii.size() > 12 || (ascii.size() > 1 && ascii[0] == QLatin1Char('0'))) {
    QString out;
    for (QChar c : ascii) out += kDigit[c.unicode() - '0'];
    return out;
  }
  const qint64 value = ascii.toLongLong();
  if (value == 0) return kDigit[0];
  // One group of four digits, with the sound changes of 百 and 千.
  auto group = [&](int n) {
    QString out;
    const int th = n / 1000, hu = n / 100 % 10, te = n / 10 % 10, on = n % 10;
    if (th == 1) out += QStringLiteral("セン");
    else if (th == 3) out += QStringLiteral("サンゼン");
    else if (th == 8) out += QStringLiteral("ハッセン");
    else if (th > 0) out += kDigit[th] + QStringLiteral("セン");
    if (hu == 1) out += QStringLiteral("ヒャク");
    else if (hu == 3) out += QStringLiteral("サンビャク");
    else if (hu == 6) out += QStringLiteral("ロッピャク");
    else if (hu == 8) out += QStringLiteral("ハッピャク");
    else if (hu > 0) out += kDigit[hu] + QStringLiteral("ヒャク");
    if (te == 1) out += QStringLiteral("ジュー");
    else if (te > 0) out += kDigit[te] + QStringLiteral("ジュー");
    if (on > 0) out += kDigit[on];
    return out;
  };
  const int oku = int(value / 100000000), man = int(value / 10000 % 10000), rest = int(value % 10000);
  QString out;
  if (oku > 0) out += group(oku) + QStringLiteral("オク");
  if (man > 0) out += group(man) + QStringLiteral("マン");
  out += group(rest);
  return out;
}

QString JapaneseReading(const QString& text) {
  if (!ReadingAvailable()) return QString();
  QString out;
  walk(
      text, [&](const QString& reading) { out += reading; },
      [&](const QString& digits) { out += NumberReading(digits); },
      [&](const QString& rest) { out += readWithMecab(rest); });
  // A middle dot joins names ("図書館・美術館前"): a short pause reads it best.
  out.replace(QChar(0x30FB), QChar(0x3001));
  return out;
}

QString ReadingFixedText(const QString& text) {
  QString out;
  walk(
      text, [&](const QString& reading) { out += reading; },
      [&](const QString& digits) { out += digits; }, [&](const QString& rest) { out += rest; });
  return out;
}

}  // namespace sound
