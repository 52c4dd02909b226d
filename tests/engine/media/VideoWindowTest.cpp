// Video pictures in a real window, on SDL's software renderer (opaque pictures are converted
// straight into a streaming device texture in the window surface's pixel layout) and on an
// accelerated one (yuv420p pictures are uploaded as YUV planes at their own size and the GPU
// converts them): the window shows each picture in its own colours, a resized window still
// shows the last picture, pictures with alpha are blended, other formats and colour matrices
// show right, pictures of any even width fill exactly their place, and a played clip shows
// every frame. The accelerated cases ask for SDL's opengl
// driver (in SDL's offscreen window over EGL where the test runner sets the dummy video driver,
// which has none; under an X server Mesa's llvmpipe serves) and are skipped where it cannot be
// made. The software cases are skipped where no window can be opened.

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "MediaTestSupport.h"
#include "engine/media/FfmpegSupport.h"
#include "engine/media/FrameConverter.h"
#include "engine/render/Graphics.h"
#include "engine/render/TextureCache.h"
#include "engine/render/TextureStream.h"
#include "support/DrawChecks.h"
#include "support/LeakChecks.h"

namespace media_test {
namespace {

using engine::Color32;
using engine::FramePtr;

constexpr int kWidth = 64;  // the window and the pictures, pixels
constexpr int kHeight = 48;
constexpr Color32 kRed{255, 0, 0, 255};
constexpr Color32 kGreen{0, 255, 0, 255};
constexpr Color32 kBlue{0, 0, 255, 255};
constexpr Color32 kWhite{255, 255, 255, 255};

// A picture of four coloured quarters.
struct Quarters {
  Color32 topLeft, topRight, bottomLeft, bottomRight;
};

// How a picture's YUV samples were made from RGB.
struct Matrix {
  AVColorSpace space = AVCOL_SPC_UNSPECIFIED;  // BT.601 when unspecified
  AVColorRange range = AVCOL_RANGE_UNSPECIFIED;  // limited when unspecified
};

int SwsSpace(AVColorSpace space) { return space == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_DEFAULT; }

// `quarters` as a decoder would hand it over: a `format` picture (yuv420p, yuva420p, ...) of
// `width` x `height` pixels that libswscale made from RGBA with `matrix`, every alpha `alpha`.
FramePtr MakePicture(const Quarters& quarters, AVPixelFormat format, uint8_t alpha = 255, Matrix matrix = {},
                     int width = kWidth, int height = kHeight) {
  std::vector<uint8_t> rgba(size_t(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      bool left = x < width / 2, top = y < height / 2;
      Color32 c = top ? (left ? quarters.topLeft : quarters.topRight)
                      : (left ? quarters.bottomLeft : quarters.bottomRight);
      uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
      p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = alpha;
    }
  }
  FramePtr frame = engine::MakeFrame();
  frame->format = format;
  frame->width = width;
  frame->height = height;
  frame->colorspace = matrix.space;
  frame->color_range = matrix.range;
  SwsContext* context =
      sws_getContext(width, height, AV_PIX_FMT_RGBA, width, height, format, SWS_POINT, nullptr, nullptr, nullptr);
  if (!context || av_frame_get_buffer(frame.get(), 0) != 0) {
    sws_freeContext(context);
    return nullptr;
  }
  const int* coefficients = sws_getCoefficients(SwsSpace(matrix.space));
  sws_setColorspaceDetails(context, sws_getCoefficients(SWS_CS_DEFAULT), 1, coefficients,
                           matrix.range == AVCOL_RANGE_JPEG ? 1 : 0, 0, 1 << 16, 1 << 16);
  const uint8_t* source[4] = {rgba.data(), nullptr, nullptr, nullptr};
  int strides[4] = {width * 4, 0, 0, 0};
  sws_scale(context, source, strides, 0, height, frame->data, frame->linesize);
  sws_freeContext(context);
  return frame;
}

// YUV's limited range and the round trip through it move a channel by a few steps.
::testing::AssertionResult Near(Color32 actual, Color32 expected, int tolerance = 6) {
  return testing_support::ColorNear(actual, expected, tolerance);
}

// The middle of each quarter of `frame` (any size) shows `quarters`.
void ExpectShows(const engine::Texture& frame, const Quarters& quarters) {
  int w = frame.width(), h = frame.height();
  EXPECT_TRUE(Near(frame.GetPixel(w / 4, h / 4), quarters.topLeft));
  EXPECT_TRUE(Near(frame.GetPixel(3 * w / 4, h / 4), quarters.topRight));
  EXPECT_TRUE(Near(frame.GetPixel(w / 4, 3 * h / 4), quarters.bottomLeft));
  EXPECT_TRUE(Near(frame.GetPixel(3 * w / 4, 3 * h / 4), quarters.bottomRight));
}

// The renderer a case runs on.
enum class Device { Software, OpenGl };

class VideoWindowTest : public MediaTest, public ::testing::WithParamInterface<Device> {
 protected:
  void SetUp() override {
    bool gpu = GetParam() == Device::OpenGl;
    if (gpu) {
      AskForRenderDriver("opengl");
      const char* video = std::getenv("SDL_VIDEODRIVER");
      if (video && std::string(video) == "dummy") {
        _oldVideoDriver = video;
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
      }
      _leakChecksOff.emplace();
    }
    engine::GraphicsBackend backend = gpu ? engine::GraphicsBackend::Gpu : engine::GraphicsBackend::Software;
    graphics = engine::Graphics::Create(
        {.title = "video window test", .width = kWidth, .height = kHeight, .backend = backend});
    if (graphics->headless()) {
      GTEST_SKIP() << "no window could be opened here";
    }
    if (gpu && graphics->backend() != engine::GraphicsBackend::Gpu) {
      GTEST_SKIP() << "SDL's opengl renderer cannot be made here (video driver "
                   << (std::getenv("SDL_VIDEODRIVER") ? std::getenv("SDL_VIDEODRIVER") : "default") << ")";
    }
  }

