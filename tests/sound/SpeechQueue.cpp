// Speech in pieces: how an announcement is cut, how the pieces follow one another on the
// speech channel, and ■ at every stage, heard through SDL's disk driver. A scripted engine
// makes each piece a tone of known length, so every gap in the mix can be measured.
#include "SoundFixtures.h"
#include "sound/Mixer.h"
#include "sound/Speech.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>

using namespace soundtest;

namespace {

// ---- cutting -------------------------------------------------------------------------------

struct SplitCase {
  const char* name;
  const char* text;
  std::vector<const char*> pieces;
};

class SplitSpeech : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitSpeech, CutsAtSentenceAndClauseEndsKeepingThePunctuation) {
  QStringList want;
  for (const char* p : GetParam().pieces) want << QString::fromUtf8(p);
  EXPECT_EQ(sound::SplitSpeech(QString::fromUtf8(GetParam().text)), want);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SplitSpeech,
    ::testing::Values(
        // The first phrase alone, so the speech starts once it is made; then by sentences.
        SplitCase{"TwoSentences", "次は、市役所前です。お降りの方はお知らせください。",
                  {"次は、", "市役所前です。", "お降りの方はお知らせください。"}},
        SplitCase{"OnePiece", "終点です。", {"終点です。"}},
        SplitCase{"NoPunctuation", "北町車庫行き", {"北町車庫行き"}},
        SplitCase{"Empty", "", {}},
        SplitCase{"OnlyMarks", " 。、「」 ", {}},
        // A long sentence is cut at its clauses; a short clause joins the next.
        SplitCase{"LongSentence",
                  "ご乗車ありがとうございます。このバスは、中央通り、県立病院前経由、北町車庫行きです。",
                  {"ご乗車ありがとうございます。", "このバスは、", "中央通り、県立病院前経由、",
                   "北町車庫行きです。"}},
        // A short later sentence keeps its clauses together.
        SplitCase{"ShortLaterSentence", "発車します。どなた様も、ご注意ください。",
                  {"発車します。", "どなた様も、ご注意ください。"}},
        SplitCase{"ClosingBracketsStayWithTheirSentence", "「次は、本町です。」次は？ 終点！",
                  {"「次は、", "本町です。」", "次は？", "終点！"}},
        SplitCase{"LineEndsAreSpaces", "一行目\r\n二行目です。", {"一行目 二行目です。"}},
        // A number keeps its thousands comma and its point, in either width.
        SplitCase{"ThousandsComma", "運賃は1,250円です。", {"運賃は1,250円です。"}},
        SplitCase{"WideNumber", "次は、１，２５０円、１．５キロ先です。",
                  {"次は、", "１，２５０円、１．５キロ先です。"}},
        SplitCase{"ThousandsTwice", "1,234,567円です。", {"1,234,567円です。"}},
        SplitCase{"ListOfNumbers", "系統12,13は運休です。", {"系統12,", "13は運休です。"}},
        // A long first sentence with no 、 is cut after its first phrase when more follows;
        // alone, it stays whole.
        SplitCase{"LongFirstSentenceBeforeMore",
                  "このバスは北町車庫行きの急行バスです。途中の停留所には止まりません。",
                  {"このバスは", "北町車庫行きの急行バスです。", "途中の停留所には止まりません。"}},
        SplitCase{"LongSentenceAlone", "このバスは北町車庫行きの急行バスです。",
                  {"このバスは北町車庫行きの急行バスです。"}},
        SplitCase{"HalfWidth", "ﾂｷﾞﾊ､ｴｷﾏｴ｡ｵﾘﾏｽ!", {"ﾂｷﾞﾊ､", "ｴｷﾏｴ｡", "ｵﾘﾏｽ!"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SplitSpeechLimits, AThousandCharactersWithoutAStopComeInPiecesAnEngineCanRead) {
  QString text;
  for (int i = 0; i < 2000; ++i) text += QChar(0x3042 + i % 40);
  const QStringList pieces = sound::SplitSpeech(text);
  EXPECT_GT(pieces.size(), 1);
  for (const QString& p : pieces) EXPECT_LE(p.size(), 120);
  EXPECT_EQ(pieces.join(QString()), text);
}

// ---- shaping a piece -----------------------------------------------------------------------

// `leadMs` of silence, `toneMs` at `level`, `tailMs` of silence, mono.
sound::Pcm tone(int rate, int leadMs, int toneMs, int tailMs, int16_t level = 8000) {
  sound::Pcm p;
  p.rate = rate;
  p.samples.assign(size_t(rate) * size_t(leadMs + toneMs + tailMs) / 1000, 0);
  std::fill_n(p.samples.begin() + rate * leadMs / 1000, rate * toneMs / 1000, level);
  return p;
}

TEST(ShapePiece, CutsTheLeadingSilenceAndSetsThePauseAfter) {
  // Long silences are cut down, short ones padded; the pause is end of word to next word.
  struct Case {
    int leadMs, tailMs, pauseMs;
  } cases[] = {{300, 600, 450}, {40, 7, 300}, {0, 0, 80}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.leadMs);
    const sound::Pcm in = tone(48000, c.leadMs, 200, c.tailMs);
    const std::vector<int16_t> out = sound::ShapePiece(in, c.pauseMs);
    size_t first = 0;
    while (first < out.size() && out[first] < 4000) ++first;
    const int leadKept = int(first * 1000 / 48000);
    EXPECT_LE(leadKept, std::min(c.leadMs, 10));
    if (c.leadMs > 0) EXPECT_EQ(out.front(), 0);  // faded in: no step at the cut
    size_t last = out.size();
    while (last > 0 && out[last - 1] < 4000) --last;
    EXPECT_EQ(int((last - first) * 1000 / 48000), 200);
    // With the next piece's kept lead, the silence between the words is the pause.
    EXPECT_NEAR(int((out.size() - last) * 1000 / 48000) + 8, c.pauseMs, 1);
    EXPECT_EQ(out.back(), 0);
  }
  // An announcement's first word has only a fade-in before it: nothing plays before it to need
  // a pause, and every millisecond kept there is one the passenger waits for the voice.
  const std::vector<int16_t> opening = sound::ShapePiece(tone(48000, 300, 200, 0), 100, true);
  const auto word = std::find_if(opening.begin(), opening.end(), [](int16_t v) { return v >= 4000; });
  EXPECT_EQ(word - opening.begin(), 48000 / 1000);
  EXPECT_EQ(opening.front(), 0);
  EXPECT_TRUE(sound::ShapePiece(tone(48000, 500, 0, 0), 300).empty()) << "a silent piece";
  // Quieter than -40 dBFS is silence to the listener.
  EXPECT_TRUE(sound::ShapePiece(tone(48000, 10, 500, 10, 200), 300).empty());
}

// Handed over in stretches (as an engine makes it), a piece comes out exactly as made whole,
// whatever the stretch: a held-back silence is let go when the sound goes on, and only the
// one after the last word is cut.
TEST(PieceShaper, StretchByStretchGivesWhatTheWholePieceGives) {
  sound::Pcm gap = tone(24000, 60, 100, 0);
  const sound::Pcm second = tone(24000, 90, 100, 400, -9000);
  gap.samples.insert(gap.samples.end(), second.samples.begin(), second.samples.end());
  sound::Pcm stereo = tone(48000, 30, 50, 200);
  stereo.channels = 2;
  struct Case {
    const char* name;
    sound::Pcm pcm;
    int pauseMs;
    bool opening = false;
  } cases[] = {{"LongSilences", tone(24000, 300, 200, 600), 450},
               {"Opening", tone(24000, 300, 200, 600), 450, true},
               {"ShortTail", tone(24000, 40, 200, 7), 300},
               {"NoSilence", tone(24000, 0, 200, 0), 80},
               {"SilenceInside", gap, 150},
               {"Stereo", stereo, 100},
               {"Silent", tone(24000, 500, 0, 0), 300}};
  for (const Case& c : cases) {
    const std::vector<int16_t> whole = sound::ShapePiece(c.pcm, c.pauseMs, c.opening);
    for (const size_t stretch : {size_t(1), size_t(7), size_t(960), c.pcm.samples.size()}) {
      SCOPED_TRACE(std::string(c.name) + " in stretches of " + std::to_string(stretch));
      std::vector<int16_t> streamed;
      sound::PieceShaper shaper(c.pcm.rate, c.pcm.channels, c.pauseMs,
                                [&](const int16_t* p, size_t n) { streamed.insert(streamed.end(), p, p + n); },
                                c.opening);
      for (size_t at = 0; at < c.pcm.samples.size(); at += stretch)
        shaper.Put(c.pcm.samples.data() + at, std::min(stretch, c.pcm.samples.size() - at));
      shaper.Finish();
      EXPECT_EQ(streamed, whole);
    }
  }
  // The silence between the two words stays whole: 90 ms, not cut to the lead kept.
  const std::vector<int16_t> out = sound::ShapePiece(gap, 150);
  const auto first = std::find(out.begin(), out.end(), int16_t(8000));
  const auto resumed = std::find(out.begin(), out.end(), int16_t(-9000));
  EXPECT_EQ(resumed - first, 24000 * 190 / 1000);
}

// ---- the queue -----------------------------------------------------------------------------

// The speaker's thread adds pieces while the audio thread plays them, with no lock between the
// two: every frame comes out once, in order, across pieces of every size, and the queue ends
// only once it is closed and all of it was read.
TEST(PcmQueue, PiecesAddedWhileItPlaysComeOutWholeAndInOrder) {
  sound::PcmQueue queue;
  constexpr int kPieces = 3000;
  std::thread writer([&] {
    int16_t next = 0;
    for (int i = 0; i < kPieces; ++i) {
      std::vector<int16_t> piece(size_t(1 + i * 37 % 300) * sound::kDeviceChannels);
      for (size_t k = 0; k < piece.size(); k += sound::kDeviceChannels)
        piece[k] = piece[k + 1] = next++;
      queue.Push(std::move(piece));
    }
    queue.Close();
  });
  std::vector<int16_t> buffer(size_t(sound::kBufferFrames) * sound::kDeviceChannels);
  int16_t expected = 0;
  int64_t frames = 0;
  bool inOrder = true;
  while (!queue.Ended()) {
    EXPECT_GE(queue.queuedFrames(), 0);
    const int got = queue.Read(buffer.data(), sound::kBufferFrames);
    for (int f = 0; f < got && inOrder; ++f) {
      inOrder = buffer[size_t(2 * f)] == expected && buffer[size_t(2 * f + 1)] == expected;
      ++expected;
    }
    frames += got;
  }
  writer.join();
  EXPECT_TRUE(inOrder);
  int64_t pushed = 0;
  for (int i = 0; i < kPieces; ++i) pushed += 1 + i * 37 % 300;
  EXPECT_EQ(frames, pushed);
  EXPECT_EQ(queue.played(), pushed);
  EXPECT_EQ(queue.queuedFrames(), 0);
  EXPECT_EQ(queue.Read(buffer.data(), sound::kBufferFrames), 0);
}

// ---- the speaker ---------------------------------------------------------------------------

// Makes each piece a tone `msPerChar` long per character after 100 ms of silence, at 24 kHz;
// a piece can be held (the engine works on it until released) or fail.
class ScriptedEngine : public sound::SpeechEngine {
public:
  QString id() const override { return QStringLiteral("scripted"); }
  QString displayName() const override { return id(); }
  bool available() const override { return true; }
  QStringList voices() const override { return {}; }
  int PauseMs(bool sentenceEnd, int) const override { return sentenceEnd ? 250 : 150; }

  bool Synthesise(const QString& piece, const sound::VoiceSettings&,
                  const std::atomic<bool>& cancel, sound::Pcm& out) override {
    std::unique_lock<std::mutex> lk(lock);
    const int index = int(asked.size());
    asked << piece;
    changed.notify_all();
    while (held.count(index) && !cancel) changed.wait_for(lk, std::chrono::milliseconds(2));
    if (cancel) {
      ++cancelled;
      return false;
    }
    if (failing.count(piece)) return false;
    out = tone(24000, 100, int(piece.size()) * msPerChar, 300);
    return true;
  }

  void Prepare(const sound::VoiceSettings&) override {
    std::lock_guard<std::mutex> g(lock);
    preparedAfterAsked << int(asked.size());
  }
  QList<int> prepared() {
    std::lock_guard<std::mutex> g(lock);
    return preparedAfterAsked;
  }

  void hold(int index) {
    std::lock_guard<std::mutex> g(lock);
    held.insert(index);
  }
  void release(int index) {
    std::lock_guard<std::mutex> g(lock);
    held.erase(index);
    changed.notify_all();
  }
  bool waitAsked(int n) {
    std::unique_lock<std::mutex> lk(lock);
    return changed.wait_for(lk, std::chrono::seconds(3), [&] { return asked.size() >= n; });
  }
  int askedCount() {
    std::lock_guard<std::mutex> g(lock);
    return int(asked.size());
  }

  std::mutex lock;
  std::condition_variable changed;
  QStringList asked;
  std::set<int> held;
  std::set<QString> failing;
  int cancelled = 0;
  int msPerChar = 20;
  QList<int> preparedAfterAsked;  // for each Prepare, the pieces asked for before it
};

// The scripted pieces handed over as they are "made", `chunkMs` at a time; with `stallAfterMs`
// set, the engine stops there until released (a synthesis still going on).
class StreamingEngine : public ScriptedEngine {
public:
  bool SynthesiseStreaming(const QString& piece, const sound::VoiceSettings& s,
                           const std::atomic<bool>& cancel, sound::Pcm& out,
                           const PcmSink& sink) override {
    if (!Synthesise(piece, s, cancel, out)) return false;
    const size_t chunk = size_t(out.rate) * chunkMs / 1000;
    const size_t stall = size_t(out.rate) * size_t(stallAfterMs) / 1000;
    for (size_t at = 0; at < out.samples.size() && !cancel; at += chunk) {
      if (stallAfterMs > 0 && at >= stall && at < stall + chunk) {
        std::unique_lock<std::mutex> lk(lock);
        stalled = true;
        changed.notify_all();
        while (stalled && !cancel) changed.wait_for(lk, std::chrono::milliseconds(2));
      }
      sink(out, out.samples.data() + at, std::min(chunk, out.samples.size() - at));
    }
    return !cancel;
  }
  bool waitStalled() {
    std::unique_lock<std::mutex> lk(lock);
    return changed.wait_for(lk, std::chrono::seconds(3), [&] { return stalled; });
  }
  void unstall() {
    std::lock_guard<std::mutex> g(lock);
    stalled = false;
    changed.notify_all();
  }
  int chunkMs = 10;
  int stallAfterMs = 0;
  bool stalled = false;
};

// Frames the device has been given since it opened: where "now" is in the recorded mix.
std::atomic<int64_t> mixedFrames{0};
void countFrames(const int16_t*, int frames, void*) { mixedFrames += frames; }

// Runs of sound in one channel of the mix, in milliseconds: {start, length} each. The
// resampler rings for a few samples at a step: dips and spikes under 2 ms are no gap and no
// sound.
std::vector<std::pair<int, int>> soundRuns(const std::vector<int16_t>& s, int rate, int level = 300) {
  std::vector<std::pair<size_t, size_t>> raw;
  const size_t frames = s.size() / 2, small = size_t(rate) * 2 / 1000;
  size_t i = 0;
  while (i < frames) {
    while (i < frames && std::abs(int(s[i * 2])) <= level) ++i;
    if (i == frames) break;
    const size_t start = i;
    while (i < frames && std::abs(int(s[i * 2])) > level) ++i;
    if (!raw.empty() && start - raw.back().second < small)
      raw.back().second = i;
    else
      raw.push_back({start, i});
  }
  std::vector<std::pair<int, int>> runs;
  for (const auto& [a, b] : raw)
    if (b - a >= small) runs.push_back({int(a * 1000 / size_t(rate)), int((b - a) * 1000 / size_t(rate))});
  return runs;
}

class SpeakerStages : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(capture.ok()); }
  bool waitIdle(int ms = 4000) {
    for (int i = 0; i < ms / 10 && speaker.Status() == sound::kSpeechSpeaking; ++i) RunFor(10);
    return speaker.Status() != sound::kSpeechSpeaking;
  }
  // The count starts before the device opens, so that it misses none of its first buffers.
  struct Counting {
    Counting() {
      mixedFrames = 0;
      sound::SetMixTap(countFrames, nullptr);
    }
    ~Counting() { sound::SetMixTap(nullptr, nullptr); }
  } counting;
  DiskCapture capture;
  ScriptedEngine engine;
  sound::Speaker speaker;
};

