// ChimeiCtl_A: placeholder strip that only remembers the name; the dot-matrix comes next.
#include "controls/ChimeiCtl_A.h"

#include "support/ApiLib.h"

#include <QPainter>

ChimeiCtl_A::ChimeiCtl_A(QWidget* parent) : QWidget(parent) { setFixedSize(37, 196); }
void ChimeiCtl_A::SetChimei(const QString& name) { name_ = name; update(); }
void ChimeiCtl_A::DrawDot16(int32_t&, int32_t&, QString&) {}
void ChimeiCtl_A::Refresh() { update(); }
void ChimeiCtl_A::setBackColor(uint32_t c) { backColor_ = c; update(); }
void ChimeiCtl_A::setForeColor(uint32_t c) { foreColor_ = c; }
void ChimeiCtl_A::setSpeed(int16_t v) { speed_ = v; }
void ChimeiCtl_A::setScrollStartWait(int32_t v) { scrollStartWait_ = v; }
void ChimeiCtl_A::setMode(int16_t v) { mode_ = v; }
void ChimeiCtl_A::setAppearance(int16_t v) { appearance_ = v; }
void ChimeiCtl_A::setFontMode(int16_t v) { fontMode_ = v; }
void ChimeiCtl_A::setFontBold(bool v) { fontBold_ = v; }
void ChimeiCtl_A::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), ApiLib::ColorFromBgr(backColor_));
}