  void TearDown() override {
    graphics.reset();
    if (_oldVideoDriver) {
      setenv("SDL_VIDEODRIVER", _oldVideoDriver->c_str(), 1);
    }
    _leakChecksOff.reset();
    if (_oldDriver) {
      setenv("SDL_RENDER_DRIVER", _oldDriver->c_str(), 1);
    } else {
      unsetenv("SDL_RENDER_DRIVER");
    }
  }

  void AskForRenderDriver(const char* driver) {
    const char* old = std::getenv("SDL_RENDER_DRIVER");
    _oldDriver = old ? std::optional<std::string>(old) : std::nullopt;
    setenv("SDL_RENDER_DRIVER", driver, 1);
  }

  // `texture` over the whole window.
  engine::DrawCommand FullWindow(const std::shared_ptr<engine::Texture>& texture) const {
    float w = float(graphics->width()), h = float(graphics->height());
    engine::Color white = engine::Color::White();
    engine::DrawCommand command;
    command.texture = texture;
    command.textureVersion = texture->version();
    command.corners = {engine::Vertex2D{{0, 0}, white, {0, 0}}, engine::Vertex2D{{0, h}, white, {0, 1}},
                       engine::Vertex2D{{w, h}, white, {1, 1}}, engine::Vertex2D{{w, 0}, white, {1, 0}}};
    return command;
  }

  // Converts `picture` into `texture`, draws it over the whole window on `clear` and reads
  // the window back.
  std::shared_ptr<engine::Texture> Show(const FramePtr& picture, const std::shared_ptr<engine::VideoTexture>& texture,
                                        engine::Color clear = engine::Color::Black()) {
    if (!picture) {
      ADD_FAILURE() << "the test picture could not be made";
      return nullptr;
    }
    EXPECT_TRUE(converter.Convert(*picture, *texture));
    EXPECT_TRUE(graphics->Submit({FullWindow(texture)}, clear));
    return graphics->ReadPixels();
  }

