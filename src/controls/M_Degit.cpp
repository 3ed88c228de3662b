// M_Degit: property setters, the redraw rules and the cell's accessibility.
#include "controls/M_Degit.h"

#include "controls/DegitFace.h"
#include "support/ApiLib.h"
#include "support/KVP4Res.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace {

// Screen readers and desktop test tools read what the cell shows. The shown text goes out as the
// value and through a read-only text interface: AT-SPI carries the text interface (Orca reads
// it), while a bare value text never leaves the process.
class DegitAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
  explicit DegitAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::StaticText) {}

  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return spoken();
    return QAccessibleWidget::text(t);
  }

  // The text interface: static text, no caret, no selection.
  QString text(int start, int end) const override {
    const QString s = spoken();
    start = std::clamp(start, 0, int(s.size()));
    end = end < 0 ? int(s.size()) : std::clamp(end, start, int(s.size()));
    return s.mid(start, end - start);
  }
  int characterCount() const override { return int(spoken().size()); }
  void selection(int, int* start, int* end) const override { *start = *end = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  void scrollToSubstring(int, int) override {}
  QString attributes(int offset, int* start, int* end) const override {
    *start = *end = offset;
    return QString();
  }
  // Each digit place has the same advance, so character i of the shown text lies in its place.
  QRect characterRect(int offset) const override {
    const M_Degit* cell = degit();
    const int places = std::max<int>(cell->Keta(), 1);
    const int lead = leadingBlanks();
    if (offset < 0 || offset >= characterCount()) return QRect();
    const int w = cell->width() / places;
    const QPoint origin = cell->mapToGlobal(QPoint((lead + offset) * w, 0));
    return QRect(origin, QSize(w, cell->height()));
  }
  int offsetAtPoint(const QPoint& global) const override {
    const M_Degit* cell = degit();
    const QPoint p = cell->mapFromGlobal(global);
    if (!cell->rect().contains(p)) return -1;
    const int w = std::max(cell->width() / std::max<int>(cell->Keta(), 1), 1);
    const int i = p.x() / w - leadingBlanks();
    return i >= 0 && i < characterCount() ? i : -1;
  }

private:
  const M_Degit* degit() const { return static_cast<const M_Degit*>(widget()); }
  QString spoken() const { return degit()->shownText().trimmed(); }
  int leadingBlanks() const {
    const QString& s = degit()->shownText();
    int n = 0;
    while (n < s.size() && s.at(n).isSpace()) ++n;
    return n;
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

void M_Degit::setScale(double zoom) {
  zoom = ClampScale(zoom);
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
  if (QAccessible::isActive() && previous.trimmed() != shownText_.trimmed()) {
    // Screen readers hear the change as the text replaced from its start.
    QAccessibleTextUpdateEvent ev(this, 0, previous.trimmed(), shownText_.trimmed());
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