const QString kThreePieces = QStringLiteral("次は、市役所前です。お降りの方は。");

TEST_F(SpeakerStages, PiecesFollowOneAnotherWithTheTextsOwnPauses) {
  speaker.Speak(&engine, kThreePieces, {});
  EXPECT_EQ(speaker.Status(), sound::kSpeechSpeaking);
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(speaker.Status(), sound::kSpeechIdle);
  const auto runs = soundRuns(capture.samples(), capture.rate());
  ASSERT_EQ(runs.size(), 3u);
  // Each piece whole (20 ms a character), its 100 ms of leading silence gone...
  EXPECT_NEAR(runs[0].second, 60, 2);
  EXPECT_NEAR(runs[1].second, 140, 2);
  EXPECT_NEAR(runs[2].second, 140, 2);
  // ...and between them exactly the engine's pause after 、 and after 。, no more.
  EXPECT_NEAR(runs[1].first - (runs[0].first + runs[0].second), 150, 2);
  EXPECT_NEAR(runs[2].first - (runs[1].first + runs[1].second), 250, 2);
}

// Full volume is the voice's own level, as a chime plays at its file's; the slider goes down
// in decibels.
TEST_F(SpeakerStages, VolumeIsTheVoicesOwnLevelAtFullAndDecibelsBelow) {
  struct Level {
    int volume;
    double db;
  };
  for (const Level l : {Level{100, 0.0}, Level{50, -20.2}, Level{1, -40.0}}) {
    EXPECT_NEAR(sound::SpeechDecibels(l.volume), l.db, 0.1);
    EXPECT_NEAR(20 * std::log10(sound::SpeechGain(l.volume)), l.db, 0.1);
  }
  EXPECT_EQ(sound::SpeechGain(0), 0.0f);
  sound::VoiceSettings s;
  s.volume = 100;
  speaker.Speak(&engine, QStringLiteral("終点です。"), s);
  ASSERT_TRUE(waitIdle());
  // The engine's constant level, resampled (the edges ring): most of it at 8000 in the mix.
  EXPECT_GT(CountNear(capture.samples(), 8000, 40), 4000u);
}

