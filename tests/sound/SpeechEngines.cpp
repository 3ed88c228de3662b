// The fallback voice (MeCab readings spoken by espeak-ng): kanji become speech of a sensible
// length, it plays through the mixer and stops at once.
#include "SoundFixtures.h"
#include "sound/JapaneseReading.h"
#include "sound/Mixer.h"
#include "sound/Speech.h"

#include <QRegularExpression>
#include <atomic>
#include <gtest/gtest.h>

using namespace soundtest;

namespace {

const QString kSentence = QStringLiteral("次は、市役所前です。お降りの方はお知らせください。");

bool hasKanji(const QString& s) {
  return s.contains(QRegularExpression(QStringLiteral("[\\x{4E00}-\\x{9FFF}]")));
}

TEST(JapaneseReading, TurnsKanjiIntoKanaWithTheFixedReadings) {
  ASSERT_TRUE(sound::ReadingAvailable());
  const QString r = sound::JapaneseReading(kSentence);
  EXPECT_FALSE(hasKanji(r)) << r.toStdString();
  EXPECT_TRUE(r.startsWith(QStringLiteral("ツギワ、シヤクショマエ"))) << r.toStdString();
  EXPECT_TRUE(r.contains(QStringLiteral("オーリノカタ"))) << r.toStdString();
  EXPECT_TRUE(r.endsWith(QStringLiteral("。")));
  EXPECT_EQ(sound::JapaneseReading(QStringLiteral("病院へお越しの方")),
            QStringLiteral("ビョーインエオコシノカタ"));
  EXPECT_EQ(sound::JapaneseReading(QStringLiteral("県立病院前経由")),
            QStringLiteral("ケンリツビョーインマエケーユ"));
  // Names joined by a middle dot are read with a pause between them.
  EXPECT_EQ(sound::JapaneseReading(QStringLiteral("図書館・美術館前")),
            QStringLiteral("トショカン、ビジュツカンマエ"));
}

class EspeakVoice : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(capture.ok());
    ASSERT_TRUE(engine->available());
    // Ready as the board's voice has it a while after the start: the libraries and their data
    // loaded, so what is timed here is the speech.
    engine->Prepare(settings);
    ASSERT_TRUE(engine->available());
  }
  // Frames the device has been given since it opened: where "now" is in the recorded mix. The
  // count starts before the device opens, so that it misses none of its first buffers.
  std::atomic<int64_t> mixedFrames{0};
  struct Counting {
    explicit Counting(std::atomic<int64_t>* frames) {
      sound::SetMixTap(
          [](const int16_t*, int n, void* f) { *static_cast<std::atomic<int64_t>*>(f) += n; },
          frames);
    }
    ~Counting() { sound::SetMixTap(nullptr, nullptr); }
  } counting{&mixedFrames};
  DiskCapture capture;
  std::unique_ptr<sound::SpeechEngine> engine = sound::MakeEspeakEngine();
  sound::VoiceSettings settings;
  sound::Speaker speaker;
};

// The length of the speech one engine makes of a text in one go.
int wholeMs(sound::SpeechEngine& e, const QString& text, const sound::VoiceSettings& s) {
  std::atomic<bool> cancel{false};
  sound::Pcm pcm;
  if (!e.Synthesise(text, s, cancel, pcm) || pcm.rate <= 0) return 0;
  return int(int64_t(pcm.samples.size()) / pcm.channels * 1000 / pcm.rate);
}

TEST_F(EspeakVoice, SpeaksAKanjiSentenceAsLongAsItsReading) {
  const int kanjiMs = wholeMs(*engine, kSentence, settings);
  // About 25 morae: two to five seconds at the normal speed. Spelled out as "Chinese letter"
  // it would be far longer.
  EXPECT_GT(kanjiMs, 1500);
  EXPECT_LT(kanjiMs, 6000);
  const int kanaMs = wholeMs(*engine, sound::JapaneseReading(kSentence), settings);
  EXPECT_NEAR(kanjiMs, kanaMs, kanaMs / 10);
  speaker.Speak(engine.get(), kSentence, settings);
  EXPECT_EQ(speaker.Status(), sound::kSpeechSpeaking);
  RunFor(300);
  speaker.Stop();
  EXPECT_GT(Peak(capture.samples()), 500) << "nothing was mixed";
}

