// Fonts: face substitutions, so that "ＭＳ ゴシック" and friends never fall back to DejaVu.
#include "support/Fonts.h"

#include <QFont>

namespace Fonts {
void InstallSubstitutions() {
  QFont::insertSubstitution(Gothic, QStringLiteral("IPAGothic"));
  QFont::insertSubstitution(PGothic, QStringLiteral("IPAPGothic"));
  QFont::insertSubstitution(Mincho, QStringLiteral("IPAMincho"));
  QFont::insertSubstitution(QStringLiteral("ＭＳ Ｐ明朝"), QStringLiteral("IPAPMincho"));
  QFont::insertSubstitution(DigitFace, QStringLiteral("IPAGothic"));
}
}  // namespace Fonts
