// JapaneseReading: a Japanese text as katakana readings (MeCab with ipadic), for a voice that
// can read kana but not kanji.
#pragma once

#include <QString>

namespace sound {

// Whether a MeCab dictionary in UTF-8 could be opened.
bool ReadingAvailable();
// The text with every word replaced by its pronunciation (the surface where the dictionary
// has none). Punctuation stays, so the voice pauses where the text does. Empty when MeCab is
// unavailable.
QString JapaneseReading(const QString& text);

}  // namespace sound
