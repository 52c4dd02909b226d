// Seek latency of the video player on the real clock: a clip plays with its sound (the audio
// clock paces it; SDL_AUDIODRIVER=dummy keeps real-time pace without a sound card) into a
// headless Graphics that draws the picture over the whole surface, so every frame is converted
// to the drawn size as in the app. Between short stretches of playback the player seeks by
// exactly +10 s or -10 s from the frame on screen (alternately, where both stay inside the
// clip), leaving at moments chosen so that the targets' distances from the keyframe before them
// spread evenly over the keyframe interval. For each seek it times, from the SetFrame call:
//   completed  until seekCompleted arrives (the target frame is on the texture), and
//   shown      until the frame carrying it has been submitted to the Graphics.
// It checks the picture: the first frame composed after the seek is read back from the Graphics
// and compared with the target frame decoded here on its own (FFmpeg, from the keyframe before
// it, scaled to the same size) and with the frames next to it; a seek whose first picture is
// nearer another frame than the target is a wrong frame. Prints one line per seek and a
// summary; asserts nothing. Exit code 1 only when the clip cannot be played or a seek
// never completes.
//
//   bench_seek_latency CLIP [seeks [width height [keyframe_interval]]]
//   defaults: 20 seeks, 1920 x 1080, a keyframe every 60 frames

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Signal.h"
#include "engine/media/VideoPlayer.h"
#include "engine/media/VideoTexture.h"
#include "engine/render/Graphics.h"
#include "engine/render/Texture.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace {

using namespace engine;
using Clock = std::chrono::steady_clock;

constexpr double kSeekSeconds = 10.0;
constexpr double kWarmUpSeconds = 2.0;   // playback before the first seek
constexpr double kStretchSeconds = 0.3;  // least playback between seeks
constexpr double kGiveUpSeconds = 5.0;   // a seek slower than this counts as never done
// The n-th seek leaves from a frame this many frames after a keyframe, (n * 37 + 5) mod the
// interval: spread evenly over the interval, as seeks from random moments would be.
constexpr int kOffsetStep = 37;
constexpr int kOffsetStart = 5;