// Made while a chime plays, heard only when told, and then at once: no synthesis between the
// chime and the voice.
TEST_F(SpeakerStages, AHeldAnnouncementIsMadeAheadAndHeardFromTheNextBuffer) {
  speaker.Speak(&engine, kThreePieces, {}, true);
  ASSERT_TRUE(engine.waitAsked(3));
  RunFor(300);
  const int64_t startedAt = mixedFrames.load();
  speaker.Start();
  ASSERT_TRUE(waitIdle());
  const auto s = capture.samples();
  const auto runs = soundRuns(s, capture.rate());
  ASSERT_EQ(runs.size(), 3u);
  const double startMs = double(startedAt) * 1000 / capture.rate();
  EXPECT_GE(runs[0].first, startMs - 1) << "heard before it was started";
  EXPECT_LE(runs[0].first, startMs + 25 + 2.0 * sound::kBufferFrames * 1000 / capture.rate());
}

TEST_F(SpeakerStages, TheFirstPiecePlaysWhileTheNextIsStillBeingMade) {
  engine.hold(1);
  speaker.Speak(&engine, kThreePieces, {});
  ASSERT_TRUE(engine.waitAsked(2));
  RunFor(150);
  const sound::SourcePtr speech = sound::ChannelSource(sound::kSpeechChannel);
  ASSERT_TRUE(speech);
  EXPECT_GT(speech->played(), capture.rate() * 50 / 1000) << "the first piece was not played";
  EXPECT_EQ(speaker.Status(), sound::kSpeechSpeaking);
  engine.release(1);
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(soundRuns(capture.samples(), capture.rate()).size(), 3u);
}

