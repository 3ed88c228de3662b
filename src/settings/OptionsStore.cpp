// OptionsStore: the side files' text both ways, the typed values, and the one way they are
// read, kept aside and written.
#include "settings/OptionsStore.h"

#include "settings/mdlIniIo.h"
#include "support/ApiLib.h"
#include "support/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>

namespace {

QString latin(const char* s) { return QString::fromUtf8(s); }

// A value goes on one line of its own.
QString oneLine(QString v) {
  v.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
  return v;
}

// At most n UTF-16 units, never half of a character beyond the first plane (𠮷, an emoji).
QString cut(const QString& v, int n) {
  if (v.size() <= n) return v;
  return v.left(n > 0 && v[n - 1].isHighSurrogate() ? n - 1 : n);
}

// Values are trimmed when read; one that would lose its edges, or would read as quoted, is
// written quoted (as QSettings, which wrote voice.ini before, quotes such values).
bool needsQuotes(const QString& v) {
  return !v.isEmpty() && (v.front().isSpace() || v.back().isSpace() || v.front() == QLatin1Char('"'));
}

QString quoted(const QString& v) {
  QString out = QStringLiteral("\"");
  for (QChar c : v) {
    if (c == QLatin1Char('"') || c == QLatin1Char('\\')) out += QLatin1Char('\\');
    out += c;
  }
  return out + QLatin1Char('"');
}

QString unquoted(const QString& v) {
  if (v.size() < 2 || v.front() != QLatin1Char('"') || v.back() != QLatin1Char('"')) return v;
  QString out;
  for (qsizetype i = 1; i + 1 < v.size(); ++i) {
    QChar c = v[i];
    if (c == QLatin1Char('\\') && i + 2 < v.size()) {
      const QChar n = v[++i];
      c = n == QLatin1Char('n') ? QChar(u'\n') : n == QLatin1Char('t') ? QChar(u'\t') : n;
    }
    out += c;
  }
  return out;
}

const OptionsStore::Line* lastOf(const std::vector<OptionsStore::Line>& lines, const char* group,
                                 const char* key) {
  const QString g = latin(group), k = latin(key);
  // A line before any "[group]" counts for every group: files written by hand often have none.
  for (auto it = lines.rbegin(); it != lines.rend(); ++it)
    if (it->key == k && (it->group == g || it->group.isEmpty())) return &*it;
  return nullptr;
}

Problem fileProblem(const QString& what, const QString& path) { return Problem::error(what, path); }

// The same name as a copy would get, "NAME.broken-YYYYMMDD-HHMMSS", by renaming the file itself.
QString moveAside(const QString& path) {
  const QString base =
      path + QStringLiteral(".broken-") + ApiLib::Now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  QString target = base;
  for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n) {
    if (n > 99) return QString();
    target = base + QLatin1Char('-') + QString::number(n);
  }
  return QFile::rename(path, target) ? target : QString();
}

}  // namespace

OptionsStore::OptionsStore(QString folder, QObject* parent) : QObject(parent), folder_(std::move(folder)) {}

QString OptionsStore::folder() const { return folder_.isEmpty() ? mdlIniIo::ConfigDir() : folder_; }

QString OptionsStore::pathOf(const OptionsFile& file) const {
  const QString dir = folder();
  return dir.isEmpty() ? QString() : QDir(dir).filePath(latin(file.name));
}

// ---- the text -------------------------------------------------------------------------------

OptionsStore::Text OptionsStore::decode(const OptionsFile& file, const QByteArray& bytes, const QString& path) {
  Text t;
  t.present = true;
  if (bytes.contains('\0')) {
    t.problems.add(fileProblem(QStringLiteral("文字でないデータがあります"), path));
    return t;
  }
  QByteArray body = bytes;
  if (body.startsWith("\xEF\xBB\xBF")) body.remove(0, 3);
  QStringDecoder utf8(QStringDecoder::Utf8);
  const QString text = utf8(body);
  if (utf8.hasError()) {
    t.problems.add(fileProblem(QStringLiteral("UTF-8 の文字として読めません"), path));
    return t;
  }
  t.readable = true;
  QString group;
  const QStringList lines = text.split(QLatin1Char('\n'));
  for (qsizetype i = 0; i < lines.size(); ++i) {
    // As a save would write it: a tab or other control character never reaches the file, so
    // it counts for nothing when read either.
    const QString line = oneLine(lines[i]).trimmed();
    const int number = int(i + 1);
    if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';'))) continue;
    if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
      group = line.mid(1, line.size() - 2).trimmed();
      continue;
    }
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    const QString key = eq < 0 ? QString() : line.left(eq).trimmed();
    if (key.isEmpty()) {
      t.problems.add(Problem::warning(
          file.layout == OptionsFile::Layout::Lines ? QStringLiteral("「操作名 = キー」の形ではありません")
                                                    : QStringLiteral("「名前=値」の形ではありません"),
          path, number));
      continue;
    }
    t.lines.push_back({group, key, oneLine(unquoted(line.mid(eq + 1).trimmed())), number});
  }
  return t;
}

