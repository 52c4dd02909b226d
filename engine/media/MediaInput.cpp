#include "engine/media/MediaInput.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include <cmath>
#include <filesystem>
#include <string>

#include "engine/core/Log.h"
#include "engine/data/Config.h"
#include "engine/data/EngineConfigKeys.h"

namespace engine {

namespace {

constexpr const char* kSystemCaBundle = "/etc/ssl/certs/ca-certificates.crt";
constexpr double kFallbackFrameRate = 25.0;  // frames per second, for streams that give none

int Interrupted(void* flag) { return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0; }

// Network options: verified TLS and a bound on every read (rw_timeout is in microseconds).
AVDictionary* NetworkOptions(const MediaLocation& location) {
  AVDictionary* options = nullptr;
  if (!location.network) {
    return options;
  }
  Config& config = Config::Global();
  double timeout = config.GetNumber(config_keys::kHttpTimeout);
  if (timeout > 0) {
    av_dict_set_int(&options, "rw_timeout", static_cast<int64_t>(timeout * 1e6), 0);
  }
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

Result<std::unique_ptr<MediaInput>> MediaInput::Open(const MediaLocation& location, Options options) {
  InstallFfmpegLog();
  AVFormatContext* format = avformat_alloc_context();
  if (options.abort) {
    format->interrupt_callback.callback = Interrupted;
    format->interrupt_callback.opaque = const_cast<std::atomic<bool>*>(options.abort);
  }
  AVDictionary* dictionary = NetworkOptions(location);
  TakeFfmpegReason();
  int result = avformat_open_input(&format, location.ffmpegUrl.c_str(), nullptr, &dictionary);
  av_dict_free(&dictionary);
  if (result < 0) {
    std::string reason = TakeFfmpegReason();
    return Failure{"Cannot open " + location.display + ": " + AvErrorText(result) +
                   (reason.empty() || result == AVERROR_EXIT ? "" : " (" + reason + ")")};
  }
  std::unique_ptr<MediaInput> input(new MediaInput(location, format));
  if (auto probed = input->Probe(options.wantAudio); !probed) {
    return Failure{probed.error()};
  }
  return input;
}

MediaInput::MediaInput(MediaLocation location, AVFormatContext* format)
    : _location(std::move(location)), _format(format) {}

MediaInput::~MediaInput() { avformat_close_input(&_format); }

AVStream* MediaInput::stream(int index) const {
  return index >= 0 && index < static_cast<int>(_format->nb_streams) ? _format->streams[index] : nullptr;
}

Result<void> MediaInput::Probe(bool wantAudio) {
  int result = avformat_find_stream_info(_format, nullptr);
  if (result < 0) {
    return Failure{"Cannot read the streams of " + _location.display + ": " + AvErrorText(result)};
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

int MediaInput::ReadPacket(AVPacket* packet) { return av_read_frame(_format, packet); }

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