// A piece is heard from its first stretch on, while the engine still works on the rest.
TEST_F(SpeakerStages, AStreamingPieceIsHeardBeforeItsSynthesisEnds) {
  StreamingEngine streaming;
  streaming.msPerChar = 100;           // 500 ms of sound after 100 ms of silence
  streaming.stallAfterMs = 100 + 200;  // the first 200 ms of it made, then a long wait
  speaker.Speak(&streaming, QStringLiteral("終点です。"), {});
  ASSERT_TRUE(streaming.waitStalled());
  RunFor(150);
  const sound::SourcePtr speech = sound::ChannelSource(sound::kSpeechChannel);
  ASSERT_TRUE(speech);
  EXPECT_GT(speech->played(), capture.rate() * 100 / 1000) << "nothing heard while it was made";
  EXPECT_GT(Peak(capture.samples()), 4000);
  EXPECT_EQ(speaker.Status(), sound::kSpeechSpeaking);
  streaming.unstall();
  ASSERT_TRUE(waitIdle());
}

TEST_F(SpeakerStages, StreamedStretchesJoinWithoutASeam) {
  StreamingEngine streaming;
  streaming.msPerChar = 100;
  speaker.Speak(&streaming, QStringLiteral("終点です。"), {});
  ASSERT_TRUE(waitIdle());
  // One run of the whole length, as if made at once.
  const auto runs = soundRuns(capture.samples(), capture.rate());
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_NEAR(runs[0].second, 500, 2);
}

