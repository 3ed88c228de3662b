// CommandLine: the options, the usage and version texts, the display check.
#include "app/CommandLine.h"

#include <QHostAddress>

#include <QtGlobal>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace CommandLine {

namespace {

const char* const kProgram = "K31_000";

// Qt's command-line options (QGuiApplication, QApplication and the X11 platform), without the
// leading "-"; Qt accepts them with one dash or two.
struct QtOption {
  std::string_view name;
  bool takesValue;
};
constexpr std::array<QtOption, 23> kQtOptions{{
    {"platform", true},     {"platformpluginpath", true}, {"platformtheme", true},
    {"plugin", true},       {"qwindowgeometry", true},    {"geometry", true},
    {"qwindowtitle", true}, {"title", true},              {"qwindowicon", true},
    {"icon", true},         {"display", true},            {"name", true},
    {"visual", true},       {"style", true},              {"stylesheet", true},
    {"session", true},      {"qmljsdebugger", true},      {"reverse", false},
    {"nograb", false},      {"dograb", false},            {"sync", false},
    {"cmap", false},        {"widgetcount", false},
}};

const QtOption* findQtOption(std::string_view name) {
  for (const QtOption& o : kQtOptions)
    if (o.name == name) return &o;
  return nullptr;
}

void print(FILE* stream, const QString& text) {
  std::fputs(text.toLocal8Bit().constData(), stream);
}

bool isX11(const QString& platform) { return platform == QLatin1String("xcb"); }
bool isWayland(const QString& platform) { return platform.startsWith(QLatin1String("wayland")); }

// The guard's state: Qt's messages while the platform starts, and the handler it replaced.
QtMessageHandler previousHandler = nullptr;
QStringList heldMessages;
bool guarding = false;

void guardHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtFatalMsg) {
    const QByteArray display = qgetenv("DISPLAY");
    const QString where = display.isEmpty() ? QString()
                                            : QStringLiteral(" (DISPLAY=%1)").arg(QString::fromLocal8Bit(display));
    print(stderr, QStringLiteral("%1: 画面に接続できません%2。ウィンドウを開けません。\n")
                      .arg(QLatin1String(kProgram), where));
    std::fflush(stderr);
    std::_Exit(1);
  }
  heldMessages << qFormatLogMessage(type, context, message);
}

}  // namespace

Options Parse(const QStringList& arguments) {
  Options o;
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& a = arguments[i];
    if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
      o.help = true;
      return o;
    }
    if (a == QLatin1String("-v") || a == QLatin1String("--version")) {
      o.version = true;
      return o;
    }
    QString name = a;
    if (name.startsWith(QLatin1String("--"))) name.remove(0, 2);
    else if (name.startsWith(QLatin1Char('-'))) name.remove(0, 1);
    else {
      o.error = QStringLiteral("引数「%1」は使えません。").arg(a);
      return o;
    }
    QString value;
    bool hasValue = false;
    if (const qsizetype eq = name.indexOf(QLatin1Char('=')); eq > 0) {
      value = name.mid(eq + 1);
      name.truncate(eq);
      hasValue = true;
    }
    QString rideError;
    if (RideStart::Take(name, hasValue, value, arguments, i, o.ride, rideError)) {
      if (!rideError.isEmpty()) {
        o.error = rideError;
        return o;
      }
      continue;
    }
    QString recordError;
    if (RecordStart::Take(name, hasValue, value, arguments, i, o.record, recordError)) {
      if (!recordError.isEmpty()) {
        o.error = recordError;
        return o;
      }
      continue;
    }
    if (name == QLatin1String("serve")) {
      if (!hasValue) {
        if (i + 1 >= arguments.size()) {
          o.error = QStringLiteral("オプション「%1」には値が必要です。").arg(a);
          return o;
        }
        value = arguments[++i];
      }
      // [ADDRESS:]PORT; an IPv6 address in brackets: [::1]:8080.
      QString address = o.serveAddress, port = value;
      if (const qsizetype colon = value.lastIndexOf(QLatin1Char(':')); colon >= 0) {
        address = value.left(colon);
        port = value.mid(colon + 1);
        if (address.startsWith(QLatin1Char('[')) && address.endsWith(QLatin1Char(']')))
          address = address.mid(1, address.size() - 2);
      }
      bool ok = false;
      const uint n = port.toUInt(&ok);
      if (!ok || n == 0 || n > 65535 || address.isEmpty() || QHostAddress(address).isNull()) {
        o.error = QStringLiteral("「%1」はアドレスとポートとして読めません（例: 8080、0.0.0.0:8080）。").arg(value);
        return o;
      }
      o.serve = true;
      o.serveAddress = address;
      o.servePort = quint16(n);
      continue;
    }
    const QByteArray key = name.toLatin1();
    const QtOption* q = findQtOption(std::string_view(key.constData(), size_t(key.size())));
    if (!q || (hasValue && !q->takesValue)) {
      o.error = QStringLiteral("オプション「%1」はありません。").arg(a);
      return o;
    }
    if (q->takesValue && !hasValue) {
      if (i + 1 >= arguments.size()) {
        o.error = QStringLiteral("オプション「%1」には値が必要です。").arg(a);
        return o;
      }
      value = arguments[++i];
    }
    if (q->name == "platform") o.platform = value;
    if (q->name == "display") o.display = true;
  }
  o.error = RideStart::Check(o.ride);
  if (o.error.isEmpty()) o.error = RecordStart::Check(o.record, o.ride);
  return o;
}

