// KeyMap: the actions, the default keys, key names, the key decision and the key file.
#include "input/KeyMap.h"

#include "settings/SideOptions.h"

#include <QDir>
#include <QFileInfo>
#include <QKeySequence>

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

namespace {

// The spellings people write that Qt's own names miss: README's "PageDown", the arrows and
// "テンキー" of the key dialog's texts, and names written without their spaces or in another case.
struct KeyAlias {
  const char* spelling;  // lower case, without spaces, "_" or "-"
  const char* name;      // Qt's portable name
};
constexpr KeyAlias kAliases[] = {
    {"pagedown", "PgDown"}, {"pgdn", "PgDown"}, {"pageup", "PgUp"}, {"pgup", "PgUp"},
    {"pgdown", "PgDown"}, {"escape", "Esc"}, {"delete", "Del"}, {"insert", "Ins"},
    {"return", "Return"}, {"enter", "Enter"}, {"→", "Right"}, {"←", "Left"}, {"↑", "Up"},
    {"↓", "Down"}, {"medianext", "Media Next"}, {"mediaprevious", "Media Previous"},
    {"mediaprev", "Media Previous"}, {"mediaplay", "Media Play"}, {"mediastop", "Media Stop"},
    {"mediapause", "Media Pause"}, {"space", "Space"}, {"backspace", "Backspace"},
    {"tab", "Tab"}, {"home", "Home"}, {"end", "End"}, {"left", "Left"}, {"right", "Right"},
    {"up", "Up"}, {"down", "Down"}, {"menu", "Menu"},
};

// One word of a key name, as Qt spells it where a different spelling is known.
QString canonicalWord(const QString& word) {
  QString folded = word.toLower();
  folded.remove(QLatin1Char(' '));
  folded.remove(QLatin1Char('_'));
  folded.remove(QLatin1Char('-'));
  for (const KeyAlias& a : kAliases)
    if (folded == QString::fromUtf8(a.spelling)) return QLatin1String(a.name);
  if (folded == QStringLiteral("テンキー") || folded == QLatin1String("keypad") || folded == QLatin1String("num"))
    return QStringLiteral("Num");
  if (folded == QLatin1String("control") || folded == QLatin1String("ctrl")) return QStringLiteral("Ctrl");
  return word;
}

std::optional<QKeyCombination> parsedKey(const QString& text) {
  for (QKeySequence::SequenceFormat format : {QKeySequence::PortableText, QKeySequence::NativeText}) {
    const QKeySequence seq = QKeySequence::fromString(text, format);
    if (seq.count() == 1 && usable(seq[0])) return seq[0];
  }
  return std::nullopt;
}

}  // namespace