QByteArray OptionsStore::encode(const OptionsFile& file, const std::vector<Line>& lines) {
  QString out = file.header ? QString::fromUtf8(file.header) : QString();
  auto put = [&out, &file](const Line& l) {
    const QString value = oneLine(l.value);
    const QString shown = needsQuotes(value) ? quoted(value) : value;
    if (file.layout == OptionsFile::Layout::Lines)
      out += oneLine(l.key) + (shown.isEmpty() ? QStringLiteral(" =\n") : QStringLiteral(" = ") + shown + u'\n');
    else
      out += oneLine(l.key) + u'=' + shown + u'\n';
  };
  if (file.layout == OptionsFile::Layout::Lines) {
    for (const Line& l : lines) put(l);
    return out.toUtf8();
  }
  // One section a group, in the order the groups first come.
  QStringList groups;
  for (const Line& l : lines)
    if (!groups.contains(l.group)) groups << l.group;
  for (const QString& g : groups) {
    if (!g.isEmpty()) out += u'[' + oneLine(g) + QStringLiteral("]\n");
    for (const Line& l : lines)
      if (l.group == g) put(l);
  }
  return out.toUtf8();
}

OptionsStore::Text OptionsStore::read(const OptionsFile& file, const QString& path) {
  const ApiLib::FileRead r = ApiLib::ReadRegularFile(path, file.maxBytes);
  if (r.error == ApiLib::FileReadError::Missing) return Text{};
  if (!r.ok()) {
    Text t;
    t.present = true;
    t.problems.add(fileProblem(r.message(file.maxBytes), path));
    return t;
  }
  return decode(file, r.bytes, path);
}

std::optional<Problem> OptionsStore::write(const QString& path, const QByteArray& bytes) {
  // The whole path: the user has to find the folder that is full or closed.
  auto failed = [&path](const QString& why) {
    return fileProblem(QStringLiteral("%1 を保存できませんでした: %2。前のファイルはそのままです")
                           .arg(QDir::toNativeSeparators(path), why),
                       path);
  };
  const QFileInfo info(path);
  // A pipe or device in the file's place is left alone: the save would feed or replace it.
  if (info.exists() && !info.isFile()) return failed(QStringLiteral("通常のファイルではないため、書き換えません"));
  const QString dir = info.absolutePath();
  errno = 0;
  if (!QDir().mkpath(dir)) {
    const int why = errno;
    return failed(QStringLiteral("フォルダー %1 を作れません%2")
                      .arg(QDir::toNativeSeparators(dir),
                           why ? QStringLiteral("（%1）").arg(ApiLib::SystemErrorText(why)) : QString()));
  }
  const mdlIniIo::FileWriter::Result r = mdlIniIo::fileWriter().writeWhole(path, bytes);
  if (r.error.ok()) return std::nullopt;
  Problem p = failed(r.systemError ? ApiLib::SystemErrorText(r.systemError) : r.error.description);
  p.code = r.error.number;
  return p;
}

// ---- typed values ---------------------------------------------------------------------------

int OptionsStore::valueIn(const std::vector<Line>& lines, const IntOption& o) {
  const Line* l = lastOf(lines, o.group, o.key);
  bool ok = false;
  const int v = l ? l->value.toInt(&ok) : 0;
  return ok ? std::clamp(v, o.min, o.max) : o.defaultValue;
}

bool OptionsStore::valueIn(const std::vector<Line>& lines, const BoolOption& o) {
  const Line* l = lastOf(lines, o.group, o.key);
  if (!l) return o.defaultValue;
  const QString v = l->value.toLower();
  if (v == QLatin1String("true") || v == QLatin1String("1")) return true;
  if (v == QLatin1String("false") || v == QLatin1String("0")) return false;
  return o.defaultValue;
}

QString OptionsStore::valueIn(const std::vector<Line>& lines, const TextOption& o) {
  const Line* l = lastOf(lines, o.group, o.key);
  return l ? cut(oneLine(l->value), o.maxChars) : QString::fromUtf8(o.defaultValue);
}

// ---- the files of this store ----------------------------------------------------------------

OptionsStore::FileState& OptionsStore::state(const OptionsFile& file) {
  FileState& s = files_[latin(file.name)];
  if (!s.loaded) load(file);
  return s;
}

const OptionsStore::FileState* OptionsStore::find(const OptionsFile& file) const {
  // Reading a value reads its file once; the store stays what it shows to its users.
  return &const_cast<OptionsStore*>(this)->state(file);
}

