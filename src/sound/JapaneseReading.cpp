// JapaneseReading: MeCab readings with a small table of words the dictionary misreads in bus
// announcements.
#include "sound/JapaneseReading.h"

#include <QByteArray>
#include <QFileInfo>
#include <QStringList>
#include <mecab.h>

#include <mutex>
#include <utility>
#include <vector>

namespace sound {

namespace {

// ipadic reads these wrongly in an announcement ("お降り" as オフリ, "方" as ホー, a bus
// "行き" as イキ).
const std::vector<std::pair<QString, QString>>& readingFixes() {
  static const std::vector<std::pair<QString, QString>> fixes = {
      {QStringLiteral("お降りの方"), QStringLiteral("オオリノカタ")},
      {QStringLiteral("お降り"), QStringLiteral("オオリ")},
      {QStringLiteral("お乗りの方"), QStringLiteral("オノリノカタ")},
      {QStringLiteral("お越しの方"), QStringLiteral("オコシノカタ")},
      {QStringLiteral("前経由"), QStringLiteral("マエケイユ")},
      {QStringLiteral("行きです"), QStringLiteral("ユキデス")},
  };
  return fixes;
}

QStringList dictionaryCandidates() {
  return {QStringLiteral("/var/lib/mecab/dic/ipadic-utf8"),
          QStringLiteral("/usr/lib/x86_64-linux-gnu/mecab/dic/ipadic-utf8"),
          QStringLiteral("/usr/share/mecab/dic/ipadic-utf8"),
          QStringLiteral("/var/lib/mecab/dic/debian")};
}

struct Tagger {
  mecab_t* mecab = nullptr;
  std::mutex lock;
};

Tagger& tagger() {
  static Tagger t;
  static std::once_flag once;
  std::call_once(once, [] {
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
      mecab_t* m = mecab_new(int(argv.size()), argv.data());
      if (!m) continue;
      const mecab_dictionary_info_t* info = mecab_dictionary_info(m);
      const QByteArray charset = info && info->charset ? QByteArray(info->charset).toLower()
                                                       : QByteArray();
      if (charset != "utf8" && charset != "utf-8") {
        mecab_destroy(m);
        continue;
      }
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
  const mecab_node_t* node = mecab_sparse_tonode2(t.mecab, utf8.constData(), size_t(utf8.size()));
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

QString JapaneseReading(const QString& text) {
  if (!ReadingAvailable()) return QString();
  // Cut the text at the words of the fix table (longest first) and read only the rest.
  QString out, pending;
  int i = 0;
  while (i < text.size()) {
    bool fixed = false;
    for (const auto& [word, reading] : readingFixes()) {
      if (text.mid(i, word.size()) == word) {
        out += readWithMecab(pending);
        pending.clear();
        out += reading;
        i += int(word.size());
        fixed = true;
        break;
      }
    }
    if (!fixed) pending += text[i++];
  }
  out += readWithMecab(pending);
  // A middle dot joins names ("図書館・美術館前"): a short pause reads it best.
  out.replace(QChar(0x30FB), QChar(0x3001));
  return out;
}

}  // namespace sound