double Milliseconds(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

// Decodes frames of the clip by number on its own (seek to the keyframe before, decode forward),
// as RGBA pictures of a given size, for comparing with what the player composed.
class ReferenceDecoder {
 public:
  explicit ReferenceDecoder(const char* path) {
    if (avformat_open_input(&_format, path, nullptr, nullptr) < 0 || avformat_find_stream_info(_format, nullptr) < 0) {
      return;
    }
    _stream = av_find_best_stream(_format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (_stream < 0) {
      return;
    }
    AVStream* stream = _format->streams[_stream];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    _codec = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!_codec || avcodec_parameters_to_context(_codec, stream->codecpar) < 0 || avcodec_open2(_codec, codec, nullptr) < 0) {
      return;
    }
    _rate = av_q2d(stream->avg_frame_rate);
    _ok = _rate > 0;
  }
  ~ReferenceDecoder() {
    avcodec_free_context(&_codec);
    avformat_close_input(&_format);
    sws_freeContext(_scaler);
  }
  bool ok() const { return _ok; }

  // Frame `index` as width x height RGBA, or empty.
  std::vector<uint8_t> Frame(int64_t index, int width, int height) {
    std::vector<uint8_t> rgba;
    if (!_ok) {
      return rgba;
    }
    AVStream* stream = _format->streams[_stream];
    auto pts = static_cast<int64_t>(std::llround(index / _rate / av_q2d(stream->time_base)));
    if (av_seek_frame(_format, _stream, pts, AVSEEK_FLAG_BACKWARD) < 0) {
      return rgba;
    }
    avcodec_flush_buffers(_codec);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    bool found = false;
    while (!found && av_read_frame(_format, packet) >= 0) {
      if (packet->stream_index == _stream && avcodec_send_packet(_codec, packet) >= 0) {
        while (!found && avcodec_receive_frame(_codec, frame) >= 0) {
          int64_t at = frame->best_effort_timestamp;
          found = at != AV_NOPTS_VALUE && std::llround(at * av_q2d(stream->time_base) * _rate) == index;
          if (!found) {
            av_frame_unref(frame);
          }
        }
      }
      av_packet_unref(packet);
    }
    if (found) {
      _scaler = sws_getCachedContext(_scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                     width, height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
      rgba.resize(static_cast<size_t>(width) * height * 4);
      uint8_t* planes[4] = {rgba.data(), nullptr, nullptr, nullptr};
      int pitches[4] = {width * 4, 0, 0, 0};
      sws_scale(_scaler, frame->data, frame->linesize, 0, frame->height, planes, pitches);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    return rgba;
  }

 private:
  AVFormatContext* _format = nullptr;
  AVCodecContext* _codec = nullptr;
  SwsContext* _scaler = nullptr;
  int _stream = -1;
  double _rate = 0;
  bool _ok = false;
};

// Mean absolute difference per channel (0..255) of two RGBA pictures of the same size, alpha
// left out; a large number when they cannot be compared.
double MeanDifference(const std::vector<uint8_t>& a, std::span<const uint8_t> b) {
  if (a.empty() || a.size() != b.size()) {
    return 1e9;
  }
  uint64_t sum = 0;
  for (size_t i = 0; i < a.size(); i += 4) {
    for (size_t c = 0; c < 3; ++c) {
      sum += static_cast<uint64_t>(std::abs(int(a[i + c]) - int(b[i + c])));
    }
  }
  return static_cast<double>(sum) / static_cast<double>(a.size() / 4 * 3);
}

struct SeekRecord {
  bool forward = true;
  int64_t target = 0;       // frame asked for
  int64_t reported = 0;     // frame the player reports on completion
  int64_t sinceKeyframe = 0;  // frames from the keyframe before the target
  double completedMs = 0;
  double shownMs = 0;
  int64_t pictured = -1;  // the frame nearest the first picture composed (-1: not checked)
  double difference = 0;  // its mean difference from that picture
};

// Drives the player: prepare and play, then seek, wait for completion and the submitted frame,
// play a stretch, seek again.
class SeekDriver : public Behaviour {
 public:
  VideoPlayer* player = nullptr;
  int seeks = 20;
  int keyframeInterval = 60;  // frames between keyframes of the clip
  std::vector<SeekRecord> records;
  bool failed = false;

  Graphics* graphics = nullptr;
  ReferenceDecoder* reference = nullptr;

  // Called by the render step after it submitted a frame.
  void AfterSubmit() {
    if (_phase == Phase::Shown) {
      records.back().shownMs = Milliseconds(Clock::now() - _seekStart);
      CheckPicture(records.back());
      Print(records.back());
      _phase = Phase::Playing;
      _stretchStart = Clock::now();
    }
  }

 protected:
  void Start() override {
    _completed = player->seekCompleted.Subscribe([this](VideoPlayer&) { OnSeekCompleted(); });
    _error = player->errorReceived.Subscribe([this](VideoPlayer&, const std::string& message) {
      std::fprintf(stderr, "seek_latency: %s\n", message.c_str());
      Finish(true);
    });
    player->Play();
    _stretchStart = Clock::now();
  }

  void Update() override {
    if (_phase == Phase::Playing && player->isPrepared() && !player->isPlaying() && !records.empty()) {
      std::fprintf(stderr, "seek_latency: the clip ended before the seeks did; use a longer clip\n");
      Finish(true);
    } else if (_phase == Phase::Playing && player->isPlaying() && ReadyToSeek()) {
      if (static_cast<int>(records.size()) >= seeks) {
        Finish(false);
        return;
      }
      BeginSeek();
    } else if (_phase == Phase::Seeking && Milliseconds(Clock::now() - _seekStart) > kGiveUpSeconds * 1000) {
      std::fprintf(stderr, "seek_latency: seek to frame %lld not completed after %.0f s\n",
                   static_cast<long long>(records.back().target), kGiveUpSeconds);
      Finish(true);
    }
  }

 private:
  enum class Phase { Playing, Seeking, Shown, Done };

  // After the least stretch of playback, once the frame on screen is the wanted distance from its
  // keyframe: a seek by whole seconds keeps that distance, so the targets cover the interval
  // evenly. Past one whole interval of waiting (a frame skipped) any frame will do.
  bool ReadyToSeek() const {
    double played = Milliseconds(Clock::now() - _stretchStart) / 1000;
    double least = records.empty() ? kWarmUpSeconds : kStretchSeconds;
    if (played < least) {
      return false;
    }
    int64_t wanted = (static_cast<int64_t>(records.size()) * kOffsetStep + kOffsetStart) % keyframeInterval;
    double interval = keyframeInterval / player->frameRate();
    return player->frame() % keyframeInterval == wanted || played > least + interval;
  }

  void BeginSeek() {
    auto step = static_cast<int64_t>(std::llround(kSeekSeconds * player->frameRate()));
    // After a seek the player must be able to play on until the next one is due.
    auto room = static_cast<int64_t>(std::ceil((kStretchSeconds + 1.0) * player->frameRate())) + keyframeInterval;
    int64_t now = player->frame();
    bool forwardFits = now + step + room < static_cast<int64_t>(player->frameCount());
    bool backwardFits = now - step >= 0;
    if (!forwardFits && !backwardFits) {
      std::fprintf(stderr, "seek_latency: the clip is too short for seeks of %.0f s either way\n", kSeekSeconds);
      Finish(true);
      return;
    }
    bool forward = forwardFits && (!backwardFits || !_lastForward);  // alternate where both fit
    _lastForward = forward;
    SeekRecord record;
    record.forward = forward;
    record.target = now + (forward ? step : -step);
    record.sinceKeyframe = record.target % keyframeInterval;
    records.push_back(record);
    _phase = Phase::Seeking;
    _seekStart = Clock::now();
    player->SetFrame(record.target);
  }

  void OnSeekCompleted() {
    if (_phase != Phase::Seeking) {
      return;
    }
    records.back().completedMs = Milliseconds(Clock::now() - _seekStart);
    records.back().reported = player->frame();
    _phase = Phase::Shown;
  }

  // Which of the target and its neighbours the composed picture is nearest to.
  void CheckPicture(SeekRecord& record) {
    std::shared_ptr<Texture> shot = graphics->ReadPixels();
    if (!shot) {
      return;
    }
    double best = 1e18;
    for (int64_t frame = std::max<int64_t>(record.target - 1, 0); frame <= record.target + 2; ++frame) {
      double difference = MeanDifference(reference->Frame(frame, shot->width(), shot->height()), shot->pixels());
      if (difference < best) {
        best = difference;
        record.pictured = frame;
        record.difference = difference;
      }
    }
  }

  static void Print(const SeekRecord& r) {
    std::printf("seek %s to frame %5lld (%2lld after a keyframe): completed %7.1f ms, shown %7.1f ms, "
                "picture nearest frame %5lld (mean difference %.1f)%s%s\n",
                r.forward ? "+10 s" : "-10 s", static_cast<long long>(r.target),
                static_cast<long long>(r.sinceKeyframe), r.completedMs, r.shownMs,
                static_cast<long long>(r.pictured), r.difference,
                r.pictured == r.target ? "" : "  WRONG PICTURE", r.reported == r.target ? "" : "  WRONG FRAME REPORTED");
    std::fflush(stdout);
  }

  void Finish(bool failure) {
    failed = failed || failure;
    _phase = Phase::Done;
    Runtime::Current().Quit(failed ? 1 : 0);
  }

  Phase _phase = Phase::Playing;
  bool _lastForward = false;
  Clock::time_point _seekStart;
  Clock::time_point _stretchStart;
  Subscription _completed;
  Subscription _error;
};

// One quad over the whole surface showing the player's texture.
DrawCommand FullScreen(const std::shared_ptr<Texture>& texture, int width, int height) {
  DrawCommand command;
  command.texture = texture;
  command.textureVersion = texture->version();
  float w = float(width), h = float(height);
  command.corners = {{{{0, 0}, Color::White(), {0, 0}},
                      {{0, h}, Color::White(), {0, 1}},
                      {{w, h}, Color::White(), {1, 1}},
                      {{w, 0}, Color::White(), {1, 0}}}};
  return command;
}

double Median(std::vector<double> values) {
  if (values.empty()) {
    return 0;
  }
  std::sort(values.begin(), values.end());
  size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void PrintSummary(const std::vector<SeekRecord>& records) {
  if (records.empty()) {
    return;
  }
  std::vector<double> completed, shown, forward, backward;
  int wrong = 0;
  int wrongPictures = 0;
  for (const SeekRecord& r : records) {
    completed.push_back(r.completedMs);
    shown.push_back(r.shownMs);
    wrongPictures += r.pictured != r.target;
    (r.forward ? forward : backward).push_back(r.shownMs);
    wrong += r.reported != r.target;
  }
  auto max = [](const std::vector<double>& v) { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); };
  std::printf("seek_latency: seeks=%zu shown_median_ms=%.1f shown_max_ms=%.1f completed_median_ms=%.1f "
              "completed_max_ms=%.1f forward_median_ms=%.1f backward_median_ms=%.1f wrong_frames=%d "
              "reported_wrong=%d\n",
              records.size(), Median(shown), max(shown), Median(completed), max(completed), Median(forward),
              Median(backward), wrongPictures, wrong);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_seek_latency CLIP [seeks [width height [keyframe_interval]]]\n");
    return 2;
  }
  int seeks = argc > 2 ? std::atoi(argv[2]) : 20;
  int width = argc > 4 ? std::atoi(argv[3]) : 1920;
  int height = argc > 4 ? std::atoi(argv[4]) : 1080;
  int keyframeInterval = argc > 5 ? std::atoi(argv[5]) : 60;
  if (seeks < 1 || width < 1 || height < 1 || keyframeInterval < 1) {
    std::fprintf(stderr, "bench_seek_latency: seeks, sizes and the keyframe interval must be positive\n");
    return 2;
  }

  Runtime runtime;
  Graphics::Options options;
  options.width = width;
  options.height = height;
  options.backend = GraphicsBackend::Headless;
  std::unique_ptr<Graphics> graphics = Graphics::Create(options);
  InstallGraphics(runtime, *graphics);

  SceneObject& object = SceneObject::Create("Video");
  auto& player = object.AddComponent<VideoPlayer>();
  player.playOnAwake = false;
  player.audioOutputMode = VideoAudioOutputMode::Direct;
  player.SetUrl(argv[1]);
  auto& driver = object.AddComponent<SeekDriver>();
  driver.player = &player;
  driver.seeks = seeks;
  driver.keyframeInterval = keyframeInterval;
  ReferenceDecoder reference(argv[1]);
  if (!reference.ok()) {
    std::fprintf(stderr, "bench_seek_latency: %s cannot be decoded for the picture check\n", argv[1]);
    return 1;
  }
  driver.graphics = graphics.get();
  driver.reference = &reference;

  runtime.SetRenderStep([&] {
    std::shared_ptr<VideoTexture> texture = player.videoTexture();
    if (!texture) {
      return;
    }
    if (texture->requestedWidth() != graphics->width() || texture->requestedHeight() != graphics->height()) {
      texture->RequestDrawSize(graphics->width(), graphics->height());
    }
    graphics->Submit({FullScreen(texture, graphics->width(), graphics->height())}, Color::Black());
    driver.AfterSubmit();
  });

  int code = runtime.Run();
  PrintSummary(driver.records);
  Log::Flush();
  return code == 0 && !driver.failed ? 0 : 1;
}
