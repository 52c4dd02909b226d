#include "engine/media/MediaInput.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/opt.h>
}

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/core/Log.h"
#include "engine/data/Config.h"
#include "engine/data/EngineConfigKeys.h"
#include "engine/data/FileCopy.h"

namespace engine {

namespace {

constexpr const char* kSystemCaBundle = "/etc/ssl/certs/ca-certificates.crt";
constexpr double kFallbackFrameRate = 25.0;  // frames per second, for streams that give none

using Clock = std::chrono::steady_clock;

constexpr double kDefaultTimeoutSeconds = 30;  // http_timeout's built-in value
// Longest http_timeout honoured (seconds, a day): the microseconds of anything longer would not
// fit FFmpeg's 64-bit option, and a wait that long is no bound anyway.
constexpr double kLongestTimeoutSeconds = 86400;
// How often (seconds) an https source's current location is looked at again while it is read.
constexpr double kLocationCheckSeconds = 0.1;

double SecondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// http_timeout as a number of seconds that can be used: a value that is not a positive, finite
// number gives the built-in one, and a longer one than a day is held at a day.
double NetworkTimeoutSeconds() {
  double seconds = Config::Global().GetNumber(config_keys::kHttpTimeout);
  if (!std::isfinite(seconds) || seconds <= 0) {
    Log::Warning(std::string(config_keys::kHttpTimeout) + " must be a positive number of seconds, not " +
                 std::to_string(seconds) + "; using " + std::to_string(kDefaultTimeoutSeconds));
    return kDefaultTimeoutSeconds;
  }
  return std::min(seconds, kLongestTimeoutSeconds);
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

// Network options: verified TLS and a bound on every read (rw_timeout is in microseconds).
AVDictionary* NetworkOptions(const MediaLocation& location, double timeoutSeconds) {
  AVDictionary* options = nullptr;
  if (!location.network) {
    return options;
  }
  Config& config = Config::Global();
  av_dict_set_int(&options, "rw_timeout", static_cast<int64_t>(timeoutSeconds * 1e6), 0);
  if (location.https) {
    std::string caFile = config.GetString(config_keys::kCaFile);
    std::error_code ec;
    if (caFile.empty() && std::filesystem::exists(kSystemCaBundle, ec)) {
      caFile = kSystemCaBundle;
    }
    av_dict_set(&options, "tls_verify", "1", 0);
    if (!caFile.empty()) {
      av_dict_set(&options, "ca_file", caFile.c_str(), 0);
    }
  }
  return options;
}

bool ValidRate(AVRational rate) { return rate.num > 0 && rate.den > 0; }

double Seconds(int64_t value, AVRational base) { return static_cast<double>(value) * av_q2d(base); }

}  // namespace

// Everything the interrupt callback and the io_open hook of one format context look at. They run
// on the thread that opens or reads the input; `prepared` and `abort` are raised elsewhere.
struct MediaInput::Watch {
  const std::atomic<bool>* abort = nullptr;
  const std::atomic<bool>* prepared = nullptr;
  bool network = false;
  bool https = false;
  double timeoutSeconds = kDefaultTimeoutSeconds;
  Clock::time_point prepareDeadline;
  AVIOContext* pb = nullptr;  // the source's I/O once opened, for its byte count and location
  decltype(AVFormatContext::io_open) defaultIoOpen = nullptr;

  // The rate: seconds spent waiting inside reads since the window began, and the bytes then.
  bool reading = false;
  Clock::time_point readStart;
  double busySeconds = 0;
  int64_t windowBytes = 0;
  Clock::time_point lastLocationCheck;

  std::string reason;  // set when a limit cut a step short
  bool opened = false;  // Open has returned; without `prepared` the preparing deadline ends here

  int64_t BytesRead() const { return pb ? pb->bytes_read : 0; }

  void BeginRead(Clock::time_point now) {
    reading = true;
    readStart = now;
  }
  void EndRead(Clock::time_point now) {
    reading = false;
    busySeconds += SecondsBetween(readStart, now);
  }

