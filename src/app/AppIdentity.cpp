// AppIdentity: names and icon the desktop groups the windows by.
#include "app/AppIdentity.h"

#include <QDir>
#include <QGuiApplication>
#include <cstdlib>

namespace AppIdentity {

void PrepareWindowClass() {
  // A resource name the user set (RESOURCE_NAME, or -name on the command line) still wins.
  const char* given = std::getenv("RESOURCE_NAME");
  if (!given || !*given) ::setenv("RESOURCE_NAME", kResourceName, 1);
}

void Apply(QGuiApplication& app) {
  QCoreApplication::setApplicationName(QString::fromLatin1(kAppName));
  QGuiApplication::setDesktopFileName(QString::fromLatin1(kAppId));
  app.setWindowIcon(WindowIcon());
}

QIcon WindowIcon() {
  // The build renders the icon at every theme size into the program's resources, one folder a
  // size ("16x16", "32x32" ...).
  QIcon icon;
  const QString root = QStringLiteral(":/k31/icons");
  const QString file = QString::fromLatin1(kAppId) + QStringLiteral(".png");
  for (const QString& size : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
    icon.addFile(root + QLatin1Char('/') + size + QLatin1Char('/') + file);
  if (!icon.isNull()) return icon;
  return QIcon::fromTheme(QString::fromLatin1(kAppId));
}

}  // namespace AppIdentity
