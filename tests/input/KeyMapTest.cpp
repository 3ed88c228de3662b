// The key map: the default keys, key names, what a key press does with the focus where it is,
// and the key file, junk and odd files among them.
#include "input/KeyMap.h"
#include "sound/Speech.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

QKeyCombination K(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  return QKeyCombination(mods, key);
}
constexpr auto Num = Qt::KeypadModifier;

std::string show(QKeyCombination k) { return KeyName(k).toStdString(); }

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  ASSERT_EQ(f.write(bytes), bytes.size());
}

}  // namespace

TEST(KeyMapDefaults, AnOperatorsKeysDoWhatTheySay) {
  const KeyMap m = KeyMap::Defaults();
  struct Case {
    QKeyCombination key;
    std::optional<KeyAction> action;
  } cases[] = {
      {K(Qt::Key_PageDown), KeyAction::DataForward},
      {K(Qt::Key_Right), KeyAction::DataForward},
      {K(Qt::Key_PageUp), KeyAction::DataBack},
      {K(Qt::Key_Left), KeyAction::DataBack},
      {K(Qt::Key_0), KeyAction::Digit0},
      {K(Qt::Key_7), KeyAction::Digit7},
      {K(Qt::Key_9, Num), KeyAction::Digit9},
      {K(Qt::Key_Slash), KeyAction::Route},
      {K(Qt::Key_Slash, Num), KeyAction::Route},
      {K(Qt::Key_Minus, Num), KeyAction::Section},
      {K(Qt::Key_Return), KeyAction::Reset},
      {K(Qt::Key_Enter, Num), KeyAction::Reset},
      {K(Qt::Key_Backspace), KeyAction::TakeBack},
      {K(Qt::Key_Escape), KeyAction::ClearEntry},
      {K(Qt::Key_F6), KeyAction::SwitchPanel},
      {K(Qt::Key_F8), KeyAction::TapeNext},
      {K(Qt::Key_MediaNext), KeyAction::TapeNext},
      {K(Qt::Key_F7), KeyAction::TapeBack},
      {K(Qt::Key_MediaStop), KeyAction::TapeStop},
      {K(Qt::Key_F2), KeyAction::DisplayClear},
      {K(Qt::Key_F3), KeyAction::LateNight},
      {K(Qt::Key_F4), KeyAction::Backlight},
      {K(Qt::Key_C, Qt::ControlModifier), KeyAction::PreviewCopy},
      // The number pad with NumLock off sends its arrows and page keys: they step too.
      {K(Qt::Key_Right, Num), KeyAction::DataForward},
      {K(Qt::Key_PageUp, Num), KeyAction::DataBack},
      // Free for the user's foot switch, and a plain C is no copy.
      {K(Qt::Key_F13), std::nullopt},
      {K(Qt::Key_C), std::nullopt},
      {K(Qt::Key_Tab), std::nullopt},
      {K(Qt::Key_Space), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(m.actionFor(c.key), c.action) << show(c.key);

  // Every action has a key, and no key does two things.
  for (const KeyActionInfo& info : KeyActions()) {
    EXPECT_FALSE(m.keys(info.action).isEmpty()) << info.id;
    for (QKeyCombination k : m.keys(info.action)) EXPECT_EQ(m.holder(k), info.action) << show(k);
  }
}

TEST(KeyMapAssign, AKeyMovesToItsNewActionAndAnActionHoldsABoundedNumber) {
  KeyMap m = KeyMap::Defaults();
  std::optional<KeyAction> from;
  EXPECT_TRUE(m.assign(KeyAction::DataForward, K(Qt::Key_Return), &from));
  EXPECT_EQ(from, KeyAction::Reset);
  EXPECT_FALSE(m.keys(KeyAction::Reset).contains(K(Qt::Key_Return)));
  EXPECT_EQ(m.actionFor(K(Qt::Key_Return)), KeyAction::DataForward);
  // The pad's Enter still resets: it is a key of its own.
  EXPECT_EQ(m.actionFor(K(Qt::Key_Enter, Num)), KeyAction::Reset);
  EXPECT_TRUE(m.assign(KeyAction::DataForward, K(Qt::Key_Return), &from));  // already there
  EXPECT_EQ(from, std::nullopt);
  EXPECT_EQ(m.keys(KeyAction::DataForward).count(K(Qt::Key_Return)), 1);

  KeyMap full;
  for (int i = 0; i < KeyMap::kMaxKeysPerAction; ++i)
    EXPECT_TRUE(full.assign(KeyAction::TapeStop, K(Qt::Key(Qt::Key_A + i))));
  EXPECT_FALSE(full.assign(KeyAction::TapeStop, K(Qt::Key_Z)));
  EXPECT_EQ(full.holder(K(Qt::Key_Z)), std::nullopt);
}

TEST(KeyNames, FootSwitchAndOddKeysSurviveTheFileAndReadWell) {
  struct Case {
    QKeyCombination key;
    const char* name;  // in the file
    const char* text;  // for people
  } cases[] = {
      {K(Qt::Key_F13), "F13", "F13"},
      {K(Qt::Key_F24), "F24", "F24"},
      {K(Qt::Key_MediaPlay), "Media Play", "Media Play"},
      {K(Qt::Key_MediaNext), "Media Next", "Media Next"},
      {K(Qt::Key_B), "B", "B"},
      {K(Qt::Key_1, Num), "Num+1", "テンキー1"},
      {K(Qt::Key_Enter, Num), "Num+Enter", "テンキーEnter"},
      {K(Qt::Key_Right), "Right", "→"},
      {K(Qt::Key_PageDown), "PgDown", "PgDown"},
      {K(Qt::Key_Comma), ",", ","},
      {K(Qt::Key_Plus), "+", "+"},
      {K(Qt::Key_Equal), "=", "="},
      {K(Qt::Key_NumberSign), "#", "#"},
      {K(Qt::Key_Plus, Qt::ControlModifier), "Ctrl++", "Ctrl++"},
      {K(Qt::Key_Tab, Qt::ShiftModifier), "Shift+Tab", "Shift+Tab"},
      {K(Qt::Key_Zenkaku_Hankaku), "Zenkaku Hankaku", "Zenkaku Hankaku"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyName(c.key), QString::fromUtf8(c.name));
    EXPECT_EQ(KeyFromName(QString::fromUtf8(c.name)), c.key) << c.name;
    EXPECT_EQ(KeyText(c.key), QString::fromUtf8(c.text));
  }
  for (const char* junk : {"", "junk", "Ctrl+Banana", "Ctrl+C, Ctrl+V", "Shift", "Ctrl+"})
    EXPECT_EQ(KeyFromName(QString::fromUtf8(junk)), std::nullopt) << junk;
  EXPECT_EQ(WithKeys(QStringLiteral("データ送り"), {K(Qt::Key_PageDown), K(Qt::Key_Right)}),
            QStringLiteral("データ送り（キー：PgDown、→）"));
  EXPECT_EQ(WithKeys(QStringLiteral("データ送り"), {}), QStringLiteral("データ送り"));
}

TEST(KeyFromEvent, TakesTheKeyAsAUserThinksOfIt) {
  struct Case {
    int key;
    Qt::KeyboardModifiers mods;
    const char* text;
    std::optional<QKeyCombination> want;
  } cases[] = {
      {Qt::Key_Asterisk, Qt::ShiftModifier, "*", K(Qt::Key_Asterisk)},  // Shift only chose "*"
      {Qt::Key_A, Qt::ShiftModifier, "A", K(Qt::Key_A, Qt::ShiftModifier)},
      {Qt::Key_A, Qt::NoModifier, "a", K(Qt::Key_A)},
      {Qt::Key_F13, Qt::ShiftModifier, "", K(Qt::Key_F13, Qt::ShiftModifier)},
      {Qt::Key_Backtab, Qt::ShiftModifier, "", K(Qt::Key_Tab, Qt::ShiftModifier)},
      {Qt::Key_1, Qt::KeypadModifier, "1", K(Qt::Key_1, Num)},
      {Qt::Key_MediaPlay, Qt::NoModifier, "", K(Qt::Key_MediaPlay)},
      {Qt::Key_PageDown, Qt::GroupSwitchModifier, "", K(Qt::Key_PageDown)},
      {Qt::Key_Shift, Qt::ShiftModifier, "", std::nullopt},  // a modifier alone
      {Qt::Key_Control, Qt::ControlModifier, "", std::nullopt},
      {Qt::Key_unknown, Qt::NoModifier, "", std::nullopt},
      {0, Qt::NoModifier, "", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(KeyFromEvent(c.key, c.mods, QString::fromUtf8(c.text)), c.want) << c.key;
}

TEST(DecideKey, TheFocusedControlKeepsTheKeysItMovesBy) {
  const KeyMap m = KeyMap::Defaults();
  using D = KeyDecision;
  struct Case {
    QKeyCombination key;
    FocusKind focus;
    D::Kind kind;
    KeyAction action;
  } cases[] = {
      {K(Qt::Key_Right), FocusKind::None, D::Act, KeyAction::DataForward},
      {K(Qt::Key_Right), FocusKind::ScrollBar, D::Native, {}},
      {K(Qt::Key_Left, Num), FocusKind::ScrollBar, D::Native, {}},
      {K(Qt::Key_Home), FocusKind::ScrollBar, D::Native, {}},
      // A clicker's PageDown steps the board even when the last thing touched was a bar.
      {K(Qt::Key_PageDown), FocusKind::ScrollBar, D::Act, KeyAction::DataForward},
      {K(Qt::Key_Right), FocusKind::Button, D::Act, KeyAction::DataForward},
      {K(Qt::Key_Right), FocusKind::List, D::Act, KeyAction::DataForward},
      {K(Qt::Key_Down), FocusKind::List, D::Native, {}},
      {K(Qt::Key_Down), FocusKind::None, D::Native, {}},
      // Enter is the map's "リセット" on a focused button too; Space, in no action, presses it.
      {K(Qt::Key_Return), FocusKind::Button, D::Act, KeyAction::Reset},
      {K(Qt::Key_Enter, Num), FocusKind::Button, D::Act, KeyAction::Reset},
      {K(Qt::Key_Return), FocusKind::None, D::Act, KeyAction::Reset},
      {K(Qt::Key_Return), FocusKind::List, D::Act, KeyAction::Reset},
      {K(Qt::Key_Space), FocusKind::Button, D::Native, {}},
      {K(Qt::Key_3), FocusKind::List, D::Act, KeyAction::Digit3},  // no jump inside the list
      {K(Qt::Key_Tab), FocusKind::Button, D::Native, {}},
      {K(Qt::Key_F13), FocusKind::None, D::Native, {}},
      // A text field keeps what it types and edits by; the map's other keys still act.
      {K(Qt::Key_3), FocusKind::Text, D::Native, {}},
      {K(Qt::Key_Right), FocusKind::Text, D::Native, {}},
      {K(Qt::Key_Backspace), FocusKind::Text, D::Native, {}},
      {K(Qt::Key_PageDown), FocusKind::Text, D::Act, KeyAction::DataForward},
  };
  for (const Case& c : cases) {
    const KeyDecision d = DecideKey(m, c.key, c.focus);
    EXPECT_EQ(d.kind, c.kind) << show(c.key) << " focus " << int(c.focus);
    if (c.kind == D::Act) EXPECT_EQ(d.action, c.action) << show(c.key);
  }
  // A key the user gave to an action works whatever has the focus, Space included.
  KeyMap mine = m;
  mine.assign(KeyAction::DataForward, K(Qt::Key_Space));
  EXPECT_EQ(DecideKey(mine, K(Qt::Key_Space), FocusKind::None).kind, D::Act);
  EXPECT_EQ(DecideKey(mine, K(Qt::Key_Space), FocusKind::Button).kind, D::Act);
  // And a key in no action keeps a focused button's own use.
  mine.remove(KeyAction::Reset, K(Qt::Key_Return));
  EXPECT_EQ(DecideKey(mine, K(Qt::Key_Return), FocusKind::Button).kind, D::PressFocused);
}

TEST(KeyFileCodec, WhatIsWrittenReadsBackAndAHandWrittenFileKeepsTheRestDefault) {
  KeyMap m = KeyMap::Defaults();
  m.assign(KeyAction::DataForward, K(Qt::Key_F13));
  m.assign(KeyAction::DataBack, K(Qt::Key_Comma));
  m.assign(KeyAction::TapeNext, K(Qt::Key_Equal));
  m.clear(KeyAction::Backlight);
  const QByteArray bytes = EncodeKeyFile(m);
  QString problem;
  const std::optional<KeyMap> back = DecodeKeyFile(bytes, &problem);
  ASSERT_TRUE(back) << problem.toStdString();
  EXPECT_TRUE(*back == m);
  EXPECT_TRUE(back->keys(KeyAction::Backlight).isEmpty());  // "Backlight =" kept it without key

  // By hand: one action changed, one unknown (from a later board), CRLF, a BOM, comments.
  const QByteArray hand = "\xEF\xBB\xBF# mine\r\n"
                          "DataForward = F13\r\n"
                          "DataForward = Return\r\n"
                          "  ; also a comment\r\n"
                          "FullScreen = F11\r\n"
                          "\r\n";
  const std::optional<KeyMap> h = DecodeKeyFile(hand, &problem);
  ASSERT_TRUE(h) << problem.toStdString();
  EXPECT_EQ(h->keys(KeyAction::DataForward), (QList{K(Qt::Key_F13), K(Qt::Key_Return)}));
  // Reset keeps its default keys but Return, which the file gave to データ送り.
  EXPECT_EQ(h->keys(KeyAction::Reset), (QList{K(Qt::Key_Enter, Num)}));
  EXPECT_EQ(h->keys(KeyAction::DataBack), KeyMap::Defaults().keys(KeyAction::DataBack));
  EXPECT_EQ(h->actionFor(K(Qt::Key_F11)), std::nullopt);
}

TEST(KeyFileCodec, ABrokenFileIsRefusedWholeAndSaysWhere) {
  QByteArray tooMany;
  for (int i = 0; i <= KeyMap::kMaxKeysPerAction; ++i)
    tooMany += "TapeStop = " + QByteArray(1, char('A' + i)) + "\n";
  struct Case {
    const char* name;
    QByteArray bytes;
    const char* says;
  } cases[] = {
      {"not text", QByteArray("\x89PNG\r\n\x1a\n\0\0\0", 11), "文字でない"},
      {"not UTF-8", "DataForward = \xFF\xFE\n", "UTF-8"},
      {"no equals sign", "DataForward PgDown\n", "1 行目"},
      {"unknown key", "# c\nDataForward = Ctrl+Banana\n", "2 行目"},
      {"two keys in one field", "DataForward = Ctrl+C, Ctrl+V\n", "1 行目"},
      {"a key for two actions", "DataForward = F13\nDataBack = F13\n", "データ送り"},
      {"too many keys", tooMany, "多すぎ"},
  };
  for (const Case& c : cases) {
    QString problem;
    EXPECT_EQ(DecodeKeyFile(c.bytes, &problem), std::nullopt) << c.name;
    EXPECT_TRUE(problem.contains(QString::fromUtf8(c.says))) << c.name << ": " << problem.toStdString();
  }
  // Random bytes never crash the reader; whatever it accepts gives each key one action.
  QRandomGenerator rng(15);
  for (int round = 0; round < 300; ++round) {
    QByteArray junk(int(rng.bounded(1, 400)), Qt::Uninitialized);
    for (char& b : junk) b = char(rng.bounded(round % 3 ? 128 : 256));
    if (round % 2) junk.prepend("DataForward = F13\n");
    if (const std::optional<KeyMap> m = DecodeKeyFile(junk)) {
      for (const KeyActionInfo& info : KeyActions())
        for (QKeyCombination k : m->keys(info.action)) EXPECT_EQ(m->holder(k), info.action);
    }
  }
}

TEST(KeyFile, LivesBesideTheVoiceSettings) {
  EXPECT_EQ(QFileInfo(KeyFilePath()).absolutePath(),
            QFileInfo(sound::VoiceSettings::FilePath()).absolutePath());
  EXPECT_EQ(QFileInfo(KeyFilePath()).fileName(), QStringLiteral("keys.ini"));
}

TEST(KeyFile, SavedKeysLoadAgainAndAMissingFileIsTheDefaultsWithoutAWord) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("K31/keys.ini"));  // folder made on save
  const KeyFileLoad none = LoadKeyFile(path);
  EXPECT_FALSE(none.fromFile);
  EXPECT_TRUE(none.problem.isEmpty());
  EXPECT_TRUE(none.map == KeyMap::Defaults());

  KeyMap m = KeyMap::Defaults();
  m.assign(KeyAction::LateNight, K(Qt::Key_F24));
  ASSERT_EQ(SaveKeyFile(m, path), QString());
  const KeyFileLoad loaded = LoadKeyFile(path);
  EXPECT_TRUE(loaded.fromFile);
  EXPECT_TRUE(loaded.problem.isEmpty());
  EXPECT_TRUE(loaded.map == m);

  // Through a link to the file: still a regular file.
  const QString link = dir.filePath(QStringLiteral("link.ini"));
  ASSERT_TRUE(QFile::link(path, link));
  EXPECT_TRUE(LoadKeyFile(link).map == m);

  // A save that cannot happen says why and leaves the saved keys as they were.
  const QString blocked = dir.filePath(QStringLiteral("K31/keys.ini/inside.ini"));
  EXPECT_FALSE(SaveKeyFile(KeyMap(), blocked).isEmpty());
  QFile::setPermissions(dir.filePath(QStringLiteral("K31")), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  if (!QFileInfo(dir.filePath(QStringLiteral("K31"))).isWritable()) {  // not as root
    EXPECT_FALSE(SaveKeyFile(KeyMap(), path).isEmpty());
  }
  QFile::setPermissions(dir.filePath(QStringLiteral("K31")),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  EXPECT_TRUE(LoadKeyFile(path).map == m);
}

TEST(KeyFile, OddFilesGiveTheDefaultsAndAReason) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString junk = dir.filePath(QStringLiteral("junk.ini"));
  QByteArray bytes;
  QRandomGenerator rng(7);
  for (int i = 0; i < 3000; ++i) bytes += char(rng.bounded(256));
  writeFile(junk, bytes);

  const QString big = dir.filePath(QStringLiteral("big.ini"));
  writeFile(big, QByteArray(kMaxKeyFileBytes + 1, '#'));

  const QString fifo = dir.filePath(QStringLiteral("fifo.ini"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString toFolder = dir.filePath(QStringLiteral("folder.ini"));
  ASSERT_TRUE(QFile::link(dir.path(), toFolder));
  const QString toDevice = dir.filePath(QStringLiteral("zero.ini"));
  ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), toDevice));

  for (const QString& path : {junk, big, fifo, toFolder, toDevice}) {
    const KeyFileLoad r = LoadKeyFile(path);  // a pipe or /dev/zero must not hang or fill memory
    EXPECT_FALSE(r.fromFile) << path.toStdString();
    EXPECT_TRUE(r.map == KeyMap::Defaults()) << path.toStdString();
    EXPECT_TRUE(r.problem.contains(QStringLiteral("既定のキー"))) << path.toStdString();
  }
  // A link to nothing is no file at all.
  const QString dangling = dir.filePath(QStringLiteral("dangling.ini"));
  ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("gone")), dangling));
  EXPECT_TRUE(LoadKeyFile(dangling).problem.isEmpty());
}

