// k31_xshot: a picture of the whole X display (every monitor), and the monitors as Qt sees
// them, for the tests that look at the board through the real window system under Xvfb.
//
//   k31_xshot OUT.png      saves the picture of the display in $DISPLAY
//   k31_xshot --screens    prints one line per monitor: name x y width height (primary first)
#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QSaveFile>
#include <QScreen>
#include <cstdio>
#include <cstdlib>

namespace {

const char kUsage[] =
    "使い方: k31_xshot 出力.png | --screens\n"
    "  出力.png    $DISPLAY の画面全体 (すべてのモニター) を PNG で保存します\n"
    "  --screens   モニターを 1 行に 1 台ずつ示します: 名前 x y 幅 高さ (主モニターが先)\n";

}  // namespace

int main(int argc, char** argv) {
  // The command line first: help needs no display and writes no file.
  const QByteArray arg = argc == 2 ? QByteArray(argv[1]) : QByteArray();
  if (arg == "-h" || arg == "--help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc != 2 || arg.isEmpty() || (arg.startsWith('-') && arg != "--screens")) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  QGuiApplication app(argc, argv);
  QScreen* primary = QGuiApplication::primaryScreen();
  if (!primary) return 1;
  if (arg == "--screens") {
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
  // PNG whatever the name ends in, and the file appears only once the picture is whole.
  QSaveFile out(QString::fromLocal8Bit(arg));
  if (shot.isNull() || !out.open(QIODevice::WriteOnly) || !shot.save(&out, "PNG") || !out.commit()) {
    std::fprintf(stderr, "k31_xshot: %s を保存できません\n", arg.constData());
    return 1;
  }
  return 0;
}
