// Looks: named colour sets for the digit cells, the ticket-number labels and the stop-name
// strip. Choosing a look only sets the settings' existing colour fields, which the user can then
// change one by one as before; the settings file stays as it is.
#pragma once

#include "settings/SettingsRecord.h"

#include <QList>
#include <QString>
#include <array>
#include <cstdint>

struct Look {
  QString name;
  // Colours 0x00BBGGRR, as the settings keep them.
  uint32_t degitBack, degitUnlit, degitLit;
  std::array<uint32_t, 3> labels;  // ticket numbers with the backlight OFF, ON1, ON2
  uint32_t chimeiBack, chimeiFore;
};

namespace Looks {

// The board's own colours, as it starts without a settings file.
inline const QString Default = QStringLiteral("既定");
inline const QString LedAmber = QStringLiteral("LED (橙)");
inline const QString LedRed = QStringLiteral("LED (赤)");
inline const QString Lcd = QStringLiteral("液晶");

// In the order a list offers them, the default first.
const QList<Look>& All();
const Look* Find(const QString& name);
// Sets the record's colour fields to the look's; nothing else changes.
void Apply(const Look& look, SettingsRecord& record);
// The look whose colours the record has, or nullptr once the user has changed one.
const Look* Matching(const SettingsRecord& record);

// WCAG contrast ratio between two colours 0x00BBGGRR (1 to 21), to check a look reads well.
double Contrast(uint32_t a, uint32_t b);

}  // namespace Looks
