// Textures: decoding PNG and JPEG bytes with the real SDL_image, refusing bad bytes without
// touching the texture, refusing from its header an image over the decoder's size limits, and
// counting pixel changes in version().
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/ImageDecoder.h"
#include "engine/render/ImagePrefetch.h"
#include "engine/render/Texture.h"
#include "support/TempDir.h"

using namespace engine;

namespace {

using Bytes = std::vector<uint8_t>;

// Lets a unique_ptr free SDL surfaces. The tests pass get() of a temporary surface to the encoding
// helpers; it lives until that full statement ends, then is freed here.
struct SurfaceDeleter {
  void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// Neighbouring pixels all differ, so a wrong row order, channel order or row stride shows.
Color32 Pattern(int x, int y) {
  // The casts wrap modulo 256: at x = 40, y = 0 red is 280 - 256 = 24. Alpha stays within 56..255,
  // so no pixel is fully transparent.
  return {static_cast<uint8_t>(x * 7 + y), static_cast<uint8_t>(y * 3 + 1), static_cast<uint8_t>(x ^ y),
          static_cast<uint8_t>(255 - (x + 2 * y) % 200)};
}

// A surface of `width` x `height` filled from Pattern; RGBA32 with alpha, else RGB24 (whose
// rows are padded to 4 bytes for odd widths).
SurfacePtr PatternSurface(int width, int height, bool alpha) {
  SurfacePtr surface(
      SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, alpha ? SDL_PIXELFORMAT_RGBA32 : SDL_PIXELFORMAT_RGB24));
  const int bytesPerPixel = alpha ? 4 : 3;
  for (int y = 0; y < height; ++y) {
    // Step by pitch, not by width * bytesPerPixel: 33 RGB24 pixels take 99 bytes, but the padded
    // row takes 100, and each later row would start a byte too early.
    auto* row = static_cast<uint8_t*>(surface->pixels) + y * surface->pitch;
    for (int x = 0; x < width; ++x) {
      const Color32 c = Pattern(x, y);
      const uint8_t channels[4] = {c.r, c.g, c.b, c.a};
      // With 3 bytes per pixel the copy stops before the alpha channel.
      std::copy(channels, channels + bytesPerPixel, row + x * bytesPerPixel);
    }
  }
  return surface;
}

// Four solid quadrants: red, green / blue, white. JPEG keeps flat areas close to their colour.
SurfacePtr QuadrantSurface(int width, int height) {
  SurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(0, width, height, 24, SDL_PIXELFORMAT_RGB24));
  for (int y = 0; y < height; ++y) {
    auto* row = static_cast<uint8_t*>(surface->pixels) + y * surface->pitch;
    for (int x = 0; x < width; ++x) {
      // Integer halves: at 64 x 48 the right half starts at x = 32 and the bottom half at y = 24.
      const bool right = x >= width / 2, bottom = y >= height / 2;
      // Red fills two opposite corners, green the right half and blue the bottom half, so the
      // bottom right gets all three and turns white.
      const uint8_t r = (!right && !bottom) || (right && bottom) ? 255 : 0;
      const uint8_t g = (right && !bottom) || (right && bottom) ? 255 : 0;
      const uint8_t b = bottom ? 255 : 0;
      row[x * 3] = r, row[x * 3 + 1] = g, row[x * 3 + 2] = b;
    }
  }
  return surface;
}

// Binary mode and a stream buffer iterator keep each byte, whitespace included. A file that does
// not open gives an empty result.
Bytes ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Makes real encoded bytes by saving a surface to the temporary folder and reading the file back.
// Each helper reuses one file name, so a second call overwrites the first file; the bytes returned
// earlier are already in memory.
class TextureTest : public ::testing::Test {
 protected:
  Bytes Png(SDL_Surface* surface) {
    const auto path = dir / "image.png";
    // A fatal ASSERT needs a function returning void. This one returns bytes, so a failed save is
    // recorded and the read goes on.
    EXPECT_EQ(IMG_SavePNG(surface, path.c_str()), 0) << SDL_GetError();
    return ReadAll(path);
  }
  Bytes Jpeg(SDL_Surface* surface, int quality) {
    const auto path = dir / "image.jpg";
    EXPECT_EQ(IMG_SaveJPG(surface, path.c_str(), quality), 0) << SDL_GetError();
    return ReadAll(path);
  }
  Bytes Bmp(SDL_Surface* surface) {
    const auto path = dir / "image.bmp";
    EXPECT_EQ(SDL_SaveBMP(surface, path.c_str()), 0) << SDL_GetError();
    return ReadAll(path);
  }