QString Usage() {
  return QStringLiteral(
      "使い方: K31_000 [オプション]\n"
      "  路線バスの運賃表示器 (型番 K31) のシミュレーターを起動します。\n"
      "  -h, --help     この説明を表示して終了します。\n"
      "  -v, --version  版数を表示して終了します。\n"
      "  --serve [ADDRESS:]PORT\n"
      "                 ブラウザーで見られるようにします (/board は表示、/console は操作)。\n"
      "                 アドレスを書かなければ 127.0.0.1 (このコンピューターだけ) です。\n") +
         RideStart::Usage() + RecordStart::Usage() +
         QStringLiteral(
      "\n"
      "Qt の標準のオプション (-platform, -display, -style など) もそのまま使えます。\n"
      "設定ファイルはプログラムと同じフォルダーの K31_000.in4、そこに書き込めないとき\n"
      "(インストールしたとき) は ~/.config/K31/K31_000.in4 です。\n");
}

QString VersionText() {
  return QStringLiteral("%1 %2.%3.%4 (Qt %5)\n")
      .arg(QLatin1String(kProgram))
      .arg(K31_VERSION_MAJOR)
      .arg(K31_VERSION_MINOR)
      .arg(K31_VERSION_PATCH)
      .arg(QLatin1String(qVersion()));
}

QString DisplayProblem(const Options& options, const Environment& env) {
  const bool x11 = options.display || !env("DISPLAY").isEmpty();
  const bool wayland = !env("WAYLAND_DISPLAY").isEmpty();
  const QString wanted = options.platform.isEmpty() ? QString::fromLocal8Bit(env("QT_QPA_PLATFORM"))
                                                    : options.platform;
  QStringList platforms;
  // A list of platforms to try in turn; each may carry options after a colon.
  for (const QString& entry : wanted.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    const QString name = entry.section(QLatin1Char(':'), 0, 0).trimmed();
    if (!name.isEmpty()) platforms << name;
  }
  if (platforms.isEmpty()) {
    if (x11 || wayland) return QString();
    return QStringLiteral("%1: ウィンドウを開く画面がありません (DISPLAY も WAYLAND_DISPLAY も"
                          "設定されていません)。デスクトップの中で起動してください。")
        .arg(QLatin1String(kProgram));
  }
  for (const QString& p : platforms) {
    // Every other platform (offscreen, a frame buffer, VNC ...) brings its own screen.
    if (isX11(p) ? x11 : isWayland(p) ? wayland : true) return QString();
  }
  return QStringLiteral("%1: ウィンドウを開く画面がありません (プラットフォーム %2 に必要な %3 が"
                        "設定されていません)。")
      .arg(QLatin1String(kProgram), platforms.join(QLatin1Char(';')),
           isX11(platforms.first()) ? QStringLiteral("DISPLAY") : QStringLiteral("WAYLAND_DISPLAY"));
}

std::optional<int> Handle(int argc, char** argv) {
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  const Options o = Parse(arguments);
  if (o.help) {
    print(stdout, Usage());
    return 0;
  }
  if (o.version) {
    print(stdout, VersionText());
    return 0;
  }
  if (!o.error.isEmpty()) {
    print(stderr, QStringLiteral("%1: %2\n").arg(QLatin1String(kProgram), o.error));
    print(stderr, Usage());
    return 2;
  }
  // A recording paints off screen: it needs no display.
  if (o.record.on && o.platform.isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  const QString problem = DisplayProblem(o, [](const char* name) { return qgetenv(name); });
  if (!problem.isEmpty()) {
    print(stderr, problem + QLatin1Char('\n'));
    return 1;
  }
  return std::nullopt;
}

void GuardPlatformStart() {
  if (guarding) return;
  guarding = true;
  heldMessages.clear();
  previousHandler = qInstallMessageHandler(guardHandler);
}

void EndPlatformGuard() {
  if (!guarding) return;
  guarding = false;
  qInstallMessageHandler(previousHandler);
  for (const QString& line : std::as_const(heldMessages)) print(stderr, line + QLatin1Char('\n'));
  heldMessages.clear();
}

}  // namespace CommandLine