TEST_F(SpeakerStages, StopWhileTheFirstPieceIsMadeSaysNothing) {
  engine.hold(0);
  speaker.Speak(&engine, kThreePieces, {});
  ASSERT_TRUE(engine.waitAsked(1));
  speaker.Stop();
  EXPECT_EQ(speaker.Status(), sound::kSpeechIdle);
  RunFor(300);
  EXPECT_EQ(engine.cancelled, 1);
  EXPECT_EQ(engine.askedCount(), 1) << "no later piece is made after ■";
  EXPECT_EQ(Peak(capture.samples()), 0);
}

TEST_F(SpeakerStages, StopWhileALaterPiecePlaysSilencesAtOnce) {
  engine.msPerChar = 60;
  speaker.Speak(&engine, kThreePieces, {});
  // Into the second piece: 180 ms of the first, its pause, then some of the second.
  RunFor(180 + 150 + 150);
  const int64_t stoppedAt = mixedFrames.load();
  speaker.Stop();
  EXPECT_EQ(speaker.Status(), sound::kSpeechIdle);
  RunFor(700);
  const auto s = capture.samples();
  const size_t at = size_t(stoppedAt) * 2;
  ASSERT_GT(s.size(), at);
  EXPECT_GT(Peak(s, at - size_t(capture.rate()) * 2 * 100 / 1000, at), 3000) << "it was speaking";
  // Only what the device already had: one buffer, one the device may be late by, and the fade.
  const size_t fade = size_t(capture.rate()) * sound::kFadeOutMs / 1000;
  EXPECT_EQ(Peak(s, at + 2 * (fade + 2 * sound::kBufferFrames)), 0);
}