  testing_support::TempDir dir;
};

// Without alpha the source had three channels, so the decoded picture must come out fully opaque,
// whatever alpha Pattern gives.
void ExpectPatternPixels(const Texture& texture, bool alpha) {
  int wrong = 0;
  for (int y = 0; y < texture.height(); ++y) {
    for (int x = 0; x < texture.width(); ++x) {
      Color32 expected = Pattern(x, y);
      expected.a = alpha ? expected.a : 255;
      // The count rises on a mismatch only, as && stops before it otherwise. The first three are
      // named; a wholly wrong 640 x 360 picture would else print 230400 failures. The total is
      // checked at the end.
      if (texture.GetPixel(x, y) != expected && ++wrong <= 3) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") differs";
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST_F(TextureTest, PngTakesTheImageSizeAndExactPixels) {
  struct Case {
    int width, height;
    bool alpha;
  };
  // The second case has no alpha channel and an odd width, so its source rows carry padding that
  // must not reach the texture.
  for (const Case& c : {Case{640, 360, true}, Case{33, 7, false}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const Bytes png = Png(PatternSurface(c.width, c.height, c.alpha).get());
    // Starts at a size neither case has, so the load has to replace the size as well as the
    // pixels.
    auto texture = Texture::Create(2, 2);
    const uint64_t before = texture->version();

    ASSERT_TRUE(texture->LoadImage(png)) << texture->lastError();
    EXPECT_EQ(texture->width(), c.width);
    EXPECT_EQ(texture->height(), c.height);
    // Four bytes a pixel also for a source without alpha: 33 * 7 * 4 = 924.
    EXPECT_EQ(texture->pixels().size(), static_cast<size_t>(c.width) * c.height * 4);
    // Only a rise is asked for here; how many steps a load counts is left open.
    EXPECT_GT(texture->version(), before);
    EXPECT_EQ(texture->lastError(), "");
    ExpectPatternPixels(*texture, c.alpha);
  }
}

TEST_F(TextureTest, JpegDecodesCloseToTheSourceColours) {
  const Bytes jpeg = Jpeg(QuadrantSurface(64, 48).get(), 95);
  auto texture = Texture::Create(2, 2);
  ASSERT_TRUE(texture->LoadImage(jpeg)) << texture->lastError();
  ASSERT_EQ(texture->width(), 64);
  ASSERT_EQ(texture->height(), 48);

  struct Probe {
    int x, y;
    Color32 colour;
  };
  // The probes are the quadrants' centres, away from the borders where lossy coding mixes
  // neighbouring colours. Each colour channel may be off by 12.
  for (const Probe& p : {Probe{16, 12, {255, 0, 0, 255}}, Probe{48, 12, {0, 255, 0, 255}},
                         Probe{16, 36, {0, 0, 255, 255}}, Probe{48, 36, {255, 255, 255, 255}}}) {
    const Color32 got = texture->GetPixel(p.x, p.y);
    SCOPED_TRACE("probe " + std::to_string(p.x) + "," + std::to_string(p.y));
    EXPECT_NEAR(got.r, p.colour.r, 12);
    EXPECT_NEAR(got.g, p.colour.g, 12);
    EXPECT_NEAR(got.b, p.colour.b, 12);
    // JPEG stores no alpha, so this channel is exact while the others are not.
    EXPECT_EQ(got.a, 255);
  }
}

// One texture goes through all the bad inputs. Its size, pixels and version are compared after
// each, so a load that resizes or writes before it knows the decode succeeded is caught at the
// case that did it.
TEST_F(TextureTest, BadBytesFailWithTheDecoderMessageAndLeaveTheTextureAlone) {
  const Bytes png = Png(PatternSurface(64, 64, true).get());
  // Half the file still starts with a valid signature, so it is recognised as a PNG and fails
  // later, in the decoding.
  const Bytes truncated(png.begin(), png.begin() + static_cast<long>(png.size() / 2));
  // The PNG signature is 8 bytes long; not one chunk follows it here.
  const Bytes signatureOnly(png.begin(), png.begin() + 8);
  const std::string text = "<html>404 not found</html>";
  const Bytes garbage(text.begin(), text.end());
  // A valid image, but of a format that is not accepted, so the refusal must come from the format
  // check and not from damage.
  const Bytes bmp = Bmp(PatternSurface(8, 8, false).get());
  const Bytes jpeg = Jpeg(QuadrantSurface(64, 64).get(), 90);
  const Bytes truncatedJpeg(jpeg.begin(), jpeg.begin() + static_cast<long>(jpeg.size() / 2));

  struct Case {
    const char* what;
    Bytes bytes;
    std::string error;  // the message; one ending in ": " is followed by the decoder's reason
  };
  const std::vector<Case> cases = {
      {"empty", {}, "no image data (0 bytes)"},
      {"garbage", garbage, "not a PNG or JPEG image"},
      {"another format", bmp, "not a PNG or JPEG image"},
      {"truncated PNG", truncated, "PNG image could not be decoded: "},
      {"PNG signature only", signatureOnly, "PNG image could not be decoded: "},
      {"truncated JPEG", truncatedJpeg, "JPEG image could not be decoded: "},
  };
  auto texture = Texture::Create(3, 2);
  // One pixel that is not zero, so a texture cleared by a failed load differs from the snapshot
  // below.
  texture->SetPixel(2, 1, {10, 20, 30, 40});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A copy made before the load, to compare with the state after it.
    const std::vector<uint8_t> pixels = texture->pixels();
    const uint64_t version = texture->version();

    EXPECT_FALSE(texture->LoadImage(c.bytes));
    const std::string& error = texture->lastError();
    // The decoder's own reason is the library's wording, so only our prefix is compared, plus the
    // fact that some text follows it.
    if (c.error.ends_with(": ")) {
      EXPECT_TRUE(error.starts_with(c.error)) << error;
      EXPECT_GT(error.size(), c.error.size()) << error;
    } else {
      EXPECT_EQ(error, c.error);
    }
    EXPECT_EQ(texture->width(), 3);
    EXPECT_EQ(texture->height(), 2);
    EXPECT_EQ(texture->pixels(), pixels);
    EXPECT_EQ(texture->version(), version);
  }
  // A good image afterwards loads and clears the old message.
  EXPECT_TRUE(texture->LoadImage(png));
  EXPECT_EQ(texture->lastError(), "");
}

TEST_F(TextureTest, DecodingNeedsNoVideoDeviceAndStartsNoSdlSubsystem) {
  // The mask of running subsystems is shared by the whole process. It must be zero at the start,
  // or the last check would blame the decoding for what something else started.
  ASSERT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u);
  const Bytes png = Png(PatternSurface(16, 16, true).get());
  const Bytes jpeg = Jpeg(QuadrantSurface(16, 16).get(), 90);
  auto texture = Texture::Create(2, 2);
  EXPECT_TRUE(texture->LoadImage(png)) << texture->lastError();
  EXPECT_TRUE(texture->LoadImage(jpeg)) << texture->lastError();
  EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u);
}

TEST_F(TextureTest, LoadImageRunsOnSeveralThreadsAtOnce) {
  const Bytes png = Png(PatternSurface(48, 32, true).get());
  const Bytes jpeg = Jpeg(QuadrantSurface(48, 32).get(), 90);
  // One slot per thread, so the workers write to different elements and need no lock.
  std::vector<int> failures(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // t is captured by value because the loop goes on changing it while the threads run. The rest
    // is captured by reference, which holds since the threads are joined before the function ends.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 8; ++i) {
        auto texture = Texture::Create(2, 2);
        // Adding t staggers the formats, so both decoders tend to run at once: thread 0 begins
        // with the JPEG, thread 1 with the PNG.
        const bool ok = texture->LoadImage((i + t) % 2 ? png : jpeg);
        failures[t] += !ok || texture->width() != 48 || texture->height() != 32;
      }
    });
  }
  // The joins must come before failures is read, or the read would race with the workers.
  for (auto& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(failures, std::vector<int>(4, 0));
}

