// M_Degit: property setters, the redraw rules and the cell's accessibility.
#include "controls/M_Degit.h"

#include "controls/DegitFace.h"
#include "support/ApiLib.h"
#include "support/KVP4Res.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>

namespace {

// Screen readers and desktop test tools read the shown text as the cell's value.
class DegitAccessible : public QAccessibleWidget {
public:
  explicit DegitAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::StaticText) {}
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return static_cast<M_Degit*>(widget())->shownText().trimmed();
    return QAccessibleWidget::text(t);
  }
};

QAccessibleInterface* degitFactory(const QString& className, QObject* object) {
  if (className == QLatin1String("M_Degit") && object && object->isWidgetType())
    return new DegitAccessible(static_cast<QWidget*>(object));
  return nullptr;
}

}  // namespace

M_Degit::M_Degit(QWidget* parent) : QWidget(parent) {
  static const bool installed = [] {
    QAccessible::installFactory(degitFactory);
    return true;
  }();
  (void)installed;
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Nothing is visible yet: Keta is still 0.
  DrawDegit();
}

void M_Degit::loadDesign(int16_t keta, int16_t degitSize) {
  keta_ = DegitClamp::Keta(keta);
  degitSize_ = DegitClamp::DegitSize(degitSize);
  resizeToClass();
}

void M_Degit::setBaseForeColor(uint32_t c) { baseForeColor_ = c; mark("BaseForeColor"); DrawDegit(); }
void M_Degit::setDegitForeColor(uint32_t c) { degitForeColor_ = c; mark("DegitForeColor"); DrawDegit(); }
void M_Degit::setDegitStyle(int16_t v) { degitStyle_ = v; mark("DegitStyle"); DrawDegit(); }
void M_Degit::setValue(const DegitValue& v) { value_ = v; mark("Value"); DrawDegit(); }
void M_Degit::setBackColor(uint32_t c) { backColor_ = c; mark("BackColor"); DrawDegit(); }
void M_Degit::setUserSet(bool v) { userSet_ = v; mark("UserSet"); }

void M_Degit::setFillZero(int16_t v) { fillZero_ = DegitClamp::FillZero(v, keta_); mark("FillZero"); }
void M_Degit::setZeroMode(int16_t v) { zeroMode_ = DegitClamp::ZeroMode(v); mark("ZeroMode"); }
void M_Degit::setShift(int16_t v) { shift_ = DegitClamp::Shift(v, keta_); mark("Shift"); }

void M_Degit::setKeta(int16_t v) {
  keta_ = DegitClamp::Keta(v);
  mark("Keta");
  resizeToClass();
  DrawDegit();
}

void M_Degit::setDegitSize(int16_t v) {
  degitSize_ = DegitClamp::DegitSize(v);
  mark("DegitSize");
  resizeToClass();
  DrawDegit();
}

void M_Degit::resizeToClass() { setFixedSize(DegitFacePixelSize(keta_, degitSize_, zoom_)); }

void M_Degit::setZoom(int zoom) {
  zoom = ClampZoom(zoom);
  if (zoom == zoom_) return;
  zoom_ = zoom;
  if (keta_ > 0) resizeToClass();
  DrawDegit();
}

void M_Degit::ResetDegit(bool lampTest) {
  const int16_t shift = shift_, zero = zeroMode_, fill = fillZero_;
  setShift(0);
  setZeroMode(0);
  setFillZero(0);
  setValue(lampTest ? DegitValue(QString(keta_, QLatin1Char('8'))) : DegitValue(QString()));
  setShift(shift);
  setZeroMode(zero);
  setFillZero(fill);
}

int32_t M_Degit::ShowSetDlg() {
  int16_t zero = zeroMode_, shift = shift_, fill = fillZero_;
  const int32_t result = KVP4Res::Call_dlg100(hwnd(), keta_, zero, shift, fill);
  // The dialog's values go in as they are: no clamps, not marked changed.
  zeroMode_ = zero;
  shift_ = shift;
  fillZero_ = fill;
  DrawDegit();
  return result;
}

void M_Degit::DrawDegit() {
  DegitFaceSpec look;
  look.keta = keta_;
  look.degitSize = degitSize_;
  look.degitStyle = degitStyle_;
  look.bold = bold_;
  look.spacing = spacing_;
  look.backColor = backColor_;
  look.baseForeColor = baseForeColor_;
  look.degitForeColor = degitForeColor_;
  look.shownText = DegitShownText(value_, zeroMode_, fillZero_, shift_, keta_);
  look.zoom = zoom_;
  const QString previous = shownText_;
  shownText_ = look.shownText;
  // A step rewrites every cell; those whose face stays the same cost nothing to paint.
  if (face_.isNull() || !(look == faceLook_)) {
    face_ = RenderDegitFace(look);
    faceLook_ = look;
    update();
  }
  if (previous != shownText_ && QAccessible::isActive()) {
    QAccessibleValueChangeEvent ev(this, shownText_);
    QAccessible::updateAccessibility(&ev);
  }
}

void M_Degit::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), ApiLib::ColorFromBgr(backColor_));
  p.drawImage(0, 0, face_);
}

void M_Degit::mouseDoubleClickEvent(QMouseEvent* e) {
  e->accept();
  emit DblClick();
}
