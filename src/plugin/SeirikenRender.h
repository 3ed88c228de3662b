// SeirikenRender: draws a ticket described by a plug-in, for one stop, onto a painter. One
// pixel stands for 15 twips, the top-left of the preview area at the painter's origin.
#pragma once

#include "plugin/SeirikenPlugin.h"

#include <QString>
#include <cstdint>

class QPainter;

namespace Seiriken {

// What the board hands the plug-in for one ticket.
struct TicketFields {
  QString Teimei;
  QString Date;  // as the board chose it: mm-dd-yyyy, or the fixed date's own text
  QString Time;  // hh:mm:ss
  int32_t Keitou = 0;
  int16_t SeiriNum = 0;
  int16_t RecordNo = 0;
  int16_t CorpIndex = -1;  // -1 = none selected
};

// The text a template gives for these values.
QString Expand(const Template& t, const Plugin& p, const TicketFields& f);

// Whether a bar code can carry this ticket's route and stop (KeitouMax, TeiFrom..TeiTo).
bool BarcodeInRange(const Plugin& p, const TicketFields& f);

void RenderTicket(const Plugin& p, QPainter& painter, const TicketFields& f);
// The texts the ticket prints, in drawing order: what a screen reader reads of the preview.
QStringList TicketTexts(const Plugin& p, const TicketFields& f);
// The key under which a drawn ticket image carries those texts (QImage::text).
inline const QString kTicketTextKey = QStringLiteral("Description");

}  // namespace Seiriken
