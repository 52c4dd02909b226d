// The catalogue: clips, titles in both languages, list labels, and stepping with wrap-around.

#include <gtest/gtest.h>

#include <string>

#include "screens/EpisodeCatalogue.h"

namespace {

using UXUI::EpisodeCatalogue;

// Number 0 is the trailer, 1 to 13 are the episodes and 14 is the movie. An episode's label is its
// number plus 13, so 5 gives EP.18, while the trailer has EP.00 rather than EP.13.
TEST(EpisodeCatalogueTest, ClipsLabelsAndTitlesFollowTheCatalogueNumber) {
  struct Case {
    int32_t number;
    const char* clip;
    const char* label;
  };
  for (const Case& c : {Case{0, "Sample/trailer", "EP.00"}, Case{1, "Sample/tovik_1", "EP.14"},
                        Case{5, "Sample/tovik_5", "EP.18"}, Case{13, "Sample/tovik_13", "EP.26"},
                        Case{14, "Sample/movie", "MOVIE"}}) {
    EXPECT_EQ(EpisodeCatalogue::ClipPath(c.number), c.clip) << c.number;
    EXPECT_EQ(EpisodeCatalogue::ListLabel(c.number), c.label) << c.number;
  }
  EXPECT_EQ(EpisodeCatalogue::Title(10, 0), "TRAILER");
  EXPECT_EQ(EpisodeCatalogue::Title(23, 0), "예고편");
  EXPECT_EQ(EpisodeCatalogue::Title(0, 0), "TRAILER") << "every code but 23 is English";
  EXPECT_FALSE(EpisodeCatalogue::Title(10, -1)) << "no title before the first choice";
  // 15 is the first number past the movie; like -1 it yields an empty optional, not an empty
  // string.
  EXPECT_FALSE(EpisodeCatalogue::Title(23, 15));
  EXPECT_EQ(EpisodeCatalogue::ListLabel(-1), "");
}

// The episode titles carry the series number and a full stop with no space; the movie and the
// trailer carry none; the list shows the same English names without the number.
TEST(EpisodeCatalogueTest, EpisodeTitlesAreNumberedTheSameWayInBothLanguages) {
  for (int32_t number = 1; number <= 13; ++number) {
    std::string prefix = std::to_string(number + 13) + ".";
    for (int32_t language : {10, 23}) {
      std::string title(*EpisodeCatalogue::Title(language, number));
      // Asserted, since the index below and the substr further down rely on the prefix being
      // there.
      ASSERT_TRUE(title.starts_with(prefix)) << title;
      EXPECT_NE(title[prefix.size()], ' ') << title;
    }
    std::string english(*EpisodeCatalogue::Title(10, number));
    // Number 5 is titled "18.RAINDROP DRUMS", so its list title must be "RAINDROP DRUMS".
    EXPECT_EQ(EpisodeCatalogue::ListTitle(number), english.substr(prefix.size())) << number;
  }
  for (int32_t number : {0, 14}) {
    EXPECT_EQ(EpisodeCatalogue::ListTitle(number), *EpisodeCatalogue::Title(10, number));
    // Compares the optionals themselves, so a missing Korean title would pass here; the test above
    // pins the trailer's.
    EXPECT_NE(EpisodeCatalogue::Title(23, number), EpisodeCatalogue::Title(10, number));
  }
  for (int32_t number = 0; number < 15; ++number) {
    std::string english(*EpisodeCatalogue::Title(10, number));
    // Only a to z are rejected, so digits, spaces and full stops pass.
    for (char c : english) {
      EXPECT_FALSE(c >= 'a' && c <= 'z') << "English titles are in capitals: " << english;
    }
  }
}

// The ring is 1 to 13: 13 steps on to 1 and 1 back to 13. From outside it, be it the trailer, the
// movie or -1 for no choice, next enters at 1 and previous at 13.
TEST(EpisodeCatalogueTest, PreviousAndNextStepThroughTheEpisodesOnlyAndWrap) {
  struct Case {
    int32_t from, next, previous;
  };
  for (const Case& c : {Case{1, 2, 13}, Case{2, 3, 1}, Case{12, 13, 11}, Case{13, 1, 12}, Case{0, 1, 13},
                        Case{14, 1, 13}, Case{-1, 1, 13}}) {
    EXPECT_EQ(EpisodeCatalogue::Next(c.from), c.next) << c.from;
    EXPECT_EQ(EpisodeCatalogue::Previous(c.from), c.previous) << c.from;
  }
}

}  // namespace
