/*
 * Wraps FFmpeg's allocation, error text and logging for the media layer. Once the log hook is
 * installed, error lines collect in thread-local strings; a finished line goes to the engine log
 * and its bare text waits until that same thread takes it.
 */
#include "engine/media/FfmpegSupport.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include <cstdarg>
#include <cstdio>
#include <utility>
#include <mutex>

#include "engine/core/Log.h"

namespace engine {

// FFmpeg nulls the pointer it is given, here only the by-value parameter.
void CodecContextDeleter::operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
void FrameDeleter::operator()(AVFrame* frame) const { av_frame_free(&frame); }
void PacketDeleter::operator()(AVPacket* packet) const { av_packet_free(&packet); }

FramePtr MakeFrame() { return FramePtr(av_frame_alloc()); }
PacketPtr MakePacket() { return PacketPtr(av_packet_alloc()); }

std::string AvErrorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  if (av_strerror(code, text, sizeof text) < 0) {
    return "FFmpeg error " + std::to_string(code);
  }
  return text;
}

namespace {

// FFmpeg writes one line in several calls; each thread gathers its own line until the newline.
thread_local std::string pendingLine;
thread_local std::string pendingReason;
thread_local std::string lastReason;
// FFmpeg's own state between calls: nonzero when the next part starts a line and needs the prefix.
thread_local int printPrefix = 1;

void LogCallback(void* context, int level, const char* format, va_list args) {
  // Higher levels are less severe. FFmpeg applies av_log_set_level only in its default callback,
  // so this test does the filtering.
  if (level > AV_LOG_ERROR) {
    return;
  }
  va_list copy;
  // Formatting consumes `args`; the second, prefix-free formatting needs its own copy.
  va_copy(copy, args);
  char part[1024];
  av_log_format_line2(context, level, format, args, part, sizeof part, &printPrefix);
  char bare[1024];
  std::vsnprintf(bare, sizeof bare, format, copy);
  va_end(copy);
  pendingLine += part;
  pendingReason += bare;
  if (!pendingLine.empty() && pendingLine.back() == '\n') {
    pendingLine.pop_back();
    Log::Warning("FFmpeg: " + pendingLine);
    pendingLine.clear();
    // "Connection lost.\n" becomes "Connection lost", ready to embed in a message.
    while (!pendingReason.empty() && (pendingReason.back() == '\n' || pendingReason.back() == '.')) {
      pendingReason.pop_back();
    }
    lastReason = std::move(pendingReason);
    // A moved-from string has unspecified contents.
    pendingReason.clear();
  }
}

}  // namespace

// An untaken reason stays until a later line replaces it, so it may predate the latest failure.
std::string TakeFfmpegReason() { return std::exchange(lastReason, std::string()); }

void InstallFfmpegLog() {
  static std::once_flag once;
  std::call_once(once, [] {
    av_log_set_level(AV_LOG_ERROR);
    av_log_set_callback(LogCallback);
  });
}

}  // namespace engine
