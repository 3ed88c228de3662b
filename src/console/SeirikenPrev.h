// SeirikenPrevBox: the console's ticket preview area picSeirikenPrev. The plug-in draws into
// its persistent image; painting blits it, and the image is what the copy puts on the clipboard.
#pragma once

#include "ride/DispData.h"

#include <QImage>
#include <QWidget>

class SeirikenPrevBox : public QWidget {
  Q_OBJECT
public:
  explicit SeirikenPrevBox(QWidget* parent = nullptr);

  // Back to the empty ticket paper.
  void Cls();
  QImage& image() { return image_; }
  const QImage& image() const { return image_; }
  void Refresh() { update(); }
  // The ticket the ride drew, shown from its top-left corner on the paper.
  void setTicket(const QImage& ticket);
  // What the shown ticket prints, its texts in drawing order; empty without a plug-in.
  const QString& ticketText() const { return ticketText_; }

signals:
  // The right mouse button went down at this point (in global coordinates).
  void rightPressed(const QPoint& globalPos);

protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent*) override;

private:
  QImage image_;
  QString ticketText_;
};

