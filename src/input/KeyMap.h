// KeyMap: which keys drive the board: the operator's actions, the keys an operator expects for
// them, the user's own choice kept in a key file beside the voice settings, and what one key
// press does given what holds the focus. No widget: the owner and the key dialog ask it.
#pragma once

#include "settings/OptionsStore.h"

#include <QByteArray>
#include <QKeyCombination>
#include <QList>
#include <QString>
#include <array>
#include <optional>

enum class KeyAction : int {
  DataForward,  // "データ送り"
  DataBack,     // "データ戻し"
  Digit0,       // keypad digits and the lists; Digit0 + d is digit d
  Digit1,
  Digit2,
  Digit3,
  Digit4,
  Digit5,
  Digit6,
  Digit7,
  Digit8,
  Digit9,
  Route,         // "系統"
  Section,       // "区間"
  Reset,         // "リセット" of the input panel that shows
  TakeBack,      // the last digit entered
  ClearEntry,    // both displays, back to the start of an entry
  SwitchPanel,   // lists <-> keypad, as the double click on the frame
  TapeNext,      // the tape's "送り"
  TapeBack,      // the tape's "戻し"
  TapeStop,      // the tape's "■"
  DisplayClear,  // "表示消去"
  LateNight,     // "深夜料金"
  Backlight,     // OFF -> ON1 -> ON2 -> OFF
  PreviewCopy,   // the ticket preview's "コピー(&C)"
  Timetable,     // "時刻表で運行"
};
constexpr int kKeyActionCount = int(KeyAction::Timetable) + 1;

struct KeyActionInfo {
  KeyAction action;
  const char* id;        // the name in the key file; never changes once written
  const char* caption;   // what the key dialog shows (UTF-8)
};
// Every action once, in the order the key dialog lists them.
const std::array<KeyActionInfo, kKeyActionCount>& KeyActions();
const KeyActionInfo& InfoOf(KeyAction a);
std::optional<KeyAction> ActionFromId(const QString& id);
inline KeyAction DigitAction(int d) { return KeyAction(int(KeyAction::Digit0) + d); }
// 0..9 for a digit action, -1 for any other.
int DigitOf(KeyAction a);

class KeyMap {
public:
  // A foot switch or two per action is plenty; the bound keeps a junk file from filling memory.
  static constexpr int kMaxKeysPerAction = 16;

  // An empty map: no action has a key.
  KeyMap() = default;
  static KeyMap Defaults();

  const QList<QKeyCombination>& keys(KeyAction a) const { return keys_[size_t(a)]; }
  // Gives `key` to `a`, taking it from the action that had it (returned; nullopt when it was
  // free or already `a`'s). A key does one thing only. False when `a` already holds the most keys.
  bool assign(KeyAction a, QKeyCombination key, std::optional<KeyAction>* takenFrom = nullptr);
  void remove(KeyAction a, QKeyCombination key);
  void clear(KeyAction a) { keys_[size_t(a)].clear(); }

  // The action a key press asks for: the exact key first; a number-pad key nobody took falls
  // back to the same key off the pad, so the pad's Enter and its arrows (NumLock off) work.
  std::optional<KeyAction> actionFor(QKeyCombination key) const;
  // Which action holds exactly this key.
  std::optional<KeyAction> holder(QKeyCombination key) const;

  bool operator==(const KeyMap& o) const { return keys_ == o.keys_; }

private:
  std::array<QList<QKeyCombination>, kKeyActionCount> keys_{};
};

// ---- keys as text and from events --------------------------------------------------------

// For people: "→", "PgDown", "テンキー1", "Ctrl+C", "F13", "Media Next".
QString KeyText(QKeyCombination key);
// All keys of an action for a tool tip or the dialog: "PgDown、→"; empty for none.
QString KeysText(const QList<QKeyCombination>& keys);
// A control's tool tip with its keys: "<tip>（キー：PgDown、→）", or the tip alone.
QString WithKeys(const QString& tip, const QList<QKeyCombination>& keys);
// For the key file: Qt's portable key name ("PgDown", "Num+1", "Media Next").
QString KeyName(QKeyCombination key);
// Reads Qt's portable and native names, and the spellings people write for them: "PageDown",
// "pgdown", "Escape", "→", "テンキー1", "MediaNext", ...
std::optional<QKeyCombination> KeyFromName(const QString& name);

