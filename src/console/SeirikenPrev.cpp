// SeirikenPrevBox: the preview area's image, painting and right button.
#include "console/SeirikenPrev.h"

#include "support/ApiLib.h"
#include "plugin/KVP4Plugin.h"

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

void DrawSeirikenPreview(DispDataPlan::SeirikenDrawArgs& args, QImage& canvas) {
  QByteArray chimei = ApiLib::ToSjis(args.Chimei);
  const QByteArray sentChimei = chimei;
  QByteArray date = ApiLib::ToSjis(args.dateText);
  QByteArray time = ApiLib::ToSjis(args.timeText);
  KV4_DrawSeiriken(args.SeiriPlgFile, &canvas, chimei, date, time, args.routeNo, args.SeiriNum,
                   args.recordNo, args.corpIndex);
  // Only a name the plug-in rewrote comes back, so a round trip through Shift-JIS cannot
  // change a stop name that has characters outside it.
  if (chimei != sentChimei) args.Chimei = ApiLib::FromSjis(chimei);
}