std::optional<QKeyCombination> KeyFromName(const QString& name) {
  const QString t = name.trimmed();
  if (t.isEmpty() || t.size() > 64) return std::nullopt;
  // Word by word: "Ctrl+PageDown", "テンキー1", "テンキー+Enter", "テンキー+" (the keypad's plus).
  // The key is the last word; "+" is the key only alone or after a "+" ("Ctrl++"), so "Ctrl+"
  // with its key missing stays unread.
  QString rest = t;
  QStringList words;
  const QString keypad = QStringLiteral("テンキー");
  if (rest.startsWith(keypad)) {
    words << QStringLiteral("Num");
    rest = rest.mid(keypad.size());
    if (rest.size() > 1 && rest.startsWith(QLatin1Char('+'))) rest = rest.mid(1);
    if (rest.isEmpty()) return std::nullopt;
  }
  QString key;
  if (rest == QLatin1String("+")) {
    key = rest;
    rest.clear();
  } else if (rest.endsWith(QLatin1String("++"))) {
    key = QStringLiteral("+");
    rest.chop(2);
  } else {
    const qsizetype at = rest.lastIndexOf(QLatin1Char('+'));
    key = rest.mid(at + 1).trimmed();
    rest = at < 0 ? QString() : rest.left(at);
    if (key.isEmpty()) return parsedKey(t);
    key = canonicalWord(key);
  }
  if (!rest.isEmpty()) {
    for (const QString& w : rest.split(QLatin1Char('+'))) {
      if (w.trimmed().isEmpty()) return parsedKey(t);
      words << canonicalWord(w.trimmed());
    }
  }
  words << key;
  if (std::optional<QKeyCombination> k = parsedKey(words.join(QLatin1Char('+')))) return k;
  return parsedKey(t);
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

QString KeyFilePath() { return OptionsStore().pathOf(SideOptions::KeysFile); }

namespace {

QString fileProblem(const QString& path, const QString& why) {
  return QStringLiteral("キー設定ファイル %1 を使えません（%2）。既定のキーを使っています。")
      .arg(QDir::toNativeSeparators(path), why);
}

// The map of a key file's lines. A line that does not read is reported by its number and left
// out; the other lines still count. An action the file does not name keeps its default keys,
// less any key the file gave elsewhere.
KeyMap mapOfLines(const std::vector<OptionsStore::Line>& lines, Problems& problems, const QString& path) {
  KeyMap map;
  std::array<bool, kKeyActionCount> named{};
  for (const OptionsStore::Line& line : lines) {
    const std::optional<KeyAction> action = ActionFromId(line.key);
    // A later board's action: this one has nothing to bind it to.
    if (!action) continue;
    auto report = [&](const QString& what) { problems.add(Problem::warning(what, path, line.line)); };
    if (line.value.isEmpty()) {
      named[size_t(*action)] = true;
      continue;
    }
    const std::optional<QKeyCombination> key = KeyFromName(line.value);
    if (!key) {
      report(QStringLiteral("キー「%1」が分かりません").arg(line.value.left(64)));
      continue;
    }
    const std::optional<KeyAction> holder = map.holder(*key);
    if (holder && holder != action) {
      report(QStringLiteral("キー「%1」は「%2」にも割り当てられています")
                 .arg(KeyText(*key), QString::fromUtf8(InfoOf(*holder).caption)));
      continue;
    }
    if (!map.assign(*action, *key)) {
      report(QStringLiteral("一つの操作のキーが多すぎます"));
      continue;
    }
    named[size_t(*action)] = true;
  }
  const KeyMap defaults = KeyMap::Defaults();
  for (const KeyActionInfo& info : KeyActions()) {
    if (named[size_t(info.action)]) continue;
    for (QKeyCombination k : defaults.keys(info.action))
      if (!map.holder(k)) map.assign(info.action, k);
  }
  return map;
}

std::vector<OptionsStore::Line> linesOfMap(const KeyMap& map) {
  std::vector<OptionsStore::Line> lines;
  for (const KeyActionInfo& info : KeyActions()) {
    const QList<QKeyCombination>& keys = map.keys(info.action);
    if (keys.isEmpty()) lines.push_back({QString(), QLatin1String(info.id), QString(), 0});
    for (QKeyCombination k : keys) lines.push_back({QString(), QLatin1String(info.id), KeyName(k), 0});
  }
  return lines;
}

KeyFileLoad loadOf(const OptionsStore::Text& text, const QString& path) {
  KeyFileLoad r;
  r.problems = text.problems;
  if (!text.present) return r;
  if (!text.readable) {
    const Problem* whole = text.problems.firstError();
    r.problem = fileProblem(path, whole ? whole->what : QString());
    return r;
  }
  r.map = mapOfLines(text.lines, r.problems, path);
  r.fromFile = true;
  if (!r.problems.empty())
    r.problem = QStringLiteral("キー設定ファイル %1 の次の行は読めないため使わず、ほかの行のキーを使っています。\n%2")
                    .arg(QDir::toNativeSeparators(path), r.problems.text(10));
  return r;
}

}  // namespace

static_assert(kMaxKeyFileBytes == SideOptions::KeysFile.maxBytes);

QByteArray EncodeKeyFile(const KeyMap& map) { return OptionsStore::encode(SideOptions::KeysFile, linesOfMap(map)); }

std::optional<KeyMap> DecodeKeyFile(const QByteArray& bytes, QString* problem) {
  const OptionsStore::Text text = OptionsStore::decode(SideOptions::KeysFile, bytes);
  Problems problems = text.problems;
  const KeyMap map = mapOfLines(text.lines, problems, QString());
  if (const Problem* first = problems.all().empty() ? nullptr : &problems.all().front()) {
    if (problem) *problem = first->text();
    return std::nullopt;
  }
  return map;
}

KeyFileLoad LoadKeyFile(const QString& path) {
  return loadOf(OptionsStore::read(SideOptions::KeysFile, path), path);
}

QString SaveKeyFile(const KeyMap& map, const QString& path) {
  const std::optional<Problem> failed = OptionsStore::write(path, EncodeKeyFile(map));
  return failed ? failed->what : QString();
}

KeyFileLoad LoadKeys(OptionsStore& store) {
  const OptionsStore::Text& text = store.text(SideOptions::KeysFile);
  KeyFileLoad r = loadOf(text, store.pathOf(SideOptions::KeysFile));
  // A line whose key means nothing is as unread as one without "=": the user's file is then
  // replaced only on their word, and kept aside.
  Problems values;
  for (size_t i = text.problems.size(); i < r.problems.size(); ++i) values.add(r.problems.all()[i]);
  store.setValueProblems(SideOptions::KeysFile, std::move(values));
  return r;
}

std::optional<Problem> SaveKeys(OptionsStore& store, const KeyMap& map) {
  store.setLines(SideOptions::KeysFile, linesOfMap(map));
  return store.save(SideOptions::KeysFile);
}