TEST_F(SpeakerStages, AnEmptyTextSaysNothingAndAOnePieceTextSpeaksOnce) {
  speaker.Speak(&engine, QString(), {});
  EXPECT_EQ(speaker.Status(), sound::kSpeechIdle);
  speaker.Speak(&engine, QStringLiteral(" 。「」 "), {});
  EXPECT_EQ(speaker.Status(), sound::kSpeechIdle);
  EXPECT_EQ(engine.askedCount(), 0);
  speaker.Speak(&engine, QStringLiteral("終点です。"), {});
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(engine.asked, QStringList{"終点です。"});
  const auto runs = soundRuns(capture.samples(), capture.rate());
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_NEAR(runs[0].second, 100, 2);
}

TEST_F(SpeakerStages, APieceThatCannotBeMadeIsLeftOutAndNoneAtAllIsAFailure) {
  engine.failing = {QStringLiteral("次は、")};
  speaker.Speak(&engine, QStringLiteral("次は、本町です。"), {});
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(speaker.Status(), sound::kSpeechIdle);
  engine.failing = {QStringLiteral("次は、"), QStringLiteral("本町です。")};
  speaker.Speak(&engine, QStringLiteral("次は、本町です。"), {});
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(speaker.Status(), sound::kSpeechFailed);
  EXPECT_EQ(soundRuns(capture.samples(), capture.rate()).size(), 1u);
}

TEST_F(SpeakerStages, TheVoiceSpeaksAtMostTwoThousandCharacters) {
  std::vector<std::unique_ptr<sound::SpeechEngine>> engines;
  engines.push_back(std::make_unique<ScriptedEngine>());
  auto* scripted = static_cast<ScriptedEngine*>(engines.back().get());
  scripted->msPerChar = 0;  // each piece a silence: only what is asked counts here
  sound::EngineVoice voice(std::move(engines));
  QString text;
  for (int i = 0; i < 2500; ++i) text += QChar(i % 50 == 49 ? 0x3002 : 0x3042 + i % 40);
  voice.Speak(text);
  int total = 0;
  for (int i = 0; i < 300; ++i) {
    {
      std::lock_guard<std::mutex> g(scripted->lock);
      total = 0;
      for (const QString& p : scripted->asked) total += int(p.size());
    }
    if (total >= 2000) break;
    RunFor(10);
  }
  EXPECT_EQ(total, 2000);
  voice.Stop();
}