// The key as the map holds it, from what a key event carries; nullopt for a modifier alone or
// a key the window system could not name. Shift is dropped where it only selects the symbol
// ("*" is "*", not "Shift+*"), as a user thinks of it; it stays with letters and named keys.
std::optional<QKeyCombination> KeyFromEvent(int key, Qt::KeyboardModifiers modifiers,
                                            const QString& text);

// ---- what a key press does ---------------------------------------------------------------

// What holds the keyboard focus, as far as the key decision cares.
enum class FocusKind {
  None,       // the window itself, or a control with no keys of its own
  Button,     // a push button, check box or option button
  ScrollBar,  // its arrows, Home and End move it
  List,       // a list or drop-down list: up, down, Home and End move its selection
  Text,       // a text field: it types, and its arrows, Home, End and the erasing keys edit
};

struct KeyDecision {
  enum Kind {
    Native,        // the focused control handles the key as it always does
    PressFocused,  // Enter on a focused button presses it, as Space does
    Act,           // the map's action
  } kind = Native;
  KeyAction action = KeyAction::DataForward;  // for Act
};
// A key of the map does its action whatever has the focus, except where the focused control
// needs that key itself (the arrows of a scroll bar or a list, what a text field types and
// edits by). A focused button takes Enter or Space only when the map does not hold it: so with
// the defaults Space presses it and Enter is "リセット", and a foot switch on Space steps the
// board wherever the focus was left.
KeyDecision DecideKey(const KeyMap& map, QKeyCombination key, FocusKind focus);

// Why a key may surprise in the map: it moves the focus (Tab) or the panel uses it (F11, Esc,
// the zoom keys). Empty for a key without such a use.
QString KeyUseWarning(QKeyCombination key);

// ---- the key file ------------------------------------------------------------------------

// keys.ini beside the voice settings in the user's configuration folder: the settings file
// keeps its format, so the keys live apart from it.
QString KeyFilePath();

// A key file holds one line per key, "Id = key name", and "Id =" for an action the user left
// without a key; "#" starts a comment. An action the file does not name keeps its default keys.
QByteArray EncodeKeyFile(const KeyMap& map);
// Strict: nullopt, with what is wrong in `problem`, for a file that is not UTF-8 text of such
// lines, names a key that does not parse, or gives one key to two actions.
std::optional<KeyMap> DecodeKeyFile(const QByteArray& bytes, QString* problem = nullptr);

struct KeyFileLoad {
  KeyMap map = KeyMap::Defaults();
  bool fromFile = false;  // the map came from the file (perhaps without lines that did not read)
  QString problem;        // what of a file that is there was not used; empty when all was, or none is there
  Problems problems;      // the same, one record a line (or one for the whole file)
};
// Never fails. A missing file, or one that cannot be read as text at all (unreadable, too large,
// not a regular file, not UTF-8), gives the defaults; a line that does not read is reported by
// its number and the other lines still count. Reads only a regular file (after links), at most
// kMaxKeyFileBytes.
constexpr qint64 kMaxKeyFileBytes = 64 * 1024;
KeyFileLoad LoadKeyFile(const QString& path = KeyFilePath());
// Writes the whole file anew (a failed write leaves the old one); the error text, empty on success.
QString SaveKeyFile(const KeyMap& map, const QString& path = KeyFilePath());

// The same through the side settings store (keys.ini there): what its last load read, and the
// map saved. A file that did not read whole is copied aside before the save replaces it
// (OptionsStore::keptAs); nullopt when the file was written.
KeyFileLoad LoadKeys(OptionsStore& store);
std::optional<Problem> SaveKeys(OptionsStore& store, const KeyMap& map);