  // The refusal of a redirect from https to plain http, or empty.
  std::string Downgrade(AVIOContext* io) const {
    uint8_t* location = nullptr;
    if (!https || !io || av_opt_get(io, "location", AV_OPT_SEARCH_CHILDREN, &location) < 0 || !location) {
      return {};
    }
    std::string where(reinterpret_cast<const char*>(location));
    av_free(location);
    return StartsWithNoCase(where, "https://") || !StartsWithNoCase(where, "http") ? std::string()
                                                                                   : "redirected from https to " + where + ", which is refused";
  }

  bool Interrupt(Clock::time_point now) {
    if (abort && abort->load()) {
      return true;
    }
    if (!network) {
      return false;
    }
    if (!reason.empty()) {
      return true;
    }
    bool preparing = prepared ? !prepared->load() : !opened;
    if (preparing && now > prepareDeadline) {
      reason = "nothing to show after " + Seconds(timeoutSeconds) + " s (" + std::to_string(BytesRead()) +
               " bytes arrived)";
      return true;
    }
    if (https && SecondsBetween(lastLocationCheck, now) >= kLocationCheckSeconds) {
      lastLocationCheck = now;
      reason = Downgrade(pb);
      if (!reason.empty()) {
        return true;
      }
    }
    return reading && TooSlow(now);
  }

  bool TooSlow(Clock::time_point now) {
    double busy = busySeconds + SecondsBetween(readStart, now);
    if (busy < timeoutSeconds) {
      return false;
    }
    int64_t bytes = BytesRead() - windowBytes;
    if (static_cast<double>(bytes) < kMinimumBytesPerSecond * busy) {
      reason = "the server sent " + std::to_string(bytes) + " bytes in " + Seconds(busy) + " s, less than " +
               std::to_string(static_cast<int>(kMinimumBytesPerSecond)) + " bytes per second";
      return true;
    }
    windowBytes = BytesRead();  // a new window from now on
    busySeconds = -SecondsBetween(readStart, now);
    return false;
  }

  static std::string Seconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", seconds);
    return text;
  }
};

namespace {

int Interrupted(void* opaque) { return static_cast<MediaInput::Watch*>(opaque)->Interrupt(Clock::now()) ? 1 : 0; }

// Opens the source's I/O (and whatever else a demuxer opens) as FFmpeg would, then refuses an
// https source that ended up at plain http (FFmpeg follows redirects by itself) before the
// demuxer reads any of it.
int OpenWatchedIo(AVFormatContext* format, AVIOContext** pb, const char* url, int flags, AVDictionary** options) {
  auto* watch = static_cast<MediaInput::Watch*>(format->opaque);
  int result = watch->defaultIoOpen(format, pb, url, flags, options);
  if (result < 0) {
    return result;
  }
  if (std::string refused = watch->Downgrade(*pb); !refused.empty()) {
    avio_closep(pb);
    watch->reason = refused;
    return AVERROR(EPERM);
  }
  if (!watch->pb) {
    watch->pb = *pb;  // the source itself, whose bytes the rate counts
  }
  return result;
}

// A local path opened without blocking and checked to be a regular file; the descriptor stays
// open while FFmpeg opens the same file through /proc (so nothing can be swapped in meanwhile).
class CheckedFile {
 public:
  explicit CheckedFile(const std::string& path) : _fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}
  ~CheckedFile() {
    if (_fd >= 0) {
      ::close(_fd);
    }
  }
  CheckedFile(const CheckedFile&) = delete;
  CheckedFile& operator=(const CheckedFile&) = delete;

