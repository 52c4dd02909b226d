/*
 * Encodes small test clips through libavcodec and libavformat, and reads the number back out of a
 * shown picture. WriteClip gives a spec to a fresh ClipWriter, which opens the tracks, writes the
 * header, feeds one picture at a time with the sound that belongs to it, then drains the encoders
 * and writes the trailer. Errors travel back as Result values until SharedClip, which turns them
 * into an exception. SharedClip keeps finished files by their key, so equal specs are encoded
 * once. BlockOn fixes the block layout for drawing, and ReadFrameNumber has to mirror it.
 */
#include "support/media/TestClips.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

#include <cmath>
#include <numbers>
#include <map>
#include <mutex>

#include "engine/render/Texture.h"
#include "support/TempDir.h"

namespace media_test {

namespace {

constexpr int kColumns = 8;
constexpr int kRows = 4;  // two rows of bits, two of their complement
// Higher bits of a number are not drawn, so frame 65536 would look like frame 0.
constexpr int kBits = 16;
constexpr int kSampleRate = 48000;

std::string AvText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

engine::Failure Fail(const std::string& what, int code) { return engine::Failure{what + ": " + AvText(code)}; }

// Whether the block at (column, row) is white in frame `number`.
bool BlockOn(int number, int column, int row) {
  // Rows 0 and 2 share bits 0 to 7, rows 1 and 3 bits 8 to 15. For number 5, column 2 tests bit 2,
  // which is set: white in row 0, black in row 2.
  int bit = (row % 2) * kColumns + column;
  bool on = ((number >> bit) & 1) != 0;
  return row < 2 ? on : !on;
}

// Needs an allocated planar 4:2:0 frame with even sides. At 64 x 48 a block is 8 x 12 pixels, so x
// = 17, y = 13 falls in column 2, row 1. Rows are addressed through linesize because padding can
// make it larger than the width.
void DrawNumber(AVFrame& frame, int number) {
  for (int y = 0; y < frame.height; ++y) {
    for (int x = 0; x < frame.width; ++x) {
      bool on = BlockOn(number, x * kColumns / frame.width, y * kRows / frame.height);
      // The white and black levels of limited-range luma; the neutral 128 in both chroma planes
      // keeps the blocks grey.
      frame.data[0][y * frame.linesize[0] + x] = on ? 235 : 16;
    }
  }
  for (int plane = 1; plane <= 2; ++plane) {
    for (int y = 0; y < frame.height / 2; ++y) {
      std::fill_n(frame.data[plane] + y * frame.linesize[plane], frame.width / 2, uint8_t{128});
    }
  }
}

// One encoder feeding one stream of the muxer.
struct Track {
  AVCodecContext* codec = nullptr;
  AVStream* stream = nullptr;
  // The stream is not released here: it belongs to the format context, which ClipWriter's
  // destructor frees before its Track members are destroyed.
  ~Track() { avcodec_free_context(&codec); }
};

// Good for a single Write: the contexts and the sample count are not reset. The destructor
// releases whatever was set up so far, so each failing step can simply return.
class ClipWriter {
 public:
  ~ClipWriter() {
    if (_format && !(_format->oformat->flags & AVFMT_NOFILE)) {
      avio_closep(&_format->pb);
    }
    avformat_free_context(_format);
    av_frame_free(&_frame);
    av_packet_free(&_packet);
  }

  engine::Result<void> Write(const std::filesystem::path& file, const ClipSpec& clipSpec) {
    _spec = clipSpec;
    int result = avformat_alloc_output_context2(&_format, nullptr, clipSpec.container.c_str(), file.c_str());
    if (result < 0) {
      return Fail("no muxer for " + clipSpec.container, result);
    }
    if (auto opened = clipSpec.picture ? OpenVideo() : engine::Result<void>{}; !opened) {
      return opened;
    }
    if (clipSpec.sound) {
      if (auto opened = OpenAudio(); !opened) {
        return opened;
      }
    }
    // The muxer must know all its streams by now, so both tracks are opened first. This step also
    // allocates the frame and packet that WriteFrame needs.
    if (auto header = WriteHeader(file); !header) {
      return header;
    }
    for (int n = 0; n < clipSpec.frames; ++n) {
      if (auto written = WriteFrame(n); !written) {
        return written;
      }
    }
    return Finish();
  }

