// Fixtures for the sound tests: sound files made in the test, and the mixed output of SDL's
// disk driver.
#pragma once

#include "sound/Mixer.h"

#include <QCoreApplication>
#include <SDL.h>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace soundtest {

// A mono 16-bit WAV of `ms` milliseconds: a constant level (easy to find in the mix) or a
// sine of `hz`.
inline QByteArray MakeWav(int ms, int16_t level, int hz = 0, int rate = 48000) {
  const int frames = rate * ms / 1000;
  QByteArray pcm(frames * 2, '\0');
  for (int i = 0; i < frames; ++i) {
    const int16_t v = hz ? int16_t(level * std::sin(2 * M_PI * hz * i / rate)) : level;
    qToLittleEndian<int16_t>(v, pcm.data() + 2 * i);
  }
  QByteArray wav("RIFF");
  auto u32 = [&](uint32_t v) { char b[4]; qToLittleEndian(v, b); wav.append(b, 4); };
  auto u16 = [&](uint16_t v) { char b[2]; qToLittleEndian(v, b); wav.append(b, 2); };
  u32(uint32_t(36 + pcm.size()));
  wav += "WAVEfmt ";
  u32(16); u16(1); u16(1); u32(uint32_t(rate)); u32(uint32_t(rate * 2)); u16(2); u16(16);
  wav += "data";
  u32(uint32_t(pcm.size()));
  return wav + pcm;
}

// A one-track MIDI: a few notes on a piano.
inline QByteArray MakeMidi() {
  const unsigned char track[] = {
      0x00, 0xC0, 0x00,                    // piano
      0x00, 0x90, 0x48, 0x64, 0x83, 0x60, 0x80, 0x48, 0x00,   // C5 for 480 ticks
      0x00, 0x90, 0x4C, 0x64, 0x83, 0x60, 0x80, 0x4C, 0x00,   // E5
      0x00, 0xFF, 0x2F, 0x00};
  QByteArray m("MThd\0\0\0\x06\0\0\0\x01\x01\xE0", 14);
  m += "MTrk";
  m += char(0); m += char(0); m += char(0); m += char(sizeof track);
  m += QByteArray(reinterpret_cast<const char*>(track), sizeof track);
  return m;
}

inline QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  const QString path = dir.filePath(name);
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(bytes);
  return path;
}

// Lets the mixer run for `ms` while the event loop turns.
inline void RunFor(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    QCoreApplication::processEvents();
    QThread::msleep(2);
  }
}

// Opens the device on SDL's disk driver; samples() closes it and returns what was mixed
// (interleaved stereo, device rate).
class DiskCapture {
public:
  DiskCapture() {
    // The disk driver announces itself on every open.
    SDL_LogSetOutputFunction([](void*, int, SDL_LogPriority, const char*) {}, nullptr);
    file_ = dir_.filePath(QStringLiteral("mixed.raw"));
    ok_ = sound::ReopenAudio(QStringLiteral("disk"), file_) &&
          sound::AudioDriverName() == QLatin1String("disk");
    rate_ = sound::Format().rate;
    channels_ = sound::Format().channels;
  }
  ~DiskCapture() { sound::CloseAudio(); }
  bool ok() const { return ok_; }
  int rate() const { return rate_; }
  int channels() const { return channels_; }

  std::vector<int16_t> samples() {
    sound::CloseAudio();
    return written();
  }
  // What the driver has written so far, the device left playing.
  std::vector<int16_t> written() const {
    QFile f(file_);
    std::vector<int16_t> out;
    if (!f.open(QIODevice::ReadOnly)) return out;
    const QByteArray b = f.readAll();
    out.resize(size_t(b.size() / 2));
    std::memcpy(out.data(), b.constData(), out.size() * 2);
    return out;
  }

private:
  QTemporaryDir dir_;
  QString file_;
  bool ok_ = false;
  int rate_ = 0, channels_ = 0;
};

// Runs `f` on a thread of its own and says whether it ended within `ms`. When it did not, a
// FIFO it may be blocked on is opened for writing and closed, which ends a reader's wait, so
// the suite goes on.
inline bool FinishesWithin(int ms, const std::function<void()>& f, const QString& fifo = QString()) {
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::thread t([f, done] {
    f();
    *done = true;
  });
  const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!*done && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const bool inTime = *done;
  if (!inTime && !fifo.isEmpty()) {
    const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
    for (int i = 0; i < 200 && !*done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (*done)
    t.join();
  else
    t.detach();
  return inTime;
}

inline int Peak(const std::vector<int16_t>& s, size_t from = 0, size_t to = SIZE_MAX) {
  int peak = 0;
  for (size_t i = from; i < std::min(to, s.size()); ++i) peak = std::max(peak, std::abs(int(s[i])));
  return peak;
}

// How many samples hold a value within `tol` of `level`.
inline size_t CountNear(const std::vector<int16_t>& s, int level, int tol = 3) {
  return size_t(std::count_if(s.begin(), s.end(),
                              [&](int16_t v) { return std::abs(int(v) - level) <= tol; }));
}

}  // namespace soundtest