  // Empty when it is a regular file (or cannot be opened: FFmpeg's own open then says why).
  std::string Problem() const {
    struct stat info {};
    if (_fd < 0 || ::fstat(_fd, &info) != 0 || S_ISREG(info.st_mode)) {
      return {};
    }
    return std::string("not a regular file but ") + FileKindText(info.st_mode);
  }
  // What FFmpeg opens: this very file where /proc shows it, else the path.
  std::string Url(const std::string& fallback) const {
    std::string proc = "/proc/self/fd/" + std::to_string(_fd);
    return _fd >= 0 && ::access(proc.c_str(), R_OK) == 0 ? "file:" + proc : fallback;
  }

 private:
  int _fd;
};

}  // namespace

Result<std::unique_ptr<MediaInput>> MediaInput::Open(const MediaLocation& location, Options options) {
  InstallFfmpegLog();
  std::optional<CheckedFile> file;
  std::string url = location.ffmpegUrl;
  if (!location.network) {
    file.emplace(url.substr(std::string_view("file:").size()));
    if (std::string problem = file->Problem(); !problem.empty()) {
      return Failure{"Cannot open " + location.display + ": " + problem};
    }
    url = file->Url(url);
  }
  auto watch = std::make_unique<Watch>();
  watch->abort = options.abort;
  watch->prepared = options.prepared;
  watch->network = location.network;
  watch->https = location.https;
  if (location.network) {
    watch->timeoutSeconds = NetworkTimeoutSeconds();
  }
  Clock::time_point now = Clock::now();
  watch->prepareDeadline = now + std::chrono::duration_cast<Clock::duration>(
                                     std::chrono::duration<double>(watch->timeoutSeconds));
  watch->lastLocationCheck = now;
  AVFormatContext* format = avformat_alloc_context();
  format->interrupt_callback.callback = Interrupted;
  format->interrupt_callback.opaque = watch.get();
  format->opaque = watch.get();
  watch->defaultIoOpen = format->io_open;
  format->io_open = OpenWatchedIo;
  AVDictionary* dictionary = NetworkOptions(location, watch->timeoutSeconds);
  TakeFfmpegReason();
  watch->BeginRead(now);
  int result = avformat_open_input(&format, url.c_str(), nullptr, &dictionary);
  av_dict_free(&dictionary);
  if (result < 0) {
    std::string reason = TakeFfmpegReason();
    if (!watch->reason.empty()) {
      return Failure{"Cannot open " + location.display + ": " + watch->reason};
    }
    return Failure{"Cannot open " + location.display + ": " + AvErrorText(result) +
                   (reason.empty() || result == AVERROR_EXIT ? "" : " (" + reason + ")")};
  }
  Watch* watching = watch.get();
  std::unique_ptr<MediaInput> input(new MediaInput(location, format, std::move(watch)));
  auto probed = input->Probe(options.wantAudio);
  watching->EndRead(Clock::now());
  watching->opened = true;
  if (!probed) {
    return Failure{probed.error()};
  }
  return input;
}

MediaInput::MediaInput(MediaLocation location, AVFormatContext* format, std::unique_ptr<Watch> watch)
    : _location(std::move(location)), _format(format), _watch(std::move(watch)) {}

MediaInput::~MediaInput() { avformat_close_input(&_format); }

AVStream* MediaInput::stream(int index) const {
  return index >= 0 && index < static_cast<int>(_format->nb_streams) ? _format->streams[index] : nullptr;
}

Result<void> MediaInput::Probe(bool wantAudio) {
  int result = avformat_find_stream_info(_format, nullptr);
  if (result < 0) {
    return Failure{"Cannot read the streams of " + _location.display + ": " +
                   (_watch->reason.empty() ? AvErrorText(result) : _watch->reason)};
  }
  if (auto found = FindVideo(); !found) {
    return found;
  }
  if (wantAudio) {
    FindAudio();
  }
  for (unsigned i = 0; i < _format->nb_streams; ++i) {
    if (static_cast<int>(i) != _videoStream && static_cast<int>(i) != _audioStream) {
      _format->streams[i]->discard = AVDISCARD_ALL;
    }
  }
  FillInfo();
  return {};
}