  // Goes full screen; false when the display kept the window's size.
  bool GoFullScreen() {
    if (GetParam() == Device::OpenGl) {
      // Under Xvfb an accelerated window reads back empty after going full screen, plain
      // RGBA textures as well as video pictures.
      return false;
    }
    graphics->SetFullscreen(true);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (graphics->width() == kWidth && graphics->height() == kHeight && std::chrono::steady_clock::now() < until) {
      graphics->PumpEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    graphics->PumpEvents();
    return graphics->width() != kWidth || graphics->height() != kHeight;
  }

  std::unique_ptr<engine::Graphics> graphics;
  engine::FrameConverter converter;

 private:
  std::optional<std::string> _oldDriver;
  std::optional<std::string> _oldVideoDriver;  // the dummy driver, swapped for offscreen
  std::optional<testing_support::LeakChecksOff> _leakChecksOff;
};

const Quarters kFirst{kRed, kGreen, kBlue, kWhite};
const Quarters kSecond{kBlue, kWhite, kRed, kGreen};
const Quarters kThird{kGreen, kRed, kWhite, kBlue};
const Quarters kFourth{kWhite, kBlue, kGreen, kRed};

TEST_P(VideoWindowTest, PicturesShowInTheirOwnColoursFrameAfterFrameWithoutPassingThroughMemory) {
  auto texture = engine::VideoTexture::Create(kWidth, kHeight);
  for (const Quarters& quarters : {kFirst, kSecond, kThird}) {
    SCOPED_TRACE(testing::Message() << "picture with top left " << int(quarters.topLeft.r) << ", "
                                    << int(quarters.topLeft.g) << ", " << int(quarters.topLeft.b));
    auto shown = Show(MakePicture(quarters, AV_PIX_FMT_YUV420P), texture);
    ASSERT_NE(shown, nullptr);
    ExpectShows(*shown, quarters);
  }
  // The first picture was uploaded from memory; the device texture then made for it took the
  // next ones directly.
  EXPECT_TRUE(texture->knownOpaque());
  EXPECT_TRUE(Near(texture->GetPixel(kWidth / 4, kHeight / 4), kFirst.topLeft));
}

TEST_P(VideoWindowTest, AWindowResizedBetweenPicturesStillShowsTheLastOneAndStreamsAtTheNewSize) {
  auto texture = engine::VideoTexture::Create(kWidth, kHeight);
  Show(MakePicture(kFirst, AV_PIX_FMT_YUV420P), texture);
  Show(MakePicture(kSecond, AV_PIX_FMT_YUV420P), texture);  // only on the device
  if (!GoFullScreen()) {
    GTEST_SKIP() << "the display did not change the window's size (or is read back empty after it)";
  }
  // A new renderer and texture cache: the picture the old device texture held comes back.
  ASSERT_TRUE(graphics->Submit({FullWindow(texture)}, engine::Color::Black()));
  auto shown = graphics->ReadPixels();
  ASSERT_NE(shown, nullptr);
  ASSERT_EQ(shown->width(), graphics->width());
  ExpectShows(*shown, kSecond);

  texture->RequestDrawSize(graphics->width(), graphics->height());
  ASSERT_TRUE(texture->ApplyWantedSize());
  for (const Quarters& quarters : {kThird, kFourth}) {
    shown = Show(MakePicture(quarters, AV_PIX_FMT_YUV420P), texture);
    ASSERT_NE(shown, nullptr);
    ExpectShows(*shown, quarters);
  }
  if (GetParam() == Device::Software) {
    // The first picture at the new size went through memory, before a stream of that size.
    EXPECT_TRUE(Near(texture->GetPixel(texture->width() / 4, texture->height() / 4), kThird.topLeft));
  }
}

TEST_P(VideoWindowTest, PicturesWithAlphaAreBlendedOverWhatIsBehindThem) {
  auto texture = engine::VideoTexture::Create(kWidth, kHeight);
  const Quarters red{kRed, kRed, kRed, kRed};
  const engine::Color blue{0, 0, 1, 1};
  const Color32 half{128, 0, 127, 255};  // half red over blue
  // Translucent, then opaque (which streams), then translucent again: each is drawn as it is.
  auto shown = Show(MakePicture(red, AV_PIX_FMT_YUVA420P, 128), texture, blue);
  ASSERT_NE(shown, nullptr);
  EXPECT_FALSE(texture->knownOpaque());
  ExpectShows(*shown, {half, half, half, half});
  Show(MakePicture(red, AV_PIX_FMT_YUV420P), texture, blue);
  shown = Show(MakePicture(red, AV_PIX_FMT_YUV420P), texture, blue);
  ASSERT_NE(shown, nullptr);
  ExpectShows(*shown, red);
  shown = Show(MakePicture(red, AV_PIX_FMT_YUVA420P, 128), texture, blue);
  ASSERT_NE(shown, nullptr);
  ExpectShows(*shown, {half, half, half, half});
}

TEST_P(VideoWindowTest, OtherFormatsAndColourMatricesShowInTheirOwnColours) {
  struct Case {
    const char* name;
    AVPixelFormat format;
    Matrix matrix;
  };
  const Case cases[] = {
      {"yuv420p bt709", AV_PIX_FMT_YUV420P, {AVCOL_SPC_BT709, AVCOL_RANGE_MPEG}},
      {"yuv420p full range", AV_PIX_FMT_YUV420P, {AVCOL_SPC_BT470BG, AVCOL_RANGE_JPEG}},
      {"nv12", AV_PIX_FMT_NV12, {}},
      {"yuv444p", AV_PIX_FMT_YUV444P, {}},
      {"yuv420p again", AV_PIX_FMT_YUV420P, {}},
  };
  auto texture = engine::VideoTexture::Create(kWidth, kHeight);
  const Quarters* pictures[] = {&kFirst, &kSecond, &kThird, &kFourth};
  int i = 0;
  // Twice, so that each case follows a streamed picture as well as the first upload.
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const Quarters& quarters = *pictures[i++ % 4];
      auto shown = Show(MakePicture(quarters, c.format, 255, c.matrix), texture);
      ASSERT_NE(shown, nullptr);
      ExpectShows(*shown, quarters);
    }
  }
}

// The corners of a `width` x `height` picture at the top left of `frame` show `quarters`, and
// the pixels just right of it and just below it show `clear`.
void ExpectFillsItsPlace(const engine::Texture& frame, int width, int height, const Quarters& quarters,
                         Color32 clear) {
  EXPECT_TRUE(Near(frame.GetPixel(0, 0), quarters.topLeft));
  EXPECT_TRUE(Near(frame.GetPixel(width - 1, 0), quarters.topRight));
  EXPECT_TRUE(Near(frame.GetPixel(0, height - 1), quarters.bottomLeft));
  EXPECT_TRUE(Near(frame.GetPixel(width - 1, height - 1), quarters.bottomRight));
  for (int y : {0, height / 2, height - 1}) {
    if (width < frame.width()) {
      EXPECT_TRUE(Near(frame.GetPixel(width, y), clear)) << "right of row " << y;
    }
  }
  if (height < frame.height()) {
    EXPECT_TRUE(Near(frame.GetPixel(width / 2, height), clear)) << "below the picture";
  }
}

// libswscale writes rows of its fast conversion in groups of 16 pixels; pictures of other
// widths, scaled or not, still fill exactly their texture, in memory and on the device.
TEST_P(VideoWindowTest, PicturesOfAnyEvenWidthFillExactlyTheirTexture) {
  struct Case {
    int pictureWidth, pictureHeight;  // as decoded
    int width, height;                // the texture, at its draw size
  };
  const Case cases[] = {
      {54, 40, 54, 40},  // at its own size
      {64, 48, 52, 40},  // smaller
      {36, 26, 50, 38},  // larger
      {64, 48, 48, 32},  // smaller, whole groups
  };
  const Color32 clear{0, 0, 0, 255};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pictureWidth << "x" << c.pictureHeight << " at " << c.width << "x"
                                    << c.height);
    engine::FrameConverter converter;
    auto texture = engine::VideoTexture::Create(c.pictureWidth, c.pictureHeight);
    texture->RequestDrawSize(c.width, c.height);
    ASSERT_TRUE(texture->ApplyWantedSize());
    auto picture = [&c](const Quarters& quarters) {
      return MakePicture(quarters, AV_PIX_FMT_YUV420P, 255, {}, c.pictureWidth, c.pictureHeight);
    };
    // In memory, over another picture: no pixel of the first is left.
    ASSERT_TRUE(converter.Convert(*picture(kFirst), *texture));
    ASSERT_TRUE(converter.Convert(*picture(kSecond), *texture));
    ExpectFillsItsPlace(*texture, c.width, c.height, kSecond, clear);
    // On the device: drawn at its own size in the window's top left corner.
    float w = float(c.width), h = float(c.height), top = float(graphics->height());
    engine::Color white = engine::Color::White();
    for (const Quarters& quarters : {kThird, kFourth}) {
      ASSERT_TRUE(converter.Convert(*picture(quarters), *texture));
      engine::DrawCommand command;
      command.texture = texture;
      command.textureVersion = texture->version();
      command.corners = {engine::Vertex2D{{0, top - h}, white, {0, 0}}, engine::Vertex2D{{0, top}, white, {0, 1}},
                         engine::Vertex2D{{w, top}, white, {1, 1}}, engine::Vertex2D{{w, top - h}, white, {1, 0}}};
      ASSERT_TRUE(graphics->Submit({command}, engine::Color::Black()));
      auto shown = graphics->ReadPixels();
      ASSERT_NE(shown, nullptr);
      ExpectFillsItsPlace(*shown, c.width, c.height, quarters, clear);
    }
  }
}

