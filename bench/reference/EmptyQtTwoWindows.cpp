// The reference of the start-up benchmark: an empty Qt Widgets program that shows two windows
// of the board's sizes and ends as soon as both have been drawn once, as the board does under
// K31_QUIT_WHEN_DRAWN.
//
//   k31_empty_qt PANEL_W PANEL_H CONSOLE_W CONSOLE_H [full]
#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The process's own peak resident memory, on standard output as "peak_kB=N": the rusage a
// parent gets counts its own pages too where it started the child by vfork.
void reportPeak() {
  if (FILE* f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, f))
      if (std::strncmp(line, "VmHWM:", 6) == 0) std::printf("peak_kB=%ld\n", std::strtol(line + 6, nullptr, 10));
    std::fclose(f);
  }
  std::fflush(stdout);
}

class Window : public QWidget {
public:
  explicit Window(int* waiting) : waiting_(waiting) {}

protected:
  bool event(QEvent* e) override {
    const bool r = QWidget::event(e);
    if (e->type() == QEvent::Paint && !drawn_) {
      drawn_ = true;
      if (--*waiting_ == 0) QTimer::singleShot(0, [] {
        reportPeak();
        std::_Exit(0);
      });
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
  if (argc > 5) {
    // As the board goes full screen: asked of the window system, and covering the monitor
    // where no window manager is there to grant it, so both fill the same pixels.
    panel.setWindowState(Qt::WindowFullScreen);
    panel.setGeometry(panel.screen()->geometry());
  }
  panel.show();
  return app.exec();
}
