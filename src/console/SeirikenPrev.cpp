// SeirikenPrevBox: the preview area's image, painting and right button.
#include "console/SeirikenPrev.h"

#include "plugin/SeirikenRender.h"
#include "support/ApiLib.h"
#include "support/NamedAccessible.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QPainter>

namespace {

// A picture of the ticket, read out as the texts it prints: a plain widget would reach a
// screen reader as a layout filler that it passes over.
QAccessibleInterface* previewFactory(const QString& className, QObject* object) {
  if (className != QLatin1String("SeirikenPrevBox") || !object || !object->isWidgetType()) return nullptr;
  auto* box = static_cast<SeirikenPrevBox*>(object);
  return new NamedAccessible::DrawnText(box, QAccessible::Graphic, [box] { return box->ticketText(); });
}

}  // namespace

SeirikenPrevBox::SeirikenPrevBox(QWidget* parent) : QWidget(parent) {
  static const bool installed = [] {
    QAccessible::installFactory(previewFactory);
    return true;
  }();
  (void)installed;
  setAttribute(Qt::WA_OpaquePaintEvent);
  image_ = QImage(1, 1, QImage::Format_RGB32);
  image_.fill(Qt::white);
}

void SeirikenPrevBox::Cls() {
  const QSize s = size().isValid() && !size().isEmpty() ? size() : QSize(1, 1);
  if (image_.size() != s) image_ = QImage(s, QImage::Format_RGB32);
  image_.fill(Qt::white);
  update();
}

void SeirikenPrevBox::resizeEvent(QResizeEvent*) {
  // The drawing keeps its top-left corner; new room is empty paper.
  QImage grown(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  grown.fill(Qt::white);
  QPainter p(&grown);
  p.drawImage(0, 0, image_);
  p.end();
  image_ = grown;
}

void SeirikenPrevBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, image_);
}

void SeirikenPrevBox::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::RightButton) {
    e->accept();
    emit rightPressed(e->globalPosition().toPoint());
    return;
  }
  QWidget::mousePressEvent(e);
}

void SeirikenPrevBox::setTicket(const QImage& ticket) {
  image_.fill(Qt::white);
  QPainter p(&image_);
  p.drawImage(0, 0, ticket);
  p.end();
  // What the ticket prints (its number, the stop, the date), for a screen reader.
  const QString before = ticketText_;
  ticketText_ = ticket.text(Seiriken::kTicketTextKey);
  setAccessibleDescription(ticketText_);
  if (QAccessible::isActive() && before != ticketText_) {
    QAccessibleTextUpdateEvent ev(this, 0, before, ticketText_);
    QAccessible::updateAccessibility(&ev);
  }
  update();
}