TEST_P(VideoWindowTest, AClipPlayedInAWindowShowsEveryFrameAndKeepsThePausedOneThroughAResize) {
  engine::VideoPlayer& player = NewPlayer(SharedClip().string());
  EventRecord record(player);
  PrepareAndWait(player);
  auto shownNumber = [&] {
    std::shared_ptr<engine::VideoTexture> texture = player.videoTexture();
    texture->RequestDrawSize(graphics->width(), graphics->height());
    graphics->Submit({FullWindow(texture)}, engine::Color::Black());
    auto shown = graphics->ReadPixels();
    return shown ? ReadFrameNumber(*shown) : -2;
  };
  EXPECT_EQ(shownNumber(), 0);
  PlayAndWait(player, record);
  for (int step = 0; step < 10; ++step) {
    StepFrame();
    ASSERT_EQ(shownNumber(), player.frame());
  }
  EXPECT_GE(player.frame(), 10);
  player.Pause();
  int paused = static_cast<int>(player.frame());
  if (!GoFullScreen()) {
    GTEST_SKIP() << "the display did not change the window's size (or is read back empty after it)";
  }
  EXPECT_EQ(shownNumber(), paused);
  StepFrame();
  EXPECT_EQ(shownNumber(), paused);
}

// A clip drawn smaller or larger than its own size, over the whole window: each frame shows
// whole, its number readable. On an accelerated renderer the device's YUV planes keep the
// picture's own size while the texture takes the drawn one.
TEST_P(VideoWindowTest, AClipDrawnAtAnotherSizeThanItsOwnShowsEachFrameWhole) {
  struct Case {
    int width, height;  // the draw size asked for, pixels
  };
  const Case cases[] = {{48, 36}, {96, 72}, {kWidth, kHeight}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "drawn at " << c.width << "x" << c.height);
    engine::VideoPlayer& player = NewPlayer(SharedClip().string());
    EventRecord record(player);
    PrepareAndWait(player);
    std::shared_ptr<engine::VideoTexture> texture = player.videoTexture();
    ASSERT_NE(texture, nullptr);
    auto shownNumber = [&] {
      texture->RequestDrawSize(c.width, c.height);
      graphics->Submit({FullWindow(texture)}, engine::Color::Black());
      auto shown = graphics->ReadPixels();
      return shown ? ReadFrameNumber(*shown) : -2;
    };
    EXPECT_EQ(shownNumber(), 0);
    PlayAndWait(player, record);
    for (int step = 0; step < 4; ++step) {
      StepFrame();
      ASSERT_EQ(shownNumber(), player.frame()) << "step " << step;
    }
    EXPECT_GE(player.frame(), 4);
  }
}

