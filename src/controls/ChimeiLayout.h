// ChimeiLayout: how a stop name is cut into strip cells and where the cells stand.
#pragma once

#include <QString>
#include <QByteArray>
#include <QList>
#include <QStringList>
#include <cstdint>

namespace ChimeiLayout {

constexpr int StripWidth = 37;
constexpr int StripHeight = 192;  // six cells: what the frame shows of a static name
constexpr int CellHeight = 32;
constexpr int StaticCells = 6;    // a longer name scrolls
constexpr int CellLeft = 2;       // the dots of a cell lie in columns 2..32
// A stop name can be 65535 bytes long in the fare file; the strip keeps the first cells of
// such a name rather than a strip image of over a hundred megabytes.
constexpr int MaxCells = 1024;

// The name cut into cells in its Shift-JIS form: a full-width character takes a cell, two
// half-width characters share one. A half-width character left alone (at the end of the name,
// or before a full-width one) takes a cell of its own rather than half of its neighbour.
QStringList SplitUnits(const QString& name);
// The same cut with each unit's bytes, so drawing needs no second conversion.
struct Unit {
  QString text;
  QByteArray sjis;
};
QList<Unit> CutUnits(const QString& name);

struct Cells {
  int firstTop = 0;
  int pitch = 0;
  int stripHeight = StripHeight;
  bool scrolls = false;
};
// The cells are centred in the 192-pixel strip; a long name makes the strip as long as itself.
// `mode` 2 sets two cells close together.
Cells LayoutFor(int cells, int16_t mode);

}  // namespace ChimeiLayout
