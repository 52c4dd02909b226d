#pragma once
// Sizes and screen positions of banner ads. Sizes are in density-independent pixels (dp), as
// ad networks give them; HouseAdViews turns them into canvas units. Plain values; any thread.

namespace engine {

struct AdSize {
  int width = 0;   // dp
  int height = 0;  // dp
  bool operator==(const AdSize&) const = default;

  // The standard banner: 320 x 50 dp.
  static const AdSize Banner;
};

inline constexpr AdSize AdSize::Banner{320, 50};

// Where a banner sits on the screen, centred horizontally.
enum class AdPosition { Top, Bottom };

}  // namespace engine
