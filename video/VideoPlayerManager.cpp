/*
 * Plays one video at a time on the engine's player and turns the player's events into observer
 * calls. Each PlayVideo form ends in PlaySequence, which stops the old video, stores the new
 * source and target, configures the player and starts a routine. That routine waits for
 * preparation, connects the picture and plays if asked. Events come back through the subscriptions
 * made in Awake; the prepared event stores the frame count and length on which the rate seeks,
 * duration and progress depend. Seeks of every kind end in SeekToFrame.
 */
#include "video/VideoPlayerManager.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/TypeName.h"
#include "engine/media/MediaLocation.h"
#include "engine/media/VideoClip.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderTexture.h"
#include "engine/ui/RawImage.h"
#include "foundation/UXFunction.h"
#include "video/VideoPlayerController.h"

namespace UXManager {

using engine::Log;

namespace {

constexpr const char* kFileScheme = "file://";
constexpr const char* kMainTexture = "_MainTex";
constexpr int kRenderTextureDepth = 16;  // depth-buffer bits

// `value` in single precision; values beyond float's range become its largest finite value
// (a plain conversion of those is undefined), NaN and infinities stay what they are.
float ToFloat(double value) {
  if (std::isfinite(value)) {
    // The clamp runs in double, before the conversion: 1e39 becomes FLT_MAX instead of being
    // converted out of range.
    return static_cast<float>(std::clamp(value, double(-FLT_MAX), double(FLT_MAX)));
  }
  return static_cast<float>(value);
}

// `value` cut toward zero, or none when it is NaN or infinite; held within the 64-bit range.
std::optional<int64_t> TruncateToInt64(float value) {
  // Converting NaN or an infinity to an integer is undefined, so the caller gets no value and
  // decides what to do.
  if (!std::isfinite(value)) {
    return std::nullopt;
  }
  // The largest floats on either side of the 64-bit range that still convert.
  constexpr float kLimit = 9.2e18f;
  // The cast drops the fraction toward zero: 12.9 gives 12 and -12.9 gives -12. 1e20 is held at
  // the limit first.
  return static_cast<int64_t>(std::clamp(value, -kLimit, kLimit));
}

// Whole units of a non-negative finite float, held within the 64-bit range.
int64_t WholeUnits(float value) { return TruncateToInt64(std::floor(value)).value_or(0); }

// Pads but never shortens: 7 gives "07" and 123 gives "123". Callers pass non-negative values, as
// a minus sign would end up behind the padding zero.
std::string TwoDigits(int64_t value) { return (value <= 9 ? "0" : "") + std::to_string(value); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Creation and observers

void VideoPlayerManager::Awake() {
  // Done before the player check, so the manager is kept across scenes even when it has no player.
  UXFunction::SetKeepAcrossScenes(this);
  _videoPlayer = GetComponent<engine::VideoPlayer>();
  engine::VideoPlayer* player = _videoPlayer.get();
  if (!player) {
    Log::Error("VideoPlayerManager: no video player on " + name());
    return;
  }
  // Playback starts only from the preparation routine or from Play, not when the component wakes.
  player->playOnAwake = false;
  // The handlers capture this, so the subscriptions are members and last no longer than the
  // manager.
  _subscriptions.push_back(player->loopPointReached.Subscribe([this](engine::VideoPlayer& p) { VideoPlayerEnd(p); }));
  _subscriptions.push_back(player->errorReceived.Subscribe(
      [this](engine::VideoPlayer& p, const std::string& message) { VideoPlayerError(p, message); }));
  _subscriptions.push_back(player->prepareCompleted.Subscribe([this](engine::VideoPlayer& p) { VideoPlayerPrepared(p); }));
  _subscriptions.push_back(player->seekCompleted.Subscribe([this](engine::VideoPlayer& p) { VideoSeekCompleted(p); }));
  _subscriptions.push_back(
      player->frameReady.Subscribe([this](engine::VideoPlayer& p, int64_t frame) { VideoFrameReady(p, frame); }));
  _subscriptions.push_back(player->started.Subscribe([this](engine::VideoPlayer& p) { VideoPlayerStarted(p); }));
}

bool VideoPlayerManager::RegisterObserver(Observer* observer) {
  if (!observer) {
    return false;
  }
  // A destroyed observer's connection ended with its token; another may have its address.
  std::erase_if(_observerEntries,
                [this](const ObserverEntry& entry) { return !_observers.connected(entry.connection); });
  // Duplicates are found by address, which is why dead entries must be purged first: a new
  // observer at a reused address would otherwise be turned away.
  for (const ObserverEntry& entry : _observerEntries) {
    if (entry.observer == observer) {
      return false;
    }
  }
  // The raw pointer is enough here because the connection is bound to the observer's token and
  // ends with it.
  auto call = [observer](const std::function<void(Observer&)>& notify) { notify(*observer); };
  _observerEntries.push_back({observer, _observers.sink().Connect(observer->_observerToken, call)});
  return true;
}

void VideoPlayerManager::UnregisterObserver(Observer* observer) {
  for (auto it = _observerEntries.begin(); it != _observerEntries.end();) {
    if (it->observer == observer) {
      // The signal and the entry list must change together. An entry left behind would hold a dead
      // connection, and a connection left behind would keep notifying.
      _observers.Disconnect(it->connection);
      it = _observerEntries.erase(it);
    } else {
      ++it;
    }
  }
}

void VideoPlayerManager::Notify(const std::function<void(Observer&)>& call) { _observers.Emit(call); }

// ---------------------------------------------------------------------------------------------
// Playing

std::string VideoPlayerManager::GetFilePath(const std::string& filePath) {
  if (UXFunction::IsStreaming(filePath) || filePath.starts_with(kFileScheme)) {
    return filePath;
  }
  return engine::FileUrlOf(filePath);  // "%" escaped, so the player finds the very name
}

void VideoPlayerManager::StorePath(const std::string& filePath) {
  _filePath = GetFilePath(filePath);
  // SetUrl prefers a clip over a path, so a clip left from an earlier play would win over the new
  // path.
  _videoClip = nullptr;
}

void VideoPlayerManager::StoreClip(std::shared_ptr<engine::VideoClip> videoClip) { _videoClip = std::move(videoClip); }

void VideoPlayerManager::StoreObject(engine::SceneObject* sceneObject) {
  _3dObject = sceneObject;
  UXFunction::ChangeShader(sceneObject, "Unlit/Texture");
  auto* renderer = sceneObject ? sceneObject->GetComponent<engine::MeshRenderer>() : nullptr;
  // A null object, or one without a mesh renderer, leaves _material null. SetRenderTexture then
  // logs an error and attaches nothing, while the routine carries on.
  _material = renderer ? renderer->material() : nullptr;
  _renderType = RenderType::CameraObject;
}

void VideoPlayerManager::StartPlay(bool loop, bool autoPlay) {
  _loop = loop;
  // The same mode serves every target, raw images included; _renderType alone decides how the
  // picture is connected later.
  _videoRenderMode = engine::VideoRenderMode::RenderTexture;
  _autoPlay = autoPlay;
  SetUrl();
}

void VideoPlayerManager::SetUrl() {
  engine::VideoPlayer* player = _videoPlayer.get();
  if (!player) {
    return;
  }
  // The clip is the deciding field: _filePath is used only when there is none.
  if (_videoClip) {
    player->SetClip(_videoClip);
  } else {
    player->SetUrl(_filePath);
  }
  player->SetLooping(_loop);
  player->renderMode = _videoRenderMode;
  // Detaches the previous play's texture. SetRenderTexture attaches the new one after preparation,
  // because its size comes from the prepared video.
  player->targetTexture = nullptr;
  player->waitForFirstFrame = false;
}

void VideoPlayerManager::PlayVideo(const std::string& filePath, bool loop, engine::RawImage* rawImage, bool autoPlay) {
  // The pointer's type selects the Target alternative, so StoreTarget needs no separate flag. The
  // empty braces mean that this form logs nothing between steps.
  PlaySequence(filePath, rawImage, loop, autoPlay, {});
}

void VideoPlayerManager::PlayVideo(std::shared_ptr<engine::VideoClip> videoClip, bool loop, engine::RawImage* rawImage,
                                   bool autoPlay) {
  PlaySequence(std::move(videoClip), rawImage, loop, autoPlay,
               {.afterStop = "================= error 8888888888 :",
                .afterStart = "================= error 9999999999 :",
                .afterRoutine = "================= error 9899898989 :"});
}

void VideoPlayerManager::PlayVideo(const std::string& filePath, bool loop, engine::SceneObject* sceneObject,
                                   bool autoPlay) {
  PlaySequence(filePath, sceneObject, loop, autoPlay, {});
}

void VideoPlayerManager::PlayVideo(std::shared_ptr<engine::VideoClip> videoClip, bool loop,
                                   engine::SceneObject* sceneObject, bool autoPlay) {
  PlaySequence(std::move(videoClip), sceneObject, loop, autoPlay, {});
}

void VideoPlayerManager::PlayVideo(const std::string& filePath, bool loop, std::shared_ptr<engine::Material> material,
                                   bool autoPlay) {
  PlaySequence(filePath, std::move(material), loop, autoPlay, {.afterStop = "PlayVideo: " + filePath});
}

void VideoPlayerManager::PlayVideo(std::shared_ptr<engine::VideoClip> videoClip, bool loop,
                                   std::shared_ptr<engine::Material> material, bool autoPlay) {
  PlaySequence(std::move(videoClip), std::move(material), loop, autoPlay, {});
}

// Every PlayVideo form: stop what plays, keep the source and the target, set the player up and
// start the preparation routine, with the form's own log lines between the steps.
void VideoPlayerManager::PlaySequence(Source source, Target target, bool loop, bool autoPlay, const PlayLogLines& lines) {
  auto say = [](const std::string& line) {
    if (!line.empty()) {
      Log::Info(line);
    }
  };
  // Must come before the new source is stored: StopVideo calls RemoveFile, which acts on
  // _filePath, and that still has to name the old file.
  StopVideo();
  say(lines.afterStop);
  if (auto* filePath = std::get_if<std::string>(&source)) {
    StorePath(*filePath);
  } else {
    StoreClip(std::get<std::shared_ptr<engine::VideoClip>>(std::move(source)));
  }
  StoreTarget(std::move(target));
  StartPlay(loop, autoPlay);
  say(lines.afterStart);
  // A replaced source never prepares, so the previous routine would wait for this one's.
  StopRoutine(_prepareRoutine);
  // The handle is kept so that the next PlayVideo can stop this routine if it is still waiting.
  _prepareRoutine = StartRoutine(_PlayVideo());
  say(lines.afterRoutine);
}

// Sets _renderType together with the matching target field. Fields of the other kinds keep their
// old values, and SetTargetTexture does not use them for this type.
void VideoPlayerManager::StoreTarget(Target target) {
  if (auto* rawImage = std::get_if<engine::RawImage*>(&target)) {
    _rawImage = *rawImage;
    _renderType = RenderType::RawImage;
  } else if (auto* sceneObject = std::get_if<engine::SceneObject*>(&target)) {
    StoreObject(*sceneObject);
  } else {
    // The variant has three alternatives, so with the other two ruled out this std::get cannot
    // throw.
    _material = std::get<std::shared_ptr<engine::Material>>(std::move(target));
    _renderType = RenderType::Skybox;
  }
}

// The preparation routine: no time limit; a source that never prepares waits until the next
// PlayVideo replaces it (and stops this routine).
engine::Routine VideoPlayerManager::_PlayVideo() {
  if (engine::VideoPlayer* player = _videoPlayer.get()) {
    player->Prepare();
  }
  // The player is tested again every frame; without one the routine just keeps waiting. Leaving
  // the loop proves that the player exists, which SetTargetTexture relies on when it dereferences
  // it.
  while (!_videoPlayer || !_videoPlayer->isPrepared()) {
    co_await engine::NextFrame();
  }
  SetTargetTexture();
  // A file marked for removal is deleted once the video is prepared, whether or not it is played
  // at once. This also clears the mark, so later calls delete nothing until it is set again.
  RemoveFile();
  if (_autoPlay) {
    _videoPlayer->Play();
    Log::Info("_PlayVideo");
  }
}

// Call only with a prepared player: width, height and the output texture are read from it here.
void VideoPlayerManager::SetTargetTexture() {
  engine::VideoPlayer& player = *_videoPlayer;
  switch (_renderType) {
    case RenderType::Skybox:
    case RenderType::CameraObject:
      // The texture has the video's own size, so a 1920 by 1080 video gets a 1920 by 1080 texture.
      // Each play with a material target makes a new one.
      _renderTexture = std::make_shared<engine::RenderTexture>(player.width(), player.height(), kRenderTextureDepth,
                                                               engine::RenderTextureFormat::ARGB32);
      _renderTexture->Create();
      SetRenderTexture(_material, _renderTexture);
      if (_renderType == RenderType::CameraObject) {
        // Looked up again because StoreObject kept only the object and its material, not the
        // renderer.
        player.targetMaterialRenderer = _3dObject ? _3dObject->GetComponent<engine::MeshRenderer>() : nullptr;
        player.targetMaterialProperty = kMainTexture;
      }
      break;
    case RenderType::RawImage:
      if (engine::RawImage* rawImage = _rawImage.get()) {
        rawImage->SetColor(engine::Color::White());
        // A raw image shows the player's texture directly, so no render texture is created for it.
        rawImage->SetTexture(player.texture());
      }
      break;
  }
}

void VideoPlayerManager::SetRenderTexture(const std::shared_ptr<engine::Material>& material,
                                          const std::shared_ptr<engine::RenderTexture>& renderTexture) {
  // On this early return the player's targetTexture stays null, as SetUrl left it.
  if (!material || !renderTexture) {
    Log::Error("material is null.");
    return;
  }
  material->SetTexture(kMainTexture, renderTexture);
  _videoPlayer->targetTexture = _renderTexture;
}

void VideoPlayerManager::DestroyRenderTexture() {
  // Makes the call harmless for raw image plays, which have no render texture, and after an
  // earlier release.
  if (_renderTexture) {
    _renderTexture->Release();
    _renderTexture = nullptr;
  }
}

// ---------------------------------------------------------------------------------------------
// Control

void VideoPlayerManager::StopVideo() {
  engine::VideoPlayer* player = _videoPlayer.get();
  // Nothing is notified, removed or released unless a video is playing, so PlaySequence can call
  // this before every play.
  if (!player || !player->isPlaying()) {
    return;
  }
  player->Stop();
  Notify([](Observer& o) { o.VideoPlayerStop(); });
  RemoveFile();
  // VideoPlayerEnd returns early for looping videos, so their VideoPlayerDone is sent here, after
  // VideoPlayerStop. A video that does not loop gets only VideoPlayerStop when stopped.
  if (player->isLooping()) {
    Notify([](Observer& o) { o.VideoPlayerDone(); });
    // The mark is usually cleared by now; this call matters when an observer set it again during
    // the notification.
    RemoveFile();
  }
  DestroyRenderTexture();
  RemoveFile();
  Log::Info("VideoPlayerManager StopVideo!!!");
}

void VideoPlayerManager::Pause() {
  if (engine::VideoPlayer* player = _videoPlayer.get()) {
    player->Pause();
  }
  // Sent even when there is no player, and so is the matching call in Play.
  Notify([](Observer& o) { o.VideoPlayerPause(true); });
}

void VideoPlayerManager::Play() {
  if (engine::VideoPlayer* player = _videoPlayer.get()) {
    player->Play();
  }
  // Resuming is reported as VideoPlayerPause(false); VideoPlayerPlay comes separately, from the
  // player's started event.
  Notify([](Observer& o) { o.VideoPlayerPause(false); });
}

void VideoPlayerManager::TogglePlayback() {
  if (IsPlaying()) {
    Pause();
  } else {
    Play();
  }
}

void VideoPlayerManager::RemoveFile() {
  Log::Info(std::string("RemoveFile:::: ") + (_autoRemoveFile ? "True" : "False") + ", " + _filePath);
  // With an empty path the mark stays set and applies to a path stored later.
  if (!_autoRemoveFile || _filePath.empty()) {
    return;
  }
  std::string_view url = _filePath;
  if (!url.starts_with(kFileScheme)) {
    _autoRemoveFile = false;  // not a local file
    return;
  }
  auto decoded = engine::PercentDecode(url.substr(std::string_view(kFileScheme).size()));
  std::string localPath = decoded ? decoded.value() : std::string();
  std::error_code error;
  // The error_code overloads keep a file system failure from throwing. Directories are left alone.
  if (std::filesystem::is_regular_file(localPath, error) && std::filesystem::remove(localPath, error)) {
    Log::Info("RemoveFile Deleted!!!::: " + localPath);
  }
  // Cleared even when the deletion failed, so one mark means one attempt.
  _autoRemoveFile = false;
}

// ---------------------------------------------------------------------------------------------
// Engine events

void VideoPlayerManager::VideoPlayerPrepared(engine::VideoPlayer& videoPlayer) {
  Log::Info("VideoPlayerPrepared!");
  // Stored before the notification so that observers can already read the new totals. Until the
  // next preparation they keep describing this video.
  _totalFrameCount = videoPlayer.frameCount();
  _totalLength = videoPlayer.length();
  Notify([](Observer& o) { o.VideoPlayerPrepare(); });
}

void VideoPlayerManager::VideoPlayerStarted(engine::VideoPlayer&) {
  Log::Info("VideoPlayerStarted!");
  Notify([](Observer& o) { o.VideoPlayerPlay(); });
}

void VideoPlayerManager::VideoPlayerError(engine::VideoPlayer&, const std::string& message) {
  Log::Info("VideoPlayerError: " + message);
  // Observers hear of the error before a marked file is deleted.
  Notify([&message](Observer& o) { o.VideoPlayerError(message); });
  RemoveFile();
}

void VideoPlayerManager::VideoSeekCompleted(engine::VideoPlayer&) { Log::Info("VideoSeekCompleted!"); }

void VideoPlayerManager::VideoFrameReady(engine::VideoPlayer&, int64_t) { Log::Info("VideoFrameReady!"); }

void VideoPlayerManager::VideoPlayerEnd(engine::VideoPlayer& videoPlayer) {
  Log::Info("VideoPlayerEnd!");
  // A looping video reaches this point on every pass, and a pass is not the end of playback.
  if (videoPlayer.isLooping()) {
    return;
  }
  Notify([](Observer& o) { o.VideoPlayerDone(); });
  RemoveFile();
  // An empty handler is skipped, since calling an empty std::function throws. The copy below keeps
  // the callable alive if it calls SetEndOfEpisodeHandler, which would otherwise destroy it while
  // it runs.
  if (const std::function<void()>& handOff = EndOfEpisodeHandler()) {
    std::function<void()> keep = handOff;  // the handler may replace itself
    keep();
  }
}

std::function<void()>& VideoPlayerManager::EndOfEpisodeHandler() {
  // A function-local static is built on first use, so it is ready whenever it is first asked for,
  // even during static initialization.
  static std::function<void()> handler;
  return handler;
}

namespace {
// The screens install the hand-off and the controller keeps the episode number for one run:
// every runtime starts and ends without them.
void ResetWithEachRuntime() {
  // Both values are static and would otherwise carry over from one runtime to the next in the same
  // process.
  VideoPlayerManager::SetEndOfEpisodeHandler(nullptr);
  VideoPlayerController::_curVideoNumber = 0;
}
// The comma expression makes the registration run as the initializer of a constant, before any
// code has to ask for it.
[[maybe_unused]] const bool kResetRegistered = (engine::Runtime::AddProcessReset(ResetWithEachRuntime), true);
}  // namespace

void VideoPlayerManager::SetEndOfEpisodeHandler(std::function<void()> handler) {
  EndOfEpisodeHandler() = std::move(handler);
}

// ---------------------------------------------------------------------------------------------
// Seeking

void VideoPlayerManager::SeekToFrame(float frame) {
  // All seeks pass through here, so this check keeps NaN and infinite positions from the player. A
  // fraction is dropped: 150.8 seeks to frame 150.
  std::optional<int64_t> target = TruncateToInt64(frame);
  if (!target) {
    Log::Warning("Seek refused: the target frame is not a finite number");
    return;
  }
  if (engine::VideoPlayer* player = _videoPlayer.get()) {
    player->SetFrame(*target);
  }
}

// The amount is in frames: 30 from frame 120 seeks to 150. The sum is a float, which holds whole
// numbers exactly up to 16777216.
void VideoPlayerManager::SeekForward(float amount) { SeekToFrame(static_cast<float>(GetCurrentFrame()) + amount); }

void VideoPlayerManager::SeekBackward(float amount) { SeekToFrame(static_cast<float>(GetCurrentFrame()) - amount); }

void VideoPlayerManager::Seek(float seek) {
  // Tested first because std::clamp passes NaN through. Infinities need no test; they clamp to 0
  // or 1.
  if (std::isnan(seek)) {
    Log::Warning("Seek refused: the rate is not a number");
    return;
  }
  float rate = std::clamp(seek, 0.0f, 1.0f);
  // A rate of 0.25 in a video of 400 frames seeks to frame 100. Before the first preparation the
  // count is 0, so every rate gives frame 0.
  SeekToFrame(rate * static_cast<float>(_totalFrameCount));
}

void VideoPlayerManager::SeekBySeconds(int seconds) {
  // Written as a negated comparison so that NaN is refused too. The length is the divisor below,
  // so zero must not pass.
  if (!(_totalLength > 0) || !std::isfinite(_totalLength)) {
    Log::Warning("SeekBySeconds refused: no video of known length is prepared");
    return;
  }
  double now = _videoPlayer ? _videoPlayer->time() : 0.0;
  // At 30 s of a 90 s video, 15 more seconds give 45 / 90 = 0.5, half of the frames. Seek's clamp
  // stops a jump before the start or past the end.
  Seek(ToFloat(now + seconds) / ToFloat(_totalLength));
}

// ---------------------------------------------------------------------------------------------
// Getters

int64_t VideoPlayerManager::GetCurrentFrame() const { return _videoPlayer ? _videoPlayer->frame() : -1; }

int32_t VideoPlayerManager::GetDuration() const {
  double rate = _videoPlayer ? _videoPlayer->frameRate() : 0.0;
  // 1000 frames at 30 per second give 33.3, returned as 33. A zero rate gives infinity or NaN
  // here, and the next check turns both into 0.
  float seconds = static_cast<float>(_totalFrameCount) / ToFloat(rate);
  if (!std::isfinite(seconds) || seconds < 0) {
    return 0;
  }
  // Capped before the cast, because converting a float beyond the int32_t range is undefined.
  return static_cast<int32_t>(std::min(seconds, 2147483520.0f));  // the largest float below 2^31
}

float VideoPlayerManager::GetProgress() const {
  // Frame 150 of 600 gives 0.25. A count of 0 divides by zero, so callers must expect NaN or an
  // infinity before the first preparation.
  return static_cast<float>(GetCurrentFrame()) / static_cast<float>(_totalFrameCount);
}

bool VideoPlayerManager::IsPlaying() const { return _videoPlayer && _videoPlayer->isPlaying(); }

bool VideoPlayerManager::IsPaused() const { return _videoPlayer && _videoPlayer->isPaused(); }

std::string VideoPlayerManager::FormatTimecode(double seconds) {
  float t = ToFloat(seconds);
  if (!std::isfinite(t) || t < 0) {
    t = 0;
  }
  int64_t minutes = WholeUnits(t / 60.0f);
  // Seconds are cut, not rounded: 125.7 gives "02:05". 3725 gives "62:05", as minutes run on past
  // 59.
  int64_t rest = WholeUnits(std::fmod(t, 60.0f));
  return TwoDigits(minutes) + ":" + TwoDigits(rest);
}

std::string VideoPlayerManager::GetTimecode() const { return FormatTimecode(_videoPlayer ? _videoPlayer->time() : 0.0); }

std::string VideoPlayerManager::GetTotalTimecode() const { return FormatTimecode(_totalLength); }

}  // namespace UXManager