TEST(KeyNames, TheSpellingsPeopleWriteReadAsTheKeyTheyMean) {
  struct Row {
    const char* spelling;
    QKeyCombination key;
  } rows[] = {
      {"PageDown", K(Qt::Key_PageDown)},  // README's own
      {"PgDown", K(Qt::Key_PageDown)},    // what Qt writes
      {"page down", K(Qt::Key_PageDown)},
      {"PgDn", K(Qt::Key_PageDown)},
      {"PageUp", K(Qt::Key_PageUp)},
      {"Ctrl+PageDown", K(Qt::Key_PageDown, Qt::ControlModifier)},
      {"control+pagedown", K(Qt::Key_PageDown, Qt::ControlModifier)},
      {"→", K(Qt::Key_Right)},  // the key dialog's own texts
      {"←", K(Qt::Key_Left)},
      {"テンキー1", K(Qt::Key_1, Num)},
      {"テンキーEnter", K(Qt::Key_Enter, Num)},
      {"テンキー+Enter", K(Qt::Key_Enter, Num)},
      {"テンキー+", K(Qt::Key_Plus, Num)},
      {"Num+1", K(Qt::Key_1, Num)},
      {"Escape", K(Qt::Key_Escape)},
      {"MediaNext", K(Qt::Key_MediaNext)},
      {"Media Stop", K(Qt::Key_MediaStop)},
      {"+", K(Qt::Key_Plus)},
      {"Shift++", K(Qt::Key_Plus, Qt::ShiftModifier)},
  };
  for (const Row& r : rows) EXPECT_EQ(KeyFromName(QString::fromUtf8(r.spelling)), r.key) << r.spelling;
  // Whatever the file holds reads back as the same key.
  const KeyMap defaults = KeyMap::Defaults();
  for (const KeyActionInfo& info : KeyActions())
    for (QKeyCombination k : defaults.keys(info.action)) EXPECT_EQ(KeyFromName(KeyName(k)), k) << show(k);
  for (const char* junk : {"テンキー", "Ctrl+", "Page Sideways", "Ctrl+Ctrl"})
    EXPECT_EQ(KeyFromName(QString::fromUtf8(junk)), std::nullopt) << junk;
}

