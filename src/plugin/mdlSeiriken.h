// mdlSeiriken: the ticket plug-in page's rules and the ticket-preview step of the display
// update, as plain functions over the bridge so they run without any window.
#pragma once

#include "settings/SettingsRecord.h"
#include "support/ApiLib.h"
#include "plugin/KVP4Plugin.h"
#include "support/KVP4Res.h"

#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QSize>
#include <QStringList>
#include <functional>
#include <optional>

namespace mdlSeiriken {

inline const QString kLoadErrorText = QStringLiteral("指定したファイルはプラグインでないか、内容が不正です");
inline const QString kLoadErrorTitle = QStringLiteral("プラグインロードエラー");
inline const QString kChooserTitle = QStringLiteral("プラグインの選択");
// The error box's text for a file that did not load: the board's sentence, then the first
// reason with its line, so the plug-in's author learns what to mend.
QString LoadErrorText(const QString& path);
// Description, NUL, pattern, NUL, and the closing NUL.
QString ChooserFilter();

// The preview area before any plug-in loads, twips.
constexpr int kDesignPrevWidth = 3300;
constexpr int kDesignPrevHeight = 1395;

// List1's lines for a capability record: six, or ten when the plug-in prints bar codes.
QStringList CapabilityLines(const PlgInfo& info);

// What a load asks the page and the console to show.
struct PlginLoad {
  int32_t code = 0;         // 0 = not loaded (show nothing new), 2 = loaded
  PlgInfo info{};
  QStringList lines;        // List1, replacing what it held
  QString comment;          // txtPlginComment
  QSize previewTwips;       // picSeirikenPrev's new size
  bool addCorps = false;    // append `corps` to the console's Combo1
  QStringList corps;
};
PlginLoad SetPlgin(const QString& path);

// The chooser's outcome, given what Kv3FileDlg returned. A cancelled chooser changes nothing;
// otherwise Combo1 is emptied first, then the load runs; a failed load keeps the old path and
// asks for the error box.
struct ChooseOutcome {
  bool cancelled = false;
  bool clearCorpList = false;
  PlginLoad load;
  std::optional<QString> newPath;  // txtSeiriPlgDir's new text
  std::optional<ApiLib::MessageRequest> message;
};
ChooseOutcome ChoosePlugin(const QString& chosen);

// Label10's text for a date the picker returned: yyyy/mm/dd.
QString FixedDateText(const KVP4Res::DateRecord& d);

// TicketDate at a route setting: the system date for the two system modes, else the fixed
// date.
QString TicketDateAtRouteSet(const SeirikenInfo& s, const QDateTime& now);
// The date a ticket gets: mode 0 the system date now, mode 1 the route-setting date, else the
// fixed date's text as it stands.
QString TicketDateText(const SeirikenInfo& s, const QString& ticketDate, const QDateTime& now);

// RouteNo as a number, read as far as it reads as one ("" and "abc" give 0), rounded to even
// and held to the 32-bit range.
int32_t RouteNumberValue(const QString& routeNo);

// One stop's values for the preview.
struct PreviewStop {
  QString Chimei;           // in/out: taken back from the plug-in's buffer
  int16_t SeiriNum = 0;
  int16_t RecordNo = 1;     // CurrentIndex + 1
  QString RouteNo;          // as route setting stored it
  int16_t CorpIndex = -1;   // Combo1's selection
  QString TicketDate;       // kept at route setting
};

// The bridge's draw call, replaceable so tests can watch the arguments.
using DrawCall = std::function<int32_t(const QString& path, QPaintDevice* dc, QByteArray& chimei,
                                       QByteArray& date, QByteArray& time, int32_t keitou,
                                       int16_t seiriNum, int16_t recordNo, int16_t corpIndex)>;

// The display update's ticket-preview steps: choose the date, clear the area, and when the
// preview is on have the plug-in draw the stop's ticket. Returns whether the plug-in was
// called. The caller refreshes the widget that shows `area`.
bool SeirikenPreview(QImage& area, const SeirikenInfo& s, PreviewStop& stop, const QDateTime& now,
                     const QColor& clearColor = Qt::white, const DrawCall& draw = {});

}  // namespace mdlSeiriken
