// AppIdentity: names and icon the desktop groups the windows by.
#include "app/AppIdentity.h"

#include <QDir>
#include <QGuiApplication>
#include <QImageReader>
#include <QPixmap>
#include <cstdlib>

namespace AppIdentity {

void PrepareWindowClass() {
  // A resource name the user set (RESOURCE_NAME, or -name on the command line) still wins.
  const char* given = std::getenv("RESOURCE_NAME");
  if (!given || !*given) ::setenv("RESOURCE_NAME", kResourceName, 1);
}

void Apply() {
  QCoreApplication::setApplicationName(QString::fromLatin1(kAppName));
  QGuiApplication::setDesktopFileName(QString::fromLatin1(kAppId));
}

QList<QImage> WindowIconImages() {
  // The build renders the icon at every theme size into the program's resources, one folder a
  // size ("16x16", "32x32" ...).
  QList<QImage> images;
  const QString root = QStringLiteral(":/k31/icons");
  const QString file = QString::fromLatin1(kAppId) + QStringLiteral(".png");
  // A window's icon is shown at title-bar and task-switcher sizes; each size is decoded at
  // start, and the launcher's large ones come from the installed theme icon instead.
  constexpr int kLargestWindowIcon = 128;
  for (const QString& size : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    if (size.section(QLatin1Char('x'), 0, 0).toInt() > kLargestWindowIcon) continue;
    QImageReader reader(root + QLatin1Char('/') + size + QLatin1Char('/') + file);
    for (QImage image; reader.read(&image);) images.append(image);
  }
  return images;
}

QIcon WindowIcon(const QList<QImage>& images) {
  QIcon icon;
  for (const QImage& image : images) icon.addPixmap(QPixmap::fromImage(image));
  if (!icon.isNull()) return icon;
  return QIcon::fromTheme(QString::fromLatin1(kAppId));
}

QIcon WindowIcon() { return WindowIcon(WindowIconImages()); }

}  // namespace AppIdentity
