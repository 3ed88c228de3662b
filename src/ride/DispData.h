// DispData's rules: which value goes into which fare cell for a stop, the ticket's date, and
// what the ticket preview is asked to draw. Plain C++; frmCtl::DispData carries the plan out.
#pragma once

#include "route/DataIo.h"
#include "controls/DegitModel.h"
#include "settings/SettingsRecord.h"

#include <QDateTime>
#include <QImage>
#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace DispDataPlan {

// What the ticket plug-in is given, in the order the bridge takes it (the preview surface
// aside). `Chimei` is in/out: the stop name comes back from the plug-in's buffer.
struct SeirikenDrawArgs {
  QString SeiriPlgFile;
  QString Chimei;
  QString dateText;
  QString timeText;
  int32_t routeNo = 0;
  int16_t SeiriNum = 0;
  int16_t recordNo = 0;
  int16_t corpIndex = -1;
};

// What the console holds besides the route and the settings.
struct Context {
  bool lateNight = false;  // Check2 "深夜料金"
  QString TicketDate;      // kept at route setting
  QDateTime now;
  int16_t corpIndex = -1;  // Combo1's selection
};

struct CellWrite {
  int cell;
  DegitValue value;
};

struct Plan {
  bool valid = false;              // false: n is no record of the table; nothing is shown
  std::vector<CellWrite> writes;   // in order: fares first, then the information digits
  QString dateText;
  std::optional<SeirikenDrawArgs> preview;  // set when the preview is on
  QString Chimei;                  // the name for the strip
};

// A fare under the late-night rule: doubled unless it is the -1 marker. Held as a 64-bit value,
// so a doubled fare above 16 bits shows as itself instead of wrapping negative.
int64_t LateNightValue(int16_t fare, bool lateNight);

Plan Make(const DataIo::RouteData& route, int n, const SettingsRecord& settings,
          const Context& context);

// After the preview was drawn (its Chimei in/out), the stop name the plug-in handed back is the
// name for the strip and stays with the record, as the board keeps it.
void Commit(DataIo::RouteData& route, int n, Plan& plan);

// Has the ticket plug-in draw the preview through the bridge. `args.Chimei` is in/out.
void DrawSeirikenPreview(SeirikenDrawArgs& args, QImage& canvas);

// What each cell 1..50 shows after the plan, the last write winning; unwritten cells are empty.
std::array<std::optional<DegitValue>, 51> FinalCells(const Plan& plan);

}  // namespace DispDataPlan
