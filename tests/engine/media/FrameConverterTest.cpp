// Pictures converted on several threads come out byte for byte as on one: the bands' edges,
// pictures with fewer rows than threads, every path (scaled in two passes, unscaled through the
// row scratch; one pass with alpha stays on one thread), colour details, and contexts made on the pool or kept
// across a change of size.

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <vector>

#include "engine/core/ThreadPool.h"
#include "engine/media/FfmpegSupport.h"
#include "engine/media/FrameConverter.h"
#include "engine/render/Texture.h"

namespace {

using engine::FrameConverter;
using engine::FramePtr;

// A `format` picture whose every row differs from its neighbours in all planes, so that a row
// written from the wrong place, twice, or not at all shows. `seed` tells two pictures apart.
FramePtr MakePicture(int width, int height, AVPixelFormat format, int seed = 0, AVColorSpace space = AVCOL_SPC_UNSPECIFIED,
                     AVColorRange range = AVCOL_RANGE_UNSPECIFIED) {
  FramePtr frame = engine::MakeFrame();
  frame->format = format;
  frame->width = width;
  frame->height = height;
  frame->colorspace = space;
  frame->color_range = range;
  if (av_frame_get_buffer(frame.get(), 0) != 0) {
    return nullptr;
  }
  int planes = format == AV_PIX_FMT_YUVA420P ? 4 : 3;
  for (int plane = 0; plane < planes; ++plane) {
    bool chroma = plane == 1 || plane == 2;
    int w = chroma ? (width + 1) / 2 : width, h = chroma ? (height + 1) / 2 : height;
    for (int y = 0; y < h; ++y) {
      uint8_t* row = frame->data[plane] + static_cast<ptrdiff_t>(y) * frame->linesize[plane];
      for (int x = 0; x < w; ++x) {
        row[x] = static_cast<uint8_t>(x * 7 + y * 31 + (x * y) % 17 + plane * 60 + seed * 23);
      }
    }
  }
  return frame;
}

// The bytes `converter` writes for `picture` into a texture of `width` x `height`.
std::vector<uint8_t> Converted(FrameConverter& converter, const AVFrame& picture, int width, int height) {
  auto texture = engine::Texture::Create(width, height);
  auto converted = converter.Convert(picture, *texture);
  EXPECT_TRUE(converted) << (converted ? "" : converted.error());
  auto pixels = texture->rawPixels();
  return {pixels.begin(), pixels.end()};
}

// The first row where `actual` differs from `expected` (-1: none), rows `width` pixels long.
int FirstDifferentRow(const std::vector<uint8_t>& actual, const std::vector<uint8_t>& expected, int width) {
  size_t rowBytes = static_cast<size_t>(width) * 4;
  for (size_t i = 0; i < std::min(actual.size(), expected.size()); ++i) {
    if (actual[i] != expected[i]) {
      return static_cast<int>(i / rowBytes);
    }
  }
  return actual.size() == expected.size() ? -1 : -2;
}

// `picture` at its own size as libswscale converts it whole (its matrix and range to full-range
// RGBA) into rows with room for 16 more pixels, cut to the picture's own rows.
std::vector<uint8_t> ConvertedWhole(const AVFrame& picture) {
  int width = picture.width, height = picture.height, padded = (width + 16) * 4;
  SwsContext* sws = sws_getContext(width, height, static_cast<AVPixelFormat>(picture.format), width, height,
                                   AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!sws) {
    ADD_FAILURE() << "libswscale cannot convert the test picture";
    return {};
  }
  const int* matrix = sws_getCoefficients(picture.colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_DEFAULT);
  sws_setColorspaceDetails(sws, matrix, picture.color_range == AVCOL_RANGE_JPEG ? 1 : 0,
                           sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
  std::vector<uint8_t> whole(static_cast<size_t>(padded) * (height + 1));
  uint8_t* planes[4] = {whole.data(), nullptr, nullptr, nullptr};
  int strides[4] = {padded, 0, 0, 0};
  sws_scale(sws, picture.data, picture.linesize, 0, height, planes, strides);
  sws_freeContext(sws);
  std::vector<uint8_t> rows;
  for (int y = 0; y < height; ++y) {
    auto row = whole.begin() + static_cast<ptrdiff_t>(y) * padded;
    rows.insert(rows.end(), row, row + static_cast<ptrdiff_t>(width) * 4);
  }
  return rows;
}

const FrameConverter::Options kOneThread{.threads = 1};
// Every picture on three threads, contexts made at once.
const FrameConverter::Options kThreeThreads{.threads = 3, .threadedPixels = 0, .prepareOnPool = false};

TEST(FrameConverterTest, PicturesConvertedOnSeveralThreadsAreTheSameAsOnOne) {
  struct Case {
    const char* what;
    int pictureWidth, pictureHeight;  // as decoded
    int width, height;                // the texture
    AVPixelFormat format = AV_PIX_FMT_YUV420P;
    AVColorSpace space = AVCOL_SPC_UNSPECIFIED;
    AVColorRange range = AVCOL_RANGE_UNSPECIFIED;
    int threads = 3;  // the most a pass runs on
  };
  const Case cases[] = {
      {"the windowed layout's size", 1280, 720, 1168, 668},
      {"scaled to an odd height", 640, 360, 582, 333},
      {"scaled up", 320, 180, 642, 361},
      {"at its own size, whole groups of 16", 320, 240, 320, 240},
      {"at its own size through the scratch rows, odd height", 322, 181, 322, 181},
      {"fewer rows than threads", 64, 48, 40, 2},
      {"one row", 64, 48, 40, 1},
      {"at its own size, two rows", 32, 2, 32, 2},
      {"with alpha, in one pass on one thread", 200, 120, 150, 91, AV_PIX_FMT_YUVA420P, AVCOL_SPC_UNSPECIFIED,
       AVCOL_RANGE_UNSPECIFIED, 1},
      {"BT.709 full range", 640, 360, 582, 333, AV_PIX_FMT_YUV420P, AVCOL_SPC_BT709, AVCOL_RANGE_JPEG},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.what << ": " << c.pictureWidth << "x" << c.pictureHeight << " at " << c.width
                                    << "x" << c.height);
    FrameConverter one(kOneThread), three(kThreeThreads);
    // Two pictures in a row: the second goes through contexts and buffers the first made.
    for (int seed : {0, 1}) {
      FramePtr picture = MakePicture(c.pictureWidth, c.pictureHeight, c.format, seed, c.space, c.range);
      ASSERT_NE(picture, nullptr);
      auto expected = Converted(one, *picture, c.width, c.height);
      auto actual = Converted(three, *picture, c.width, c.height);
      EXPECT_EQ(three.lastThreads(), c.threads);
      EXPECT_EQ(FirstDifferentRow(actual, expected, c.width), -1) << "picture " << seed;
    }
  }
}

// A picture at its own size of a width libswscale does not write exactly goes through the
// scratch, by bands of 32 rows where libswscale's SIMD code converts it: the same bytes as
// libswscale converting it whole, for heights around the bands' edges.
TEST(FrameConverterTest, PicturesThroughTheScratchAreTheSameAsConvertedWhole) {
  struct Case {
    int width, height;
    AVPixelFormat format = AV_PIX_FMT_YUV420P;
    AVColorSpace space = AVCOL_SPC_UNSPECIFIED;
    AVColorRange range = AVCOL_RANGE_UNSPECIFIED;
  };
  const Case cases[] = {
      {1752, 1000}, {322, 34}, {322, 64}, {322, 66}, {34, 2}, {322, 181}, {322, 33},
      {322, 100, AV_PIX_FMT_YUV422P},
      {582, 334, AV_PIX_FMT_YUV420P, AVCOL_SPC_BT709, AVCOL_RANGE_JPEG},
  };
  FrameConverter converter;  // one for all: sizes follow one another
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << c.format);
    FramePtr picture = MakePicture(c.width, c.height, c.format, 0, c.space, c.range);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(FirstDifferentRow(Converted(converter, *picture, c.width, c.height), ConvertedWhole(*picture), c.width),
              -1);
  }
}

