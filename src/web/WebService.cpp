// WebService: finding and opening the server's module.
#include "web/WebService.h"

#include "support/SharedLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace web {

QStringList ModuleCandidates() {
  const QString dir = QCoreApplication::applicationDirPath();
  return {dir + QLatin1Char('/') + QLatin1String(kModuleName),
          QDir::cleanPath(dir + QStringLiteral("/" K31_WEB_MODULE_FROM_BIN "/") + QLatin1String(kModuleName))};
}

std::unique_ptr<Service> OpenService(const ServiceHost& host, QString* why) {
  static ServiceEntry entry = nullptr;
  static QString problem;
  static bool tried = false;
  if (!tried) {
    tried = true;
    QString path;
    for (const QString& candidate : ModuleCandidates()) {
      const QFileInfo info(candidate);
      if (info.isFile()) {
        path = info.canonicalFilePath();
        break;
      }
    }
    if (path.isEmpty()) {
      problem = QStringLiteral("Web サーバーのモジュール %1 がありません（%2）")
                    .arg(QLatin1String(kModuleName), ModuleCandidates().join(QStringLiteral("、")));
    } else if (void* handle = SharedLibrary::Open(QFile::encodeName(path).constData(), &problem)) {
      if (!SharedLibrary::Resolve(handle, kServiceEntry, entry))
        problem = QStringLiteral("%1 はこの盤のモジュールではありません").arg(path);
    }
  }
  if (!entry) {
    if (why) *why = problem;
    return nullptr;
  }
  std::unique_ptr<Service> service(entry(kServiceInterface, &host));
  if (!service && why) *why = QStringLiteral("Web サーバーのモジュールが別の版のものです");
  return service;
}

}  // namespace web
