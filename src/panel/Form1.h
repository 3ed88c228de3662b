// Form1: the panel window: the simulated board with its fifty fare cells, their ticket-number
// labels, the stop-name strip and the clock. The program starts in its Form_Load.
#pragma once

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <array>

class M_Degit;
class ChimeiCtl_A;

class Form1 : public QWidget {
  Q_OBJECT
public:
  explicit Form1(QWidget* parent = nullptr);

  // The start-up of the whole program.
  void Form_Load();

  M_Degit* Degit(int i) const { return degit_[size_t(i)]; }           // 0..50, 0 hidden
  QLabel* lblSeiriNum(int i) const { return labels_[size_t(i)]; }     // 0..50, 0 hidden
  M_Degit* TimeDegit(int i) const { return timeDegit_[size_t(i)]; }   // 0 hours, 1 minutes
  ChimeiCtl_A* ChimeiCtl() const { return chimei_; }
  QTimer* Timer1() { return &timer1_; }
  QPixmap& imgRes(int i) { return imgRes_[size_t(i)]; }

  // The window's background picture (the panel face), drawn from the top-left.
  void setPicture(const QPixmap& picture);
  const QPixmap& picture() const { return picture_; }

  void GetFormInfo();
  void SetFormInfo();
  void DeleteRgn();
  void Degit_DblClick(int index);
  void Timer1_Timer();
  // Gives the window its rounded shape (corner ellipse 12 px).
  void ShapeRegion();

  // What a fresh panel looks like: for screenshots and tests.
  QImage grabFace();

protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void resizeEvent(QResizeEvent*) override;

private:
  std::array<M_Degit*, 51> degit_{};
  std::array<QLabel*, 51> labels_{};
  std::array<M_Degit*, 2> timeDegit_{};
  ChimeiCtl_A* chimei_ = nullptr;
  std::array<QPixmap, 3> imgRes_;
  QPixmap picture_;
  QTimer timer1_;
  bool regionSet_ = false;
  bool dragging_ = false;
  QPoint dragOffset_;
};
