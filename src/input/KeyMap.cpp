// KeyMap: the actions, the default keys, key names, the key decision and the key file.
#include "input/KeyMap.h"

#include "sound/Speech.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QSaveFile>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::array<KeyActionInfo, kKeyActionCount> kActions{{
    {KeyAction::DataForward, "DataForward", "データ送り"},
    {KeyAction::DataBack, "DataBack", "データ戻し"},
    {KeyAction::Digit0, "Digit0", "数字 0"},
    {KeyAction::Digit1, "Digit1", "数字 1"},
    {KeyAction::Digit2, "Digit2", "数字 2"},
    {KeyAction::Digit3, "Digit3", "数字 3"},
    {KeyAction::Digit4, "Digit4", "数字 4"},
    {KeyAction::Digit5, "Digit5", "数字 5"},
    {KeyAction::Digit6, "Digit6", "数字 6"},
    {KeyAction::Digit7, "Digit7", "数字 7"},
    {KeyAction::Digit8, "Digit8", "数字 8"},
    {KeyAction::Digit9, "Digit9", "数字 9"},
    {KeyAction::Route, "Route", "系統"},
    {KeyAction::Section, "Section", "区間"},
    {KeyAction::Reset, "Reset", "リセット"},
    {KeyAction::TakeBack, "TakeBack", "最後の数字を消す"},
    {KeyAction::ClearEntry, "ClearEntry", "入力を消す"},
    {KeyAction::SwitchPanel, "SwitchPanel", "入力パネルの切り替え（リスト／テンキー）"},
    {KeyAction::TapeNext, "TapeNext", "放送 送り"},
    {KeyAction::TapeBack, "TapeBack", "放送 戻し"},
    {KeyAction::TapeStop, "TapeStop", "放送 ■（停止）"},
    {KeyAction::DisplayClear, "DisplayClear", "表示消去"},
    {KeyAction::LateNight, "LateNight", "深夜料金"},
    {KeyAction::Backlight, "Backlight", "バックライト（OFF→ON1→ON2）"},
    {KeyAction::PreviewCopy, "PreviewCopy", "整理券プレビューのコピー"},
    {KeyAction::Timetable, "Timetable", "時刻表で運行"},
}};

constexpr Qt::KeyboardModifiers kKeptModifiers = Qt::ShiftModifier | Qt::ControlModifier |
                                                 Qt::AltModifier | Qt::MetaModifier |
                                                 Qt::KeypadModifier;

QKeyCombination K(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  return QKeyCombination(mods, key);
}

bool isModifierKey(int key) {
  switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_Mode_switch:
      return true;
    default:
      return false;
  }
}

bool usable(QKeyCombination k) {
  const int key = int(k.key());
  return key != 0 && key != Qt::Key_unknown && !isModifierKey(key) &&
         (k.keyboardModifiers() & ~kKeptModifiers) == Qt::NoModifier;
}

QString fileProblem(const QString& path, const QString& why) {
  return QStringLiteral("キー設定ファイル %1 を使えません（%2）。既定のキーを使っています。")
      .arg(QDir::toNativeSeparators(path), why);
}

}  // namespace

const std::array<KeyActionInfo, kKeyActionCount>& KeyActions() { return kActions; }

const KeyActionInfo& InfoOf(KeyAction a) { return kActions[size_t(a)]; }

std::optional<KeyAction> ActionFromId(const QString& id) {
  for (const KeyActionInfo& info : kActions)
    if (id == QLatin1String(info.id)) return info.action;
  return std::nullopt;
}

int DigitOf(KeyAction a) {
  const int d = int(a) - int(KeyAction::Digit0);
  return d >= 0 && d <= 9 ? d : -1;
}

// ---- KeyMap ------------------------------------------------------------------------------