// Writes the low `bytes` bytes, highest first: 4097 is 0x1001 and as 2 bytes becomes 0x10, 0x01.
// The shift is a signed int so that the loop can step below 0 and end.
void AppendBigEndian(Bytes& out, uint32_t value, int bytes) {
  for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) {
    out.push_back(static_cast<uint8_t>(value >> shift));
  }
}

// PNG's chunk checksum (CRC-32 over type and data), so a crafted header is one libpng would read.
uint32_t Crc32(const uint8_t* data, size_t size) {
  uint32_t crc = 0xffffffffu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) {
      // 0 - 1 in unsigned arithmetic is all ones and 0 - 0 is zero, so the polynomial is applied
      // just when the bit shifted out is set.
      crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
  }
  return ~crc;
}

// A chunk is length, type, data and checksum, 12 bytes more than its data. The length counts the
// data alone, while the checksum covers type and data. `type` must hold at least four characters.
void AppendChunk(Bytes& png, const char* type, const Bytes& data) {
  AppendBigEndian(png, static_cast<uint32_t>(data.size()), 4);
  // Taken after the length is written, as the checksum leaves that out. It is an index and not a
  // pointer because the inserts may move the buffer.
  const size_t typeAt = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  AppendBigEndian(png, Crc32(png.data() + typeAt, png.size() - typeAt), 4);
}

