// OptionPages: the fixed contents of the options dialog: list entries, chooser titles and
// filters, and where a caption leaves room for a list inside its sentence.
#pragma once

#include <QString>
#include <QStringList>
#include <utility>

class QFontMetrics;

namespace OptionPages {

// The twelve ticket-number label modes of Combo2, index = mode.
QStringList LabelModeEntries();
// The five stop-name font modes of Combo3, index = FontMode.
QStringList FontModeEntries();
// "1" to "count": cell numbers (50) and data columns (150).
QStringList NumberEntries(int count);

// The family's file-dialog filter: description / pattern pairs, each item ended by NUL and the
// list ended by a further NUL.
QString NulFilter(const QList<std::pair<QString, QString>>& pairs);
QString SoundFilter();
QString PanelImageFilter();

inline const QString SoundTitle = QStringLiteral("サウンドの選択");
inline const QString PanelImageTitle = QStringLiteral("パネル画像の選択");
inline const QString FolderPrompt = QStringLiteral("フォルダーを選択してください");

// The captions of page 2 and 4 keep a gap of blanks where a list sits in the sentence
// ("停留所の順番…を、[  3 ]コマ目に表示する。"). Returns the pixel span [from, to) of blank run
// `run` (0-based; a run is consecutive half- or full-width spaces) measured from the start of
// the text, or {-1, -1} when the text has no such run.
std::pair<int, int> BlankRunSpan(const QString& text, int run, const QFontMetrics& fm);

// A page button's caption as it is drawn: its own blanks mark where the line breaks
// ("　　整理券　　　プレビュー" reads as 整理券 / プレビュー).
QString PageButtonLines(const QString& caption);

}  // namespace OptionPages
