// k31_sample_settings: writes a first settings file that points the board at the bundled
// samples (ticket plug-in, announcements, chimes), as a user would set them in the options
// dialog. Everything else is what the board starts with. run.sh calls it once, before the
// first start, from the sample folder; delete the settings file to start bare.
//
//   k31_sample_settings SETTINGS_FILE
#include "settings/FirstRunSettings.h"
#include "settings/IniCodec.h"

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
  // The samples, relative to the folder the board is started in (data/sample). The fare
  // folder stays empty: the route is found in that folder.
  const FirstRunSettings::Samples samples{QString(), QStringLiteral("../plugins")};
  const QRect screen = app.primaryScreen() ? app.primaryScreen()->geometry() : QRect(0, 0, 1280, 800);
  const SettingsRecord r = FirstRunSettings::Build(samples, screen);

  QSaveFile out(QString::fromLocal8Bit(argv[1]));
  const QByteArray bytes = IniCodec::encode(r);
  if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
    std::fprintf(stderr, "k31_sample_settings: %s\n", qPrintable(out.errorString()));
    return 1;
  }
  return 0;
}
