// Ride: the journey's rules, each command checked against the state before it acts, and the
// changes announced in the order the board shows them.
#include "ride/Ride.h"

#include "plugin/KVP4Plugin.h"
#include "plugin/SeirikenRender.h"
#include "plugin/mdlSeiriken.h"
#include "route/RouteFolders.h"
#include "settings/SettingsRecord.h"
#include "support/ApiLib.h"
#include "support/Clock.h"

namespace {

const QString kSettingRoute = QStringLiteral("系統設定中です");
const QString kCleared = QStringLiteral("表示消去中です");
const QString kNoRoute = QStringLiteral("系統が設定されていません");
const QString kBusy = QStringLiteral("チャイムを鳴らしています");
const QString kNoTape = QStringLiteral("音声合成が使用できません");
const QString kLastStop = QStringLiteral("これより先の停留所はありません");
const QString kFirstStop = QStringLiteral("これより前の停留所はありません");

}  // namespace

void DispDataPlan::DrawSeirikenPreview(SeirikenDrawArgs& args, QImage& canvas) {
  QByteArray chimei = ApiLib::ToSjis(args.Chimei);
  const QByteArray sentChimei = chimei;
  QByteArray date = ApiLib::ToSjis(args.dateText);
  QByteArray time = ApiLib::ToSjis(args.timeText);
  KV4_DrawSeiriken(args.SeiriPlgFile, &canvas, chimei, date, time, args.routeNo, args.SeiriNum,
                   args.recordNo, args.corpIndex);
  // Only a name the plug-in rewrote comes back, so a round trip through Shift-JIS cannot
  // change a stop name that has characters outside it.
  if (chimei != sentChimei) args.Chimei = ApiLib::FromSjis(chimei);
}

Ride::Ride(const SettingsRecord& settings, Clock& clock, QObject* parent)
    : QObject(parent), settings_(settings), clock_(clock) {
  ticket_ = QImage(1, 1, QImage::Format_RGB32);
  ticket_.fill(Qt::white);
}

Ride::~Ride() {
  if (lampTest_) clock_.cancel(lampTest_);
}

// ---- the rules ------------------------------------------------------------------------------

RideAnswer Ride::can(RideCommand command) const {
  if (!holds_.empty()) return RideAnswer::no(holds_.back());
  return available(command);
}

RideAnswer Ride::available(RideCommand command) const {
  switch (command) {
    case RideCommand::Key:
    case RideCommand::TakeBack:
    case RideCommand::ClearEntry:
    case RideCommand::SetRoute:
    case RideCommand::LateNight:
      // The entry panels and the late-night frame are dark with the display.
      return cleared_ ? RideAnswer::no(kCleared) : RideAnswer::yes();
    // "データ送り" is dark at the last stop and "データ戻し" at the first, as the step would
    // not move.
    case RideCommand::StepForward:
      if (RideAnswer a = stepping(); !a) return a;
      return Journey::CanStep(route_, Journey::Step::Forward) ? RideAnswer::yes() : RideAnswer::no(kLastStop);
    case RideCommand::StepBack:
      if (RideAnswer a = stepping(); !a) return a;
      return Journey::CanStep(route_, Journey::Step::Back) ? RideAnswer::yes() : RideAnswer::no(kFirstStop);
    case RideCommand::DisplayClear:
      return route_.loaded() ? RideAnswer::yes() : RideAnswer::no(kNoRoute);
    case RideCommand::Backlight:
    case RideCommand::Company:
      return RideAnswer::yes();
    case RideCommand::TapeNext:
    case RideCommand::TapeBack:
    case RideCommand::TapeStop:
      if (cleared_) return RideAnswer::no(kCleared);
      if (tape_.usable && !tape_.usable()) return RideAnswer::no(kNoTape);
      return tape_.next ? RideAnswer::yes() : RideAnswer::no(kNoTape);
  }
  return RideAnswer::no(QString());
}

RideAnswer Ride::stepping() const {
  if (!route_.loaded()) return RideAnswer::no(kNoRoute);
  return cleared_ ? RideAnswer::no(kCleared) : RideAnswer::yes();
}

RideAnswer Ride::canStepAtAll() const {
  if (!holds_.empty()) return RideAnswer::no(holds_.back());
  return stepping();
}

RideAnswer Ride::refuse(RideCommand command, const QString& why) {
  emit refused(command, why);
  return RideAnswer::no(why);
}

RideAnswer Ride::check(RideCommand command) {
  RideAnswer a = can(command);
  if (a && settingRoute_) a = RideAnswer::no(kSettingRoute);
  // While a synchronous chime plays only "■" is heard: it ends the chime.
  if (a && busy_ && command != RideCommand::TapeStop) a = RideAnswer::no(kBusy);
  if (!a) emit refused(command, a.why);
  return a;
}

void Ride::hold(const QString& reason) {
  holds_.push_back(reason.isEmpty() ? QStringLiteral("ほかの画面を開いています") : reason);
  emit commandsChanged();
}

