// Fare data files for the console tests: built in a temporary folder from a few lines.
#pragma once

#include "route/DataIo.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <vector>

namespace consoletest {

// Stop g of a made-up route: name "停留所g", ticket g, fare for ticket k = 100 + 10g + k
// while k <= g, else 0; data column 60 = g.
inline DataIo::StopRecord MakeStop(int g) {
  DataIo::StopRecord r;
  r.Chimei = QStringLiteral("停留所%1").arg(g);
  r.SeiriNum = int16_t(g);
  for (int k = 1; k <= 50; ++k) r.Col[size_t(k)] = k <= g ? int16_t(100 + 10 * g + k) : 0;
  r.Col[60] = int16_t(g);
  return r;
}

inline std::vector<DataIo::StopRecord> MakeStops(int count) {
  std::vector<DataIo::StopRecord> v;
  for (int g = 1; g <= count; ++g) v.push_back(MakeStop(g));
  return v;
}

inline QByteArray Int16Bytes(int16_t v) {
  QByteArray b;
  b.append(char(uint16_t(v) & 0xFF));
  b.append(char(uint16_t(v) >> 8));
  return b;
}

// A folder of fare data files that goes away with the test.
class FareDir {
public:
  FareDir() { dir_.setAutoRemove(true); }
  QString path() const { return dir_.path(); }
  void write(const QString& name, const QByteArray& bytes) const {
    QFile f(QDir(dir_.path()).filePath(name));
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
  }
  void writeStops(const QString& route, int count) const {
    write(route + QStringLiteral(".hy3"), DataIo::EncodeFareData(MakeStops(count)));
  }

private:
  QTemporaryDir dir_;
};

}  // namespace consoletest
