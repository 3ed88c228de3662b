// SpeechQueue: how an announcement is cut into pieces, how each piece is trimmed and joined to
// the next, and the speaker thread that makes them one after another while they play.
#include "sound/JapaneseReading.h"
#include "sound/Mixer.h"
#include "sound/SoundLibraries.h"
#include "sound/Speech.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>

namespace sound {

namespace {

bool isSentenceEnd(QChar c) {
  static const QString ends = QStringLiteral("。｡．！？!?");
  return ends.contains(c);
}
bool isClauseEnd(QChar c) {
  static const QString ends = QStringLiteral("、､，,");
  return ends.contains(c);
}
// A thousands comma ("1,250円": three digits after it) or a point between digits ("１．５キロ")
// belongs to its number: cut there and an engine reads two numbers with a pause between. A
// comma between numbers of another shape ("12,13番") parts a list, and is a clause end.
bool insideNumber(const QString& s, int i) {
  const QChar c = s[i];
  if (i == 0 || i + 1 >= s.size() || !s[i - 1].isDigit() || !s[i + 1].isDigit()) return false;
  if (c == QLatin1Char('.') || c == QChar(0xFF0E)) return true;
  if (c != QLatin1Char(',') && c != QChar(0xFF0C)) return false;
  int digits = 0;
  while (i + 1 + digits < s.size() && s[i + 1 + digits].isDigit()) ++digits;
  return digits == 3;
}
bool sentenceEndAt(const QString& s, int i) { return isSentenceEnd(s[i]) && !insideNumber(s, i); }
bool clauseEndAt(const QString& s, int i) { return isClauseEnd(s[i]) && !insideNumber(s, i); }
bool isCloser(QChar c) {
  static const QString closers = QStringLiteral("」』）)］]｝}〉》】〕”’\"'");
  return closers.contains(c);
}
bool speakable(const QString& s) {
  return std::any_of(s.begin(), s.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

// A sentence this long is also cut at its clauses; shorter clauses join the next one.
constexpr int kLongSentence = 24;
constexpr int kMinClause = 6;
constexpr int kLongFirstSentence = 12;
// Open JTalk reads one line of at most 1023 bytes (341 kana); a piece stays well inside.
constexpr int kMaxPiece = 120;

// Cuts `s` after every clause end at which `cut` says yes; closing brackets stay with the
// clause they close.
QStringList cutClauses(const QString& s, const std::function<bool(const QString& head, int index)>& cut) {
  QStringList out;
  QString head;
  int clauses = 0;
  for (int i = 0; i < s.size(); ++i) {
    head += s[i];
    if (!clauseEndAt(s, i)) continue;
    while (i + 1 < s.size() && (isCloser(s[i + 1]) || s[i + 1] == QLatin1Char(' '))) head += s[++i];
    if (speakable(head) && speakable(s.mid(i + 1)) && cut(head, clauses)) {
      out << head;
      head.clear();
    }
    ++clauses;
  }
  if (!head.isEmpty()) out << head;
  return out;
}

// A piece too long for one line of the engine is cut at a space or a middle dot, else hard.
QStringList capLength(const QString& piece) {
  QStringList out;
  QString rest = piece;
  while (rest.size() > kMaxPiece) {
    int at = -1;
    for (int i = kMaxPiece; i > kMaxPiece / 2 && at < 0; --i)
      if (rest[i - 1] == QLatin1Char(' ') || rest[i - 1] == QChar(0x30FB)) at = i;
    if (at < 0) at = kMaxPiece;
    if (rest[at - 1].isHighSurrogate()) --at;
    out << rest.left(at);
    rest = rest.mid(at);
  }
  out << rest;
  return out;
}

// Below -40 dBFS a piece counts as silent: Open JTalk opens with some 60 ms of breath between
// -50 and -40 dBFS before its first consonant, which no one hears in a bus.
constexpr int kQuietLevel = 328;
constexpr int kLeadKeepMs = 8;     // of the silence before the first word
constexpr int kOpeningLeadMs = 1;  // the same before an announcement's first word: a fade-in
constexpr int kFadeMs = 5;
constexpr int kFinalTailMs = 80;   // after the last word of an announcement
constexpr int kBreathMs = 120;     // between pieces of a text that had no mark to cut at
// The first piece of an announcement goes to the device with this much of it resampled, so
// that it plays while the rest is: far longer than resampling the rest takes.
constexpr int kFirstSliceMs = 80;

// A piece on its way to the queue, resampled to the device's rate. The speaker's thread keeps
// one resampler (designing its filter takes longer than resampling a phrase, and so does
// clearing it) and clears it after each piece; a piece is pushed in slices through it without
// a seam.
class PieceResampler {
public:
  PieceResampler() = default;
  PieceResampler(const PieceResampler&) = delete;
  PieceResampler& operator=(const PieceResampler&) = delete;
  ~PieceResampler() { drop(); }

  // A piece of `rate` and `channels` starts: what Feed gets goes onto `queue`, resampled, the
  // first `firstSlice` frames on their own; `pushed` runs after the first push.
  void Begin(PcmQueue& queue, int rate, int channels, int64_t firstSlice, std::function<void()> pushed) {
    queue_ = &queue;
    rate_in_ = rate;
    channels_in_ = std::max(1, channels);
    slice_ = std::max<int64_t>(1, firstSlice);
    pushed_ = std::move(pushed);
    fed_ = made_ = 0;
    failed_ = rate <= 0 || (rate != kDeviceRate && !ready(rate, std::min(channels_in_, kDeviceChannels)));
  }

  // More of the piece, `frames` of `samples`: resampled and pushed now, as far as the filter lets.
  void Feed(const int16_t* samples, int64_t frames) {
    if (failed_ || !queue_ || frames <= 0) return;
    fed_ += frames;
    if (rate_in_ == kDeviceRate) {
      put(ToDeviceFormat(samples, frames, rate_in_, channels_in_));
      return;
    }
    const int kept = std::min(channels_in_, kDeviceChannels);
    for (int64_t at = 0; at < frames && !failed_;) {
      // The first slice on its own, then the rest of this stretch at once.
      const int64_t n = made_ == 0 && slice_ < frames - at ? slice_ : frames - at;
      in_.resize(size_t(n) * size_t(kept));
      for (int64_t i = 0; i < n; ++i)
        for (int c = 0; c < kept; ++c) in_[size_t(i * kept + c)] = samples[(at + i) * channels_in_ + c];
      out_.resize(size_t(ConvertedFrames(n, rate_in_) + 64) * size_t(kept));
      for (int64_t used = 0; used < n;) {
        size_t took = 0, done = 0;
        if (lib_->soxr_process(soxr_, in_.data() + used * kept, size_t(n - used), &took, out_.data(),
                               out_.size() / size_t(kept), &done)) {
          fail();  // what was pushed plays; the rest of the piece is lost
          return;
        }
        putResampled(done);
        used += int64_t(took);
        if (took == 0 && done == 0) break;
      }
      at += n;
    }
  }

  // The piece has ended: what the filter still holds goes out, and the filter is cleared now,
  // not when the next piece is waiting for it. The device frames pushed for the piece.
  int64_t Finish() {
    if (!failed_ && queue_ && rate_in_ != kDeviceRate && fed_ > 0) {
      const int kept = std::min(channels_in_, kDeviceChannels);
      out_.resize(std::max<size_t>(out_.size(), 4096 * size_t(kept)));
      for (;;) {
        size_t done = 0;
        if (lib_->soxr_process(soxr_, nullptr, 0, nullptr, out_.data(), out_.size() / size_t(kept), &done)) {
          fail();
          break;
        }
        if (done == 0) break;
        putResampled(done);
      }
    }
    if (soxr_) lib_->soxr_clear(soxr_);
    queue_ = nullptr;
    pushed_ = nullptr;
    return made_;
  }

private:
  bool ready(int rate, int kept) {
    if (soxr_ && rate == rate_ && kept == channels_) return true;
    drop();
    lib_ = Soxr();
    if (!lib_) return false;
    const soxr_io_spec_t io = lib_->soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
    const soxr_quality_spec_t q = lib_->soxr_quality_spec(SOXR_VHQ, 0);
    soxr_error_t err = nullptr;
    soxr_ = lib_->soxr_create(double(rate), double(kDeviceRate), unsigned(kept), &err, &io, &q, nullptr);
    if (err && soxr_) drop();
    if (!soxr_) return false;
    rate_ = rate;
    channels_ = kept;
    return true;
  }
  // `done` frames in out_: spread to two channels, never past the length of what was fed.
  void putResampled(size_t done) {
    const int kept = std::min(channels_in_, kDeviceChannels);
    const int64_t room = ConvertedFrames(fed_, rate_in_) - made_;
    const size_t n = std::min<size_t>(done, size_t(std::max<int64_t>(0, room)));
    if (n == 0) return;
    std::vector<int16_t> device(n * kDeviceChannels);
    for (size_t i = 0; i < n; ++i) {
      device[2 * i] = out_[i * size_t(kept)];
      device[2 * i + 1] = out_[i * size_t(kept) + size_t(kept - 1)];
    }
    put(std::move(device));
  }
  void put(std::vector<int16_t> device) {
    const int64_t n = int64_t(device.size()) / kDeviceChannels;
    if (n == 0) return;
    const bool first = made_ == 0;
    made_ += n;
    queue_->Push(std::move(device));
    if (first && pushed_) pushed_();
  }
  void fail() {
    failed_ = true;
    drop();
  }
  void drop() {
    if (soxr_) lib_->soxr_delete(soxr_);
    soxr_ = nullptr;
    rate_ = channels_ = 0;
  }

  const SoxrLibrary* lib_ = nullptr;
  soxr_t soxr_ = nullptr;
  int rate_ = 0;
  int channels_ = 0;
  // The piece going through.
  PcmQueue* queue_ = nullptr;
  int rate_in_ = 0;
  int channels_in_ = 1;
  int64_t slice_ = 0;
  std::function<void()> pushed_;
  int64_t fed_ = 0;
  int64_t made_ = 0;
  bool failed_ = false;
  std::vector<int16_t> in_, out_;
};

// The speaker keeps at most this much speech made ahead of the playback.
constexpr int64_t kMaxAheadFrames = int64_t(kDeviceRate) * 20;

}  // namespace

QStringList SplitSpeech(const QString& text) {
  QString t = text;
  t.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  for (QChar& c : t)
    if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('\t'))
      c = QLatin1Char(' ');
  t = t.trimmed();

  QStringList sentences;
  QString cur;
  for (int i = 0; i < t.size(); ++i) {
    cur += t[i];
    if (!sentenceEndAt(t, i)) continue;
    while (i + 1 < t.size() &&
           (isSentenceEnd(t[i + 1]) || isCloser(t[i + 1]) || t[i + 1] == QLatin1Char(' ')))
      cur += t[++i];
    sentences << cur;
    cur.clear();
  }
  if (!cur.isEmpty()) sentences << cur;

  QStringList pieces;
  for (int n = 0; n < sentences.size(); ++n) {
    const QString& s = sentences[n];
    const bool first = n == 0;
    const bool longSentence = s.size() > kLongSentence;
    QStringList cut = cutClauses(s, [&](const QString& head, int clause) {
      // The first phrase alone: the speech starts once it is made.
      if (first && clause == 0) return true;
      return longSentence && head.size() >= kMinClause;
    });
    // A long first sentence with no 、 before more text: cut after its first phrase, or the
    // voice waits for the whole sentence's synthesis before it says a word.
    if (first && cut.size() == 1 && sentences.size() > 1 && s.size() >= kLongFirstSentence) {
      const int at = FirstPhraseEnd(s, kMinClause / 2 + 1, kMinClause);
      if (at > 0) cut = QStringList{s.left(at), s.mid(at)};
    }
    pieces << cut;
  }

  // A piece with nothing to read (a bracket, a lone mark) joins the one before it.
  QStringList joined;
  for (const QString& p : pieces) {
    if (!speakable(p) && !joined.isEmpty())
      joined.back() += p;
    else
      joined << p;
  }
  QStringList out;
  for (const QString& p : joined) {
    const QString trimmed = p.trimmed();
    if (trimmed.isEmpty() || !speakable(trimmed)) continue;
    out << capLength(trimmed);
  }
  return out;
}

double SpeechDecibels(int volume) {
  const int v = std::clamp(volume, 0, 100);
  if (v == 0) return -std::numeric_limits<double>::infinity();
  return kSpeechFloorDb * double(100 - v) / 99.0;
}

float SpeechGain(int volume) {
  const double db = SpeechDecibels(volume);
  return std::isinf(db) ? 0.0f
                        : DecibelsToGain(db) * float(kSpeechFullVolume) / float(kMaxVolume);
}

PieceShaper::PieceShaper(int rate, int channels, int pauseMs, Emit out, bool opening)
    : ch_(std::max(1, channels)),
      lead_(int64_t(std::max(0, rate)) * (opening ? kOpeningLeadMs : kLeadKeepMs) / 1000),
      // The pause to the next piece is this tail and the next piece's kept lead.
      tail_(int64_t(std::max(0, rate)) * std::max(0, pauseMs - kLeadKeepMs) / 1000),
      fade_(int64_t(std::max(0, rate)) * kFadeMs / 1000),
      emit_(std::move(out)) {}

void PieceShaper::flushQuiet() {
  out_.insert(out_.end(), quiet_.begin(), quiet_.end());
  quiet_.clear();
}

void PieceShaper::Put(const int16_t* samples, size_t count) {
  if (!samples || count == 0) return;
  const size_t ch = size_t(ch_);
  std::vector<int16_t> joined;
  if (!partial_.empty()) {
    joined = std::exchange(partial_, {});
    joined.insert(joined.end(), samples, samples + count);
    samples = joined.data();
    count = joined.size();
  }
  const size_t whole = count / ch * ch;
  out_.clear();
  for (size_t at = 0; at < whole; at += ch) {
    const int16_t* frame = samples + at;
    bool loud = false;
    for (size_t c = 0; c < ch; ++c) loud = loud || std::abs(int(frame[c])) > kQuietLevel;
    if (!loud) {
      quiet_.insert(quiet_.end(), frame, frame + ch);
      // Before the first word only its last lead_ frames are kept (trimmed now and then).
      if (!started_ && int64_t(quiet_.size()) > 2 * (lead_ + 1) * ch_)
        quiet_.erase(quiet_.begin(), quiet_.end() - lead_ * ch_);
      continue;
    }
    if (!started_) {
      started_ = true;
      if (int64_t(quiet_.size()) > lead_ * ch_) quiet_.erase(quiet_.begin(), quiet_.end() - lead_ * ch_);
      // Faded in over the kept silence: no step where it was cut.
      const int64_t kept = int64_t(quiet_.size()) / ch_;
      const int64_t in = std::min(fade_, kept);
      for (int64_t f = 0; f < in; ++f)
        for (size_t c = 0; c < ch; ++c)
          quiet_[size_t(f) * ch + c] = int16_t(quiet_[size_t(f) * ch + c] * f / in);
    }
    flushQuiet();
    out_.insert(out_.end(), frame, frame + ch);
  }
  partial_.assign(samples + whole, samples + count);
  if (!out_.empty()) emit_(out_.data(), out_.size());
}

void PieceShaper::Finish() {
  partial_.clear();
  if (!started_) return;  // nothing audible
  const size_t ch = size_t(ch_);
  const int64_t run = int64_t(quiet_.size()) / ch_;
  out_.assign(quiet_.begin(), quiet_.begin() + std::min(run, tail_) * ch_);
  out_.resize(size_t(tail_) * ch, 0);
  if (tail_ < run) {
    // Cut inside the silence after the last word: faded out to the cut.
    const int64_t k = std::min(fade_, tail_);
    for (int64_t f = 0; f < k; ++f) {
      const int64_t at = tail_ - 1 - f;
      for (size_t c = 0; c < ch; ++c) out_[size_t(at) * ch + c] = int16_t(out_[size_t(at) * ch + c] * f / k);
    }
  }
  quiet_.clear();
  started_ = false;
  if (!out_.empty()) emit_(out_.data(), out_.size());
}

std::vector<int16_t> ShapePiece(const Pcm& pcm, int pauseMs, bool opening) {
  std::vector<int16_t> out;
  if (pcm.samples.empty() || pcm.rate <= 0) return out;
  PieceShaper shaper(pcm.rate, pcm.channels, pauseMs,
                     [&](const int16_t* s, size_t n) { out.insert(out.end(), s, s + n); }, opening);
  const size_t ch = size_t(std::max(1, pcm.channels));
  shaper.Put(pcm.samples.data(), pcm.samples.size() / ch * ch);
  shaper.Finish();
  return out;
}

int PauseFromTable(const std::vector<PauseRow>& rows, int speed, bool sentence) {
  if (rows.empty()) return 0;
  const int s = std::clamp(speed, rows.front().speed, rows.back().speed);
  for (size_t i = 1; i < rows.size(); ++i) {
    if (s > rows[i].speed) continue;
    const PauseRow& a = rows[i - 1];
    const PauseRow& b = rows[i];
    const int va = sentence ? a.sentence : a.clause;
    const int vb = sentence ? b.sentence : b.clause;
    return va + (vb - va) * (s - a.speed) / std::max(1, b.speed - a.speed);
  }
  return sentence ? rows.back().sentence : rows.back().clause;
}

// ---- Speaker -------------------------------------------------------------------------------

Speaker::Speaker() : thread_([this] {
  run();
  EndAudioThread();
}) {}

Speaker::~Speaker() {
  Stop();
  {
    std::lock_guard<std::mutex> guard(lock_);
    quit_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void Speaker::Stop() {
  SpeechEngine* busy = nullptr;
  {
    std::lock_guard<std::mutex> guard(lock_);
    ++generation_;
    pending_.clear();
    if (current_.cancel) {
      *current_.cancel = true;
      busy = current_.engine;
    }
    working_ = false;
    failed_ = false;
    held_ = false;
    if (queue_) queue_->Close();
    queue_.reset();
    pieces_.clear();
    madeFrames_ = 0;
  }
  // A program synthesising is ended now, not when it would have finished.
  if (busy) busy->Interrupt();
  {
    std::lock_guard<std::mutex> order(channel_);
    Halt(kSpeechChannel);
  }
  wake_.notify_all();
}

void Speaker::Speak(SpeechEngine* engine, const QString& text, const VoiceSettings& settings,
                    bool held) {
  Stop();
  const QStringList pieces = SplitSpeech(text);
  if (!engine || pieces.isEmpty()) return;  // nothing to say: idle
  auto queue = std::make_shared<PcmQueue>();
  SetChannelGain(kSpeechChannel, SpeechGain(settings.volume));
  // A device closed for being idle starts with a buffer at once when it opens: opened now, its
  // first buffers would pass empty while the first piece is made, and the piece would wait a
  // whole buffer for the next. It opens with the first piece instead.
  const bool startWithFirstPiece = !held && !DeviceOpen();
  const bool playing = held || startWithFirstPiece || PlaySource(kSpeechChannel, queue);
  std::lock_guard<std::mutex> guard(lock_);
  pieces_ = pieces;
  queue_ = queue;
  held_ = held || startWithFirstPiece;
  if (!playing) {
    failed_ = true;
    return;
  }
  working_ = true;
  Job job;
  job.generation = generation_;
  job.engine = engine;
  job.pieces = pieces;
  job.settings = settings;
  job.queue = queue;
  job.cancel = std::make_shared<std::atomic<bool>>(false);
  job.startWithFirstPiece = startWithFirstPiece;
  pending_.assign(1, job);
  wake_.notify_all();
}

void Speaker::Start() {
  uint64_t generation = 0;
  {
    std::lock_guard<std::mutex> guard(lock_);
    generation = generation_;
  }
  startHeld(generation);
}

void Speaker::startHeld(uint64_t generation) {
  std::lock_guard<std::mutex> order(channel_);
  std::shared_ptr<PcmQueue> queue;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (generation != generation_ || !held_ || !queue_) return;
    held_ = false;
    queue = queue_;
  }
  // What was made meanwhile plays from the device's next buffer.
  if (PlaySource(kSpeechChannel, queue)) return;
  std::lock_guard<std::mutex> guard(lock_);
  if (queue_ == queue) failed_ = true;
}

void Speaker::Prepare(SpeechEngine* engine, const VoiceSettings& settings, std::chrono::milliseconds after) {
  if (!engine) return;
  std::lock_guard<std::mutex> guard(lock_);
  if (!pending_.empty() || working_) return;
  Job job;
  job.generation = generation_;
  job.engine = engine;
  job.settings = settings;
  job.cancel = std::make_shared<std::atomic<bool>>(false);
  job.notBefore = std::chrono::steady_clock::now() + after;
  pending_.assign(1, job);
  wake_.notify_all();
}

int32_t Speaker::Status() const {
  std::shared_ptr<PcmQueue> q;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (failed_) return kSpeechFailed;
    if (working_) return kSpeechSpeaking;
    q = queue_;
  }
  if (q && !q->Ended() && ChannelSource(kSpeechChannel) == q) return kSpeechSpeaking;
  return kSpeechIdle;
}

int Speaker::utteranceMs() const { return int(madeFrames_.load() * 1000 / kDeviceRate); }

QStringList Speaker::pieces() const {
  std::lock_guard<std::mutex> guard(lock_);
  return pieces_;
}

void Speaker::run() {
  BlockProcessSignals();
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> lk(lock_);
      for (;;) {
        wake_.wait(lk, [this] { return quit_ || !pending_.empty(); });
        if (quit_) return;
        // A Prepare not yet due waits; a Speak or Stop meanwhile replaces or drops it.
        const auto due = pending_.front().notBefore;
        if (pending_.front().queue || std::chrono::steady_clock::now() >= due) break;
        wake_.wait_until(lk, due);
      }
      job = pending_.front();
      pending_.clear();
      current_ = job;
    }
    if (job.queue) speakJob(job);
    // Ready for the next announcement, however this one ended (■ included).
    bool quitting = false;
    {
      std::lock_guard<std::mutex> guard(lock_);
      quitting = quit_;
    }
    if (!quitting) job.engine->Prepare(job.settings);
    std::lock_guard<std::mutex> guard(lock_);
    current_ = Job();
  }
}

