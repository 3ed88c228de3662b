// frmOptionWidgets: the few controls the options dialog draws itself: colour buttons, page
// buttons whose captions wrap, option buttons with long wrapping captions, and the overlay that
// keeps a list inside the gap of a sentence.
#pragma once

#include <QObject>
#include <QPushButton>
#include <QRadioButton>
#include <cstdint>

// A push button drawn in a solid colour; the colour (0x00BBGGRR) is the setting it holds.
class ColorButton : public QPushButton {
  Q_OBJECT
public:
  explicit ColorButton(QWidget* parent = nullptr);
  uint32_t color() const { return color_; }
  void setColor(uint32_t bgr);

signals:
  void colorChanged(uint32_t bgr);

protected:
  void paintEvent(QPaintEvent*) override;

private:
  uint32_t color_ = 0;
};

// A checkable push button whose caption breaks into lines (the page buttons at the left).
class PageButton : public QPushButton {
  Q_OBJECT
public:
  explicit PageButton(const QString& caption, QWidget* parent = nullptr);

protected:
  void paintEvent(QPaintEvent*) override;
};

// An option button whose caption wraps to the width the layout gives it.
class WrapRadioButton : public QRadioButton {
  Q_OBJECT
public:
  explicit WrapRadioButton(const QString& caption, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

protected:
  void paintEvent(QPaintEvent*) override;
  bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
  int indicatorSpace() const;
};

// Keeps `control` (a sibling) over blank run `run` of the caption of `captioned` (a check box,
// option button or label), wherever the layout moves the captioned widget.
class BlankOverlay : public QObject {
  Q_OBJECT
public:
  BlankOverlay(QWidget* captioned, QWidget* control, int run);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void place();
  QWidget* captioned_;
  QWidget* control_;
  int run_;
};
