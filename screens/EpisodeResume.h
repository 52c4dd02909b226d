#pragma once
// UXUI::EpisodeResume: keeps where the entry playing was left (ResumePoints) and starts an entry
// where it was left. One lives in the play scene; the overlays tell it when they start an entry.
//
// Kept: at most every kKeepSeconds while the entry plays, at once on a pause, the way back to
// the list, a layout switch, the start of another entry (a list choice, previous, next), a quit
// (the frame in which one is asked for, and the scene's teardown), and at the entry's end (its
// whole length, and the "watched" mark). A kill loses at most the last kKeepSeconds.
//
// Started: the entry's clip is sought, once it has prepared, to ResumePoints::StartAt (2 s
// before where it was left; the beginning near or after its end).
//
// It observes the video manager; it reads and seeks the manager's player directly, by seconds.
// Main thread only.

#include <cstdint>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "video/VideoPlayerManager.h"

namespace engine {
class VideoPlayer;
}

namespace UXUI {

class EpisodeResume : public engine::Behaviour, public UXManager::VideoPlayerManager::Observer {
 public:
  // Seconds of playing between two writes.
  static constexpr double kKeepSeconds = 5;

  // The scene's keeper; nullptr when there is none.
  static EpisodeResume* Find();

  // From the overlays, before they hand the clip of entry `number` to the player: keeps the
  // entry playing now, and seeks the new one where it was left once it has prepared.
  static void Starting(int32_t number);
  // Keeps the position of the entry playing now (`why` names the moment in the log).
  static void KeepNow(const char* why);

  // The entry whose position is followed; -1 when none plays.
  int32_t current() const { return _current; }

  void VideoPlayerPrepare() override;
  void VideoPlayerPlay() override {}
  void VideoPlayerDone() override;
  void VideoPlayerPause(bool pause) override;
  void VideoPlayerStop() override {}
  void VideoPlayerError(const std::string& message) override;

 protected:
  void Start() override;
  void Update() override;
  // While an entry plays: when the next write is due. Else none (a quit wakes the loop).
  double NextUpdateIn() const override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  engine::VideoPlayer* Player() const;
  // `soon`: the file is written on the thread pool (the keeps while the entry plays).
  void Keep(const char* why, bool soon = false);

  engine::Ref<UXManager::VideoPlayerManager> _manager;
  int32_t _current = -1;  // the entry on the player (prepared), whose position is kept
  int32_t _pending = -1;  // the entry handed to the player, not prepared yet
  double _playedSinceKeep = 0;  // seconds played since the last write
  int32_t _keptEntry = -1;      // what the last write stored, so an unchanged one is not repeated
  double _keptAt = -1;          // seconds
};

}  // namespace UXUI