// A PNG of 57 bytes that declares `width` x `height` (8-bit RGBA) and holds no pixels: an
// IHDR chunk, an empty IDAT and IEND.
Bytes PngDeclaring(uint32_t width, uint32_t height, const char* firstChunk = "IHDR") {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  Bytes header;
  AppendBigEndian(header, width, 4);
  AppendBigEndian(header, height, 4);
  // Bit depth 8, colour type 6 (RGBA), then default compression, filter and no interlacing. With
  // the two sizes that makes the 13 bytes an IHDR holds.
  header.insert(header.end(), {8, 6, 0, 0, 0});
  // Another name can be given to the first chunk, which keeps its length and checksum valid and
  // leaves the type as the one thing wrong. The sum is 8 + 25 + 12 + 12 = 57 bytes.
  AppendChunk(png, firstChunk, header);
  AppendChunk(png, "IDAT", {});
  AppendChunk(png, "IEND", {});
  return png;
}

// A JPEG header declaring `width` x `height`, with what libjpeg passes over before the frame
// header: a JFIF segment, stray bytes, fill bytes and a stuffed zero. No scan follows.
Bytes JpegDeclaring(uint16_t width, uint16_t height) {
  // The segment length 0x0010 counts its own two bytes, so 14 bytes follow it. A parser that
  // forgets this loses its place in the stream.
  Bytes jpeg = {0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
  // After the stray letters, 0xff 0xff 0x00 is a fill byte and a stuffed zero, not a marker. The
  // next 0xff is fill too, and 0xff 0xc0 opens the frame header, whose length 0x11 is 17 bytes.
  jpeg.insert(jpeg.end(), {'x', 'y', 0xff, 0xff, 0x00, 0xff, 0xff, 0xc0, 0x00, 0x11, 8});
  // A JPEG frame header has the height before the width, the reverse of a PNG's.
  AppendBigEndian(jpeg, height, 2);
  AppendBigEndian(jpeg, width, 2);
  // Three components of three bytes each, then the end-of-image marker.
  jpeg.insert(jpeg.end(), {3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1, 0xff, 0xd9});
  return jpeg;
}

TEST_F(TextureTest, AnImageDeclaringMoreThanTheLimitIsRefusedFromItsHeader) {
  const std::string limit = " is over the decoding limit of 16384 pixels a side and 67108864 pixels in all";
  struct Case {
    const char* what;
    Bytes bytes;
    std::string error;
  };
  // The scan marker 0xff 0xda comes straight after the start of the image, so no size has been
  // declared when the image data begins.
  const Bytes scanFirst = {0xff, 0xd8, 0xff, 0xda, 0x00, 0x08, 1, 1, 0, 0, 0x3f, 0, 0xff, 0xd9};
  // The limits are tried apart. 1 x 16385 breaks only the side limit. 16384 x 16384 keeps to it
  // but has 268435456 pixels, and 8192 x 8193 = 67117056 is one row of 8192 over the total. The
  // width 4294967295 does not fit a signed 32-bit int, so the message also shows that it is not
  // read as -1. The last JPEG promises a segment of 0x4000 bytes and ends after four of them.
  const std::vector<Case> cases = {
      {"PNG 16384 square", PngDeclaring(16384, 16384), "PNG image of 16384 x 16384 pixels" + limit},
      {"PNG one side over", PngDeclaring(1, 16385), "PNG image of 1 x 16385 pixels" + limit},
      {"PNG too many pixels", PngDeclaring(8192, 8193), "PNG image of 8192 x 8193 pixels" + limit},
      {"PNG 2^32 - 1 wide", PngDeclaring(0xffffffffu, 1), "PNG image of 4294967295 x 1 pixels" + limit},
      {"PNG no pixels", PngDeclaring(0, 5), "PNG image could not be decoded: it declares 0 x 5 pixels"},
      {"PNG without IHDR first", PngDeclaring(8, 8, "tEXt"),
       "PNG image could not be decoded: the first chunk is not a 13-byte IHDR chunk"},
      {"JPEG 65535 square", JpegDeclaring(65535, 65535), "JPEG image of 65535 x 65535 pixels" + limit},
      {"JPEG too many pixels", JpegDeclaring(16384, 4097), "JPEG image of 16384 x 4097 pixels" + limit},
      {"JPEG height left to a later marker", JpegDeclaring(640, 0),
       "JPEG image could not be decoded: it declares 640 x 0 pixels"},
      {"JPEG scan before any frame header", scanFirst,
       "JPEG image could not be decoded: no frame header before the image data"},
      {"JPEG ends in a segment", {0xff, 0xd8, 0xff, 0xe1, 0x40, 0x00, 'E', 'x', 'i', 'f'},
       "JPEG image could not be decoded: the data ends before the frame header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto decoded = ImageDecoder::Decode(c.bytes);
    ASSERT_FALSE(decoded.ok());
    EXPECT_EQ(decoded.error(), c.error);
  }
  // Small, the same headers reach the decoder, which finds the pixels missing.
  for (const Bytes& bytes : {PngDeclaring(64, 48), JpegDeclaring(64, 48)}) {
    auto decoded = ImageDecoder::Decode(bytes);
    ASSERT_FALSE(decoded.ok());
    // The exact message is the decoder's, so it is enough that the size limit is not the reason
    // given.
    EXPECT_THAT(decoded.error(), testing::Not(testing::HasSubstr("limit")));
  }
}

TEST_F(TextureTest, AnImageAsWideAsATextureDecodes) {
  // The widest side allowed with just two rows, which tests the limit itself at 16384 * 2 * 4 =
  // 131072 bytes of pixels.
  const Bytes png = Png(PatternSurface(Texture::kMaxSize, 2, true).get());
  auto texture = Texture::Create(2, 2);
  ASSERT_TRUE(texture->LoadImage(png)) << texture->lastError();
  EXPECT_EQ(texture->width(), Texture::kMaxSize);
  EXPECT_EQ(texture->height(), 2);
  ExpectPatternPixels(*texture, true);
}

// Each accepted change raises the version by exactly one, and a refused one leaves it alone.
TEST(TextureEdits, PixelChangesCountInVersionAndOutOfRangeIsRefused) {
  auto texture = Texture::Create(4, 3);
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->GetPixel(3, 2), (Color32{0, 0, 0, 0}));
  uint64_t version = texture->version();

  EXPECT_TRUE(texture->SetPixel(3, 2, {1, 2, 3, 4}));
  EXPECT_EQ(texture->GetPixel(3, 2), (Color32{1, 2, 3, 4}));
  EXPECT_EQ(texture->pixels()[(2 * 4 + 3) * 4], 1);  // row 2 starts 2 rows of 4 pixels in
  // The increment moves the expected value on as it compares, so `version` stays in step for the
  // checks that follow.
  EXPECT_EQ(texture->version(), ++version);

  // One step outside each of the four edges of the 4 x 3 texture. A read there gives the default
  // colour.
  for (auto [x, y] : {std::pair{4, 0}, {0, 3}, {-1, 0}, {0, -1}}) {
    EXPECT_FALSE(texture->SetPixel(x, y, {9, 9, 9, 9}));
    EXPECT_EQ(texture->GetPixel(x, y), (Color32{}));
  }
  // 47 bytes where 48 are needed: a buffer of the wrong size is refused whole, with no part of it
  // copied.
  EXPECT_FALSE(texture->SetPixels(Bytes(4 * 3 * 4 - 1, 7)));
  EXPECT_EQ(texture->version(), version);

  EXPECT_TRUE(texture->SetPixels(Bytes(4 * 3 * 4, 7)));
  EXPECT_EQ(texture->GetPixel(0, 0), (Color32{7, 7, 7, 7}));
  EXPECT_EQ(texture->version(), ++version);

  // Writing through rawPixels and then calling Apply counts as one change, not two.
  texture->rawPixels()[0] = 200;
  texture->Apply();
  EXPECT_EQ(texture->GetPixel(0, 0).r, 200);
  EXPECT_EQ(texture->version(), ++version);
}

// A texture that its writer resizes, as a video picture follows its draw size.
class ResizedTexture : public Texture {
 public:
  // Built directly rather than through Create, so that the tests can call Resize, which is made
  // public below.
  ResizedTexture(int width, int height) : Texture(width, height, true) {}
  using Texture::Resize;
};

// A resize makes no store until one is used: whoever reads first gets transparent black, a
// writer in place gets the new size, and a change counted without writing memory (a picture
// written straight to the device) keeps it transparent black, never stale or garbage bytes.
TEST(TextureEdits, AResizedStoreReadsTransparentBlackUntilWrittenAtItsNewSize) {
  const Color32 clear{0, 0, 0, 0};
  struct Case {
    const char* name;
    bool countChangeFirst;  // Apply before the first read, nothing written to memory
  };
  for (Case c : {Case{"read first", false}, Case{"change counted first", true}}) {
    SCOPED_TRACE(c.name);
    ResizedTexture texture(4, 3);
    // No byte is zero before the resize, so any old content that survives it spoils the count of
    // zeros.
    ASSERT_TRUE(texture.SetPixels(Bytes(4 * 3 * 4, 0xAB)));
    uint64_t version = texture.version();
    ASSERT_TRUE(texture.Resize(6, 5));
    EXPECT_GT(texture.version(), version);
    EXPECT_TRUE(texture.hasPixels());
    EXPECT_EQ(texture.width(), 6);
    EXPECT_EQ(texture.height(), 5);
    if (c.countChangeFirst) {
      texture.Apply(true);
    }
    ASSERT_EQ(texture.pixels().size(), size_t{6 * 5 * 4});
    EXPECT_EQ(std::count(texture.pixels().begin(), texture.pixels().end(), 0), 6 * 5 * 4);
    EXPECT_EQ(texture.GetPixel(5, 4), clear);
    EXPECT_EQ(texture.GetPixel(0, 0), clear);
  }

  ResizedTexture written(4, 3);
  ASSERT_TRUE(written.Resize(2, 2));
  // The writer asks for the store before anything has read it, and must get 2 * 2 * 4 = 16 bytes,
  // not the 48 of the old size.
  std::span<uint8_t> store = written.rawPixels();
  ASSERT_EQ(store.size(), size_t{2 * 2 * 4});
  std::fill(store.begin(), store.end(), uint8_t{200});
  written.Apply(true);
  EXPECT_EQ(written.GetPixel(1, 1), (Color32{200, 200, 200, 200}));
  // The alpha written above is 200, so this answer is not worked out from the pixel bytes.
  EXPECT_TRUE(written.knownOpaque());
  EXPECT_FALSE(written.Resize(0, 2));  // refused: the size and the store stay
  EXPECT_EQ(written.width(), 2);
  EXPECT_EQ(written.GetPixel(0, 0), (Color32{200, 200, 200, 200}));
}

TEST(TextureEdits, CreateRefusesSizesOutOfRange) {
  // Zero on either side, a negative side and one pixel over the largest.
  for (auto [width, height] : {std::pair{0, 4}, {4, 0}, {-2, 4}, {Texture::kMaxSize + 1, 1}}) {
    LogCapture log;
    EXPECT_EQ(Texture::Create(width, height), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Texture.Create: size " + std::to_string(width) + " x " +
                                                  std::to_string(height) + " is out of range (each side 1..16384)"));
  }
  EXPECT_NE(Texture::Create(Texture::kMaxSize, 1), nullptr);
}

}  // namespace