KeyMap KeyMap::Defaults() {
  KeyMap m;
  auto set = [&m](KeyAction a, std::initializer_list<QKeyCombination> keys) {
    for (QKeyCombination k : keys) m.assign(a, k);
  };
  // A presenter clicker sends PageDown / PageUp, some send the arrows.
  set(KeyAction::DataForward, {K(Qt::Key_PageDown), K(Qt::Key_Right)});
  set(KeyAction::DataBack, {K(Qt::Key_PageUp), K(Qt::Key_Left)});
  for (int d = 0; d <= 9; ++d)
    set(DigitAction(d), {K(Qt::Key(Qt::Key_0 + d)), K(Qt::Key(Qt::Key_0 + d), Qt::KeypadModifier)});
  // On the number pad "/" sits above 7, "-" beside it; "-" also parts route and section on
  // the keypad's display.
  set(KeyAction::Route, {K(Qt::Key_Slash), K(Qt::Key_Slash, Qt::KeypadModifier)});
  set(KeyAction::Section, {K(Qt::Key_Minus), K(Qt::Key_Minus, Qt::KeypadModifier)});
  set(KeyAction::Reset, {K(Qt::Key_Return), K(Qt::Key_Enter, Qt::KeypadModifier)});
  set(KeyAction::TakeBack, {K(Qt::Key_Backspace)});
  set(KeyAction::ClearEntry, {K(Qt::Key_Escape), K(Qt::Key_Delete)});
  set(KeyAction::SwitchPanel, {K(Qt::Key_F6)});
  set(KeyAction::TapeBack, {K(Qt::Key_F7), K(Qt::Key_MediaPrevious)});
  set(KeyAction::TapeNext, {K(Qt::Key_F8), K(Qt::Key_MediaNext), K(Qt::Key_MediaPlay)});
  set(KeyAction::TapeStop, {K(Qt::Key_F9), K(Qt::Key_MediaStop)});
  set(KeyAction::DisplayClear, {K(Qt::Key_F2)});
  set(KeyAction::LateNight, {K(Qt::Key_F3)});
  set(KeyAction::Backlight, {K(Qt::Key_F4)});
  set(KeyAction::PreviewCopy, {K(Qt::Key_C, Qt::ControlModifier)});
  set(KeyAction::Timetable, {K(Qt::Key_T, Qt::ControlModifier)});
  return m;
}

bool KeyMap::assign(KeyAction a, QKeyCombination key, std::optional<KeyAction>* takenFrom) {
  if (takenFrom) takenFrom->reset();
  const std::optional<KeyAction> had = holder(key);
  if (had == a) return true;
  if (keys_[size_t(a)].size() >= kMaxKeysPerAction) return false;
  if (had) {
    keys_[size_t(*had)].removeAll(key);
    if (takenFrom) *takenFrom = had;
  }
  keys_[size_t(a)].append(key);
  return true;
}

void KeyMap::remove(KeyAction a, QKeyCombination key) { keys_[size_t(a)].removeAll(key); }

std::optional<KeyAction> KeyMap::holder(QKeyCombination key) const {
  for (int a = 0; a < kKeyActionCount; ++a)
    if (keys_[size_t(a)].contains(key)) return KeyAction(a);
  return std::nullopt;
}

std::optional<KeyAction> KeyMap::actionFor(QKeyCombination key) const {
  if (std::optional<KeyAction> a = holder(key)) return a;
  if (key.keyboardModifiers() & Qt::KeypadModifier)
    return holder(QKeyCombination(key.keyboardModifiers() & ~Qt::KeypadModifier, key.key()));
  return std::nullopt;
}

// ---- names -------------------------------------------------------------------------------

QString KeyName(QKeyCombination key) { return QKeySequence(key).toString(QKeySequence::PortableText); }

std::optional<QKeyCombination> KeyFromName(const QString& name) {
  const QString t = name.trimmed();
  if (t.isEmpty() || t.size() > 64) return std::nullopt;
  const QKeySequence seq = QKeySequence::fromString(t, QKeySequence::PortableText);
  if (seq.count() != 1) return std::nullopt;
  const QKeyCombination k = seq[0];
  if (!usable(k)) return std::nullopt;
  return k;
}

QString KeyText(QKeyCombination key) {
  QString prefix;
  const Qt::KeyboardModifiers m = key.keyboardModifiers();
  if (m & Qt::ControlModifier) prefix += QStringLiteral("Ctrl+");
  if (m & Qt::AltModifier) prefix += QStringLiteral("Alt+");
  if (m & Qt::MetaModifier) prefix += QStringLiteral("Meta+");
  if (m & Qt::ShiftModifier) prefix += QStringLiteral("Shift+");
  if (m & Qt::KeypadModifier) prefix += QStringLiteral("テンキー");
  QString name;
  switch (key.key()) {
    case Qt::Key_Right: name = QStringLiteral("→"); break;
    case Qt::Key_Left: name = QStringLiteral("←"); break;
    case Qt::Key_Up: name = QStringLiteral("↑"); break;
    case Qt::Key_Down: name = QStringLiteral("↓"); break;
    case Qt::Key_Return:
    case Qt::Key_Enter: name = QStringLiteral("Enter"); break;
    default: name = QKeySequence(QKeyCombination(key.key())).toString(QKeySequence::PortableText);
  }
  return prefix + name;
}