TEST(KeyFile, ALineThatDoesNotReadIsReportedByItsNumberAndTheOthersStillCount) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("keys.ini"));
  writeFile(path,
            "# mine\n"
            "DataForward = PageDown\n"
            "DataForward = F13\n"
            "LateNight = Banana\n"
            "DataBack = F13\n"
            "no equals here\n"
            "Reset = Num+Enter\n");
  const KeyFileLoad r = LoadKeyFile(path);
  EXPECT_TRUE(r.fromFile);
  EXPECT_EQ(r.map.holder(K(Qt::Key_PageDown)), KeyAction::DataForward);
  EXPECT_EQ(r.map.holder(K(Qt::Key_F13)), KeyAction::DataForward);
  EXPECT_EQ(r.map.holder(K(Qt::Key_Enter, Num)), KeyAction::Reset);
  // LateNight's only line did not read: it keeps its default keys.
  EXPECT_EQ(r.map.keys(KeyAction::LateNight), KeyMap::Defaults().keys(KeyAction::LateNight));
  std::vector<int> lines;
  for (const Problem& p : r.problems.all()) lines.push_back(p.line);
  EXPECT_EQ(lines, (std::vector<int>{6, 4, 5})) << r.problem.toStdString();
  EXPECT_TRUE(r.problem.contains(QStringLiteral("4 行目"))) << r.problem.toStdString();
  EXPECT_TRUE(r.problem.contains(QStringLiteral("Banana"))) << r.problem.toStdString();
}
