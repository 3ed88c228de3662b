// frmOptionWidgets: painting and geometry of the options dialog's own controls.
#include "settings/frmOptionWidgets.h"

#include "settings/OptionPages.h"
#include "support/ApiLib.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

ColorButton::ColorButton(QWidget* parent) : QPushButton(parent) {
  setAutoDefault(false);
  setFixedSize(ApiLib::TwipsToPx(615), ApiLib::TwipsToPx(330));
  setAccessibleDescription(ApiLib::ColorFromBgr(color_).name(QColor::HexRgb));
}

void ColorButton::setColor(uint32_t bgr) {
  if (bgr == color_) return;
  color_ = bgr;
  // A screen reader cannot see the swatch: say the colour.
  setAccessibleDescription(ApiLib::ColorFromBgr(bgr).name(QColor::HexRgb));
  update();
  emit colorChanged(bgr);
}

void ColorButton::paintEvent(QPaintEvent* e) {
  QPushButton::paintEvent(e);
  QPainter p(this);
  const QRect swatch = rect().adjusted(4, 4, -5, -5);
  p.fillRect(swatch, isEnabled() ? ApiLib::ColorFromBgr(color_)
                                 : ApiLib::ColorFromBgr(color_).lighter(140));
  p.setPen(palette().color(QPalette::Dark));
  p.drawRect(swatch);
  if (hasFocus()) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = rect().adjusted(2, 2, -3, -3);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
  }
}

PageButton::PageButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
  setCheckable(true);
  setAutoDefault(false);
  setAccessibleName(caption);
}

void PageButton::paintEvent(QPaintEvent*) {
  QStylePainter p(this);
  QStyleOptionButton opt;
  initStyleOption(&opt);
  opt.text.clear();
  p.drawControl(QStyle::CE_PushButton, opt);
  const QRect box = rect().adjusted(3, 3, -3, -3);
  if (isChecked()) {
    // A style may draw a checked button barely apart from the others (a dark theme's are
    // nearly the same grey): the selected page carries the theme's selection colour along its
    // edge, whatever the style.
    const QColor mark = palette().color(QPalette::Highlight);
    p.fillRect(QRect(box.left(), box.top(), 4, box.height()), mark);
    p.fillRect(QRect(box.left(), box.bottom() - 2, box.width(), 3), mark);
  }
  p.drawItemText(box, Qt::AlignCenter | Qt::TextWordWrap, palette(), isEnabled(),
                 OptionPages::PageButtonLines(text()), QPalette::ButtonText);
}

WrapRadioButton::WrapRadioButton(const QString& caption, QWidget* parent)
    : QRadioButton(caption, parent) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

int WrapRadioButton::indicatorSpace() const {
  return style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, this) +
         style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, this) + 2;
}

int WrapRadioButton::heightForWidth(int width) const {
  const QRect r = fontMetrics().boundingRect(QRect(0, 0, std::max(1, width - indicatorSpace()), 10000),
                                             Qt::TextWordWrap, text());
  return std::max(r.height(), style()->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight)) + 2;
}

QSize WrapRadioButton::sizeHint() const {
  const int full = indicatorSpace() + fontMetrics().horizontalAdvance(text()) + 2;
  const int width = std::min(full, 360);
  return {width, heightForWidth(width)};
}

QSize WrapRadioButton::minimumSizeHint() const {
  const int width = indicatorSpace() + fontMetrics().averageCharWidth() * 8;
  return {width, heightForWidth(width)};
}

void WrapRadioButton::paintEvent(QPaintEvent*) {
  QStylePainter p(this);
  QStyleOptionButton opt;
  initStyleOption(&opt);
  opt.text.clear();
  // The indicator sits beside the first line, not in the middle of a tall caption.
  const int ih = style()->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, &opt, this);
  const int iw = style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, &opt, this);
  opt.rect = QRect(0, 1 + std::max(0, (fontMetrics().height() - ih) / 2), iw, ih);
  p.drawPrimitive(QStyle::PE_IndicatorRadioButton, opt);
  const QRect textRect = rect().adjusted(indicatorSpace(), 1, 0, 0);
  p.drawItemText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, palette(),
                 isEnabled(), text(), QPalette::WindowText);
  if (hasFocus()) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = fontMetrics()
                     .boundingRect(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text())
                     .adjusted(-1, 0, 1, 1);
    p.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
  }
}

BlankOverlay::BlankOverlay(QWidget* captioned, QWidget* control, int run)
    : QObject(captioned), captioned_(captioned), control_(control), run_(run) {
  // A sibling, so that it lies over the caption; reparenting would hide it, so only if needed.
  if (control_->parentWidget() != captioned_->parentWidget()) control_->setParent(captioned_->parentWidget());
  captioned_->setMinimumHeight(std::max(captioned_->minimumHeight(), control_->sizeHint().height()));
  captioned_->installEventFilter(this);
  place();
}

bool BlankOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (watched == captioned_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
                                event->type() == QEvent::Show || event->type() == QEvent::FontChange))
    place();
  return false;
}

void BlankOverlay::place() {
  QString text;
  int left = 0;
  if (auto* button = qobject_cast<QAbstractButton*>(captioned_)) {
    text = button->text();
    QStyleOptionButton opt;
    opt.initFrom(button);
    const auto element = qobject_cast<QRadioButton*>(button) ? QStyle::SE_RadioButtonContents
                                                              : QStyle::SE_CheckBoxContents;
    left = button->style()->subElementRect(element, &opt, button).left();
  } else if (auto* label = qobject_cast<QLabel*>(captioned_)) {
    text = label->text();
    left = label->contentsRect().left() + label->margin();
  }
  const auto [from, to] = OptionPages::BlankRunSpan(text, run_, captioned_->fontMetrics());
  if (from < 0) return;
  const int gap = to - from;
  const int width = std::max(control_->minimumSizeHint().width(), gap - 6);
  const int height = control_->sizeHint().height();
  const int x = captioned_->x() + left + from + (gap - width) / 2;
  const int y = captioned_->y() + (captioned_->height() - height) / 2;
  control_->setGeometry(x, y, width, height);
  control_->raise();
}