 private:
  engine::Result<void> OpenVideo() {
    std::string name = _spec.encoder.empty() ? DefaultVideoEncoder() : _spec.encoder;
    const AVCodec* encoder = avcodec_find_encoder_by_name(name.c_str());
    if (!encoder) {
      return engine::Failure{"no encoder " + name};
    }
    AVCodecContext* c = _video.codec = avcodec_alloc_context3(encoder);
    c->width = _spec.width;
    c->height = _spec.height;
    // One tick per frame, so a picture's pts is just its number.
    c->time_base = {1, _spec.frameRate};
    c->framerate = {_spec.frameRate, 1};
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    // With an interval of 10, keyframes fall on frames 0, 10 and 20. For libx264, scenecut=0 below
    // stops extra ones where the blocks change sharply.
    c->gop_size = _spec.keyframeInterval;
    c->keyint_min = _spec.keyframeInterval;
    c->max_b_frames = 2;
    if (name == "libx264") {
      av_opt_set(c->priv_data, "preset", "veryfast", 0);
      av_opt_set(c->priv_data, "crf", "16", 0);
      av_opt_set(c->priv_data, "x264-params", "scenecut=0", 0);
    } else {
      // Selects a constant quantizer, here 3, given in FFmpeg's lambda units.
      c->flags |= AV_CODEC_FLAG_QSCALE;
      c->global_quality = FF_QP2LAMBDA * 3;
    }
    return OpenTrack(_video, encoder, _spec.frameRate);
  }

  engine::Result<void> OpenAudio() {
    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!encoder) {
      return engine::Failure{"no AAC encoder"};
    }
    AVCodecContext* c = _audio.codec = avcodec_alloc_context3(encoder);
    c->sample_fmt = AV_SAMPLE_FMT_FLTP;
    c->sample_rate = kSampleRate;
    c->ch_layout = AV_CHANNEL_LAYOUT_STEREO;
    c->bit_rate = 96000;
    c->time_base = {1, kSampleRate};
    return OpenTrack(_audio, encoder, 0);
  }

