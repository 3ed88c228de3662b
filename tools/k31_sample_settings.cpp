// k31_sample_settings: writes a first settings file that points the board at the bundled
// samples (ticket plug-in, announcements, chimes), as a user would set them in the options
// dialog, with the look of the board in a bus: amber lamps behind smoked glass, and a stop name
// that rolls slowly enough to be read. Everything else is what the board starts with. run.sh
// calls it once, before the first start, from the sample folder; delete the settings file to
// start bare, in the board's own default colours.
//
//   k31_sample_settings SETTINGS_FILE
#include "settings/IniCodec.h"
#include "settings/Looks.h"
#include "settings/SettingsRecord.h"
#include "support/ApiLib.h"

#include <QGuiApplication>
#include <QSaveFile>
#include <QScreen>
#include <cstdio>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "使い方: k31_sample_settings 設定ファイル\n");
    return 2;
  }
  SettingsRecord r = SettingsRecord::DesignDefaults();
  // What the model sets before any file is read.
  r.panel.UseSeiriNumAuto = 1;
  r.panel.SeiriNumColor = {0x008000, 0x00C000, 0x00C000};
  // The samples, relative to the folder the board is started in (data/sample). The fare
  // folder stays empty: the route is found in that folder.
  r.sound.RouteSetSound = QStringLiteral("route_set.wav");
  r.sound.StepSound = QStringLiteral("step.wav");
  r.sound.PreTapeSound = QStringLiteral("pre_tape.wav");
  r.seiriken.UseSeiriPrev = 1;
  r.seiriken.SeiriPlgFile = QStringLiteral("../plugins/Barcode.4SP");
  // Windows where a first start puts them: the panel top-left, the console bottom-right.
  const QRect screen = app.primaryScreen() ? app.primaryScreen()->geometry() : QRect(0, 0, 1280, 800);
  const QSize console(ApiLib::TwipsToPx(5385), 430);
  r.ctl.CtlLeft = ApiLib::PxToTwips(screen.width() - console.width());
  r.ctl.CtlTop = ApiLib::PxToTwips(screen.height() - console.height());
  // The strip moves Speed / 200 pixels a pass at 5000 passes a second: 4 is 100 pixels, about
  // three characters, a second.
  r.ctl.ChimeiSpeed = 4;
  r.ctl.ChimeiScrollWait = 1500;
  Looks::Apply(*Looks::Find(Looks::LedAmber), r);

  QSaveFile out(QString::fromLocal8Bit(argv[1]));
  const QByteArray bytes = IniCodec::encode(r);
  if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
    std::fprintf(stderr, "k31_sample_settings: %s\n", qPrintable(out.errorString()));
    return 1;
  }
  return 0;
}
