// SeirikenPrevBox: the preview area's image, painting and right button.
#include "console/SeirikenPrev.h"

#include "plugin/SeirikenRender.h"
#include "support/ApiLib.h"

#include <QMouseEvent>
#include <QPainter>

SeirikenPrevBox::SeirikenPrevBox(QWidget* parent) : QWidget(parent) {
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
  setAccessibleDescription(ticket.text(Seiriken::kTicketTextKey));
  update();
}
