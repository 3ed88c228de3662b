// The reference of the start-up benchmark: an empty Qt Widgets program that shows two windows
// of the board's sizes and ends as soon as both have been drawn once, as the board does under
// K31_QUIT_WHEN_DRAWN.
//
//   k31_empty_qt PANEL_W PANEL_H CONSOLE_W CONSOLE_H [full]
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdlib>

namespace {

class Window : public QWidget {
public:
  explicit Window(int* waiting) : waiting_(waiting) {}

protected:
  bool event(QEvent* e) override {
    const bool r = QWidget::event(e);
    if (e->type() == QEvent::Paint && !drawn_) {
      drawn_ = true;
      if (--*waiting_ == 0) QTimer::singleShot(0, [] { std::_Exit(0); });
    }
    return r;
  }

private:
  int* waiting_;
  bool drawn_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 5) return 2;
  int waiting = 2;
  Window panel(&waiting), console(&waiting);
  panel.resize(atoi(argv[1]), atoi(argv[2]));
  console.resize(atoi(argv[3]), atoi(argv[4]));
  console.show();
  if (argc > 5) panel.showFullScreen();
  else panel.show();
  return app.exec();
}