// The first draw at a new size (a pick, a layout switch) meets the picture on the texture at
// once; where the window takes streams, it is converted straight into a device texture of that
// size, and the memory store, never written, gets it back when that device texture goes.
TEST_P(VideoWindowTest, ANewDrawSizeGoesStraightToTheDeviceAndBackToMemoryWhenTheDeviceGoes) {
  if (GetParam() != Device::Software) {
    GTEST_SKIP() << "an accelerated renderer takes pictures as planes at their own size";
  }
  engine::VideoPlayer& player = NewPlayer(SharedClip().string());
  EventRecord record(player);
  PrepareAndWait(player);
  std::shared_ptr<engine::VideoTexture> texture = player.videoTexture();
  ASSERT_NE(texture, nullptr);
  ASSERT_EQ(texture->width(), kWidth);  // nothing has drawn it yet
  auto shownNumber = [&] {
    graphics->Submit({FullWindow(texture)}, engine::Color::Black());
    auto shown = graphics->ReadPixels();
    return shown ? ReadFrameNumber(*shown) : -2;
  };
  const int drawWidth = 48, drawHeight = 36;  // drawn smaller than the window: scaled up by SDL
  texture->RequestDrawSize(drawWidth, drawHeight);
  ASSERT_EQ(texture->width(), drawWidth);
  std::shared_ptr<engine::TextureStream> stream = texture->stream();
  ASSERT_NE(stream, nullptr);
  EXPECT_FALSE(stream->yuv());
  EXPECT_EQ(stream->width(), drawWidth);
  EXPECT_EQ(stream->height(), drawHeight);
  EXPECT_EQ(stream->version(), texture->version());  // the device holds the picture already
  EXPECT_EQ(shownNumber(), 0);
  PlayAndWait(player, record);
  StepFrame();
  EXPECT_EQ(shownNumber(), player.frame());
  EXPECT_GE(player.frame(), 1);
  graphics.reset();  // its renderer and device textures go: the picture comes back to memory
  EXPECT_EQ(texture->width(), drawWidth);
  EXPECT_EQ(ReadFrameNumber(*texture), player.frame());
}