void Ride::release() {
  if (holds_.empty()) return;
  holds_.pop_back();
  emit commandsChanged();
}

void Ride::click(const QString& path) {
  if (play_) play_(path, QStringLiteral("S1"), false, 0);
}

// ---- the keypad -----------------------------------------------------------------------------

RideAnswer Ride::pressKey(int key) {
  if (key < 0 || key > Journey::kKeySection) return refuse(RideCommand::Key, QStringLiteral("そのキーはありません"));
  if (RideAnswer a = check(RideCommand::Key); !a) return a;
  click(settings_.sound.ResetSound);
  Journey::KeypadPress(entry_, key);
  emit entryChanged(entry_);
  return RideAnswer::yes();
}

RideAnswer Ride::takeBack() {
  if (RideAnswer a = check(RideCommand::TakeBack); !a) return a;
  click(settings_.sound.ResetSound);
  Journey::KeypadTakeBack(entry_);
  emit entryChanged(entry_);
  return RideAnswer::yes();
}

RideAnswer Ride::clearEntry() {
  if (RideAnswer a = check(RideCommand::ClearEntry); !a) return a;
  click(settings_.sound.ResetSound);
  Journey::KeypadClear(entry_);
  emit entryChanged(entry_);
  return RideAnswer::yes();
}

// ---- route setting --------------------------------------------------------------------------

RideAnswer Ride::setRoute() { return setRoute(entry_.route, entry_.section); }

RideAnswer Ride::setRoute(const QString& routeNo, const QString& section) {
  if (RideAnswer a = check(RideCommand::SetRoute); !a) return a;
  click(settings_.sound.RouteSetSound);

  DataIo::LoadRequest request;
  request.routeNo = routeNo;
  request.enteredSection = Journey::SectionNumber(section);
  // The user's own route before the installed sample of the same number.
  request.fareDataDir = RouteFolders::ForRoute(settings_.dataDir, routeNo).fare;
  const DataIo::LoadResult result = DataIo::LoadRoute(route_, request);
  if (!result.ok()) {
    // The route that was running keeps running, with its announcements.
    emit problem(result.message, QString());
    return RideAnswer::no(result.message);
  }
  // The new route's announcements only once its fares are in.
  if (tape_.load) tape_.load(DataIo::RouteFileName(routeNo));

  settingRoute_ = true;
  emit commandsChanged();
  strip_ = QStringLiteral("系統設定");
  emit stripChanged(strip_);
  // The lamp test: every segment lit for three seconds while the board takes no command.
  lampTest_ = clock_.callAfter(kLampTestMs, this, [this] { finishRouteSetting(); });
  emit lampTestStarted();
  return RideAnswer::yes();
}

void Ride::finishRouteSetting() {
  lampTest_ = 0;
  emit zerosShown();
  ticketDate_ = mdlSeiriken::TicketDateAtRouteSet(settings_.seiriken, clock_.now());
  settingRoute_ = false;
  emit commandsChanged();
  DispData(position());
  emit routeSet(route_.RouteNo);
}

// ---- stepping -------------------------------------------------------------------------------

RideAnswer Ride::stepForward() { return step(RideCommand::StepForward, Journey::Step::Forward); }

RideAnswer Ride::stepBack() { return step(RideCommand::StepBack, Journey::Step::Back); }

RideAnswer Ride::step(RideCommand command, Journey::Step direction) {
  if (RideAnswer a = check(command); !a) return a;
  const auto atAnEnd = [this] {
    return !Journey::CanStep(route_, Journey::Step::Back) || !Journey::CanStep(route_, Journey::Step::Forward);
  };
  // Arriving at an end, or leaving one, darkens or lights a step button.
  const bool endsChange = atAnEnd();
  Journey::StepStop(route_, direction);  // check() has seen a stop that way
  if (play_) {
    ++busy_;
    play_(Journey::StepSoundPath(route_, settings_.sound), QStringLiteral("S2"),
          OptionSet(settings_.sound.StepSoundSync), 0);
    --busy_;
  }
  DispData(position());
  emit stepped(position());
  if (endsChange || atAnEnd()) emit commandsChanged();
  return RideAnswer::yes();
}

// ---- the switches ---------------------------------------------------------------------------

RideAnswer Ride::setDisplayCleared(bool cleared) {
  if (RideAnswer a = check(RideCommand::DisplayClear); !a) return a;
  if (cleared == cleared_) return RideAnswer::yes();
  cleared_ = cleared;
  emit commandsChanged();
  if (cleared) {
    emit displayClearChanged(true);
    if (tape_.setEnabled) tape_.setEnabled(false);
    return RideAnswer::yes();
  }
  emit displayClearChanged(false);
  if (tape_.setEnabled) tape_.setEnabled(true);  // only where voice synthesis is available
  DispData(position());
  return RideAnswer::yes();
}

