// Images as the contents player and the featured link fetch them (a file or an HTTP body):
// any bytes through ImageDecoder, which admits PNG and JPEG only. A decoded image has a size
// within the texture limits and the decoder's pixel budget and exactly four bytes per pixel; a
// refusal says why. No allocation may be larger than the largest image the budget admits:
// a header declaring more is refused before anything is decoded.

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "engine/render/ImageDecoder.h"
#include "engine/render/Texture.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The RGBA pixels of the largest image admitted, and a little for the decoder's own tables.
  fuzz_support::LimitAllocations(engine::ImageDecoder::kMaxPixels * 4 + (size_t{8} << 20));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  engine::Result<engine::DecodedImage> decoded = engine::ImageDecoder::Decode({data, size});
  if (!decoded.ok()) {
    fuzz_support::Check(!decoded.error().empty(), "a refusal says why");
    return 0;
  }
  const engine::DecodedImage& image = decoded.value();
  fuzz_support::Check(image.width >= 1 && image.width <= engine::Texture::kMaxSize && image.height >= 1 &&
                          image.height <= engine::Texture::kMaxSize,
                      "the size is within the texture limits: " + std::to_string(image.width) + " x " +
                          std::to_string(image.height));
  fuzz_support::Check(uint64_t(image.width) * uint64_t(image.height) <= engine::ImageDecoder::kMaxPixels,
                      "the size is within the pixel budget");
  fuzz_support::Check(image.rgba.size() == size_t(image.width) * size_t(image.height) * 4,
                      "four bytes per pixel");
  return 0;
}
