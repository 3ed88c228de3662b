// ChimeiLayout: the byte-wise cut of a name and the table of cell positions by cell count.
#include "controls/ChimeiLayout.h"

#include "support/ApiLib.h"
#include "support/KVP4Res.h"

namespace ChimeiLayout {

namespace {

bool IsLeadByte(char c) {
  const auto b = uint8_t(c);
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

}  // namespace

QStringList SplitUnits(const QString& name) {
  QStringList units;
  for (const Unit& u : CutUnits(name)) units.append(u.text);
  return units;
}

QList<Unit> CutUnits(const QString& name) {
  QList<Unit> units;
  const QByteArray sjis = ApiLib::ToSjis(name);
  const int32_t n = KVP4Res::LenB_ASCII(sjis);
  for (int32_t pos = 1; pos <= n && units.size() < MaxCells;) {
    QByteArray unit = KVP4Res::MidB_ASCII(sjis, pos, 2);
    // Two bytes from a half-width character onwards would cut the next full-width one in half.
    if (unit.size() == 2 && !IsLeadByte(unit.at(0)) && IsLeadByte(unit.at(1)))
      unit = KVP4Res::MidB_ASCII(sjis, pos, 1);
    if (unit.isEmpty()) break;
    pos += int32_t(unit.size());
    units.append(Unit{ApiLib::FromSjis(unit), unit});
  }
  return units;
}

Cells LayoutFor(int cells, int16_t mode) {
  Cells c;
  switch (cells) {
    case 0: c.firstTop = 0; c.pitch = 0; break;
    case 1: c.firstTop = 80; c.pitch = 0; break;
    case 2:
      if (mode == 2) { c.firstTop = 48; c.pitch = 64; }
      else { c.firstTop = 32; c.pitch = 96; }
      break;
    case 3: c.firstTop = 16; c.pitch = 64; break;
    case 4: c.firstTop = 8; c.pitch = 48; break;
    case 5: c.firstTop = 4; c.pitch = 38; break;
    case 6: c.firstTop = 0; c.pitch = CellHeight; break;
    default:
      c.firstTop = 0;
      c.pitch = CellHeight;
      c.scrolls = cells > StaticCells;
      if (c.scrolls) c.stripHeight = cells * CellHeight;
      break;
  }
  return c;
}

}  // namespace ChimeiLayout
