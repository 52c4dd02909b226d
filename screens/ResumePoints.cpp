/*
 * Keeps, for each episode in the catalogue, how far it was played and whether it was watched,
 * together with the number of the last one played, all in the player preferences. A position is
 * stored as text, "position/length" in whole milliseconds, and StartAt and Progress both go
 * through Read, which refuses whatever does not parse or fit. Numbers outside the catalogue are
 * neither read as valid nor written.
 */
#include "screens/ResumePoints.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine/data/PlayerPrefs.h"
#include "screens/EpisodeCatalogue.h"
#include "screens/ScreenUtil.h"

namespace UXUI {

namespace {

constexpr double kMillisecondsPerSecond = 1000;

// A whole decimal number of milliseconds, digits only; none for anything else.
std::optional<int64_t> Milliseconds(std::string_view text) { return ScreenUtil::WholeNumber(text); }

}  // namespace

std::optional<ResumePoints::Point> ResumePoints::Read(int32_t number) {
  if (!EpisodeCatalogue::IsInCatalogue(number)) {
    return std::nullopt;
  }
  std::string text = engine::PlayerPrefs::GetString(ResumeKey(number));
  size_t slash = text.find('/');
  // A missing entry ends here too, as an empty text has no slash.
  if (slash == std::string::npos) {
    return std::nullopt;
  }
  auto position = Milliseconds(std::string_view(text).substr(0, slash));
  auto length = Milliseconds(std::string_view(text).substr(slash + 1));
  // Digits-only parsing already rules out negative positions. A length above zero and a position
  // within it keep the division in Progress valid and its result between 0 and 1.
  if (!position || !length || *length <= 0 || *position > *length ||
      static_cast<double>(*length) > kMaxLengthSeconds * kMillisecondsPerSecond) {
    return std::nullopt;
  }
  return Point{static_cast<double>(*position) / kMillisecondsPerSecond,
               static_cast<double>(*length) / kMillisecondsPerSecond};
}

bool ResumePoints::Write(int32_t number, double seconds, double length, bool soon) {
  // Infinite and NaN values are refused first, because rounding them to an integer has no defined
  // result.
  if (!EpisodeCatalogue::IsInCatalogue(number) || !std::isfinite(seconds) || !std::isfinite(length) || length <= 0 ||
      length > kMaxLengthSeconds) {
    return false;
  }
  auto lengthMs = static_cast<int64_t>(std::llround(length * kMillisecondsPerSecond));
  // A position before the start or past the end is moved to the nearest end, not refused. For
  // example, 90.5 seconds of 600 is stored as "90500/600000", and 605 of 600 as "600000/600000".
  auto positionMs = std::clamp(static_cast<int64_t>(std::llround(seconds * kMillisecondsPerSecond)), int64_t{0}, lengthMs);
  std::string point = std::to_string(positionMs) + "/" + std::to_string(lengthMs);
  return soon ? engine::PlayerPrefs::SetStringSoon(ResumeKey(number), point)
              : engine::PlayerPrefs::SetString(ResumeKey(number), point);
}

double ResumePoints::StartAt(int32_t number) {
  std::optional<Point> point = Read(number);
  // A point within kEndSeconds of the end, the limit included, starts the episode over.
  if (!point || point->seconds >= point->length - kEndSeconds) {
    return 0;
  }
  // Less than kRewindSeconds into the episode the difference is negative, so it starts at 0.
  return std::max(0.0, point->seconds - kRewindSeconds);
}

float ResumePoints::Progress(int32_t number) {
  std::optional<Point> point = Read(number);
  return point ? static_cast<float>(point->seconds / point->length) : 0.0f;
}

bool ResumePoints::Watched(int32_t number) {
  return EpisodeCatalogue::IsInCatalogue(number) && engine::PlayerPrefs::GetInt(WatchedKey(number), 0) == 1;
}

void ResumePoints::MarkWatched(int32_t number) {
  if (EpisodeCatalogue::IsInCatalogue(number) && !Watched(number)) {
    engine::PlayerPrefs::SetInt(WatchedKey(number), 1);
  }
}

std::optional<int32_t> ResumePoints::LastPlayed() {
  int32_t number = engine::PlayerPrefs::GetInt(kLastPlayedKey, -1);
  // The default of -1 passes through the same check as a stored number, so a stored number that is
  // not in the catalogue also reads as none.
  return EpisodeCatalogue::IsInCatalogue(number) ? std::optional<int32_t>(number) : std::nullopt;
}

void ResumePoints::SetLastPlayed(int32_t number) {
  // An empty optional differs from every number, so the first choice is written; playing the same
  // episode again writes nothing.
  if (EpisodeCatalogue::IsInCatalogue(number) && LastPlayed() != number) {
    // On a list tap: the file is written on the thread pool, not in the tap's frame.
    engine::PlayerPrefs::SetIntSoon(kLastPlayedKey, number);
  }
}

}  // namespace UXUI
