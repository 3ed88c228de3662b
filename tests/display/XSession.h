// A real X display for the tests that reach the board the way a user does: an Xvfb server of
// its own (one or more X screens), the board's own program started in a folder of its own,
// keys and clicks through xdotool, pictures of the screens, and the window system's close.
#pragma once

#include <QImage>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <optional>

namespace xtest {

class XSession {
public:
  // Starts Xvfb with one X screen per size. `why` says what is missing when it cannot.
  explicit XSession(const QList<QSize>& screens);
  ~XSession();
  bool ok() const { return !display_.isEmpty(); }
  const QString& why() const { return why_; }
  QString display(int screen = 0) const { return display_ + QStringLiteral(".%1").arg(screen); }

  // The folder the program runs from, and its home (its configuration folder lies there).
  QString programDir() const { return dir_.filePath(QStringLiteral("prog")); }
  QString programPath() const { return programDir() + QStringLiteral("/K31_000"); }
  QString settingsPath() const { return programDir() + QStringLiteral("/K31_000.in4"); }
  QString home() const { return dir_.filePath(QStringLiteral("home")); }
  QString displaySettingsPath() const { return home() + QStringLiteral("/.config/K31/display.ini"); }
  QString tempPath(const QString& name) const { return dir_.filePath(name); }

  // Runs a program of the build (k31_sample_settings, ...) in `cwd` on the display.
  int runTool(const QString& tool, const QStringList& args, const QString& cwd);
  // Starts the board in `cwd` (the sample folder, as run.sh does).
  bool startBoard(const QString& cwd);
  QProcess& board() { return *board_; }
  // Waits for the board's end; its exit code, or nullopt when it did not end.
  std::optional<int> waitBoardEnd(int ms);

  // xdotool on the display; its output.
  QString xdo(const QStringList& args);
  // The newest window of that exact title, waiting for it up to `ms`; 0 when there is none.
  qulonglong waitWindow(const QString& title, int ms);
  struct Placement {
    QRect geometry;
    int screen = 0;
  };
  Placement placement(qulonglong window);
  // Waits until the window has that size (the window system applies it on its own time).
  bool waitSize(qulonglong window, QSize size, int ms);
  void focus(qulonglong window);
  void key(const QString& keys);
  void click(int screen, QPoint at, int button = 1);
  // The window system's close (the title bar's cross under a window manager).
  bool close(qulonglong window);

  // A picture of one X screen.
  QImage shot(int screen);

private:
  QProcessEnvironment env(int screen = 0) const;
  QString buildFile(const QString& name) const;

  QTemporaryDir dir_;
  QProcess xvfb_;
  QString display_;
  QString why_;
  std::unique_ptr<QProcess> board_;
};

}  // namespace xtest
