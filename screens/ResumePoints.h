#pragma once
// UXUI::ResumePoints: where each catalogue entry was left, kept in the stored preferences so it
// outlives the run (and a kill: every write is atomic, see engine::PlayerPrefs).
//
// Keys, one set per catalogue number n (0..14), beside the launch flag "app_start":
//   "resume_<n>"   text "<position ms>/<length ms>": where entry n was left and how long it is,
//                  in whole milliseconds; one value, so the two are always written together
//   "watched_<n>"  integer 1 once entry n was played to its end
//   "last_played"  integer: the catalogue number started last
// A value of the wrong type or form (not two decimal numbers, no length, a position past the
// end, a length over 24 h) is taken as absent for that entry alone: the entry starts from the
// beginning and shows no progress, the others keep theirs.
//
// The resume rule: an entry starts kRewindSeconds before where it was left, so the child sees
// where it was; from the beginning when it was left within kEndSeconds of its end, after it, or
// never. Main thread only (the preferences themselves are safe from any thread).

#include <cstdint>
#include <optional>
#include <string>

namespace UXUI {

class ResumePoints {
 public:
  ResumePoints() = delete;

  // Seconds an entry starts before where it was left.
  static constexpr double kRewindSeconds = 2;
  // Seconds before the end within which an entry starts again from the beginning.
  static constexpr double kEndSeconds = 5;
  // The longest entry a stored point may describe, seconds.
  static constexpr double kMaxLengthSeconds = 24 * 3600;

  struct Point {
    double seconds = 0;  // where the entry was left
    double length = 0;   // the entry's length, seconds (> 0)
  };

  // The stored point of entry `number`; none when absent, damaged or outside the catalogue.
  static std::optional<Point> Read(int32_t number);
  // Stores where entry `number` was left (clamped to 0..length); false when it was not stored
  // (no length known, outside the catalogue, or the file could not be written). `soon`: the
  // file is written on the thread pool a moment later (PlayerPrefs::SetStringSoon), as the keeps
  // while an entry plays are, so that they do not hold up the frame.
  static bool Write(int32_t number, double seconds, double length, bool soon = false);
  // Seconds to start entry `number` at, by the resume rule.
  static double StartAt(int32_t number);
  // How far the stored point of entry `number` is, 0..1 (0 when none).
  static float Progress(int32_t number);

  static bool Watched(int32_t number);
  static void MarkWatched(int32_t number);

  // The catalogue number started last; none before the first start or when damaged.
  static std::optional<int32_t> LastPlayed();
  static void SetLastPlayed(int32_t number);

  // The preference keys, for the file's readers.
  static std::string ResumeKey(int32_t number) { return "resume_" + std::to_string(number); }
  static std::string WatchedKey(int32_t number) { return "watched_" + std::to_string(number); }
  static constexpr const char* kLastPlayedKey = "last_played";
};

}  // namespace UXUI