void Speaker::speakJob(const Job& job) {
  thread_local PieceResampler resampler;
  const std::atomic<bool>& cancel = *job.cancel;
  bool any = false;
  for (int i = 0; i < job.pieces.size() && !cancel; ++i) {
    {
      // Far enough ahead: wait for the playback to catch up (or for a stop).
      std::unique_lock<std::mutex> lk(lock_);
      while (!cancel && job.queue->queuedFrames() > kMaxAheadFrames)
        wake_.wait_for(lk, std::chrono::milliseconds(50));
    }
    if (cancel) break;
    const QString& piece = job.pieces[i];
    int pause = kFinalTailMs;
    if (i + 1 < job.pieces.size()) {
      QChar end;
      for (int k = int(piece.size()) - 1; k >= 0; --k)
        if (!isCloser(piece[k]) && piece[k] != QLatin1Char(' ')) {
          end = piece[k];
          break;
        }
      // A piece cut for its length, not at a mark, runs on after a breath.
      pause = isSentenceEnd(end) || isClauseEnd(end)
                  ? job.engine->PauseMs(isSentenceEnd(end), job.settings.speed)
                  : kBreathMs;
    }
    // What the engine makes is trimmed, resampled and queued as it comes, so the announcement's
    // first words play while the rest of their piece is still being made.
    const bool starting = job.startWithFirstPiece && !any;
    std::optional<PieceShaper> shaper;
    const auto sink = [&](const Pcm& format, const int16_t* samples, size_t count) {
      if (cancel) return;
      if (!shaper) {
        const int ch = std::max(1, format.channels);
        // The announcement's first words go out in a short first slice; later pieces are made
        // ahead of the playback and go as they come.
        const int64_t firstSlice =
            any ? std::numeric_limits<int64_t>::max() : int64_t(format.rate) * kFirstSliceMs / 1000;
        resampler.Begin(*job.queue, format.rate, ch, firstSlice, [&] {
          if (starting) startHeld(job.generation);
        });
        shaper.emplace(format.rate, ch, pause, [&, ch](const int16_t* s, size_t n) {
          if (!cancel) resampler.Feed(s, int64_t(n) / ch);
        }, !any);
      }
      shaper->Put(samples, count);
    };
    Pcm pcm;
    job.engine->SynthesiseStreaming(piece, job.settings, cancel, pcm, sink);
    if (!shaper) continue;  // nothing made: a piece that cannot be read is left out
    // A piece that failed half-way ends where it was cut; what was heard of it stays.
    if (!cancel) shaper->Finish();
    const int64_t frames = resampler.Finish();
    if (cancel) break;
    if (frames == 0) continue;
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (job.generation == generation_) madeFrames_ += frames;
    }
    any = true;
  }
  job.queue->Close();
  std::lock_guard<std::mutex> guard(lock_);
  if (job.generation != generation_) return;
  working_ = false;
  failed_ = !any && !cancel;
}

}  // namespace sound
