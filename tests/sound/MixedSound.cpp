// What reaches the device from a file: float samples at their level, other rates resampled
// cleanly, MP3s to their real end, and stops and replacements without a click.
#include "SoundFixtures.h"
#include "sound/SoundStream.h"
#include "sound/mdlSndAPI.h"

#include <complex>
#include <sndfile.h>
#include <gtest/gtest.h>
#include <ostream>

using namespace soundtest;

namespace {

// A mono file written by libsndfile in the given subformat, `frames` from `sample`.
QString writeSndfile(const QTemporaryDir& dir, const char* name, int rate, int subformat,
                     int frames, const std::function<double(int)>& sample) {
  const QString path = dir.filePath(QString::fromLatin1(name));
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | subformat;
  SNDFILE* f = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
  if (!f) return QString();
  // Written as they are: libsndfile must not clip a float file's samples past full scale.
  sf_command(f, SFC_SET_CLIPPING, nullptr, SF_FALSE);
  std::vector<double> v(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i) v[size_t(i)] = sample(i);
  sf_writef_double(f, v.data(), frames);
  sf_close(f);
  return path;
}

std::function<double(int)> sine(double amplitude, double hz, int rate) {
  return [=](int i) { return amplitude * std::sin(2 * M_PI * hz * i / rate); };
}

// The left channel of an interleaved stereo mix.
std::vector<double> leftOf(const std::vector<int16_t>& s) {
  std::vector<double> l(s.size() / 2);
  for (size_t i = 0; i < l.size(); ++i) l[i] = s[2 * i];
  return l;
}

// First frame whose magnitude passes `level`; npos when none does.
size_t firstAbove(const std::vector<double>& l, double level, size_t from = 0) {
  for (size_t i = from; i < l.size(); ++i)
    if (std::abs(l[i]) > level) return i;
  return std::string::npos;
}

// Plays a file on channel 0 until it ends (or `maxMs`), and returns the mix.
std::vector<int16_t> playThrough(DiskCapture& capture, const QString& path, sound::SoundKind kind,
                                 int maxMs, int64_t* playedMs = nullptr) {
  const auto stream = sound::OpenSound(path, kind);
  if (!stream || !sound::PlaySource(0, stream)) return {};
  for (int waited = 0; waited < maxMs && !stream->Ended(); waited += 10) RunFor(10);
  RunFor(60);
  if (playedMs) *playedMs = stream->played() * 1000 / capture.rate();
  sound::Halt(0);
  return capture.samples();
}

// ---- float files ----------------------------------------------------------------------------

struct FloatCase {
  const char* name;
  int subformat;
  double amplitude;
  int expectedPeak;  // in the 16-bit mix
};
void PrintTo(const FloatCase& c, std::ostream* os) { *os << c.name; }

class FloatWav : public ::testing::TestWithParam<FloatCase> {};

TEST_P(FloatWav, IsHeardAtItsLevelAndClipsPastFullScale) {
  const FloatCase c = GetParam();
  QTemporaryDir dir;
  DiskCapture capture;
  ASSERT_TRUE(capture.ok());
  const QString path = writeSndfile(dir, "chime.wav", 48000, c.subformat, 48000 * 4 / 10,
                                    sine(c.amplitude, 1000, 48000));
  ASSERT_FALSE(path.isEmpty());
  const std::vector<double> l =
      leftOf(playThrough(capture, path, sound::SoundKind::Sampled, 1000));
  ASSERT_FALSE(l.empty());
  double peak = 0;
  int positiveRun = 0, longestRun = 0;
  for (double v : l) {
    peak = std::max(peak, std::abs(v));
    // A wrapped sample would flip sign in the middle of a crest.
    positiveRun = v >= 32767 ? positiveRun + 1 : 0;
    longestRun = std::max(longestRun, positiveRun);
  }
  EXPECT_NEAR(peak, c.expectedPeak, c.expectedPeak * 0.02);
  if (c.amplitude > 1) EXPECT_GT(longestRun, 3) << "the crests are clipped flat";
}

INSTANTIATE_TEST_SUITE_P(
    Formats, FloatWav,
    ::testing::Values(FloatCase{"Float32", SF_FORMAT_FLOAT, 0.5, 16384},
                      FloatCase{"Float64", SF_FORMAT_DOUBLE, 0.5, 16384},
                      FloatCase{"Float32PastFullScale", SF_FORMAT_FLOAT, 1.5, 32767},
                      FloatCase{"Pcm24", SF_FORMAT_PCM_24, 0.25, 8192}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- resampling -----------------------------------------------------------------------------

// The spectrum of `n` frames from `at` (Blackman-Harris window, sidelobes at -92 dB), in dB
// against its highest bin.
std::vector<double> spectrumDb(const std::vector<double>& l, size_t at, size_t n) {
  std::vector<std::complex<double>> x(n);
  for (size_t i = 0; i < n; ++i) {
    const double t = 2 * M_PI * double(i) / double(n - 1);
    const double w = 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) -
                     0.01168 * std::cos(3 * t);
    x[i] = l[at + i] * w;
  }
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(x[i], x[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> step = std::polar(1.0, -2 * M_PI / double(len));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> w(1);
      for (size_t k = 0; k < len / 2; ++k) {
        const std::complex<double> a = x[i + k], b = x[i + k + len / 2] * w;
        x[i + k] = a + b;
        x[i + k + len / 2] = a - b;
        w *= step;
      }
    }
  }
  std::vector<double> db(n / 2);
  double top = 0;
  for (size_t i = 0; i < n / 2; ++i) top = std::max(top, std::abs(x[i]));
  for (size_t i = 0; i < n / 2; ++i) db[i] = 20 * std::log10(std::abs(x[i]) / top + 1e-20);
  return db;
}

struct RateCase {
  const char* name;
  int rate;
  double hz;
};
void PrintTo(const RateCase& c, std::ostream* os) { *os << c.name; }

class Resampling : public ::testing::TestWithParam<RateCase> {};

TEST_P(Resampling, LeavesNoSpurNorImageNearTheTone) {
  const RateCase c = GetParam();
  QTemporaryDir dir;
  DiskCapture capture;
  ASSERT_TRUE(capture.ok());
  // 16-bit, as the bundled chimes are.
  const QString path = writeSndfile(dir, "tone.wav", c.rate, SF_FORMAT_PCM_16, c.rate,
                                    sine(0.5, c.hz, c.rate));
  const std::vector<double> l = leftOf(playThrough(capture, path, sound::SoundKind::Sampled, 2000));
  const size_t start = firstAbove(l, 100);
  constexpr size_t kN = 16384;
  ASSERT_NE(start, std::string::npos);
  ASSERT_GE(l.size(), start + 4096 + kN) << "the tone is cut short";
  const std::vector<double> db = spectrumDb(l, start + 4096, kN);
  const double binHz = double(capture.rate()) / kN;
  const size_t toneBin = size_t(std::lround(c.hz / binHz));
  double worst = -200;
  size_t worstBin = 0;
  for (size_t i = 2; i < db.size(); ++i) {
    if (i + 8 > toneBin && i < toneBin + 8) continue;  // the tone's own main lobe
    if (db[i] > worst) {
      worst = db[i];
      worstBin = i;
    }
  }
  EXPECT_LT(worst, -80.0) << "at " << double(worstBin) * binHz << " Hz";
}

INSTANTIATE_TEST_SUITE_P(
    Rates, Resampling,
    ::testing::Values(RateCase{"Cd1k", 44100, 1000}, RateCase{"Cd3k", 44100, 3000},
                      RateCase{"Cd15k", 44100, 15000}, RateCase{"Half10k", 22050, 10000},
                      RateCase{"Low8k2k", 8000, 2000}),
    [](const auto& info) { return std::string(info.param.name); });

// A resampled sound keeps its length and its last milliseconds.
TEST(ResampledLength, KeepsTheWholeSoundToItsLastSample) {
  QTemporaryDir dir;
  DiskCapture capture;
  ASSERT_TRUE(capture.ok());
  // 300 ms of a constant level: its end is easy to see in the mix.
  const QString path = writeSndfile(dir, "level.wav", 44100, SF_FORMAT_PCM_16, 44100 * 3 / 10,
                                    [](int) { return 0.25; });
  int64_t ms = 0;
  const std::vector<double> l =
      leftOf(playThrough(capture, path, sound::SoundKind::Sampled, 1000, &ms));
  const size_t start = firstAbove(l, 4000);
  ASSERT_NE(start, std::string::npos);
  size_t end = start;
  while (end < l.size() && std::abs(l[end] - 8192) < 2000) ++end;
  EXPECT_NEAR(double(end - start) * 1000 / capture.rate(), 300.0, 2.0);
}

// ---- MP3 --------------------------------------------------------------------------------------

QByteArray readFixture(const char* name) {
  QFile f(QStringLiteral(K31_TEST_DATA "/") + QString::fromLatin1(name));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// 0.6 s of noise at 0.3 and 2.4 s of a 1 kHz tone at 0.0375, VBR, with no Xing or LAME header: a length
// guessed from the first frame's bit rate is a fraction of the real one.
constexpr const char* kVbrMp3 = "vbr_no_header.mp3";

struct Mp3Case {
  const char* name;
  bool damaged;  // a stretch of bytes in the middle overwritten
  int minMs;
};
void PrintTo(const Mp3Case& c, std::ostream* os) { *os << c.name; }

class Mp3Length : public ::testing::TestWithParam<Mp3Case> {};

TEST_P(Mp3Length, PlaysToTheEndOfTheFile) {
  const Mp3Case c = GetParam();
  QTemporaryDir dir;
  DiskCapture capture;
  ASSERT_TRUE(capture.ok());
  QByteArray bytes = readFixture(kVbrMp3);
  ASSERT_GT(bytes.size(), 10000);
  if (c.damaged) {
    for (int i = 0; i < 600; ++i) bytes[bytes.size() / 2 + i] = char(0x5A ^ (i * 37));
  }
  const QString path = WriteFile(dir, QStringLiteral("tune.mp3"), bytes);
  int64_t ms = 0;
  const std::vector<double> l = leftOf(playThrough(capture, path, sound::SoundKind::Mpeg, 5000, &ms));
  EXPECT_GE(ms, c.minMs);
  EXPECT_LE(ms, 3200);
  // The tone is still there at the end.
  const size_t start = firstAbove(l, 300);
  ASSERT_NE(start, std::string::npos);
  const size_t late = start + size_t(capture.rate()) * 27 / 10;
  ASSERT_GT(l.size(), late + 4800);
  double peak = 0;
  for (size_t i = late; i < late + 4800; ++i) peak = std::max(peak, std::abs(l[i]));
  EXPECT_GT(peak, 800);  // the tone is at 1/8 of 0.3
}

INSTANTIATE_TEST_SUITE_P(
    Files, Mp3Length,
    ::testing::Values(Mp3Case{"VbrWithoutHeader", false, 2950},
                      Mp3Case{"DamagedInTheMiddle", true, 2750}),
    [](const auto& info) { return std::string(info.param.name); });

// The board's channels take an MP3 by its name and play the whole of it, synchronously too.
TEST(Mp3Channel, SynchronousPlayLastsTheWholeFile) {
  QTemporaryDir dir;
  DiskCapture capture;
  ASSERT_TRUE(capture.ok());
  SoundChannels sounds;
  const QString path = WriteFile(dir, QStringLiteral("tune.MP3"), readFixture(kVbrMp3));
  QElapsedTimer t;
  t.start();
  sounds.SndPlay(path, QStringLiteral("S3"), true, 0);
  EXPECT_GE(t.elapsed(), 2800);
  EXPECT_LT(t.elapsed(), 4500);
}

// ---- stops without a click --------------------------------------------------------------------

struct CutCase {
  const char* name;
  bool replace;  // played again on the channel, rather than stopped
};
void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

class CutsFade : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutsFade, OverAFewMillisecondsNotInOneSample) {
  QTemporaryDir dir;
  DiskCapture capture;
  ASSERT_TRUE(capture.ok());
  // A constant level ends in one sample if it is cut; the next sound starts from zero.
  const QString first = WriteFile(dir, QStringLiteral("a.wav"), MakeWav(2000, 16000));
  const QString next = WriteFile(dir, QStringLiteral("b.wav"), MakeWav(500, 8000, 100));
  ASSERT_TRUE(sound::PlaySource(0, sound::OpenSound(first, sound::SoundKind::Sampled)));
  RunFor(200);
  if (GetParam().replace)
    ASSERT_TRUE(sound::PlaySource(0, sound::OpenSound(next, sound::SoundKind::Sampled)));
  else
    sound::Halt(0);
  RunFor(150);
  sound::Halt(0);
  const std::vector<double> l = leftOf(capture.samples());
  const size_t steady = firstAbove(l, 15990);
  ASSERT_NE(steady, std::string::npos);
  // From the steady level on, no sample jumps from the one before by more than a fade's step
  // and the new sound's own slope.
  double jump = 0;
  size_t fadeFrom = std::string::npos, fadeTo = 0;
  for (size_t i = steady + 1; i < l.size(); ++i) {
    jump = std::max(jump, std::abs(l[i] - l[i - 1]));
    if (fadeFrom == std::string::npos && l[i] < 15900) fadeFrom = i;
    if (fadeFrom != std::string::npos && fadeTo == 0 && std::abs(l[i]) < 100) fadeTo = i;
  }
  EXPECT_LT(jump, 300.0);
  ASSERT_NE(fadeFrom, std::string::npos) << "the first sound never stopped";
  if (!GetParam().replace) {
    const double fadeMs = double(fadeTo - fadeFrom) * 1000 / capture.rate();
    EXPECT_GT(fadeMs, 3.0);
    EXPECT_LT(fadeMs, 20.0);
  }
}

INSTANTIATE_TEST_SUITE_P(Cuts, CutsFade,
                         ::testing::Values(CutCase{"Halted", false}, CutCase{"Replaced", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
