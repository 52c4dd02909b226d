/*
 * Maps a catalogue number to its clip path, titles and list labels, using tables indexed directly
 * by that number. The lookups that index a table test the range first, because a negative number
 * cast to size_t would read far past the array. The overloads taking a language code fall back to
 * the English ones for codes other than kKorean. The returned views point at string literals, so
 * they stay valid for the whole run and need no owner.
 */
#include "screens/EpisodeCatalogue.h"

namespace UXUI {

// Row 0: the first season (episodes 1 to 13); row 1: this season (episodes 14 to 26).
const EpisodeCatalogue::TitleTable EpisodeCatalogue::kTitlesKorean{{
    {"예고편", "1.안녕, 무어!", "2.첫 번째 웅덩이", "3.조약돌 친구들", "4.누구의 발자국일까?",
     "5.흔들흔들 버섯", "6.바람을 위한 노래", "7.꿀벌 행진", "8.깜짝 간식 시간", "9.긴 풀숲 미로",
     "10.구름 모양 찾기", "11.삐걱대는 문", "12.별이 떨어졌어요", "13.잘 자, 무어", "토빅 무어: 첫 번째 여행"},
    {"예고편", "14.안개 낀 아침", "15.잃어버린 도토리", "16.핍의 새 둥지", "17.헤더꽃 달리기",
     "18.빗방울 북소리", "19.숨겨진 굴", "20.반딧불이 천 마리가 뜬 밤", "21.이끼 베개 소풍", "22.오래된 돌다리",
     "23.등불 딱정벌레", "24.졸린 달팽이", "25.산딸기 계절", "26.별이 뜨기 전에 집으로", "무어의 대모험"},
}};

// Position decides which title a number gets, so both languages need the same order. A missing
// entry would still compile and leave an empty title at the end of its row.
const EpisodeCatalogue::TitleTable EpisodeCatalogue::kTitlesEnglish{{
    {"TRAILER", "1.HELLO, MOOR!", "2.THE FIRST PUDDLE", "3.PEBBLE FRIENDS", "4.WHOSE TRACKS ARE THESE?",
     "5.THE WOBBLY MUSHROOM", "6.A SONG FOR THE WIND", "7.THE BUMBLEBEE PARADE", "8.SNACK TIME SURPRISE",
     "9.THE LONG GRASS MAZE", "10.CLOUD SHAPES", "11.THE CREAKY GATE", "12.A STAR FELL DOWN",
     "13.GOODNIGHT, MOOR", "TOVIK MOOR: THE FIRST JOURNEY"},
    {"TRAILER", "14.THE FOGGY MORNING", "15.THE LOST ACORN", "16.A NEW NEST FOR PIP", "17.THE HEATHER RACE",
     "18.RAINDROP DRUMS", "19.THE HIDDEN BURROW", "20.THE NIGHT OF A THOUSAND FIREFLIES", "21.MOSS PILLOW PICNIC",
     "22.THE OLD STONE BRIDGE", "23.LANTERN BEETLES", "24.THE SLEEPY SNAIL", "25.BERRY SEASON",
     "26.HOME BEFORE THE STARS", "THE GREAT MOOR ADVENTURE"},
}};

// Titles here carry no number because ListLabel supplies it: index 3 is "A NEW NEST FOR PIP",
// while the player's table has "16." in front.
const std::array<std::string_view, EpisodeCatalogue::kCount> EpisodeCatalogue::kListTitles{
    "TRAILER",           "THE FOGGY MORNING",     "THE LOST ACORN",
    "A NEW NEST FOR PIP", "THE HEATHER RACE",      "RAINDROP DRUMS",
    "THE HIDDEN BURROW", "THE NIGHT OF A THOUSAND FIREFLIES", "MOSS PILLOW PICNIC",
    "THE OLD STONE BRIDGE", "LANTERN BEETLES",     "THE SLEEPY SNAIL",
    "BERRY SEASON",      "HOME BEFORE THE STARS", "THE GREAT MOOR ADVENTURE",
};

const std::array<std::string_view, EpisodeCatalogue::kCount> EpisodeCatalogue::kListTitlesKorean{
    "예고편",        "안개 낀 아침",  "잃어버린 도토리", "핍의 새 둥지",
    "헤더꽃 달리기", "빗방울 북소리", "숨겨진 굴",       "반딧불이 천 마리가 뜬 밤",
    "이끼 베개 소풍", "오래된 돌다리", "등불 딱정벌레",   "졸린 달팽이",
    "산딸기 계절",   "별이 뜨기 전에 집으로", "무어의 대모험",
};

// Clips are named by catalogue number, not series number: 1 gives "Sample/tovik_1" though its
// title starts with "14.".
std::string EpisodeCatalogue::ClipPath(int32_t number) {
  if (number == kTrailer) {
    return "Sample/trailer";
  }
  if (number == kMovie) {
    return "Sample/movie";
  }
  return "Sample/tovik_" + std::to_string(number);
}

std::optional<std::string_view> EpisodeCatalogue::Title(int32_t languageCode, int32_t number) {
  if (!IsInCatalogue(number)) {
    return std::nullopt;
  }
  const TitleTable& table = IsKorean(languageCode) ? kTitlesKorean : kTitlesEnglish;
  return table[kTitleRow][static_cast<size_t>(number)];
}

std::string EpisodeCatalogue::ListLabel(int32_t number) {
  if (!IsInCatalogue(number)) {
    return {};
  }
  if (number == kTrailer) {
    return "EP.00";
  }
  if (number == kMovie) {
    return "MOVIE";
  }
  // The trailer and the movie must have returned by now, or 0 would read "EP.13" and 14 "EP.27"; 1
  // gives "EP.14".
  return "EP." + std::to_string(number + kSeriesEpisodeOffset);
}

std::string_view EpisodeCatalogue::ListTitle(int32_t number) {
  return IsInCatalogue(number) ? kListTitles[static_cast<size_t>(number)] : std::string_view{};
}

}  // namespace UXUI

namespace UXUI {

std::string_view EpisodeCatalogue::ListTitle(int32_t languageCode, int32_t number) {
  if (!IsKorean(languageCode)) {
    return ListTitle(number);
  }
  return IsInCatalogue(number) ? kListTitlesKorean[static_cast<size_t>(number)] : std::string_view{};
}

std::string EpisodeCatalogue::ListLabel(int32_t languageCode, int32_t number) {
  // Numbers outside the catalogue go to the English overload too, which returns the empty label.
  if (!IsKorean(languageCode) || !IsInCatalogue(number)) {
    return ListLabel(number);
  }
  if (number == kTrailer) {
    return "예고";
  }
  if (number == kMovie) {
    return "극장판";
  }
  return std::to_string(number + kSeriesEpisodeOffset) + "화";
}

}  // namespace UXUI