const Problems& OptionsStore::load(const OptionsFile& file) {
  FileState& s = files_[latin(file.name)];
  const QString path = pathOf(file);
  mdlIniIo::RemoveStaleSaves(folder(), latin(file.name));
  s.text = path.isEmpty() ? Text{} : read(file, path);
  s.valueProblems = Problems();
  s.keptAs.clear();
  s.loaded = true;
  emit changed(latin(file.name), QString());
  return s.text.problems;
}

bool OptionsStore::unread(const OptionsFile& file) const {
  const FileState& s = *find(file);
  return s.text.present && (!s.text.readable || !s.text.problems.empty() || !s.valueProblems.empty()) &&
         s.keptAs.isEmpty();
}

void OptionsStore::setValueProblems(const OptionsFile& file, Problems problems) {
  state(file).valueProblems = std::move(problems);
}

const Problems& OptionsStore::problems(const OptionsFile& file) const { return find(file)->text.problems; }

bool OptionsStore::fromFile(const OptionsFile& file) const { return find(file)->text.readable; }

const OptionsStore::Text& OptionsStore::text(const OptionsFile& file) const { return find(file)->text; }

QString OptionsStore::keptAs(const OptionsFile& file) const { return find(file)->keptAs; }

const std::vector<OptionsStore::Line>& OptionsStore::lines(const OptionsFile& file) const {
  return find(file)->text.lines;
}

int OptionsStore::value(const IntOption& o) const { return valueIn(lines(*o.file), o); }
bool OptionsStore::value(const BoolOption& o) const { return valueIn(lines(*o.file), o); }
QString OptionsStore::value(const TextOption& o) const { return valueIn(lines(*o.file), o); }

void OptionsStore::setRaw(const OptionsFile& file, const char* group, const char* key, const QString& value) {
  std::vector<Line>& lines = state(file).text.lines;
  const QString g = latin(group), k = latin(key);
  auto same = [&](const Line& l) { return l.key == k && (l.group == g || l.group.isEmpty()); };
  auto at = std::find_if(lines.begin(), lines.end(), same);
  if (at != lines.end() && at->group == g && at->value == value &&
      std::count_if(lines.begin(), lines.end(), same) == 1)
    return;
  if (at == lines.end()) {
    // After the group's last line, so the group stays together.
    auto after = std::find_if(lines.rbegin(), lines.rend(), [&](const Line& l) { return l.group == g; });
    lines.insert(after == lines.rend() ? lines.end() : after.base(), Line{g, k, value, 0});
  } else {
    *at = Line{g, k, value, 0};
    lines.erase(std::remove_if(std::next(at), lines.end(), same), lines.end());
  }
  emit changed(latin(file.name), k);
}

void OptionsStore::set(const IntOption& o, int v) {
  setRaw(*o.file, o.group, o.key, QString::number(std::clamp(v, o.min, o.max)));
}

void OptionsStore::set(const BoolOption& o, bool v) {
  setRaw(*o.file, o.group, o.key, v ? QStringLiteral("true") : QStringLiteral("false"));
}

void OptionsStore::set(const TextOption& o, const QString& v) {
  setRaw(*o.file, o.group, o.key, cut(oneLine(v), o.maxChars));
}

void OptionsStore::setLines(const OptionsFile& file, std::vector<Line> lines) {
  for (Line& l : lines) {
    l.key = oneLine(l.key);
    l.value = oneLine(l.value);
    l.line = 0;
  }
  FileState& s = state(file);
  if (std::equal(s.text.lines.begin(), s.text.lines.end(), lines.begin(), lines.end(),
                 [](const Line& a, const Line& b) { return a.group == b.group && a.key == b.key && a.value == b.value; }))
    return;
  s.text.lines = std::move(lines);
  emit changed(latin(file.name), QString());
}

std::optional<Problem> OptionsStore::save(const OptionsFile& file) {
  FileState& s = state(file);
  const QString path = pathOf(file);
  if (path.isEmpty())
    return fileProblem(QStringLiteral("設定フォルダーがありません（HOME が設定されていません）"), latin(file.name));
  // What the last load could not read must not be lost by this save: a copy of it stays.
  bool moved = false;
  if (unread(file) && QFileInfo(path).isFile()) {
    s.keptAs = mdlIniIo::KeepBroken(path);
    // A file that cannot even be read (no permission) cannot be copied: it moves aside whole.
    if (s.keptAs.isEmpty()) moved = !(s.keptAs = moveAside(path)).isEmpty();
    if (s.keptAs.isEmpty())
      return fileProblem(QStringLiteral("読めなかったファイルを残せないため、書き換えません"), path);
  }
  if (std::optional<Problem> failed = write(path, encode(file, s.text.lines))) {
    // Nothing took its place: the user's file goes back under its own name.
    if (moved && QFile::rename(s.keptAs, path)) s.keptAs.clear();
    return failed;
  }
  // The file now holds what the store holds.
  s.text.present = s.text.readable = true;
  s.text.problems = s.valueProblems = Problems();
  return std::nullopt;
}