RideAnswer Ride::setLateNight(bool on) {
  if (RideAnswer a = check(RideCommand::LateNight); !a) return a;
  restoreLateNight(on);
  return RideAnswer::yes();
}

void Ride::restoreLateNight(bool on) {
  if (on == lateNight_) return;
  // The fares double from the next update of the display, as on the board.
  lateNight_ = on;
  emit lateNightChanged(on);
}

RideAnswer Ride::setBacklight(int index) {
  if (index < 0 || index > 2) return refuse(RideCommand::Backlight, QStringLiteral("バックライトは OFF、ON1、ON2 です"));
  if (RideAnswer a = check(RideCommand::Backlight); !a) return a;
  const bool changed = index != backlight_;
  backlight_ = index;
  if (changed) emit backlightChanged(index);
  reapplyBacklight();
  return RideAnswer::yes();
}

void Ride::reapplyBacklight() {
  const int index = backlight_;
  const QColor labelColor = ApiLib::ColorFromBgr(settings_.panel.SeiriNumColor[size_t(index)]);
  const Backlight::FaceChoice choice =
      Backlight::ChooseFace(settings_.panel, index, ApiLib::FileExists);
  QString refused;
  switch (choice.source) {
    case Backlight::FaceSource::Builtin:
      emit builtinFaceRequested(index);
      break;
    case Backlight::FaceSource::UserFile: {
      const Backlight::FacePicture picture = Backlight::ReadFacePicture(choice.file);
      if (picture.error) refused = Backlight::ErrorText(picture);
      else emit pictureFaceRequested(picture.image);
      break;
    }
    case Backlight::FaceSource::Keep:
      break;
  }
  if (!refused.isEmpty()) emit problem(refused, QStringLiteral("エラー"));
  emit labelColorChanged(labelColor);
}

RideAnswer Ride::setCompany(int index) {
  if (RideAnswer a = check(RideCommand::Company); !a) return a;
  if (index < -1) index = -1;
  if (index != company_) {
    company_ = index;
    emit companyChanged(index);
  }
  return RideAnswer::yes();
}

// ---- the tape -------------------------------------------------------------------------------

RideAnswer Ride::tapeNext() {
  if (RideAnswer a = check(RideCommand::TapeNext); !a) return a;
  tape_.next();
  return RideAnswer::yes();
}

RideAnswer Ride::tapeBack() {
  if (RideAnswer a = check(RideCommand::TapeBack); !a) return a;
  tape_.back();
  return RideAnswer::yes();
}

void Ride::tapeMoved(int position) {
  if (position == tapePosition_) return;
  tapePosition_ = position;
  emit tapePositionChanged(position);
}

RideAnswer Ride::tapeStop() {
  if (RideAnswer a = check(RideCommand::TapeStop); !a) return a;
  if (tape_.stop) tape_.stop();
  return RideAnswer::yes();
}

// ---- what the board shows -------------------------------------------------------------------

DispDataPlan::Context Ride::planContext() const {
  DispDataPlan::Context context;
  context.lateNight = lateNight_;
  context.TicketDate = ticketDate_;
  context.now = clock_.now();
  context.corpIndex = int16_t(company_);
  return context;
}

void Ride::drawTicket(DispDataPlan::Plan& plan) {
  ticket_.fill(Qt::white);
  ticket_.setText(Seiriken::kTicketTextKey, QString());
  if (plan.preview) DispDataPlan::DrawSeirikenPreview(*plan.preview, ticket_);
  emit ticketChanged(ticket_);
}

void Ride::DispData(int n) {
  DispDataPlan::Plan plan = DispDataPlan::Make(route_, n, settings_, planContext());
  if (!plan.valid) return;
  // Cells, ticket and strip in one go, with nothing run in between: a step that is already
  // waiting comes after this one is on the board, never between its cells and its name.
  emit cellsChanged(plan.writes);
  drawTicket(plan);
  // The stop name the plug-in handed back stays with the record and goes to the strip.
  DispDataPlan::Commit(route_, n, plan);
  strip_ = plan.Chimei;
  emit stripChanged(strip_);
}

void Ride::setTicketSize(const QSize& px) {
  if (px.width() <= 0 || px.height() <= 0 || px == ticket_.size()) return;
  ticket_ = QImage(px, QImage::Format_RGB32);
  ticket_.fill(Qt::white);
  emit ticketChanged(ticket_);
}

void Ride::redrawTicket() {
  if (!route_.loaded() || settingRoute_) return;  // no route yet: the preview stays as it is
  DispDataPlan::Plan plan = DispDataPlan::Make(route_, position(), settings_, planContext());
  if (!plan.valid) return;
  drawTicket(plan);
}

void Ride::showCurrent() {
  if (!route_.loaded() || settingRoute_ || cleared_) return;
  DispData(position());
}

QString Ride::currentChimei() const {
  const int r = position();
  return route_.loaded() && DataIo::RouteTable::InRange(r) ? route_.table(r).Chimei : QString();
}