QString KeysText(const QList<QKeyCombination>& keys) {
  QStringList parts;
  for (QKeyCombination k : keys) parts << KeyText(k);
  return parts.join(QStringLiteral("、"));
}

QString WithKeys(const QString& tip, const QList<QKeyCombination>& keys) {
  if (keys.isEmpty()) return tip;
  return tip + QStringLiteral("（キー：") + KeysText(keys) + QStringLiteral("）");
}

std::optional<QKeyCombination> KeyFromEvent(int key, Qt::KeyboardModifiers modifiers,
                                            const QString& text) {
  if (key == Qt::Key_Backtab) {
    key = Qt::Key_Tab;
    modifiers |= Qt::ShiftModifier;
  }
  modifiers &= kKeptModifiers;
  if ((modifiers & Qt::ShiftModifier) && text.size() == 1) {
    const QChar c = text.at(0);
    if (c.isPrint() && !c.isLetterOrNumber() && !c.isSpace()) modifiers &= ~Qt::ShiftModifier;
  }
  const QKeyCombination k(modifiers, Qt::Key(key));
  if (!usable(k)) return std::nullopt;
  return k;
}

// ---- the decision ------------------------------------------------------------------------

KeyDecision DecideKey(const KeyMap& map, QKeyCombination key, FocusKind focus) {
  const bool plain = (key.keyboardModifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  const int k = int(key.key());
  const bool moves = k == Qt::Key_Up || k == Qt::Key_Down || k == Qt::Key_Home || k == Qt::Key_End;
  if (plain) {
    switch (focus) {
      case FocusKind::ScrollBar:
        if (moves || k == Qt::Key_Left || k == Qt::Key_Right) return {KeyDecision::Native};
        break;
      case FocusKind::List:
        if (moves) return {KeyDecision::Native};
        break;
      case FocusKind::Text:
        // Everything that types a character (below Qt's special keys) and the editing keys.
        if (k < Qt::Key_Escape || k == Qt::Key_Backspace || k == Qt::Key_Delete ||
            k == Qt::Key_Left || k == Qt::Key_Right || k == Qt::Key_Home || k == Qt::Key_End)
          return {KeyDecision::Native};
        break;
      case FocusKind::Button:
      case FocusKind::None:
        break;
    }
  }
  if (std::optional<KeyAction> a = map.actionFor(key)) return {KeyDecision::Act, *a};
  if (plain && focus == FocusKind::Button && (k == Qt::Key_Return || k == Qt::Key_Enter))
    return {KeyDecision::PressFocused};
  return {KeyDecision::Native};
}

QString KeyUseWarning(QKeyCombination key) {
  const int k = int(key.key());
  const Qt::KeyboardModifiers mods = key.keyboardModifiers() & ~Qt::KeypadModifier;
  if (k == Qt::Key_Tab || k == Qt::Key_Backtab)
    return QStringLiteral("「%1」は画面の中でフォーカスを移すキーです。割り当てると、Tab で操作を選べなくなります。")
        .arg(KeyText(key));
  if (mods == Qt::NoModifier && k == Qt::Key_F11)
    return QStringLiteral("「%1」はパネルの「全画面表示」のキーです。パネルでは全画面表示が先に働きます。").arg(KeyText(key));
  if (mods == Qt::NoModifier && k == Qt::Key_Escape)
    return QStringLiteral("「%1」はパネルの「全画面表示を終了」のキーです。全画面表示中はそちらが先に働きます。")
        .arg(KeyText(key));
  if ((mods & Qt::ControlModifier) &&
      (k == Qt::Key_Plus || k == Qt::Key_Equal || k == Qt::Key_Semicolon || k == Qt::Key_Minus || k == Qt::Key_0))
    return QStringLiteral("「%1」はパネルの拡大・縮小のキーです。パネルではそちらが先に働きます。").arg(KeyText(key));
  return QString();
}

// ---- the key file ------------------------------------------------------------------------

QString KeyFilePath() {
  return QFileInfo(sound::VoiceSettings::FilePath()).absolutePath() + QStringLiteral("/keys.ini");
}

QByteArray EncodeKeyFile(const KeyMap& map) {
  QString out = QStringLiteral(
      "# K31 キー操作（「キー操作」ダイアログが書きます）\n"
      "# 一行に一つのキー：操作名 = キー。キーを持たない操作は「操作名 =」。\n");
  for (const KeyActionInfo& info : KeyActions()) {
    const QList<QKeyCombination>& keys = map.keys(info.action);
    if (keys.isEmpty()) out += QLatin1String(info.id) + QStringLiteral(" =\n");
    for (QKeyCombination k : keys)
      out += QLatin1String(info.id) + QStringLiteral(" = ") + KeyName(k) + QLatin1Char('\n');
  }
  return out.toUtf8();
}

std::optional<KeyMap> DecodeKeyFile(const QByteArray& bytes, QString* problem) {
  auto fail = [problem](const QString& why) -> std::optional<KeyMap> {
    if (problem) *problem = why;
    return std::nullopt;
  };
  if (bytes.contains('\0')) return fail(QStringLiteral("文字でないデータがあります"));
  QStringDecoder utf8(QStringDecoder::Utf8);
  const QString text = utf8(bytes);
  if (utf8.hasError()) return fail(QStringLiteral("UTF-8 の文字として読めません"));

  KeyMap map;
  std::array<bool, kKeyActionCount> named{};
  const QStringList lines = text.split(QLatin1Char('\n'));
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QString line = lines[i].trimmed();
    const QString where = QStringLiteral("%1 行目").arg(i + 1);
    if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';')))
      continue;
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0) return fail(where + QStringLiteral("が「操作名 = キー」の形ではありません"));
    const std::optional<KeyAction> action = ActionFromId(line.left(eq).trimmed());
    // A later board's action: this one has nothing to bind it to.
    if (!action) continue;
    named[size_t(*action)] = true;
    const QString value = line.mid(eq + 1).trimmed();
    if (value.isEmpty()) continue;
    const std::optional<QKeyCombination> key = KeyFromName(value);
    if (!key) return fail(where + QStringLiteral("のキー「%1」が分かりません").arg(value.left(64)));
    const std::optional<KeyAction> holder = map.holder(*key);
    if (holder && holder != action)
      return fail(where + QStringLiteral("のキー「%1」は「%2」にも割り当てられています")
                              .arg(KeyText(*key), QString::fromUtf8(InfoOf(*holder).caption)));
    if (!map.assign(*action, *key))
      return fail(where + QStringLiteral("：一つの操作のキーが多すぎます"));
  }
  // Actions the file does not name keep their defaults, less any key the file gave elsewhere.
  const KeyMap defaults = KeyMap::Defaults();
  for (const KeyActionInfo& info : KeyActions()) {
    if (named[size_t(info.action)]) continue;
    for (QKeyCombination k : defaults.keys(info.action))
      if (!map.holder(k)) map.assign(info.action, k);
  }
  return map;
}

