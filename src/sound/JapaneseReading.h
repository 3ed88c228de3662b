// JapaneseReading: a Japanese text as katakana readings (MeCab with ipadic), for a voice that
// can read kana but not kanji; and the one table of words both voices misread in bus
// announcements.
#pragma once

#include <QString>

namespace sound {

// Whether a MeCab dictionary in UTF-8 could be opened (opening MeCab the first time).
bool ReadingAvailable();
// Whether a MeCab dictionary is installed where the reader looks, without opening MeCab.
bool ReadingInstalled();
// Where the first phrase of `text` ends (after its particles: "このバスは|北町…"), at least
// `minHead` characters in and `minRest` before the end; -1 when there is none or no MeCab.
int FirstPhraseEnd(const QString& text, int minHead, int minRest);
// The text with every word replaced by its pronunciation, the words of the fix table by the
// table's reading, numbers read with what they count and Latin letters by their names; what
// cannot be read in kana is left out. Punctuation stays, so the voice pauses where the text
// does. Empty when MeCab is unavailable.
QString JapaneseReading(const QString& text);
// The text as Open JTalk is given it: the words of the same fix table written in katakana, the
// rest as it was (Open JTalk reads numbers and the rest itself).
QString ReadingFixedText(const QString& text);
// A run of digits (ASCII or full-width) as it is read: "12" ジュウニ in pronunciation form
// (ジューニ), "0120" digit by digit.
QString NumberReading(const QString& digits);
// A number (digits, thousands commas) with the word that counts it, read together with the
// count's sound changes: "15","分" ジューゴフン, "1","分" イップン, "2","丁目" ニチョーメ.
QString CountedReading(const QString& digits, const QString& counter);
// Latin letters by their Japanese names: "IC" アイシー, "JR" ジェイアール.
QString LetterReading(const QString& letters);

}  // namespace sound