// The threaded contexts are made on the pool; until then, and at each new size, pictures go on
// one thread. Sizes switched back and forth keep their contexts and the planes' memory.
TEST(FrameConverterTest, ContextsMadeOnThePoolAndKeptAcrossSizesConvertAsOnOneThread) {
  struct Size {
    int width, height;
  };
  const Size windowed{582, 333}, fullScreen{640, 360}, small{288, 166};
  FrameConverter one(kOneThread);
  FrameConverter pooled({.threads = 3, .threadedPixels = 0, .prepareOnPool = true});
  int seed = 0;
  auto expectSame = [&](Size size, bool waitForPool, const char* step) -> int {
    SCOPED_TRACE(step);
    if (waitForPool) {
      engine::ThreadPool::Shared().WaitIdle();
    }
    FramePtr picture = MakePicture(1280, 720, AV_PIX_FMT_YUV420P, ++seed);
    if (!picture) {
      ADD_FAILURE() << "the test picture could not be made";
      return 0;
    }
    auto expected = Converted(one, *picture, size.width, size.height);
    auto actual = Converted(pooled, *picture, size.width, size.height);
    EXPECT_EQ(FirstDifferentRow(actual, expected, size.width), -1);
    return pooled.lastThreads();
  };
  EXPECT_EQ(expectSame(windowed, false, "first picture"), 1);
  EXPECT_EQ(expectSame(windowed, true, "once the pool made the contexts"), 3);
  EXPECT_EQ(expectSame(fullScreen, false, "a new size"), 1);
  EXPECT_EQ(expectSame(fullScreen, true, "the new size's contexts made"), 3);
  EXPECT_EQ(expectSame(windowed, false, "back to the first size"), 3);
  EXPECT_EQ(expectSame(small, false, "a third, smaller size"), 1);
  EXPECT_EQ(expectSame(small, true, "its contexts made"), 3);
  // Two sizes are kept: the one used least lately went for the third's.
  EXPECT_EQ(expectSame(windowed, false, "the first size again"), 3);
  EXPECT_EQ(expectSame(fullScreen, false, "the second size again"), 1);
}

