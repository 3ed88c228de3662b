// DisplaySettings: the display file's values, through the side settings store.
#include "settings/DisplaySettings.h"

#include "settings/SideOptions.h"
#include "settings/mdlIniIo.h"

#include <algorithm>

namespace {

using namespace SideOptions;

static_assert(DisplaySettings::MaxFileBytes == DisplayFile.maxBytes);
static_assert(DisplaySettings::MaxMonitorName == Monitor.maxChars);

DisplaySettings fromLines(const std::vector<OptionsStore::Line>& lines) {
  DisplaySettings d;
  d.zoom = OptionsStore::valueIn(lines, Zoom);
  d.fullScreen = OptionsStore::valueIn(lines, FullScreen);
  d.monitor = OptionsStore::valueIn(lines, Monitor);
  d.fitToScreen = OptionsStore::valueIn(lines, FitToScreen);
  return d;
}

}  // namespace

QString DisplaySettings::FilePath() { return OptionsStore().pathOf(DisplayFile); }

DisplaySettings DisplaySettings::From(const OptionsStore& store) {
  DisplaySettings d;
  d.zoom = store.value(Zoom);
  d.fullScreen = store.value(FullScreen);
  d.monitor = store.value(Monitor);
  d.fitToScreen = store.value(FitToScreen);
  return d;
}

void DisplaySettings::To(OptionsStore& store) const {
  store.set(Zoom, zoom);
  store.set(FullScreen, fullScreen);
  store.set(Monitor, monitor);
  store.set(FitToScreen, fitToScreen);
}

std::optional<Problem> DisplaySettings::Save(OptionsStore& store) const {
  To(store);
  return store.save(DisplayFile);
}

QByteArray DisplaySettings::Encode() const {
  std::vector<OptionsStore::Line> lines;
  auto line = [&lines](const auto& o, const QString& v) { lines.push_back({QString::fromUtf8(o.group), QString::fromUtf8(o.key), v, 0}); };
  line(Zoom, QString::number(std::clamp(zoom, Zoom.min, Zoom.max)));
  line(FullScreen, fullScreen ? QStringLiteral("true") : QStringLiteral("false"));
  line(Monitor, monitor);
  line(FitToScreen, fitToScreen ? QStringLiteral("true") : QStringLiteral("false"));
  return OptionsStore::encode(DisplayFile, lines);
}

DisplaySettings DisplaySettings::Decode(const QByteArray& bytes) {
  return fromLines(OptionsStore::decode(DisplayFile, bytes.left(MaxFileBytes)).lines);
}

DisplaySettings DisplaySettings::Load(QString* problem) { return Load(FilePath(), problem); }

DisplaySettings DisplaySettings::Load(const QString& path, QString* problem) {
  const OptionsStore::Text t = OptionsStore::read(DisplayFile, path);
  if (problem) *problem = t.problems.hasError() ? t.problems.text() : QString();
  return fromLines(t.lines);
}

bool DisplaySettings::Save(QString* problem) const { return Save(FilePath(), problem); }

bool DisplaySettings::Save(const QString& path, QString* problem) const {
  const std::optional<Problem> failed = OptionsStore::write(path, Encode());
  if (problem) *problem = failed ? failed->text() : QString();
  return !failed;
}
