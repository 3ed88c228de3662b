// Fonts: the Windows face names the board's parts ask for, resolved to installed faces.
#pragma once

#include <QString>

namespace Fonts {
inline const QString Gothic = QStringLiteral("ＭＳ ゴシック");
inline const QString PGothic = QStringLiteral("ＭＳ Ｐゴシック");
inline const QString Mincho = QStringLiteral("ＭＳ 明朝");
inline const QString DigitFace = QStringLiteral("ラクシオン数字平体");

// Maps the names above to IPA faces; call once after the application object exists.
void InstallSubstitutions();
}  // namespace Fonts
