// JapaneseReading: MeCab readings with a small table of words the dictionary misreads in bus
// announcements.
#include "sound/JapaneseReading.h"

#include "sound/SoundLibraries.h"

#include <QByteArray>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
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
      // The person, カタ, not the direction, ホー: the phrases announcements address people by.
      {QStringLiteral("番の方"), QStringLiteral("バンノカタ"), QStringLiteral("向面角")},
      {QStringLiteral("乗車の方"), QStringLiteral("ジョーシャノカタ"), {}},
      {QStringLiteral("乗り換えの方"), QStringLiteral("ノリカエノカタ"), {}},
      {QStringLiteral("乗換えの方"), QStringLiteral("ノリカエノカタ"), {}},
      {QStringLiteral("でない方"), QStringLiteral("デナイカタ"), QStringLiteral("向面角法")},
      {QStringLiteral("不自由な方"), QStringLiteral("フジユーナカタ"), {}},
      {QStringLiteral("降りる方"), QStringLiteral("オリルカタ"), QStringLiteral("向面角法")},
      {QStringLiteral("お立ちの方"), QStringLiteral("オタチノカタ"), {}},
      {QStringLiteral("お近くの方"), QStringLiteral("オチカクノカタ"), {}},
      {QStringLiteral("お降り"), QStringLiteral("オーリ"), {}},
      // The bus's doors: the front and middle ones, not the prefixes ゼン and チュー.
      {QStringLiteral("前扉"), QStringLiteral("マエトビラ"), {}},
      {QStringLiteral("中扉"), QStringLiteral("ナカトビラ"), {}},
      {QStringLiteral("後扉"), QStringLiteral("ウシロトビラ"), {}},
      // 停まる (a bus stopping) is read トママル by both dictionaries.
      {QStringLiteral("停ま"), QStringLiteral("トマ"), {}},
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

bool isLatin(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= 0xFF21 && u <= 0xFF3A) ||
         (u >= 0xFF41 && u <= 0xFF5A);
}

// The end of a number starting at `i`: its digits and its thousands commas ("1,250"), which
// are followed by exactly three digits.
int numberEnd(const QString& text, int i) {
  int j = i;
  for (;;) {
    while (j < text.size() && isDigit(text[j])) ++j;
    const QChar c = j < text.size() ? text[j] : QChar();
    if (c != QLatin1Char(',') && c != QChar(0xFF0C)) return j;
    int k = j + 1;
    while (k < text.size() && isDigit(text[k])) ++k;
    if (k - (j + 1) != 3) return j;
    j = k;
  }
}

// Words counted after a number, longest first: read with it, with the sound changes of the
// count (1分 イップン, 4時 ヨジ), not left to the dictionary (which reads 時 alone as トキ).
const QStringList& counters() {
  static const QStringList c = {
      QStringLiteral("丁目"), QStringLiteral("号車"), QStringLiteral("番線"), QStringLiteral("番目"),
      QStringLiteral("番"),   QStringLiteral("時"),   QStringLiteral("分"),   QStringLiteral("円"),
      QStringLiteral("号"),   QStringLiteral("系統"), QStringLiteral("人"),   QStringLiteral("歳"),
      QStringLiteral("才"),   QStringLiteral("秒"),   QStringLiteral("km"),   QStringLiteral("キロ"),
      QStringLiteral("メートル")};
  return c;
}

// The word of the fix table that starts at `i`, if any.
const ReadingFix* fixAt(const QString& text, int i) {
  for (const ReadingFix& f : readingFixes()) {
    if (text.mid(i, f.word.size()) != f.word) continue;
    const int after = i + int(f.word.size());
    if (after < text.size() && f.notBefore.contains(text[after])) continue;
    return &f;
  }
  return nullptr;
}