TEST_F(EspeakVoice, StopsAtOnce) {
  speaker.Speak(engine.get(), kSentence, settings);
  RunFor(300);
  // Where the mix is when ■ comes, not where the clock is: a slow start-up of the device (under
  // a sanitizer, on a busy machine) moves the two apart.
  const size_t stoppedAt = size_t(mixedFrames.load()) * size_t(capture.channels());
  speaker.Stop();
  EXPECT_EQ(speaker.Status(), sound::kSpeechIdle);
  RunFor(150);
  const auto s = capture.samples();
  ASSERT_GT(s.size(), stoppedAt);
  EXPECT_GT(Peak(s, 0, stoppedAt), 500);
  // Only what the device already had: one buffer, one the device may be late by, and the fade.
  const size_t fade = size_t(capture.rate()) * sound::kFadeOutMs / 1000;
  EXPECT_EQ(Peak(s, stoppedAt + size_t(capture.channels()) * (fade + 2 * sound::kBufferFrames)), 0);
}

TEST_F(EspeakVoice, FasterSpeedGivesShorterSpeech) {
  const int normal = wholeMs(*engine, kSentence, settings);
  settings.speed = 200;
  EXPECT_LT(wholeMs(*engine, kSentence, settings), normal * 3 / 4);
}

TEST(SpeechVoice, WithoutOpenJTalksVoiceTheFallbackSpeaks) {
  auto openJTalk = sound::MakeOpenJTalkEngine();
  auto voice = sound::CreateVoice();
  ASSERT_TRUE(voice);
  auto* engines = dynamic_cast<sound::EngineVoice*>(voice.get());
  ASSERT_TRUE(engines);
  ASSERT_TRUE(engines->current());
  EXPECT_EQ(engines->current()->id(),
            openJTalk->available() ? QStringLiteral("open-jtalk") : QStringLiteral("espeak-ng"));
}

}  // namespace

namespace {

int synthesisedMs(sound::SpeechEngine& engine, const QString& text) {
  std::atomic<bool> cancel{false};
  sound::Pcm pcm;
  if (!engine.Synthesise(text, {}, cancel, pcm) || pcm.rate <= 0) return -1;
  return int(int64_t(pcm.samples.size()) / std::max(1, pcm.channels) * 1000 / pcm.rate);
}

// Latin letters and numbers with their counts are read in Japanese: the sentence lasts as
// long as the same sentence typed in kana (espeak-ng switched to English for "IC" and then
// spelt the kana as "Japanese letter", taking two and a half times as long).
TEST(EspeakReadings, LettersAndCountsTakeAsLongAsTheirKana) {
  auto engine = sound::MakeEspeakEngine();
  if (!engine->available()) GTEST_SKIP() << "espeak-ng or MeCab's dictionary is missing";
  const std::pair<const char*, const char*> pairs[] = {
      {"ICカードをタッチしてください。", "アイシーカードヲタッチシテクダサイ。"},
      {"JRにお乗り換えの方は、次でお降りください。", "ジェイアールニオノリカエノカタワ、ツギデオオリクダサイ。"},
      {"8時15分発、2丁目行きです。", "ハチジジューゴフンハツ、ニチョーメユキデス。"},
  };
  for (const auto& [typed, kana] : pairs) {
    const int a = synthesisedMs(*engine, QString::fromUtf8(typed));
    const int b = synthesisedMs(*engine, QString::fromUtf8(kana));
    ASSERT_GT(b, 0) << kana;
    EXPECT_NEAR(double(a) / b, 1.0, 0.15) << typed << ": " << a << " ms against " << b << " ms";
  }
}

}  // namespace
