// Looks: the table of colour sets and how a set goes into the settings.
#include "settings/Looks.h"

#include <algorithm>
#include <cmath>

namespace Looks {

namespace {

constexpr uint32_t Bgr(int r, int g, int b) {
  return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16);
}

// Light ticket numbers for the dark looks: the labels sit on the smoked glass, where the dark
// green of the default look is hard to read.
constexpr std::array<uint32_t, 3> kLightLabels{Bgr(190, 190, 190), Bgr(225, 225, 225),
                                               Bgr(250, 250, 250)};

QList<Look> makeLooks() {
  const SettingsRecord d = SettingsRecord::DesignDefaults();
  return {
      // The design's colours; the labels as the model sets them at every start
      // (green 128 with the backlight off, green 192 with it on).
      {Default, d.degitColor.DegitBackColor, d.degitColor.DegitBaseForeColor,
       d.degitColor.DegitForeColor, {Bgr(0, 128, 0), Bgr(0, 192, 0), Bgr(0, 192, 0)},
       d.chimei.ChimeiBackColor, d.chimei.ChimeiForeColor},
      // Lamps behind smoked glass: a nearly black face, unlit segments just visible.
      {LedAmber, Bgr(16, 12, 10), Bgr(60, 36, 14), Bgr(255, 160, 32), kLightLabels,
       Bgr(12, 10, 8), Bgr(255, 160, 32)},
      {LedRed, Bgr(16, 10, 10), Bgr(56, 16, 14), Bgr(255, 48, 32), kLightLabels,
       Bgr(12, 8, 8), Bgr(255, 56, 40)},
      // A reflective liquid-crystal face: dark segments on grey-green.
      {Lcd, Bgr(168, 178, 150), Bgr(152, 162, 136), Bgr(28, 34, 30), kLightLabels,
       Bgr(168, 178, 150), Bgr(28, 34, 30)},
  };
}

double luminance(uint32_t bgr) {
  auto channel = [](int v) {
    const double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(int(bgr & 0xFF)) + 0.7152 * channel(int((bgr >> 8) & 0xFF)) +
         0.0722 * channel(int((bgr >> 16) & 0xFF));
}

}  // namespace

const QList<Look>& All() {
  static const QList<Look> looks = makeLooks();
  return looks;
}

const Look* Find(const QString& name) {
  for (const Look& l : All())
    if (l.name == name) return &l;
  return nullptr;
}

void Apply(const Look& look, SettingsRecord& r) {
  r.degitColor.DegitBackColor = look.degitBack;
  r.degitColor.DegitBaseForeColor = look.degitUnlit;
  r.degitColor.DegitForeColor = look.degitLit;
  r.panel.SeiriNumColor = look.labels;
  r.chimei.ChimeiBackColor = look.chimeiBack;
  r.chimei.ChimeiForeColor = look.chimeiFore;
}

const Look* Matching(const SettingsRecord& r) {
  for (const Look& l : All()) {
    SettingsRecord withLook = r;
    Apply(l, withLook);
    if (withLook == r) return &l;
  }
  return nullptr;
}

double Contrast(uint32_t a, uint32_t b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace Looks