  engine::Result<void> OpenTrack(Track& track, const AVCodec* encoder, int frameRate) {
    // Has to be set before avcodec_open2, which then puts the codec headers in extradata, where
    // such containers expect them.
    if (_format->oformat->flags & AVFMT_GLOBALHEADER) {
      track.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    int result = avcodec_open2(track.codec, encoder, nullptr);
    if (result < 0) {
      return Fail(std::string("cannot open the encoder ") + encoder->name, result);
    }
    track.stream = avformat_new_stream(_format, nullptr);
    // Copied after the open, since the encoder fills in extradata only then.
    avcodec_parameters_from_context(track.stream->codecpar, track.codec);
    // Only a request: avformat_write_header may choose another time base, which is why Encode
    // rescales each packet.
    track.stream->time_base = track.codec->time_base;
    if (frameRate > 0) {
      track.stream->avg_frame_rate = {frameRate, 1};  // read back wrong without it
    }
    return {};
  }

  engine::Result<void> WriteHeader(const std::filesystem::path& file) {
    int result = avio_open(&_format->pb, file.c_str(), AVIO_FLAG_WRITE);
    if (result < 0) {
      return Fail("cannot create " + file.string(), result);
    }
    AVDictionary* options = nullptr;
    if (_spec.faststart && _spec.container == "mp4") {
      av_dict_set(&options, "movflags", "+faststart", 0);
    }
    result = avformat_write_header(_format, &options);
    // The muxer leaves options it did not use in the dictionary, so it is freed before the result
    // is looked at.
    av_dict_free(&options);
    if (result < 0) {
      return Fail("cannot write the header", result);
    }
    _frame = av_frame_alloc();
    _packet = av_packet_alloc();
    return {};
  }

  engine::Result<void> WriteFrame(int n) {
    if (_audio.codec) {
      // Sound goes in first, up to the end of picture n. At 30 fps picture 0 ends at sample 1600,
      // so with AAC frames of 1024 samples two are sent, reaching 2048.
      if (auto sound = WriteSoundUntil(static_cast<double>(n + 1) / _spec.frameRate); !sound) {
        return sound;
      }
    }
    if (!_video.codec) {
      return {};
    }
    // Takes a new buffer for each picture: the encoder may still hold a reference to the last one
    // while it reorders B-frames. The sound uses the same AVFrame, so all fields are set again.
    av_frame_unref(_frame);
    _frame->format = AV_PIX_FMT_YUV420P;
    _frame->width = _spec.width;
    _frame->height = _spec.height;
    av_frame_get_buffer(_frame, 0);
    DrawNumber(*_frame, n);
    _frame->pts = n;
    return Encode(_video, _frame);
  }

  // A 440 Hz tone up to `seconds`, in the encoder's frame size.
  engine::Result<void> WriteSoundUntil(double seconds) {
    int frameSize = _audio.codec->frame_size;
    while (static_cast<double>(_audioSamples) / kSampleRate < seconds) {
      av_frame_unref(_frame);
      _frame->format = AV_SAMPLE_FMT_FLTP;
      _frame->sample_rate = kSampleRate;
      _frame->nb_samples = frameSize;
      av_channel_layout_copy(&_frame->ch_layout, &_audio.codec->ch_layout);
      av_frame_get_buffer(_frame, 0);
      for (int i = 0; i < frameSize; ++i) {
        // The phase follows the running sample count, so the tone continues smoothly from one
        // frame to the next.
        float value = 0.2f * static_cast<float>(std::sin(2 * std::numbers::pi * 440.0 * static_cast<double>(_audioSamples + i) / kSampleRate));
        reinterpret_cast<float*>(_frame->data[0])[i] = value;
        reinterpret_cast<float*>(_frame->data[1])[i] = value;
      }
      _frame->pts = _audioSamples;
      _audioSamples += frameSize;
      if (auto encoded = Encode(_audio, _frame); !encoded) {
        return encoded;
      }
    }
    return {};
  }

  // Sends `frame` (nullptr: drain) and writes every packet that comes out.
  engine::Result<void> Encode(Track& track, AVFrame* frame) {
    int result = avcodec_send_frame(track.codec, frame);
    if (result < 0) {
      return Fail("cannot encode", result);
    }
    // Empties the encoder after each send, so it can accept the next frame. EAGAIN means it wants
    // more input and EOF that draining is done; both are normal ends. av_interleaved_write_frame
    // takes over the packet's reference, so the same packet can be reused.
    while ((result = avcodec_receive_packet(track.codec, _packet)) >= 0) {
      av_packet_rescale_ts(_packet, track.codec->time_base, track.stream->time_base);
      _packet->stream_index = track.stream->index;
      result = av_interleaved_write_frame(_format, _packet);
      if (result < 0) {
        return Fail("cannot write a packet", result);
      }
    }
    return result == AVERROR(EAGAIN) || result == AVERROR_EOF ? engine::Result<void>{} : Fail("cannot encode", result);
  }

  // B-frames leave pictures waiting inside the encoder, so both tracks are drained before the
  // trailer closes the file.
  engine::Result<void> Finish() {
    if (auto drained = _video.codec ? Encode(_video, nullptr) : engine::Result<void>{}; !drained) {
      return drained;
    }
    if (_audio.codec) {
      if (auto drained = Encode(_audio, nullptr); !drained) {
        return drained;
      }
    }
    int result = av_write_trailer(_format);
    return result < 0 ? engine::Result<void>(Fail("cannot finish the file", result)) : engine::Result<void>{};
  }

  ClipSpec _spec;
  AVFormatContext* _format = nullptr;
  Track _video;
  Track _audio;
  AVFrame* _frame = nullptr;
  AVPacket* _packet = nullptr;
  int64_t _audioSamples = 0;
};

}  // namespace

// The default spec gives "64x48_30fps_30f_k10_fast_libx264.mp4" when libx264 is there. An empty
// encoder is resolved first, so it shares its key with the same encoder named outright. A new
// field that changes the clip must be added here, or SharedClip returns the wrong file.
std::string ClipSpec::Key() const {
  return std::to_string(width) + "x" + std::to_string(height) + "_" + std::to_string(frameRate) + "fps_" +
         std::to_string(frames) + "f_k" + std::to_string(keyframeInterval) + (sound ? "_sound" : "") + (picture ? "" : "_nopicture") +
         (faststart ? "_fast" : "") + "_" + (encoder.empty() ? DefaultVideoEncoder() : encoder) + "." + container;
}

std::string DefaultVideoEncoder() {
  return avcodec_find_encoder_by_name("libx264") ? "libx264" : "mpeg4";
}

engine::Result<void> WriteClip(const std::filesystem::path& file, const ClipSpec& clipSpec) {
  if (av_log_get_level() > AV_LOG_ERROR) {
    av_log_set_level(AV_LOG_ERROR);  // the encoders' statistics are noise in a test log
  }
  ClipWriter writer;
  return writer.Write(file, clipSpec);
}

std::filesystem::path SharedClip(const ClipSpec& clipSpec) {
  static std::mutex mutex;
  static testing_support::TempDir folder;
  static std::map<std::string, std::filesystem::path> written;
  // Held through the encoding too, so two threads cannot write the same clip at once. The path is
  // stored only after success, so a failed clip is tried again on the next call.
  std::lock_guard lock(mutex);
  std::string key = clipSpec.Key();
  if (auto it = written.find(key); it != written.end()) {
    return it->second;
  }
  std::filesystem::path file = folder / ("clip_" + key);
  if (auto result = WriteClip(file, clipSpec); !result) {
    throw std::runtime_error("test clip " + key + " could not be written: " + result.error());
  }
  written[key] = file;
  return file;
}

int ReadFrameNumber(const engine::Texture& texture) {
  auto on = [&](int column, int row) {
    // Samples the middle of a block, away from edges blurred by scaling. At width 64, column 0 is
    // read at x = 4 and column 7 at x = 60.
    int x = (2 * column + 1) * texture.width() / (2 * kColumns);
    int y = (2 * row + 1) * texture.height() / (2 * kRows);
    engine::Color32 pixel = texture.GetPixel(x, y);
    return (pixel.r + pixel.g + pixel.b) / 3 > 128;
  };
  int number = 0;
  for (int bit = 0; bit < kBits; ++bit) {
    int column = bit % kColumns;
    int row = bit / kColumns;
    bool value = on(column, row);
    // A block and its complement two rows down must differ. An evenly coloured picture already
    // fails at bit 0.
    if (value == on(column, row + 2)) {
      return -1;
    }
    number |= (value ? 1 : 0) << bit;
  }
  return number;
}

}  // namespace media_test
