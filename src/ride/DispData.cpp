// DispData's rules: fares, information digits, ticket date and the preview's arguments.
#include "ride/DispData.h"

#include "plugin/mdlSeiriken.h"
#include "support/ApiLib.h"

namespace DispDataPlan {

int64_t LateNightValue(int16_t fare, bool lateNight) {
  if (!lateNight || fare == -1) return fare;
  return int64_t(fare) * 2;
}

Plan Make(const DataIo::RouteData& route, int n, const SettingsRecord& s, const Context& ctx) {
  Plan plan;
  if (!DataIo::RouteTable::InRange(n)) return plan;
  plan.valid = true;
  const DataIo::StopRecord& rec = route.table(n);

  // Cells below the starting section keep what they showed: they are not written at all.
  for (int i = std::max<int>(route.StartSection, 1); i <= DataIo::kFareColumns; ++i)
    plan.writes.push_back({i, DegitValue(LateNightValue(rec.Col[size_t(i)], ctx.lateNight))});

  // Information digits take a fare's place, later ones an earlier one's. A cell setting that is
  // no cell (nothing chosen in the list) shows nowhere.
  const DegitColorInfo& d = s.degitColor;
  auto info = [&](int16_t show, int16_t cellPosition, DegitValue value) {
    const int cell = cellPosition + 1;
    if (Checked(show) && cell >= 1 && cell <= DataIo::kFareColumns)
      plan.writes.push_back({cell, std::move(value)});
  };
  info(d.ShowStopOrder, d.StopOrderCell, DegitValue(Checked(d.CountFromZero) ? n - 1 : n));
  info(d.ShowSeiriNum, d.SeiriNumCell, DegitValue(int(rec.SeiriNum)));
  info(d.ShowRouteNum, d.RouteNumCell, DegitValue(route.RouteNo));
  const int column = d.DataColumnIndex + 1;
  if (column >= 1 && column <= DataIo::kDataColumns)
    info(d.ShowDataColumn, d.DataColumnCell, DegitValue(int(rec.Col[size_t(column)])));

  plan.dateText = mdlSeiriken::TicketDateText(s.seiriken, ctx.TicketDate, ctx.now);
  if (Checked(s.seiriken.UseSeiriPrev)) {
    SeirikenDrawArgs a;
    a.SeiriPlgFile = s.seiriken.SeiriPlgFile;
    a.Chimei = rec.Chimei;
    a.dateText = plan.dateText;
    a.timeText = ApiLib::TimeText(ctx.now);
    a.routeNo = mdlSeiriken::RouteNumberValue(route.RouteNo);
    a.SeiriNum = rec.SeiriNum;
    a.recordNo = int16_t(n);
    a.corpIndex = ctx.corpIndex;
    plan.preview = a;
  }
  plan.Chimei = rec.Chimei;
  return plan;
}

void Commit(DataIo::RouteData& route, int n, Plan& plan) {
  if (!plan.valid) return;
  if (plan.preview) plan.Chimei = plan.preview->Chimei;
  route.table(n).Chimei = plan.Chimei;
}

std::array<std::optional<DegitValue>, 51> FinalCells(const Plan& plan) {
  std::array<std::optional<DegitValue>, 51> cells{};
  for (const CellWrite& w : plan.writes)
    if (w.cell >= 1 && w.cell <= 50) cells[size_t(w.cell)] = w.value;
  return cells;
}

}  // namespace DispDataPlan
