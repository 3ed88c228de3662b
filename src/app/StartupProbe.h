// StartupProbe: for measuring the start-up from outside. With K31_QUIT_WHEN_DRAWN set in the
// environment the board ends (code 0, nothing saved) as soon as each of its windows has been
// drawn once, so a benchmark can time a start; it says its peak memory on standard output
// first ("peak_kB=N").
#pragma once

#include <QList>
#include <QWidget>

namespace StartupProbe {

inline constexpr char kVariable[] = "K31_QUIT_WHEN_DRAWN";

// Watches `windows` when the variable is set; otherwise does nothing.
void QuitWhenDrawnIfAsked(const QList<QWidget*>& windows);

}  // namespace StartupProbe