// ---- the real engines ----------------------------------------------------------------------

// The longest silence inside the sound (between its first and last audible sample), in ms.
int longestGap(const std::vector<int16_t>& s, int channels, int rate) {
  const size_t frames = s.size() / size_t(channels);
  size_t first = 0, last = frames;
  auto loud = [&](size_t f) { return std::abs(int(s[f * size_t(channels)])) > 328; };
  while (first < frames && !loud(first)) ++first;
  while (last > first && !loud(last - 1)) --last;
  size_t longest = 0, run = 0;
  for (size_t f = first; f < last; ++f) {
    run = loud(f) ? 0 : run + 1;
    longest = std::max(longest, run);
  }
  return int(longest * 1000 / size_t(rate));
}

struct RealEngine {
  const char* name;
  std::unique_ptr<sound::SpeechEngine> (*make)();
};

class RealSpeech : public ::testing::TestWithParam<RealEngine> {};

TEST_P(RealSpeech, RecordedMixHasNoGapLongerThanTheTextsOwnPauses) {
  auto engine = GetParam().make();
  if (!engine->available())
    GTEST_SKIP() << GetParam().name << " is not installed here (Open JTalk needs its voice, "
                 << "hts-voice-nitech-jp-atr503-m001): its part is skipped";
  const QString text = QStringLiteral(
      "次は、県立病院前です。県立病院へお越しの方は、こちらでお降りください。");
  // The engine's own pauses: the whole text made in one go.
  std::atomic<bool> cancel{false};
  sound::Pcm whole;
  ASSERT_TRUE(engine->Synthesise(text, {}, cancel, whole));
  const int ownGap = longestGap(whole.samples, whole.channels, whole.rate);

  DiskCapture capture;
  ASSERT_TRUE(capture.ok());
  sound::Speaker speaker;
  speaker.Speak(engine.get(), text, {});
  ASSERT_GT(speaker.pieces().size(), 2);
  for (int i = 0; i < 1500 && speaker.Status() == sound::kSpeechSpeaking; ++i) RunFor(10);
  EXPECT_EQ(speaker.Status(), sound::kSpeechIdle);
  const std::vector<int16_t> mixed = capture.samples();
  const int mixedGap = longestGap(mixed, 2, capture.rate());
  EXPECT_GT(Peak(mixed), 1000);
  // The device's buffers give the gaps a granularity; a piece late to the queue would show
  // as a gap of its making time.
  EXPECT_LE(mixedGap, ownGap + 40) << "own " << ownGap << " ms";
  // And nothing of the speech is lost: about as long as the whole made at once.
  const int wholeMs = int(whole.samples.size() / size_t(whole.channels) * 1000 / size_t(whole.rate));
  const auto runs = soundRuns(mixed, capture.rate(), 328);
  ASSERT_FALSE(runs.empty());
  const int spokenMs = runs.back().first + runs.back().second - runs.front().first;
  EXPECT_GT(spokenMs, wholeMs * 6 / 10);
  EXPECT_LT(spokenMs, wholeMs * 12 / 10);
}

// A thousands comma is no pause: the fare is read as one number, with no longer silence in it
// than the voice leaves between the words of the same text written without the comma.
TEST_P(RealSpeech, AFareWithAThousandsCommaIsReadWithoutAPause) {
  auto engine = GetParam().make();
  if (!engine->available()) GTEST_SKIP() << GetParam().name << " is not installed here";
  std::atomic<bool> cancel{false};
  sound::Pcm plain;
  ASSERT_TRUE(engine->Synthesise(QStringLiteral("運賃は1250円です。"), {}, cancel, plain));
  const int ownGap = longestGap(plain.samples, plain.channels, plain.rate);
  DiskCapture capture;
  ASSERT_TRUE(capture.ok());
  sound::Speaker speaker;
  speaker.Speak(engine.get(), QStringLiteral("運賃は1,250円です。"), {});
  EXPECT_EQ(speaker.pieces().size(), 1);
  for (int i = 0; i < 1000 && speaker.Status() == sound::kSpeechSpeaking; ++i) RunFor(10);
  const std::vector<int16_t> mixed = capture.samples();
  EXPECT_GT(Peak(mixed), 1000);
  EXPECT_LE(longestGap(mixed, 2, capture.rate()), ownGap + 40) << "own " << ownGap << " ms";
}