// What PrepareFor makes on the pool for a size (the scaled planes' memory, the scaling pass's
// threaded context) is what the first picture at that size takes: it is converted on the
// threads at once, the same bytes as on one thread; a prepared size that is never drawn, or a
// converter gone before the pool is done, leaves nothing behind (the sanitizers see a leak).
TEST(FrameConverterTest, WhatIsPreparedForASizeIsTakenByItsFirstPicture) {
  FramePtr first = MakePicture(1280, 720, AV_PIX_FMT_YUV420P, 1);
  FramePtr second = MakePicture(1280, 720, AV_PIX_FMT_YUV420P, 2);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  FrameConverter one(kOneThread);
  FrameConverter pooled({.threads = 3, .threadedPixels = 0, .prepareOnPool = true});
  EXPECT_EQ(Converted(pooled, *first, 1280, 720), Converted(one, *first, 1280, 720));  // its own size first
  pooled.PrepareFor(*first, 582, 334);
  EXPECT_TRUE(pooled.planesPrepared());
  engine::ThreadPool::Shared().WaitIdle();
  auto actual = Converted(pooled, *second, 582, 334);
  EXPECT_EQ(pooled.lastThreads(), 3);  // without the preparation: 1 until the pool makes it
  EXPECT_FALSE(pooled.planesPrepared());
  EXPECT_EQ(FirstDifferentRow(actual, Converted(one, *second, 582, 334), 582), -1);
  pooled.PrepareFor(*first, 582, 334);  // there already: nothing to make
  EXPECT_FALSE(pooled.planesPrepared());
  {
    FrameConverter gone({.threads = 3, .threadedPixels = 0, .prepareOnPool = true});
    gone.PrepareFor(*first, 640, 360);
    gone.PrepareFor(*first, 960, 540);  // a larger size before the first was made
  }
  FrameConverter unused({.threads = 3, .threadedPixels = 0, .prepareOnPool = true});
  unused.PrepareFor(*first, 640, 360);
  engine::ThreadPool::Shared().WaitIdle();
  EXPECT_TRUE(unused.planesPrepared());
}

// A converter gone before the pool made its contexts leaves nothing behind (the sanitizers
// see a leak or a use after free).
TEST(FrameConverterTest, AConverterGoneBeforeThePoolMadeItsContexts) {
  FramePtr picture = MakePicture(1280, 720, AV_PIX_FMT_YUV420P);
  ASSERT_NE(picture, nullptr);
  for (int i = 0; i < 3; ++i) {
    FrameConverter pooled({.threads = 3, .threadedPixels = 0, .prepareOnPool = true});
    auto texture = engine::Texture::Create(1168 - 2 * i, 668);
    EXPECT_TRUE(pooled.Convert(*picture, *texture));
  }
  engine::ThreadPool::Shared().WaitIdle();
}

}  // namespace
