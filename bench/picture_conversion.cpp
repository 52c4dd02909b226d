// The video picture's conversion on the main thread: wall time the calling thread waits and the
// process's CPU per picture (slice threads included), on one thread and split over the
// converter's threads, at the windowed layout's sizes; and the first picture at a new size.
// Each configuration alternates with the other in one run, so load on the machine falls on both.
//
//   bench_picture_conversion [pictures per round, 120] [threads of the split one, 0: the converter's own]
//
// Run it pinned like the app, e.g. taskset -c 0-3 build/bench/bench/bench_picture_conversion.

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/core/ThreadPool.h"
#include "engine/media/FfmpegSupport.h"
#include "engine/media/FrameConverter.h"
#include "engine/render/Texture.h"

namespace {

double Seconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A decoded-looking yuv420p picture: gradients with a little texture in every plane.
engine::FramePtr MakePicture(int width, int height, int seed) {
  engine::FramePtr frame = engine::MakeFrame();
  frame->format = AV_PIX_FMT_YUV420P;
  frame->width = width;
  frame->height = height;
  if (av_frame_get_buffer(frame.get(), 0) != 0) {
    return nullptr;
  }
  for (int plane = 0; plane < 3; ++plane) {
    int w = plane ? (width + 1) / 2 : width, h = plane ? (height + 1) / 2 : height;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        frame->data[plane][y * frame->linesize[plane] + x] = static_cast<uint8_t>(x / 3 + y / 2 + (x * y + seed) % 7);
      }
    }
  }
  return frame;
}

struct Figures {
  double wallMs = 0, cpuMs = 0;
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int pictures = argc > 1 ? std::max(1, std::atoi(argv[1])) : 120;
  int split = argc > 2 ? std::max(0, std::atoi(argv[2])) : 0;
  struct Size {
    int pictureWidth, pictureHeight, width, height;
  };
  const Size sizes[] = {{1280, 720, 1168, 668}, {1920, 1080, 1752, 1000}, {1920, 1080, 1920, 1080}};
  constexpr int kRounds = 5;
  std::printf("picture conversion, %d pictures a round, median of %d alternating rounds\n", pictures, kRounds);
  std::printf("%-22s %-9s %12s %12s %14s\n", "size", "threads", "wall ms", "CPU ms", "first at size");
  for (const Size& size : sizes) {
    std::vector<engine::FramePtr> frames;
    for (int i = 0; i < 4; ++i) {
      frames.push_back(MakePicture(size.pictureWidth, size.pictureHeight, i));
      if (!frames.back()) {
        std::fprintf(stderr, "no memory for a picture\n");
        return 1;
      }
    }
    std::vector<double> wall[2], cpu[2], first[2];
    int threads[2] = {1, 1};
    for (int round = 0; round < kRounds; ++round) {
      for (int which = 0; which < 2; ++which) {
        engine::FrameConverter converter(which == 0 ? engine::FrameConverter::Options{.threads = 1}
                                                    : engine::FrameConverter::Options{.threads = split});
        auto texture = engine::Texture::Create(size.width, size.height);
        // The first picture at the size: contexts and buffers made on this thread.
        double start = Seconds(CLOCK_MONOTONIC);
        if (!converter.Convert(*frames[0], *texture)) {
          std::fprintf(stderr, "the picture could not be converted\n");
          return 1;
        }
        first[which].push_back((Seconds(CLOCK_MONOTONIC) - start) * 1e3);
        engine::ThreadPool::Shared().WaitIdle();  // the threaded contexts made
        bool converted = static_cast<bool>(converter.Convert(*frames[1], *texture));
        double wallStart = Seconds(CLOCK_MONOTONIC), cpuStart = Seconds(CLOCK_PROCESS_CPUTIME_ID);
        for (int i = 0; i < pictures; ++i) {
          converted = converter.Convert(*frames[i % frames.size()], *texture) && converted;
        }
        wall[which].push_back((Seconds(CLOCK_MONOTONIC) - wallStart) * 1e3 / pictures);
        cpu[which].push_back((Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart) * 1e3 / pictures);
        threads[which] = converter.lastThreads();
        if (!converted) {
          std::fprintf(stderr, "a picture could not be converted\n");
          return 1;
        }
      }
    }
    char name[64];
    std::snprintf(name, sizeof name, "%dx%d->%dx%d", size.pictureWidth, size.pictureHeight, size.width, size.height);
    for (int which = 0; which < 2; ++which) {
      std::printf("%-22s %-9d %12.2f %12.2f %14.2f\n", name, threads[which], Median(wall[which]), Median(cpu[which]),
                  Median(first[which]));
    }
    std::printf("%-22s %-9s %12.2f %12.2f\n", "", "ratio", Median(wall[1]) / Median(wall[0]),
                Median(cpu[1]) / Median(cpu[0]));
  }
  return 0;
}