KeyFileLoad LoadKeyFile(const QString& path) {
  KeyFileLoad r;
  // No file (or a link to nothing) is the usual first start: the defaults, and nothing to say.
  if (!QFileInfo::exists(path)) return r;
  const QByteArray native = QFile::encodeName(path);
  // Non-blocking: a pipe under the file's name must not hold the start in open().
  const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    r.problem = fileProblem(path, QString::fromLocal8Bit(std::strerror(errno)));
    return r;
  }
  struct stat st {};
  QByteArray bytes;
  QString why;
  if (::fstat(fd, &st) != 0) {
    why = QString::fromLocal8Bit(std::strerror(errno));
  } else if (!S_ISREG(st.st_mode)) {
    why = QStringLiteral("通常のファイルではありません");
  } else if (st.st_size > kMaxKeyFileBytes) {
    why = QStringLiteral("%1 バイトを超えています").arg(kMaxKeyFileBytes);
  } else {
    // The file may grow between fstat and read: read at most one byte past the bound.
    bytes.resize(qsizetype(kMaxKeyFileBytes + 1));
    qsizetype got = 0;
    while (got < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        why = QString::fromLocal8Bit(std::strerror(errno));
        break;
      }
      if (n == 0) break;
      got += n;
    }
    bytes.truncate(got);
    if (why.isEmpty() && got > kMaxKeyFileBytes)
      why = QStringLiteral("%1 バイトを超えています").arg(kMaxKeyFileBytes);
  }
  ::close(fd);
  if (why.isEmpty()) {
    if (std::optional<KeyMap> m = DecodeKeyFile(bytes, &why)) {
      r.map = *m;
      r.fromFile = true;
      return r;
    }
  }
  r.problem = fileProblem(path, why);
  return r;
}

QString SaveKeyFile(const KeyMap& map, const QString& path) {
  const QString dir = QFileInfo(path).absolutePath();
  if (!QDir().mkpath(dir)) return QStringLiteral("フォルダー %1 を作れません").arg(dir);
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return file.errorString();
  const QByteArray bytes = EncodeKeyFile(map);
  if (file.write(bytes) != bytes.size()) {
    const QString why = file.errorString();
    file.cancelWriting();
    return why;
  }
  if (!file.commit()) return file.errorString();
  return QString();
}