// Cuts the text into the words of the fix table, numbers with the word they count, runs of
// Latin letters and the rest, and hands each to its reader.
template <typename Fixed, typename Number, typename Letters, typename Rest>
void walk(const QString& text, Fixed fixed, Number number, Letters letters, Rest rest) {
  QString pending;
  int i = 0;
  auto flush = [&] {
    rest(pending);
    pending.clear();
  };
  while (i < text.size()) {
    if (const ReadingFix* f = fixAt(text, i)) {
      flush();
      fixed(f->reading, text.mid(i, f->word.size()));
      i += int(f->word.size());
      continue;
    }
    if (isDigit(text[i])) {
      const int j = numberEnd(text, i);
      QString counter;
      // A word of the table after the number reads its count itself ("12番の方").
      for (const QString& c : counters())
        if (text.mid(j, c.size()) == c && !fixAt(text, j)) {
          counter = c;
          break;
        }
      flush();
      number(text.mid(i, j - i), counter, text.mid(i, j - i + counter.size()));
      i = j + int(counter.size());
      continue;
    }
    if (isLatin(text[i])) {
      int j = i;
      while (j < text.size() && isLatin(text[j])) ++j;
      flush();
      letters(text.mid(i, j - i));
      i = j;
      continue;
    }
    pending += text[i++];
  }
  flush();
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

int FirstPhraseEnd(const QString& text, int minHead, int minRest) {
  Tagger& t = tagger();
  if (!t.mecab || text.isEmpty()) return -1;
  const QByteArray utf8 = text.toUtf8();
  std::lock_guard<std::mutex> guard(t.lock);
  const mecab_node_t* node = t.lib->mecab_sparse_tonode2(t.mecab, utf8.constData(), size_t(utf8.size()));
  int at = 0;  // characters so far
  for (; node; node = node->next) {
    if (node->stat == MECAB_BOS_NODE || node->stat == MECAB_EOS_NODE) continue;
    const QString surface = QString::fromUtf8(node->surface, int(node->length));
    // MeCab skips spaces before a word: they count too.
    const int skipped = int(node->rlength) - int(node->length);
    at += std::max(0, skipped) + int(surface.size());
    const QString pos = QString::fromUtf8(node->feature).section(QLatin1Char(','), 0, 0);
    const mecab_node_t* next = node->next;
    if (!next || next->stat == MECAB_EOS_NODE) break;
    const QString nextPos = QString::fromUtf8(next->feature).section(QLatin1Char(','), 0, 0);
    // A phrase ends after its particles, where a word of its own begins.
    const bool ends = pos == QStringLiteral("助詞") && nextPos != QStringLiteral("助詞") &&
                      nextPos != QStringLiteral("助動詞") && nextPos != QStringLiteral("記号");
    if (ends && at >= minHead && int(text.size()) - at >= minRest) return at;
  }
  return -1;
}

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

QString CountedReading(const QString& digits, const QString& counter) {
  QString plain;
  for (QChar c : digits)
    if (isDigit(c)) plain += c;
  const QString n = NumberReading(plain);
  if (counter.isEmpty() || n.isEmpty()) return n;
  QString ascii;
  for (QChar c : plain) ascii += QChar(c.unicode() >= 0xFF10 ? c.unicode() - 0xFF10 + '0' : c.unicode());
  const qint64 value = ascii.toLongLong();
  const int last = int(value % 10);
  const bool digitByDigit = ascii.size() > 1 && ascii[0] == QLatin1Char('0');
  // The number's last sound clipped to a small ッ before a count that starts with p, k or ch.
  auto clipped = [&]() -> QString {
    if (digitByDigit) return n;
    if (last == 1 && n.endsWith(QStringLiteral("イチ"))) return n.chopped(2) + QStringLiteral("イッ");
    if (last == 6 && n.endsWith(QStringLiteral("ロク"))) return n.chopped(2) + QStringLiteral("ロッ");
    if (last == 8 && n.endsWith(QStringLiteral("ハチ"))) return n.chopped(2) + QStringLiteral("ハッ");
    if (last == 0 && value % 100 != 0 && n.endsWith(QStringLiteral("ジュー")))
      return n.chopped(3) + QStringLiteral("ジュッ");
    return n;
  };
  // 4 and 7 and 9 as a count reads them: ヨ, シチ, ク.
  auto withLast = [&](const QString& four, const QString& seven, const QString& nine) -> QString {
    if (digitByDigit) return n;
    if (last == 4 && n.endsWith(QStringLiteral("ヨン"))) return n.chopped(2) + four;
    if (last == 7 && n.endsWith(QStringLiteral("ナナ"))) return n.chopped(2) + seven;
    if (last == 9 && n.endsWith(QStringLiteral("キュー"))) return n.chopped(3) + nine;
    return n;
  };
  if (counter == QStringLiteral("分")) {
    const bool p = !digitByDigit && (last == 1 || last == 3 || last == 4 || last == 6 || last == 8 ||
                                     (last == 0 && value > 0));
    return clipped() + (p ? QStringLiteral("プン") : QStringLiteral("フン"));
  }
  if (counter == QStringLiteral("時"))
    return withLast(QStringLiteral("ヨ"), QStringLiteral("シチ"), QStringLiteral("ク")) + QStringLiteral("ジ");
  if (counter == QStringLiteral("円"))
    return withLast(QStringLiteral("ヨ"), QStringLiteral("ナナ"), QStringLiteral("キュー")) + QStringLiteral("エン");
  if (counter == QStringLiteral("丁目")) return clipped() + QStringLiteral("チョーメ");
  if (counter == QStringLiteral("号車")) return n + QStringLiteral("ゴーシャ");
  if (counter == QStringLiteral("番線")) return n + QStringLiteral("バンセン");
  if (counter == QStringLiteral("番目")) return n + QStringLiteral("バンメ");
  if (counter == QStringLiteral("番")) return n + QStringLiteral("バン");
  if (counter == QStringLiteral("号")) return n + QStringLiteral("ゴー");
  if (counter == QStringLiteral("系統")) return n + QStringLiteral("ケートー");
  if (counter == QStringLiteral("秒")) return n + QStringLiteral("ビョー");
  if (counter == QStringLiteral("歳") || counter == QStringLiteral("才"))
    return (value == 20 ? QStringLiteral("ハタチ") : clipped() + QStringLiteral("サイ"));
  if (counter == QStringLiteral("人")) {
    if (value == 1) return QStringLiteral("ヒトリ");
    if (value == 2) return QStringLiteral("フタリ");
    return withLast(QStringLiteral("ヨ"), QStringLiteral("ナナ"), QStringLiteral("キュー")) + QStringLiteral("ニン");
  }
  if (counter == QStringLiteral("km") || counter == QStringLiteral("キロ")) return clipped() + QStringLiteral("キロ");
  return n + counter;  // メートル
}

QString LetterReading(const QString& letters) {
  static const char* const kNames[26] = {
      "エー", "ビー", "シー", "ディー", "イー", "エフ", "ジー", "エイチ", "アイ", "ジェイ",
      "ケー", "エル", "エム", "エヌ", "オー", "ピー", "キュー", "アール", "エス", "ティー",
      "ユー", "ブイ", "ダブリュー", "エックス", "ワイ", "ゼット"};
  QString out;
  for (QChar c : letters) {
    char16_t u = c.unicode();
    if (u >= 0xFF21 && u <= 0xFF3A) u = char16_t(u - 0xFF21 + 'A');
    if (u >= 0xFF41 && u <= 0xFF5A) u = char16_t(u - 0xFF41 + 'a');
    if (u >= 'a' && u <= 'z') u = char16_t(u - 'a' + 'A');
    if (u >= 'A' && u <= 'Z') out += QString::fromUtf8(kNames[u - 'A']);
  }
  return out;
}

QString JapaneseReading(const QString& text) {
  if (!ReadingAvailable()) return QString();
  QString read;
  walk(
      text, [&](const QString& reading, const QString&) { read += reading; },
      [&](const QString& digits, const QString& counter, const QString&) {
        read += CountedReading(digits, counter);
      },
      [&](const QString& letters) { read += LetterReading(letters); },
      [&](const QString& rest) { read += readWithMecab(rest); });
  // A middle dot joins names ("図書館・美術館前"): a short pause reads it best.
  read.replace(QChar(0x30FB), QChar(0x3001));
  // The voice is given kana and the marks it pauses at, nothing else: a character it cannot
  // read as Japanese (a kanji the dictionary does not know, a symbol) would switch it to
  // another language, which then reads the rest of the sentence.
  QString out;
  for (QChar c : read) {
    const char16_t u = c.unicode();
    const bool kana = (u >= 0x3041 && u <= 0x309F) || (u >= 0x30A0 && u <= 0x30FF);
    const bool mark = QStringLiteral("、。！？「」『』（）　 ,.!?､｡").contains(c);
    if (kana || mark) out += c;
  }
  return out;
}

QString ReadingFixedText(const QString& text) {
  QString out;
  walk(
      text, [&](const QString& reading, const QString&) { out += reading; },
      [&](const QString&, const QString&, const QString& original) { out += original; },
      [&](const QString& letters) { out += letters; }, [&](const QString& rest) { out += rest; });
  return out;
}

}  // namespace sound
