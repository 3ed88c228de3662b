// k31_xshot: a picture of the whole X display (every monitor), and the monitors as Qt sees
// them, for the tests that look at the board through the real window system under Xvfb.
//
//   k31_xshot OUT.png      saves the picture of the display in $DISPLAY
//   k31_xshot --screens    prints one line per monitor: name x y width height (primary first)
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "使い方: k31_xshot OUT.png | --screens\n");
    return 2;
  }
  QScreen* primary = QGuiApplication::primaryScreen();
  if (!primary) return 1;
  if (QByteArray(argv[1]) == "--screens") {
    QList<QScreen*> screens = QGuiApplication::screens();
    screens.removeAll(primary);
    screens.prepend(primary);
    for (QScreen* s : screens) {
      const QRect g = s->geometry();
      std::printf("%s %d %d %d %d\n", qPrintable(s->name()), g.x(), g.y(), g.width(), g.height());
    }
    return 0;
  }
  const QRect all = primary->virtualGeometry();
  const QImage shot = primary->grabWindow(0, all.x(), all.y(), all.width(), all.height()).toImage();
  if (shot.isNull() || !shot.save(QString::fromLocal8Bit(argv[1]))) {
    std::fprintf(stderr, "k31_xshot: could not save %s\n", argv[1]);
    return 1;
  }
  return 0;
}
