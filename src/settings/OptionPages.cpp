// OptionPages: list entries, chooser filters and caption measurements of the options dialog.
#include "settings/OptionPages.h"

#include <QFontMetrics>

namespace OptionPages {

namespace {
bool isBlank(QChar c) { return c == u' ' || c == QChar(0x3000); }
}  // namespace

QStringList LabelModeEntries() {
  static const char16_t* const bases[] = {
      u"1,2,3...",        u"0,1,2...",        u"「なし」、1,2...",  u"「なし」、2,3...",
      u"「無券」、1,2...", u"「無券」、2,3...", u"「券なし」、1,2...", u"「券なし」、2,3...",
      u"「券無し」、1,2...", u"「券無し」、2,3...", u"(無地)、1,2...",   u"(無地)、2,3...",
  };
  QStringList entries;
  for (int k = 0; k < 12; ++k) {
    // The last number the mode reaches on label 50: modes numbering from 1 on label 2 (and
    // mode 1, from 0) stop at 49.
    const bool endsAt49 = (k == 1) || (k >= 2 && k % 2 == 0);
    QString entry = QString::fromUtf16(bases[k]) + u' ' + QString::number(endsAt49 ? 49 : 50);
    if (k == 0) entry += QStringLiteral(" （既定の表示）");
    entries << entry;
  }
  return entries;
}

QStringList FontModeEntries() {
  return {QStringLiteral("ゴシック体"), QStringLiteral("明朝体"),
          QStringLiteral("漢字はゴシック、それ以外は明朝"),
          QStringLiteral("漢字は明朝、それ以外はゴシック"),
          QStringLiteral("英数字はゴシック、それ以外は明朝")};
}

QStringList NumberEntries(int count) {
  QStringList entries;
  entries.reserve(count);
  for (int n = 1; n <= count; ++n) entries << QString::number(n);
  return entries;
}

QString NulFilter(const QList<std::pair<QString, QString>>& pairs) {
  QString filter;
  for (const auto& [description, pattern] : pairs) {
    filter += description;
    filter += QChar(u'\0');
    filter += pattern;
    filter += QChar(u'\0');
  }
  filter += QChar(u'\0');
  return filter;
}

QString SoundFilter() {
  return NulFilter({{QStringLiteral("Waveサウンド(*.wav)"), QStringLiteral("*.wav")},
                    {QStringLiteral("MP3サウンド(*.mp3)"), QStringLiteral("*.mp3")},
                    {QStringLiteral("MIDIシーケンス(*.mid)"), QStringLiteral("*.mid")}});
}

QString PanelImageFilter() {
  return NulFilter({{QStringLiteral("ビットマップ(*.bmp)"), QStringLiteral("*.bmp")},
                    {QStringLiteral("GIF画像(*.gif)"), QStringLiteral("*.gif")},
                    {QStringLiteral("JPEG画像(*.jpg)"), QStringLiteral("*.jpg")}});
}

std::pair<int, int> BlankRunSpan(const QString& text, int run, const QFontMetrics& fm) {
  int seen = -1;
  for (qsizetype i = 0; i < text.size();) {
    if (!isBlank(text[i])) {
      ++i;
      continue;
    }
    qsizetype end = i;
    while (end < text.size() && isBlank(text[end])) ++end;
    if (++seen == run) {
      const int from = fm.horizontalAdvance(text.left(i));
      return {from, fm.horizontalAdvance(text.left(end))};
    }
    i = end;
  }
  return {-1, -1};
}

QString PageButtonLines(const QString& caption) {
  const QString t = caption.trimmed();  // QString::trimmed also drops U+3000
  qsizetype i = 0;
  while (i < t.size() && !isBlank(t[i])) ++i;
  if (i == t.size()) return t;
  qsizetype end = i;
  while (end < t.size() && isBlank(t[end])) ++end;
  return t.left(i) + u'\n' + t.mid(end);
}

}  // namespace OptionPages