// A streaming device texture made ahead at the size a screen not shown yet will draw a video at
// (the windowed player's, while the list is shown) is left alone by pictures of other sizes and
// taken by the first one written at its size, which it then shows whole.
TEST_P(VideoWindowTest, AStreamMadeAheadTakesTheFirstPictureWrittenAtItsSize) {
  if (GetParam() != Device::Software) {
    GTEST_SKIP() << "an accelerated renderer takes pictures as planes at their own size";
  }
  const int drawWidth = 48, drawHeight = 36;
  graphics->PrepareStream(drawWidth, drawHeight);
  EXPECT_EQ(graphics->preparedStream(), std::make_pair(0, 0));  // made by the render step, in a frame of its own
  EXPECT_FALSE(graphics->PrepareNext());
  ASSERT_EQ(graphics->preparedStream(), std::make_pair(drawWidth, drawHeight));
  engine::VideoPlayer& player = NewPlayer(SharedClip().string());
  PrepareAndWait(player);
  std::shared_ptr<engine::VideoTexture> texture = player.videoTexture();
  ASSERT_NE(texture, nullptr);
  ASSERT_EQ(texture->width(), kWidth);
  graphics->Submit({FullWindow(texture)}, engine::Color::Black());  // streamed at the video's own size
  ASSERT_NE(texture->stream(), nullptr);
  EXPECT_EQ(texture->stream()->width(), kWidth);
  EXPECT_EQ(graphics->preparedStream(), std::make_pair(drawWidth, drawHeight));
  texture->RequestDrawSize(drawWidth, drawHeight);
  EXPECT_EQ(graphics->preparedStream(), std::make_pair(0, 0));
  std::shared_ptr<engine::TextureStream> stream = texture->stream();
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->width(), drawWidth);
  EXPECT_EQ(stream->height(), drawHeight);
  EXPECT_EQ(stream->version(), texture->version());
  graphics->Submit({FullWindow(texture)}, engine::Color::Black());
  auto shown = graphics->ReadPixels();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(ReadFrameNumber(*shown), 0);
}

// One made for a layout that is not playing goes once pictures of another size have streamed
// for a while, and none is made while they stream, so that it does not sit beside them through
// the playback.
TEST_P(VideoWindowTest, AStreamMadeAheadGoesWhenPicturesOfAnotherSizeStreamInstead) {
  if (GetParam() != Device::Software) {
    GTEST_SKIP() << "an accelerated renderer takes pictures as planes at their own size";
  }
  graphics->PrepareStream(48, 36);
  graphics->PrepareNext();
  ASSERT_EQ(graphics->preparedStream(), std::make_pair(48, 36));
  std::shared_ptr<engine::VideoTexture> texture = engine::VideoTexture::Create(kWidth, kHeight);
  ASSERT_NE(texture, nullptr);
  const Quarters pictures[] = {kFirst, kSecond};
  int frame = 0;
  for (; frame < 200 && graphics->preparedStream() != std::make_pair(0, 0); ++frame) {
    FramePtr picture = MakePicture(pictures[frame % 2], AV_PIX_FMT_YUV420P);
    std::shared_ptr<engine::Texture> shown = Show(picture, texture);
    ASSERT_NE(shown, nullptr);
    ExpectShows(*shown, pictures[frame % 2]);
  }
  ASSERT_NE(texture->stream(), nullptr);
  EXPECT_EQ(texture->stream()->width(), kWidth);
  EXPECT_GE(frame, int(engine::TextureCache::kKeepFrames));
  EXPECT_LT(frame, 200);
  // Asked for while a picture streams on screen (the screen it was for came up first): none is
  // made to sit beside it.
  graphics->PrepareStream(48, 36);
  graphics->PrepareNext();
  EXPECT_EQ(graphics->preparedStream(), std::make_pair(0, 0));
}

INSTANTIATE_TEST_SUITE_P(Renderers, VideoWindowTest, ::testing::Values(Device::Software, Device::OpenGl),
                         [](const ::testing::TestParamInfo<Device>& info) {
                           return info.param == Device::Software ? "Software" : "OpenGl";
                         });

}  // namespace
}  // namespace media_test
