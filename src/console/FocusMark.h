// FocusMark: a ring in the window's highlight colour around the control of one window that
// holds the keyboard focus. The style marks focus faintly or not at all on some of the
// console's controls (scroll bars, lists, the small rounded keypad keys whose shape cuts its
// mark off); the ring marks them all alike, outside the control, while the window is active.
#pragma once

#include <QFocusFrame>
#include <QPointer>

// A QFocusFrame only for what Qt grants such frames: screen readers and the accessibility tree
// leave it out. It places and paints itself; QFocusFrame's own following (setWidget) is unused.
class FocusMark : public QFocusFrame {
  Q_OBJECT
public:
  static constexpr int kWidth = 2;

  // Lives as a child of `window`, above its other children; invisible to the mouse.
  explicit FocusMark(QWidget* window);
  // The control the ring is around now, null when it shows none.
  QWidget* target() const { return target_; }
  // Where the ring goes round `w`, in the coordinates of `w`'s window: its shape where it has
  // one (a masked key), else its rectangle, grown by the ring's width.
  static QRect RingRect(const QWidget* w);

protected:
  void paintEvent(QPaintEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void follow();
  void place();

  QWidget* window_;
  QPointer<QWidget> target_;
};
