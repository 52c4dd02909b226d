#pragma once
// UXUI::EpisodeCatalogue: the fifteen items of the season and everything fixed about them: the
// catalogue number (0 the trailer, 1 to 13 the season's episodes, which are the series' episodes
// 14 to 26, 14 the movie), the packaged clip that plays each, the titles the player shows in
// both languages, the episode list's labels and titles, and how previous and next step.
//
// The number of an item is also the number of its list entry, so a list choice, the current
// number of VideoPlayerController and the title shown all use one numbering.
//
// The title tables have one row per season app of the series; this app is the second and reads
// row 1 only. Row 0 is the first season's, kept so both apps share one table layout.
//
// Any thread: the class holds constants only.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace UXUI {

class EpisodeCatalogue {
 public:
  static constexpr int32_t kTrailer = 0;
  static constexpr int32_t kFirstEpisode = 1;
  static constexpr int32_t kLastEpisode = 13;
  static constexpr int32_t kMovie = 14;
  static constexpr int32_t kCount = 15;
  // The series numbers its episodes across seasons: catalogue number 1 is episode 14.
  static constexpr int32_t kSeriesEpisodeOffset = 13;
  // The row of the title tables that belongs to this app (the second season app).
  static constexpr int32_t kTitleRow = 1;

  // Language codes of the app controller's `sl`: only kKorean picks the Korean texts.
  static constexpr int32_t kEnglish = 10;
  static constexpr int32_t kKorean = 23;

  using TitleTable = std::array<std::array<std::string_view, kCount>, 2>;
  static const TitleTable kTitlesKorean;
  static const TitleTable kTitlesEnglish;
  // The list screen's titles: English, capitals, without the episode number; and Korean.
  static const std::array<std::string_view, kCount> kListTitles;
  static const std::array<std::string_view, kCount> kListTitlesKorean;
  // The list's series lines and number labels in Korean (the English ones are the list
  // screen's).
  static constexpr const char* kSeriesTitleKorean = "토빅 무어";
  static constexpr const char* kMovieSeriesTitleKorean = "토빅 무어 극장판";

  static bool IsKorean(int32_t languageCode) { return languageCode == kKorean; }
  static bool IsInCatalogue(int32_t number) { return number >= kTrailer && number <= kMovie; }

  // The resource path of the clip of `number`: "Sample/trailer" for 0, "Sample/movie" for 14,
  // "Sample/tovik_" + number for anything else (a number outside the catalogue names no clip).
  static std::string ClipPath(int32_t number);
  // The title the player shows for `number` in the language of `languageCode`; none outside
  // 0..14.
  static std::optional<std::string_view> Title(int32_t languageCode, int32_t number);
  // The list entry's number label: "EP.00", "EP.14" to "EP.26", "MOVIE"; empty outside 0..14.
  static std::string ListLabel(int32_t number);
  // The list entry's title; empty outside 0..14.
  static std::string_view ListTitle(int32_t number);
  // The same in the language of `languageCode`: the Korean table for kKorean.
  static std::string_view ListTitle(int32_t languageCode, int32_t number);
  // The number label in the language of `languageCode`: Korean "예고", "14화" to "26화",
  // "극장판"; the English ones of ListLabel otherwise.
  static std::string ListLabel(int32_t languageCode, int32_t number);

  // The next and previous episode from `number`: only the thirteen episodes are stepped
  // through, wrapping at both ends; from anything that is not an episode (the trailer, the
  // movie, -1 before the first choice) next gives 1 and previous 13.
  static bool IsEpisode(int32_t number) { return number >= kFirstEpisode && number <= kLastEpisode; }
  static int32_t Next(int32_t number) {
    return IsEpisode(number) && number < kLastEpisode ? number + 1 : kFirstEpisode;
  }
  static int32_t Previous(int32_t number) {
    return IsEpisode(number) && number > kFirstEpisode ? number - 1 : kLastEpisode;
  }
};

}  // namespace UXUI
