/*
 * Stores how far the current entry has played, and seeks back to the stored point when an entry is
 * prepared. Starting puts the number in _pending, VideoPlayerPrepare moves it to _current, and
 * from then on pauses, a timer, quitting and closing go through Keep. A value of -1 in either
 * field means no entry, and Keep writes nothing while _current is negative.
 */
#include "screens/EpisodeResume.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/media/VideoPlayer.h"
#include "screens/ResumePoints.h"

namespace UXUI {

namespace {

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", seconds);
  return text;
}

}  // namespace

EpisodeResume* EpisodeResume::Find() { return engine::FindObjectOfType<EpisodeResume>(); }

void EpisodeResume::Starting(int32_t number) {
  ResumePoints::SetLastPlayed(number);
  EpisodeResume* keeper = Find();
  if (!keeper) {
    return;
  }
  // Keep must run before _current is cleared, so the old clip's position is stored under the old
  // number. Until the new clip is prepared _current stays -1, and no position can be filed under
  // the wrong entry.
  keeper->Keep("another entry starts");
  keeper->_current = -1;
  keeper->_pending = number;
}

void EpisodeResume::KeepNow(const char* why) {
  if (EpisodeResume* keeper = Find()) {
    keeper->Keep(why);
  }
}

void EpisodeResume::Start() {
  _manager = UXManager::VideoPlayerManager::Instance();
  if (UXManager::VideoPlayerManager* manager = _manager.get()) {
    manager->RegisterObserver(this);
  }
}

void EpisodeResume::OnDisable() { Keep("the player screen closes"); }

void EpisodeResume::OnDestroy() {
  if (UXManager::VideoPlayerManager* manager = _manager.get()) {
    manager->UnregisterObserver(this);
  }
}

engine::VideoPlayer* EpisodeResume::Player() const {
  UXManager::VideoPlayerManager* manager = _manager.get();
  return manager ? manager->GetComponent<engine::VideoPlayer>() : nullptr;
}

void EpisodeResume::VideoPlayerPrepare() {
  if (_pending < 0) {
    return;
  }
  _current = std::exchange(_pending, -1);
  _playedSinceKeep = 0;
  // Forgets the last kept position, so replaying the same entry is not mistaken for a duplicate.
  _keptEntry = -1;
  double at = ResumePoints::StartAt(_current);
  engine::VideoPlayer* player = Player();
  if (at <= 0 || !player) {
    engine::Log::Info("resume: entry " + std::to_string(_current) + " from the beginning");
    return;
  }
  player->SetTime(at);
  engine::Log::Info("resume: entry " + std::to_string(_current) + " from " + Seconds(at));
}

void EpisodeResume::VideoPlayerDone() {
  engine::VideoPlayer* player = Player();
  if (_current < 0 || !player) {
    return;
  }
  // At the end the player rests on its last frame; the entry counts as played to its length.
  ResumePoints::Write(_current, player->length(), player->length());
  ResumePoints::MarkWatched(_current);
  engine::Log::Info("resume: entry " + std::to_string(_current) + " watched to its end");
  // The return to the list follows this callback and may pause the player; with _current at -1
  // that pause cannot overwrite the finished position.
  _current = -1;
}

void EpisodeResume::VideoPlayerPause(bool pause) {
  if (pause) {
    Keep("pause");
  }
}

void EpisodeResume::VideoPlayerError(const std::string&) {
  _pending = -1;
  _current = -1;
}

void EpisodeResume::Update() {
  // Tested before the playing check so that a paused entry is kept as well.
  if (engine::Runtime::Current().quitRequested()) {
    Keep("quit");
    return;
  }
  engine::VideoPlayer* player = Player();
  if (_current < 0 || !player || !player->isPlaying()) {
    return;
  }
  _playedSinceKeep += engine::Time::deltaTime();
  // The small tolerance lets a sum that rounding left just short of kKeepSeconds count, instead of
  // waiting for another frame.
  if (_playedSinceKeep + 1e-6 >= kKeepSeconds) {
    Keep("playing", true);
  }
}

double EpisodeResume::NextUpdateIn() const {
  engine::VideoPlayer* player = Player();
  if (_current < 0 || !player || !player->isPlaying()) {
    return kNoFrameNeeded;
  }
  return std::max(0.0, kKeepSeconds - _playedSinceKeep);
}

void EpisodeResume::Keep(const char* why, bool soon) {
  engine::VideoPlayer* player = Player();
  if (_current < 0 || !player || !player->isPrepared()) {
    return;
  }
  _playedSinceKeep = 0;
  double at = player->time();
  if (_keptEntry == _current && std::abs(_keptAt - at) < 1e-3) {
    return;  // e.g. the pause of the way back to the list, then the way back itself
  }
  // When Write returns false the remembered position stays as it was, so the next Keep at this
  // position tries again.
  if (ResumePoints::Write(_current, at, player->length(), soon)) {
    _keptEntry = _current;
    _keptAt = at;
    engine::Log::Info("resume: kept entry " + std::to_string(_current) + " at " + Seconds(at) + " (" + why + ")");
  }
}

}  // namespace UXUI