// The prefetch's reader: the whole file.
static Result<std::string> ReadWhole(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    // A file that does not open is a Failure, not an empty string, so it cannot pass for an empty
    // file.
    return Failure{"cannot open"};
  }
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Take is called straight after Start and must still return the picture, so it has to wait for one
// that is not ready.
TEST_F(TextureTest, PrefetchedImagesDecodeOffTheCallerAndAreTakenOnce) {
  // This folder hides the fixture's member of the same name; Png still writes its own file to the
  // fixture's folder.
  testing_support::TempDir dir;
  const Bytes png = Png(PatternSurface(48, 20, true).get());
  std::ofstream(dir / "a.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
  std::ofstream(dir / "broken.png") << "not an image";
  ImagePrefetch::Start({dir / "a.png", dir / "broken.png", dir / "missing.png"}, ReadWhole);

  // The folder "sub" is never created, so the match cannot depend on opening this spelling of the
  // path. It has to reduce to a.png first.
  std::optional<DecodedImage> image = ImagePrefetch::Take(dir / "sub" / ".." / "a.png");
  ASSERT_TRUE(image.has_value()) << "the same file by another spelling of its path";
  auto texture = Texture::Create(2, 2);
  texture->LoadDecoded(std::move(*image));
  EXPECT_EQ(texture->width(), 48);
  EXPECT_EQ(texture->height(), 20);
  ExpectPatternPixels(*texture, true);
  EXPECT_FALSE(ImagePrefetch::Take(dir / "a.png").has_value()) << "taken once";
  // A file that fails to decode gives nothing, yet Take removes its entry, as the count below
  // shows.
  EXPECT_FALSE(ImagePrefetch::Take(dir / "broken.png").has_value());
  EXPECT_FALSE(ImagePrefetch::Take(dir / "never-asked.png").has_value());
  EXPECT_EQ(ImagePrefetch::Count(), 1u) << "missing.png is still held";
  ImagePrefetch::Clear();
  EXPECT_EQ(ImagePrefetch::Count(), 0u);
}

// A picture decoded from file bytes (read by LoadImage, or by the prefetch) may let its store go
// while the device holds it; reading it decodes the same pixels again, at the same version. One
// prefetched with Mode::Read starts so, with the size its header gives. A change of its pixels
// drops the bytes, and the store is kept from then on.
TEST_F(TextureTest, ADecodedPictureLetsItsStoreGoAndDecodesTheSamePixelsAgainUntilItChanges) {
  const Bytes png = Png(PatternSurface(40, 24, true).get());
  auto loaded = Texture::Create(2, 2);
  ASSERT_TRUE(loaded->LoadImage(png));
  // The temporary stream closes the file at the end of the statement, so it is complete before the
  // prefetch reads it.
  std::ofstream(dir / "p.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
  std::ofstream(dir / "q.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
  std::ofstream(dir / "broken.png") << "not an image";
  ImagePrefetch::Start({dir / "p.png"}, ReadWhole);
  // A second Start adds to the first: p.png is taken only after this call and must still be there.
  ImagePrefetch::Start({dir / "q.png", dir / "broken.png"}, ReadWhole, ImagePrefetch::Mode::Read);
  std::optional<DecodedImage> image = ImagePrefetch::Take(dir / "p.png");
  ASSERT_TRUE(image.has_value());
  auto prefetched = Texture::Create(2, 2);
  prefetched->LoadDecoded(std::move(*image));
  image = ImagePrefetch::Take(dir / "q.png");
  ASSERT_TRUE(image.has_value());
  EXPECT_TRUE(image->rgba.empty()) << "read, not decoded";
  auto read = Texture::Create(2, 2);
  read->LoadDecoded(std::move(*image));
  EXPECT_EQ(read->width(), 40);
  EXPECT_EQ(read->height(), 24);
  EXPECT_TRUE(read->storeReleased());
  EXPECT_FALSE(ImagePrefetch::Take(dir / "broken.png").has_value()) << "its header is checked";

  for (const std::shared_ptr<Texture>& texture : {loaded, prefetched, read}) {
    const uint64_t version = texture->version();
    // `read` has had no store since it was loaded, so there is nothing to let go and the call
    // returns false. The other two hold decoded pixels.
    EXPECT_EQ(texture->ReleaseStore(), texture != read);
    EXPECT_TRUE(texture->storeReleased());
    EXPECT_TRUE(texture->hasPixels());
    EXPECT_FALSE(texture->ReleaseStore()) << "let go already";
    // Reading the pixels brings the store back, which the next check relies on.
    ExpectPatternPixels(*texture, true);
    EXPECT_FALSE(texture->storeReleased());
    EXPECT_EQ(texture->version(), version) << "the same picture";
    EXPECT_TRUE(texture->ReleaseStore()) << "the bytes are kept";

    // The store was let go just above, so SetPixel has to decode the picture before it writes, or
    // the other pixels would be lost.
    ASSERT_TRUE(texture->SetPixel(3, 2, {1, 2, 3, 4}));
    EXPECT_EQ(texture->GetPixel(3, 2), (Color32{1, 2, 3, 4}));
    EXPECT_EQ(texture->GetPixel(4, 2), Pattern(4, 2)) << "the rest decoded again before the change";
    EXPECT_FALSE(texture->ReleaseStore()) << "the bytes no longer decode to the pixels";
    EXPECT_EQ(texture->GetPixel(3, 2), (Color32{1, 2, 3, 4}));
  }
  // Decoded again ahead of its first read on the thread pool; one dropped while its decode runs
  // leaves nothing behind.
  for (bool keep : {true, false}) {
    // With keep false the texture goes out of scope while its decode may still be running.
    auto ahead = Texture::Create(2, 2);
    ASSERT_TRUE(ahead->LoadImage(png));
    ASSERT_TRUE(ahead->ReleaseStore());
    ahead->DecodeAhead();
    if (keep) {
      ExpectPatternPixels(*ahead, true);
      EXPECT_FALSE(ahead->storeReleased());
    }
  }
  auto made = Texture::Create(4, 4);
  EXPECT_FALSE(made->ReleaseStore()) << "a picture made in memory has nothing to decode again from";
  EXPECT_EQ(made->pixels().size(), 4u * 4u * 4u);
}

// A writer in place (rawPixels, then Apply) or a bare Apply on a let-go store starts from the
// decoded picture: the bytes go only once the store is back.
TEST_F(TextureTest, WritersInPlaceOfALetGoStoreStartFromTheDecodedPicture) {
  const Bytes png = Png(PatternSurface(40, 24, true).get());
  auto written = Texture::Create(2, 2);
  ASSERT_TRUE(written->LoadImage(png));
  ASSERT_TRUE(written->ReleaseStore());
  // The store comes back at its full 40 * 24 * 4 = 3840 bytes. Only the first is changed below, so
  // pixel (1, 0) must still show the decoded picture.
  std::span<uint8_t> store = written->rawPixels();
  ASSERT_EQ(store.size(), 40u * 24u * 4u);
  store[0] = 7;
  written->Apply();
  EXPECT_EQ(written->GetPixel(0, 0).r, 7);
  EXPECT_EQ(written->GetPixel(1, 0), Pattern(1, 0));
  EXPECT_FALSE(written->ReleaseStore()) << "changed: the store is the only copy";

  auto applied = Texture::Create(2, 2);
  ASSERT_TRUE(applied->LoadImage(png));
  ASSERT_TRUE(applied->ReleaseStore());
  // Nothing was written, but Apply counts as a change and so drops the encoded bytes. The decode
  // must come first, or no copy of the picture would be left.
  applied->Apply();
  EXPECT_EQ(applied->GetPixel(5, 3), Pattern(5, 3));

  // Loaded again with another picture while let go: the new one stands.
  const Bytes other = Png(PatternSurface(8, 6, true).get());
  // Loading file bytes again makes the store releasable once more, although the earlier edit had
  // ended that.
  ASSERT_TRUE(written->LoadImage(png));
  ASSERT_TRUE(written->ReleaseStore());
  // The old picture must not be decoded over the new one, whose store is 8 * 6 * 4 = 192 bytes.
  ASSERT_TRUE(written->LoadImage(other));
  EXPECT_EQ(written->width(), 8);
  EXPECT_EQ(written->pixels().size(), 8u * 6u * 4u);
  EXPECT_EQ(written->GetPixel(7, 5), Pattern(7, 5));
}