INSTANTIATE_TEST_SUITE_P(
    Engines, RealSpeech,
    ::testing::Values(RealEngine{"espeak_ng", [] { return sound::MakeEspeakEngine(); }},
                      RealEngine{"open_jtalk", [] { return sound::MakeOpenJTalkEngine(); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// The voice gets its engine ready only some time after the board starts: not while the
// windows are drawn. An announcement meanwhile is not held up by it, and prepares after itself.
TEST_F(SpeakerStages, APrepareDueLaterWaitsAndAnAnnouncementMeanwhileGoesFirst) {
  speaker.Prepare(&engine, {}, std::chrono::milliseconds(600));
  RunFor(150);
  EXPECT_TRUE(engine.prepared().isEmpty()) << "prepared before it was due";
  speaker.Speak(&engine, QStringLiteral("次は。"), {});
  ASSERT_TRUE(engine.waitAsked(1)) << "the announcement waited for the prepare";
  ASSERT_TRUE(waitIdle());
  RunFor(100);
  EXPECT_EQ(engine.prepared(), QList<int>{1}) << "once, after the announcement";
  // Due at once, on an idle speaker.
  speaker.Prepare(&engine, {}, std::chrono::milliseconds(50));
  for (int i = 0; i < 100 && engine.prepared().size() < 2; ++i) RunFor(10);
  EXPECT_EQ(engine.prepared(), (QList<int>{1, 1}));
}

// A device closed for being idle (as between two stops) opens with the speech's first piece,
// not before it: the first buffer it mixes speaks, however long the piece took to make.
TEST(SpeechIntoAnIdleDevice, OpensWithTheFirstPieceAndItsFirstBufferSpeaks) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("mixed.raw"));
  sound::CloseAudio();
  const QByteArray driver = qgetenv("SDL_AUDIODRIVER");
  qputenv("SDL_AUDIODRIVER", "disk");
  qputenv("SDL_DISKAUDIOFILE", QFile::encodeName(file));
  SDL_LogSetOutputFunction([](void*, int, SDL_LogPriority, const char*) {}, nullptr);
  {
    ScriptedEngine engine;
    engine.hold(0);
    sound::Speaker speaker;
    speaker.Speak(&engine, QStringLiteral("終点です。"), {});
    ASSERT_TRUE(engine.waitAsked(1));
    RunFor(60);
    EXPECT_FALSE(sound::DeviceOpen()) << "opened while there was nothing to play";
    EXPECT_EQ(speaker.Status(), sound::kSpeechSpeaking);
    engine.release(0);
    for (int i = 0; i < 400 && speaker.Status() == sound::kSpeechSpeaking; ++i) RunFor(10);
    EXPECT_EQ(speaker.Status(), sound::kSpeechIdle);
    sound::CloseAudio();  // the file complete
  }
  qputenv("SDL_AUDIODRIVER", driver);
  qunsetenv("SDL_DISKAUDIOFILE");
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray raw = f.readAll();
  std::vector<int16_t> s(size_t(raw.size()) / 2);
  std::memcpy(s.data(), raw.constData(), s.size() * 2);
  const auto loud = std::find_if(s.begin(), s.end(), [](int16_t v) { return std::abs(int(v)) > 300; });
  ASSERT_NE(loud, s.end()) << "nothing was heard";
  // The piece keeps a few milliseconds of its lead, inside the first buffer.
  EXPECT_LT((loud - s.begin()) / sound::kDeviceChannels, sound::kBufferFrames);
}

// ■ before the first piece is made: the piece made after it never reaches the device.
TEST(SpeechIntoAnIdleDevice, AStopBeforeTheFirstPieceLeavesTheDeviceClosed) {
  sound::CloseAudio();
  ScriptedEngine engine;
  engine.hold(0);
  sound::Speaker speaker;
  speaker.Speak(&engine, QStringLiteral("終点です。"), {});
  ASSERT_TRUE(engine.waitAsked(1));
  speaker.Stop();
  engine.release(0);
  RunFor(100);
  EXPECT_FALSE(sound::DeviceOpen());
  EXPECT_FALSE(sound::ChannelSource(sound::kSpeechChannel));
  EXPECT_EQ(speaker.Status(), sound::kSpeechIdle);
}
