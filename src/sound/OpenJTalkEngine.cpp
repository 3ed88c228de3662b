// OpenJTalkEngine: Open JTalk run as a child process, one piece of an announcement each. The
// text goes in on its standard input and the arguments as a list, never through a shell:
// announcement texts are outside input. It writes its WAV to its standard output.
//
// Open JTalk reads one line and ends, so a program is started for every piece; the next one
// is started as soon as a piece is made and waits, its dictionary and voice loaded, for its
// line. Stopping kills the program making a piece at once.
#include "sound/JapaneseReading.h"
#include "sound/Speech.h"

#include <QByteArray>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtEndian>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>

extern char** environ;

namespace sound {

namespace {

QString findProgram() { return QStandardPaths::findExecutable(QStringLiteral("open_jtalk")); }

QString findDictionary() {
  for (const QString& dir : {QStringLiteral("/var/lib/mecab/dic/open-jtalk/naist-jdic"),
                             QStringLiteral("/usr/share/open_jtalk/dic"),
                             QStringLiteral("/usr/local/share/open_jtalk/dic")}) {
    if (QFileInfo(dir + QStringLiteral("/sys.dic")).isFile()) return dir;
  }
  return QString();
}

QStringList findVoices() {
  QStringList voices;
  for (const QString& dir : {QStringLiteral("/usr/share/hts-voice"),
                             QStringLiteral("/usr/share/open_jtalk/voices"),
                             QStringLiteral("/usr/local/share/hts-voice")}) {
    // The suffix is compared by hand: a wildcard filter would compile a pattern engine at start.
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
    while (it.hasNext()) {
      const QString path = it.next();
      if (path.endsWith(QLatin1String(".htsvoice"), Qt::CaseInsensitive)) voices << path;
    }
  }
  voices.sort();
  voices.removeDuplicates();
  return voices;
}

// A piece is a sentence or a clause: a few seconds at 96 kB a second. Anything past this is a
// program gone wrong.
constexpr size_t kMaxWavBytes = 64u << 20;

// Open JTalk's pauses (the nitech voice) shrink fast as it speaks faster.
const std::vector<PauseRow>& pauses() {
  static const std::vector<PauseRow> rows = {{50, 1450, 1450}, {75, 800, 800}, {100, 490, 490},
                                            {125, 240, 240},  {150, 95, 95},   {200, 65, 65}};
  return rows;
}

struct Child {
  pid_t pid = -1;
  int in = -1;   // its standard input
  int out = -1;  // its standard output
  QStringList args;
};

void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

Child spawn(const QString& program, const QStringList& args) {
  Child c;
  c.args = args;
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0) return c;
  if (pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    return c;
  }
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_adddup2(&files, in[0], 0);
  posix_spawn_file_actions_adddup2(&files, out[1], 1);
  posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
  // The program gets default signals and an empty mask whatever this thread blocks.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGCHLD}) sigaddset(&defaults, s);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<QByteArray> bytes;
  bytes.push_back(QFile::encodeName(program));
  for (const QString& a : args) bytes.push_back(QFile::encodeName(a));
  std::vector<char*> argv;
  for (QByteArray& b : bytes) argv.push_back(b.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, bytes[0].constData(), &files, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attr);
  ::close(in[0]);
  ::close(out[1]);
  if (rc != 0) {
    ::close(in[1]);
    ::close(out[0]);
    return c;
  }
  c.pid = pid;
  c.in = in[1];
  c.out = out[0];
  return c;
}

void reap(Child& c, bool kill) {
  closeFd(c.in);
  closeFd(c.out);
  if (c.pid > 0) {
    if (kill) ::kill(c.pid, SIGKILL);
    while (waitpid(c.pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  c.pid = -1;
}

bool alive(Child& c) {
  if (c.pid <= 0) return false;
  int status = 0;
  const pid_t r = waitpid(c.pid, &status, WNOHANG);
  if (r == 0) return true;
  c.pid = -1;  // reaped (or gone)
  reap(c, false);
  return false;
}

bool writeAll(int fd, const QByteArray& data) {
  const char* p = data.constData();
  qsizetype left = data.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, size_t(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    left -= n;
  }
  return true;
}

// The WAV Open JTalk writes: RIFF, a PCM "fmt " chunk and the "data" chunk.
bool parseWav(const QByteArray& wav, Pcm& out) {
  if (wav.size() < 12 || !wav.startsWith("RIFF") || wav.mid(8, 4) != "WAVE") return false;
  int channels = 0, rate = 0, bits = 0;
  qsizetype at = 12;
  while (at + 8 <= wav.size()) {
    const QByteArray id = wav.mid(at, 4);
    const quint32 size = qFromLittleEndian<quint32>(wav.constData() + at + 4);
    const qsizetype body = at + 8;
    const qsizetype avail = std::min<qsizetype>(qsizetype(size), wav.size() - body);
    if (id == "fmt " && avail >= 16) {
      const quint16 format = qFromLittleEndian<quint16>(wav.constData() + body);
      channels = qFromLittleEndian<quint16>(wav.constData() + body + 2);
      rate = int(qFromLittleEndian<quint32>(wav.constData() + body + 4));
      bits = qFromLittleEndian<quint16>(wav.constData() + body + 14);
      if (format != 1) return false;
    } else if (id == "data") {
      if (bits != 16 || channels < 1 || channels > 2 || rate < 1000) return false;
      out.rate = rate;
      out.channels = channels;
      out.samples.resize(size_t(avail / 2));
      for (size_t i = 0; i < out.samples.size(); ++i)
        out.samples[i] = qFromLittleEndian<qint16>(wav.constData() + body + 2 * qsizetype(i));
      return !out.samples.empty();
    }
    at = body + qsizetype(size) + (size & 1);
  }
  return false;
}

class OpenJTalkEngine : public SpeechEngine {
public:
  explicit OpenJTalkEngine(const OpenJTalkSetup& s)
      : program_(s.program), dictionary_(s.dictionary), voices_(s.voices) {}
  ~OpenJTalkEngine() override { reap(spare_, true); }

  QString id() const override { return QStringLiteral("open-jtalk"); }
  QString displayName() const override { return QStringLiteral("Open JTalk"); }
  bool available() const override {
    return !program_.isEmpty() && !dictionary_.isEmpty() && !voices_.isEmpty();
  }
  QStringList voices() const override {
    QStringList names;
    for (const QString& v : voices_) names << QFileInfo(v).completeBaseName();
    return names;
  }
  int PauseMs(bool sentenceEnd, int speed) const override {
    return PauseFromTable(pauses(), speed, sentenceEnd);
  }

  void Prepare(const VoiceSettings& s) override {
    if (!available()) return;
    const QStringList args = argsFor(s);
    if (alive(spare_) && spare_.args == args) return;
    reap(spare_, true);
    spare_ = spawn(program_, args);
  }

  bool Synthesise(const QString& piece, const VoiceSettings& s, const std::atomic<bool>& cancel,
                  Pcm& out) override {
    if (!available()) return false;
    const QStringList args = argsFor(s);
    Child c;
    if (alive(spare_) && spare_.args == args) {
      c = spare_;
      spare_ = Child();
    } else {
      reap(spare_, true);
      c = spawn(program_, args);
    }
    if (c.pid <= 0) return false;
    {
      std::lock_guard<std::mutex> guard(lock_);
      busy_ = c.pid;
      if (cancel) ::kill(c.pid, SIGKILL);  // stopped between the check and the start
    }
    // Open JTalk reads one line: line ends inside the piece are spaces.
    QString line = ReadingFixedText(piece);
    line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const bool sent = writeAll(c.in, line.toUtf8() + '\n');
    closeFd(c.in);

    QByteArray wav;
    bool ok = sent;
    char buf[65536];
    while (ok) {
      if (cancel) {
        ok = false;
        break;
      }
      pollfd p{c.out, POLLIN, 0};
      const int r = poll(&p, 1, 20);
      if (r < 0 && errno != EINTR) ok = false;
      if (r <= 0) continue;
      const ssize_t n = ::read(c.out, buf, sizeof buf);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) break;  // the end of its output
      wav.append(buf, qsizetype(n));
      if (size_t(wav.size()) > kMaxWavBytes) ok = false;
    }
    closeFd(c.out);
    {
      // From here on Interrupt leaves the program alone: it is reaped below, and its pid may
      // then be anyone's.
      std::lock_guard<std::mutex> guard(lock_);
      busy_ = -1;
    }
    if (!ok || cancel) ::kill(c.pid, SIGKILL);
    int status = 0;
    while (waitpid(c.pid, &status, 0) < 0 && errno == EINTR) {
    }
    // The next program starts now, not beside this one: the first piece is the one waited
    // for, and it has the processor to itself.
    if (!cancel) spare_ = spawn(program_, args);
    if (!ok || cancel || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    return parseWav(wav, out);
  }

  void Interrupt() override {
    // The pid stays ours while busy_ holds it: it is reaped only after busy_ is cleared.
    std::lock_guard<std::mutex> guard(lock_);
    if (busy_ > 0) ::kill(busy_, SIGKILL);
  }

private:
  QStringList argsFor(const VoiceSettings& s) const {
    QString voice = voices_.first();
    for (const QString& v : voices_)
      if (QFileInfo(v).completeBaseName() == s.voice) voice = v;
    const double speed = std::clamp(s.speed, 50, 200) / 100.0;
    const double halftones = (std::clamp(s.pitch, 0, 100) - 50) * 6.0 / 50.0;
    return {QStringLiteral("-x"), dictionary_, QStringLiteral("-m"), voice,
            QStringLiteral("-ow"), QStringLiteral("/dev/stdout"), QStringLiteral("-r"),
            QString::number(speed, 'f', 2), QStringLiteral("-fm"), QString::number(halftones, 'f', 1)};
  }

  QString program_, dictionary_;
  QStringList voices_;
  Child spare_;  // only the speaker's thread (and the destructor, after it) touches it
  std::mutex lock_;
  pid_t busy_ = -1;
};

}  // namespace

OpenJTalkSetup OpenJTalkSetup::Detect() {
  return OpenJTalkSetup{findProgram(), findDictionary(), findVoices()};
}

std::unique_ptr<SpeechEngine> MakeOpenJTalkEngine(const OpenJTalkSetup& setup) {
  return std::make_unique<OpenJTalkEngine>(setup);
}

}  // namespace sound
