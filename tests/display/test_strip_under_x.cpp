// The rolling stop name as the X server shows it: the real program on a private Xvfb, route 12
// set by real keys, and the strip read back from the server's frame buffer every millisecond or
// two. Each new picture must be the one before moved up by the same whole number of dots.
#include "XDisplay.h"
#include "panel/PanelLayout.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace {

// The strip's inside, straight from Xvfb's XWD file as the server writes it.
class FrameBuffer {
public:
  explicit FrameBuffer(const QString& path) : file_(path) {}
  bool open() {
    if (!file_.open(QIODevice::ReadOnly)) return false;
    data_ = file_.map(0, file_.size());
    if (!data_ || file_.size() < 100) return false;
    const quint32 header = u32(0), ncolors = u32(76);
    bytesPerLine_ = u32(48);
    height_ = u32(20);
    if (u32(44) != 32 || bytesPerLine_ == 0) return false;
    start_ = qsizetype(header) + qsizetype(ncolors) * 12;
    return start_ + qsizetype(bytesPerLine_) * height_ <= file_.size();
  }
  // The rows of `r` as bytes; empty when it is off the screen.
  QByteArray read(const QRect& r) const {
    QByteArray out;
    if (r.bottom() >= int(height_) || r.right() * 4 + 4 > int(bytesPerLine_)) return out;
    out.reserve(r.width() * r.height() * 4);
    for (int y = r.top(); y <= r.bottom(); ++y)
      out.append(reinterpret_cast<const char*>(data_ + start_ + qsizetype(y) * bytesPerLine_ + r.left() * 4),
                 r.width() * 4);
    return out;
  }

private:
  quint32 u32(qsizetype at) const {
    const uchar* p = data_ + at;
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
  }
  QFile file_;
  uchar* data_ = nullptr;
  quint32 bytesPerLine_ = 0, height_ = 0;
  qsizetype start_ = 0;
};

// How far `now` is `before` moved up, in rows (1..limit); 0 when it is not (a new run began),
// -1 when more than one shift fits (the last dots leaving an otherwise empty frame).
int ShiftUp(const QByteArray& before, const QByteArray& now, int rowBytes, int limit) {
  const int rows = int(before.size()) / rowBytes;
  int found = 0;
  for (int s = 1; s <= limit && s < rows; ++s)
    if (std::equal(before.begin() + s * rowBytes, before.end(), now.begin())) {
      if (found) return -1;
      found = s;
    }
  return found;
}

}  // namespace

TEST(StripUnderX, EveryFrameTheServerShowsMovesTheNameByTheSameWholeDots) {
  QTemporaryDir work;
  ASSERT_TRUE(work.isValid());
  const QDir w(work.path());
  w.mkpath(QStringLiteral("fb"));
  w.mkpath(QStringLiteral("board"));
  w.mkpath(QStringLiteral("home"));
  testsupport::XDisplay x(w.filePath(QStringLiteral("fb")));
  if (x.display().isEmpty()) GTEST_SKIP() << "no X display server could be started: " << x.whyNot().toStdString();
  const QString board = w.filePath(QStringLiteral("board"));
  ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/K31_000"),
                          board + QStringLiteral("/K31_000")));
  ASSERT_TRUE(QFile::copy(QStringLiteral(K31_SOURCE_DIR "/data/sample/12.hy3"), board + QStringLiteral("/12.hy3")));
  QProcess k31;
  QProcessEnvironment env = x.environment();
  env.insert(QStringLiteral("HOME"), w.filePath(QStringLiteral("home")));
  env.remove(QStringLiteral("XDG_CONFIG_HOME"));
  env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
  k31.setProcessEnvironment(env);
  k31.setWorkingDirectory(board);
  k31.setProcessChannelMode(QProcess::MergedChannels);
  k31.start(board + QStringLiteral("/K31_000"), {});
  struct Kill {
    QProcess& p;
    ~Kill() {
      p.kill();
      p.waitForFinished(5000);
    }
  } kill{k31};
  const QString console = x.waitForWindow(QStringLiteral("集中操作盤"));
  ASSERT_FALSE(console.isEmpty()) << k31.readAll().toStdString();
  ASSERT_FALSE(x.waitForWindow(QStringLiteral("ファルネケーション - 型番:K31_000")).isEmpty());
  QThread::msleep(1000);

  FrameBuffer fb(w.filePath(QStringLiteral("fb/Xvfb_screen0")));
  ASSERT_TRUE(fb.open()) << "the X server's frame buffer could not be read";
  // The panel opens at the screen's top-left; the strip's inside, within its border.
  const QRect inside = PanelLayout::StripRect().adjusted(2, 2, -2, -2);
  const int rowBytes = inside.width() * 4;

  // Route 12 from section 1, then on to 図書館・美術館前, which rolls (the board's default: speed
  // 5, 62.5 dots a second, after a pause of 1.5 s).
  x.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), console});
  QThread::msleep(200);
  x.xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("slash"),
             QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("minus"), QStringLiteral("1"),
             QStringLiteral("Return")});
  QThread::msleep(4500);
  for (int i = 0; i < 5; ++i) x.xdotool({QStringLiteral("key"), QStringLiteral("Next")});
  QThread::msleep(300);

  // Every picture the server holds for six seconds, each read twice alike so that none is
  // caught half written.
  std::vector<QByteArray> frames;
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 6000) {
    const QByteArray a = fb.read(inside);
    ASSERT_FALSE(a.isEmpty());
    if (a == fb.read(inside) && (frames.empty() || frames.back() != a)) frames.push_back(a);
    QThread::usleep(700);
  }
  std::vector<int> steps;
  int restarts = 0;
  for (size_t i = 1; i < frames.size(); ++i) {
    const int s = ShiftUp(frames[i - 1], frames[i], rowBytes, 40);
    if (s > 0) steps.push_back(s);
    else if (s == 0) ++restarts;
  }
  ASSERT_GE(steps.size(), 100u) << "the name did not roll: " << frames.size() << " pictures";
  std::map<int, int> byStep;
  for (int s : steps) ++byStep[s];
  std::vector<int> sorted = steps;
  std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
  const int median = sorted[sorted.size() / 2];
  EXPECT_EQ(median, 2) << "one dot, two pixels, a step at speed 5";
  const int off = int(steps.size()) - byStep[median];
  std::string seen;
  for (const auto& [s, n] : byStep) seen += std::to_string(s) + "px x" + std::to_string(n) + " ";
  // A frame the busy test machine delays may carry two dots; a half dot is never shown.
  for (const auto& [s, n] : byStep) EXPECT_EQ(s % 2, 0) << seen;
  EXPECT_LE(off, int(steps.size()) / 50) << seen;
  EXPECT_LE(restarts, 4) << seen;
}
