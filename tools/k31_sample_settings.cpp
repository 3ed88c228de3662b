// k31_sample_settings: writes a first settings file that points the board at the bundled
// samples (ticket plug-in, announcements, chimes), as a user would set them in the options
// dialog. Everything else is what the board starts with. run.sh calls it once, before the
// first start, from the sample folder; delete the settings file to start bare.
//
//   k31_sample_settings SETTINGS_FILE
#include "settings/FirstRunSettings.h"
#include "settings/IniCodec.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QSaveFile>
#include <QScreen>
#include <cstdio>
#include <cstdlib>

namespace {

const char kUsage[] =
    "使い方: k31_sample_settings 設定ファイル\n"
    "  見本の系統 (運賃・放送・チャイム) と整理券プラグインを指す最初の設定ファイルを書きます。\n"
    "  表示器を data/sample で起動するときの相対パスで書きます。\n";

}  // namespace

int main(int argc, char** argv) {
  // The command line first: asking for help must neither need a display nor write a file.
  const QByteArray arg = argc == 2 ? QByteArray(argv[1]) : QByteArray();
  if (arg == "-h" || arg == "--help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc != 2 || arg.isEmpty() || arg.startsWith('-')) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  // The screen only places the windows; without a display the board's own default screen
  // size does, and the board moves windows onto the screen it finds.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
                                   ? QByteArray("offscreen")
                                   : QByteArray("xcb;wayland;offscreen"));
  QGuiApplication app(argc, argv);
  // The samples, relative to the folder the board is started in (data/sample). The fare
  // folder stays empty: the route is found in that folder.
  const FirstRunSettings::Samples samples{QString(), QStringLiteral("../plugins")};
  QScreen* primary = QGuiApplication::platformName() == QLatin1String("offscreen") ? nullptr : app.primaryScreen();
  const QRect screen = primary ? primary->geometry() : QRect(0, 0, 1280, 800);
  const SettingsRecord r = FirstRunSettings::Build(samples, screen);

  QSaveFile out(QString::fromLocal8Bit(argv[1]));
  const QByteArray bytes = IniCodec::encode(r);
  if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
    std::fprintf(stderr, "k31_sample_settings: %s\n", qPrintable(out.errorString()));
    return 1;
  }
  return 0;
}
