// Plug-in texts and files for the plug-in tests: a minimal valid plug-in whose capability
// values and drawing lines a test can change, written into a temporary folder.
#pragma once

#include "plugin/SeirikenPlugin.h"

#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QString>
#include <QTemporaryDir>

namespace plugintest {

inline QString SamplePath(const char* name) {
  return QStringLiteral(K31_SOURCE_DIR "/data/plugins/") + QLatin1String(name);
}

struct PluginText {
  QMap<QString, QString> info = {
      {"Reserved", "0"},  {"PrevWidth", "3000"}, {"PrevHeight", "1500"}, {"CanDate", "1"},
      {"CanTime", "1"},   {"CanKeitou", "1"},    {"CanTeimei", "1"},     {"CanBarcode", "0"},
      {"BarcodeNum", "0"}, {"KeitouMax", "99"},  {"BarcodeMode", "0"},   {"TeiFrom", "1"},
      {"TeiTo", "50"},    {"CorpChange", "0"}};
  QString header = "[Plugin]\nFormat=4SP\nVersion=1\nName=試験用\n";
  QString comment = "試験用の整理券です。";
  QStringList corps;
  QStringList draw = {"Paper color=#FFFFFF", "Text x=30 y=30 text=\"{SeiriNum}\""};

  QString text() const {
    QString s = header + "[PlgInfo]\n";
    for (auto it = info.begin(); it != info.end(); ++it) s += it.key() + "=" + it.value() + "\n";
    s += "[Comment]\n" + comment + "\n";
    if (!corps.isEmpty()) s += "[Corps]\n" + corps.join("\n") + "\n";
    s += "[Draw]\n" + draw.join("\n") + "\n";
    return s;
  }
  QByteArray utf8() const { return text().toUtf8(); }
};

// A folder that lives for one test; plug-in files written into it.
class PluginDir {
public:
  PluginDir() { Seiriken::ClearCache(); }
  ~PluginDir() { Seiriken::ClearCache(); }
  QString write(const QString& name, const QByteArray& bytes) {
    const QString path = dir_.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
    f.close();
    return path;
  }
  QString path(const QString& name) const { return dir_.filePath(name); }

private:
  QTemporaryDir dir_;
};

}  // namespace plugintest
