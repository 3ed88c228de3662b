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
// The text with every word replaced by its pronunciation (the surface where the dictionary
// has none), the words of the fix table by the table's reading and numbers read out.
// Punctuation stays, so the voice pauses where the text does. Empty when MeCab is unavailable.
QString JapaneseReading(const QString& text);
// The text as Open JTalk is given it: the words of the same fix table written in katakana, the
// rest as it was (Open JTalk reads numbers and the rest itself).
QString ReadingFixedText(const QString& text);
// A run of digits (ASCII or full-width) as it is read: "12" ジュウニ in pronunciation form
// (ジューニ), "0120" digit by digit.
QString NumberReading(const QString& digits);

}  // namespace sound
