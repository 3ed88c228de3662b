// The file chooser's type list: labels as the board names them, each filtering by its patterns.
#include "plugin/mdlSeiriken.h"
#include "settings/OptionPages.h"
#include "support/KVP4Res.h"
#include "TestSupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <string>

namespace {

// Lists compared as one readable text, so a failure shows the labels.
std::string Shown(const QStringList& l) { return l.join(QStringLiteral(" | ")).toStdString(); }

QString Nul(std::initializer_list<const char16_t*> items) {
  QString s;
  for (const char16_t* item : items) s += QString::fromUtf16(item) + QChar(u'\0');
  return s + QChar(u'\0');
}

TEST(FileChooser, LabelsNameTheirPatternsOnce) {
  struct Case {
    const char* what;
    QString filter;
    QStringList labels;
  };
  const Case cases[] = {
      {"sounds", OptionPages::SoundFilter(),
       {"Waveサウンド(*.wav)", "MP3サウンド(*.mp3)", "MIDIシーケンス(*.mid)"}},
      {"panel pictures", OptionPages::PanelImageFilter(),
       {"ビットマップ(*.bmp)", "GIF画像(*.gif)", "JPEG画像(*.jpg)"}},
      {"plug-ins", mdlSeiriken::ChooserFilter(), {"整理券プラグイン(*.4SP)"}},
      {"a label without its patterns gets them", Nul({u"音声", u"*.wav;*.mp3"}),
       {"音声 (*.wav *.mp3)"}},
      {"a label that names a list is kept, the list read as the chooser reads it",
       Nul({u"画像(*.bmp;*.gif)", u"*.bmp;*.gif"}), {"画像(*.bmp *.gif)"}},
      {"parentheses that are not the patterns stay words",
       Nul({u"説明(推奨)", u"*.txt"}), {"説明(推奨) (*.txt)"}},
      {"a label naming other patterns gets the real ones",
       Nul({u"画像(*.png)", u"*.bmp"}), {"画像(*.png) (*.bmp)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Shown(KVP4Res::NameFilters(c.filter)), Shown(c.labels));
  }
}

// The real chooser, opened as the options dialog opens it: its type list shows each label
// once, and the first type lists only its own files.
TEST(FileChooser, RealChooserShowsEachLabelOnceAndFiltersByIt) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const char* name : {"chime.wav", "step.mp3", "notes.txt"}) {
    QFile f(QDir(dir.path()).filePath(QLatin1String(name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  // The chooser keeps the folders it saw in Qt's own settings file.
  testsupport::RestoresFile qtSettings(
      QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
      QStringLiteral("/QtProject.conf"));
  QStringList shownTypes, listed;
  bool sawChooser = false;
  QObject scope;  // the timer dies with the test, had the chooser never opened
  QTimer::singleShot(0, &scope, [&] {
    auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!chooser) return;
    sawChooser = true;
    if (auto* types = chooser->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
      for (int i = 0; i < types->count(); ++i) shownTypes << types->itemText(i);
    // The folder is read in the background: wait until its files are in the list.
    auto* view = chooser->findChild<QAbstractItemView*>(QStringLiteral("listView"));
    QElapsedTimer t;
    t.start();
    while (view && t.elapsed() < 5000) {
      QApplication::processEvents(QEventLoop::AllEvents, 50);
      const QModelIndex root = view->rootIndex();
      if (view->model()->rowCount(root) == 0) continue;
      listed.clear();
      for (int r = 0; r < view->model()->rowCount(root); ++r)
        listed << view->model()->index(r, 0, root).data().toString();
      break;
    }
    chooser->reject();
  });
  KVP4Res::Dialogs real;
  EXPECT_EQ(real.openFile(nullptr, OptionPages::SoundFilter(), dir.path() + QStringLiteral("/"),
                          QStringLiteral("サウンドファイルの選択")),
            QString());
  ASSERT_TRUE(sawChooser) << "the chooser did not open as a modal dialog";
  EXPECT_EQ(Shown(shownTypes), "Waveサウンド(*.wav) | MP3サウンド(*.mp3) | MIDIシーケンス(*.mid)");
  EXPECT_EQ(Shown(listed), "chime.wav");
}

}  // namespace
