// SinkModule: finds the module beside the program (a build) or in the installed library folder.
#include "record/SinkModule.h"

#include "support/SharedLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace record {

namespace {

constexpr const char* kModuleName = "libk31_record.so";

using NewSinkFunction = VideoSink* (*)();

struct Loaded {
  NewSinkFunction create = nullptr;
  QString why;
};

const Loaded& module() {
  static const Loaded loaded = [] {
    Loaded l;
    QStringList places;
    if (QCoreApplication::instance()) places << QCoreApplication::applicationDirPath();
#ifdef K31_RECORD_MODULE_DIR
    places << QStringLiteral(K31_RECORD_MODULE_DIR);
#endif
    QStringList tried;
    for (const QString& dir : places) {
      const QString path = QDir(dir).filePath(QLatin1String(kModuleName));
      if (!QFileInfo(path).isFile()) continue;
      QString why;
      void* handle = SharedLibrary::Open(QFile::encodeName(path).constData(), &why);
      if (!handle) {
        tried << why;
        continue;
      }
      if (SharedLibrary::Resolve(handle, "k31_record_new_sink", l.create)) return l;
      tried << QStringLiteral("%1 に k31_record_new_sink がありません").arg(path);
    }
    l.why = tried.isEmpty() ? QStringLiteral("録画の部品 (%1) が見つかりません").arg(QLatin1String(kModuleName))
                            : QStringLiteral("録画の部品を開けません: %1").arg(tried.join(QStringLiteral("; ")));
    return l;
  }();
  return loaded;
}

}  // namespace

std::unique_ptr<VideoSink> NewSink(QString* why) {
  const Loaded& m = module();
  if (!m.create) {
    if (why) *why = m.why;
    return nullptr;
  }
  return std::unique_ptr<VideoSink>(m.create());
}

}  // namespace record