Result<void> MediaInput::FindVideo() {
  const AVCodec* decoder = nullptr;
  int index = av_find_best_stream(_format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  if (index < 0) {
    return Failure{"Cannot play " + _location.display + ": no video stream that can be decoded (" +
                   AvErrorText(index) + ")"};
  }
  const AVCodecParameters* parameters = _format->streams[index]->codecpar;
  if (parameters->width <= 0 || parameters->height <= 0) {
    return Failure{"Cannot play " + _location.display + ": the video has no picture size (" +
                   AvErrorText(AVERROR_INVALIDDATA) + ")"};
  }
  _videoStream = index;
  _info.videoCodec = decoder->name;
  return {};
}

void MediaInput::FindAudio() {
  const AVCodec* decoder = nullptr;
  int index = av_find_best_stream(_format, AVMEDIA_TYPE_AUDIO, -1, _videoStream, &decoder, 0);
  if (index >= 0) {
    _audioStream = index;
    _info.hasAudio = true;
    _info.audioCodec = decoder->name;
  }
}

void MediaInput::FillInfo() {
  const AVStream* video = _format->streams[_videoStream];
  _info.width = video->codecpar->width;
  _info.height = video->codecpar->height;
  AVRational rate = ValidRate(video->avg_frame_rate) ? video->avg_frame_rate : video->r_frame_rate;
  if (ValidRate(rate)) {
    _info.frameRate = av_q2d(rate);
  } else {
    Log::Warning(_location.display + " gives no frame rate; taking " + std::to_string(kFallbackFrameRate));
    _info.frameRate = kFallbackFrameRate;
  }
  _origin = video->start_time != AV_NOPTS_VALUE ? Seconds(video->start_time, video->time_base) : 0;
  if (video->duration != AV_NOPTS_VALUE && video->duration > 0) {
    _info.length = Seconds(video->duration, video->time_base);
  } else if (_format->duration != AV_NOPTS_VALUE && _format->duration > 0) {
    _info.length = static_cast<double>(_format->duration) / AV_TIME_BASE;
  }
  if (video->nb_frames > 0) {
    _info.frameCount = static_cast<uint64_t>(video->nb_frames);
    if (_info.length <= 0) {
      _info.length = static_cast<double>(_info.frameCount) / _info.frameRate;
    }
  } else {
    _info.frameCount = static_cast<uint64_t>(std::llround(_info.length * _info.frameRate));
  }
}

int MediaInput::ReadPacket(AVPacket* packet) {
  _watch->BeginRead(Clock::now());
  int result = av_read_frame(_format, packet);
  _watch->EndRead(Clock::now());
  return result;
}

std::string MediaInput::InterruptReason() const { return _watch->reason; }

int MediaInput::SeekBefore(double seconds) {
  const AVStream* video = _format->streams[_videoStream];
  auto timestamp = static_cast<int64_t>(std::llround((seconds + _origin) / av_q2d(video->time_base)));
  return av_seek_frame(_format, _videoStream, timestamp, AVSEEK_FLAG_BACKWARD);
}

Result<CodecContextPtr> MediaInput::OpenDecoder(int index, int threads) const {
  const AVStream* source = stream(index);
  const AVCodec* decoder = source ? avcodec_find_decoder(source->codecpar->codec_id) : nullptr;
  if (!decoder) {
    return Failure{"Cannot play " + _location.display + ": " + AvErrorText(AVERROR_DECODER_NOT_FOUND)};
  }
  CodecContextPtr context(avcodec_alloc_context3(decoder));
  int result = avcodec_parameters_to_context(context.get(), source->codecpar);
  if (result >= 0) {
    context->pkt_timebase = source->time_base;
    context->thread_count = threads;
    result = avcodec_open2(context.get(), decoder, nullptr);
  }
  if (result < 0) {
    return Failure{"Cannot decode " + _location.display + " (" + decoder->name + "): " + AvErrorText(result)};
  }
  return context;
}

}  // namespace engine
