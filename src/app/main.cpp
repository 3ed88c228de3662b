// K31_000: the fare display board simulator.
#include "app/AppIdentity.h"
#include "app/CommandLine.h"
#include "app/Program.h"
#include "app/SignalWatcher.h"
#include "app/StartupProbe.h"
#include "app/StartupWarmUp.h"
#include "console/frmCtl.h"
#include "panel/Form1.h"
#include "web/WebService.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QSessionManager>
#include <QTranslator>
#include <cstdio>
#include <future>

int main(int argc, char** argv) {
  // --help, --version, a wrong option and a missing display end here, before any window.
  if (const auto code = CommandLine::Handle(argc, argv)) return *code;
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  const CommandLine::Options startOptions = CommandLine::Parse(arguments);
  const RideStart::Request rideRequest = startOptions.ride;
  // The font configuration and the session bus, begun while the display is connected (which
  // takes longer): the windows need both. The windows' icon is decoded after the fonts, while
  // the windows are built, and given before the first is shown.
  std::packaged_task<QList<QImage>()> decodeIcon(AppIdentity::WindowIconImages);
  std::future<QList<QImage>> iconImages = decodeIcon.get_future();
  StartupWarmUp warmUp;
  AppIdentity::PrepareWindowClass();
  CommandLine::GuardPlatformStart();
  QApplication app(argc, argv);
  CommandLine::EndPlatformGuard();
  warmUp.applicationReady([&decodeIcon] { decodeIcon(); });
  AppIdentity::Apply();
  // The board speaks Japanese whatever the desktop's language: Qt's own buttons too
  // ("はい" / "いいえ" on the quit question, "キャンセル" in the choosers).
  QTranslator qtJapanese;
  if (qtJapanese.load(QStringLiteral("qtbase_ja"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    app.installTranslator(&qtJapanese);
  app.setQuitOnLastWindowClosed(false);
  warmUp.waitForFontConfig();
  // A recording runs the ride on a clock of its own, off screen, and ends when it is written.
  if (startOptions.record.on) {
    app.setWindowIcon(AppIdentity::WindowIcon(iconImages.get()));
    warmUp.finish();
    return RecordStart::Run(startOptions.record, rideRequest);
  }
  Program program;
  // Also when the end comes from outside (a signal, the session's end), with the console up and
  // perhaps a dialog open: the decision is made. quit() would first close every visible window,
  // and the console would ask its question again; exit() ends every event loop as it stands.
  QObject::connect(&program, &Program::finished, &app, [](int code) { QCoreApplication::exit(code); });
  StartupProbe::QuitWhenDrawnIfAsked({&program.panel(), &program.console()});
  app.setWindowIcon(AppIdentity::WindowIcon(iconImages.get()));
  program.Start();
  warmUp.finish();
  // A kiosk that boots into a ride: a route or trip that is not there is a message and an exit,
  // never a board standing silent.
  if (const QString why = RideStart::Start(program, rideRequest); !why.isEmpty()) {
    std::fprintf(stderr, "K31_000: %s\n", why.toLocal8Bit().constData());
    return 1;
  }
  if (!startOptions.record.live.isEmpty()) {
    const QString why = program.StartLiveRecording(startOptions.record.live, startOptions.record.force,
                                                   startOptions.record.fps);
    if (!why.isEmpty()) {
      std::fprintf(stderr, "K31_000: %s\n", why.toLocal8Bit().constData());
      return 1;
    }
  }
  if (const CommandLine::Options o = CommandLine::Parse(app.arguments().mid(1)); o.serve) {
    QString why;
    if (!program.StartServer(o.serveAddress, o.servePort, &why)) {
      std::fprintf(stderr, "K31_000: %s\n", why.toLocal8Bit().constData());
      return 1;
    }
    // The operator who started the board is told where to look and how to pair a phone, as
    // the console will show it; nothing else hears the codes.
    const QString host = o.serveAddress == QLatin1String("0.0.0.0") ? QStringLiteral("<この機械のアドレス>") : o.serveAddress;
    std::fprintf(stdout, "K31_000: 表示 %s\nK31_000: 操作 (電話で一度開く) %s\n",
                 program.server()->viewUrl(host).toLocal8Bit().constData(),
                 program.server()->pairingUrl(host).toLocal8Bit().constData());
    std::fflush(stdout);
  }
  // Ended from outside (kill, Ctrl+C, a closed terminal, systemctl stop, the desktop session's
  // end), the board ends as a Yes to the quit question ends it, settings saved, and a save that
  // fails says why on the error stream and in the exit code instead of waiting at a box. Only once it
  // has started: a start held at a message box about an unreadable settings file must not save
  // over that file.
  SignalWatcher signalWatcher;
  QObject::connect(&signalWatcher, &SignalWatcher::terminationRequested, &program, &Program::EndFromOutside);
  QObject::connect(&app, &QGuiApplication::commitDataRequest, &program,
                   [&program](QSessionManager&) { program.Shutdown(); });
  return app.exec();
}
