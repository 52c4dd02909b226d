#pragma once
// UXManager::SRAWManager: the contents player. It shows one piece of contents at a time in the
// raw image of the scene's SRAWContainer: a still image (a local PNG or JPEG file, or one fetched
// over HTTP), a video file, a video packed in a .mpu file, or a packaged video clip. It reports
// "loaded" (with a success flag) and "completed" through two callbacks, each called at most once
// per play.
//
// A .mpu file is a 512-byte header followed by a complete MP4 file. Its MP4 is extracted
// (MpuExtraction: next to it at the .mpu path with every ".mpu" replaced by ".mp4" when that name
// is free, else into the cache folder) and played from there; the video manager deletes that file
// as soon as the player has prepared it, and an extraction that never reached a prepared player
// is removed by the next play, Release() or the manager's end. Every play extracts afresh: a file
// already at the MP4 path may be the user's, so it is never played, replaced or removed. A new
// play, Release() and the manager's end cancel an extraction under way (its .part is removed).
//
// Threads: the public operations, the play routine and the observer reactions run on the main
// thread. The extraction of a .mpu file runs on a thread-pool worker, and its failure (to read
// the .mpu: "read file failed", to write the MP4: "save file failed", each after an error line
// that says what failed) is reported from there: a loaded callback must not assume the main
// thread in that case. Starting
// the extracted video goes through MainThreadInvoke. A report that arrives after a newer play has
// begun (a slow extraction overtaken by the next episode) is dropped, so it can neither reach the
// newer play's callbacks nor start its own video over the newer one.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>

#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "foundation/SingletonSceneObject.h"
#include "video/SRAWContainer.h"
#include "video/MpuExtraction.h"
#include "video/SRAWContentsType.h"
#include "video/VideoPlayerManager.h"

namespace engine {
class RawImage;
class Texture;
class VideoClip;
}  // namespace engine

namespace UXManager {

class SRAWManager : public UXCommon::SingletonSceneObject<SRAWManager>, public VideoPlayerManager::Observer {
 public:
  using LoadedCallback = std::function<void(bool loaded)>;
  using CompletedCallback = std::function<void()>;
  // A path (string) or a packaged clip, matching the contents type it is played as.
  using Contents = std::variant<std::string, std::shared_ptr<engine::VideoClip>>;

  static constexpr std::array<std::string_view, 2> SupportImageExtensions{".png", ".jpg"};

  SRAWManager();
  SRAWManager(const SRAWManager&) = delete;
  SRAWManager& operator=(const SRAWManager&) = delete;

  // Main thread only. Plays the contents set by the scene builder: nothing for None, else the
  // path when it is not empty, else the clip when one is set.
  void PlayContents();
  // Main thread only. A path plays as Video when its extension (in lower case) is a video
  // extension of the manager, else as Image.
  void PlayContents(const std::string& contentsFilePath, LoadedCallback loadedCallback,
                    CompletedCallback completedCallback);
  // Main thread only. A packaged clip.
  void PlayContents(std::shared_ptr<engine::VideoClip> videoClip, LoadedCallback loadedCallback,
                    CompletedCallback completedCallback);
  // Main thread only. The general form.
  void PlayContents(Contents contents, SRAWContentsType contentsType, LoadedCallback loadedCallback,
                    CompletedCallback completedCallback);
  // Main thread only. Starts the play routine for the stored contents (ending one under way).
  void Play();
  // Main thread only. Reveals loaded contents: resumes a video, switches an image's raw image on.
  void Show();
  // Main thread only. Stops the video manager's video, stops observing it and drops the image.
  void Release();
  // Any thread. True while contents are loaded or a video runs.
  bool Playing() const;

  void VideoPlayerPrepare() override;
  void VideoPlayerPlay() override;
  void VideoPlayerDone() override;
  void VideoPlayerPause(bool pause) override;
  void VideoPlayerStop() override;
  void VideoPlayerError(const std::string& message) override;

  // Set by the scene builder before Awake; replaced by every PlayContents.
  std::string _contentsFilePath;
  SRAWContentsType _contentsType = SRAWContentsType::None;
  std::shared_ptr<engine::VideoClip> _videoClip;

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  struct Reports;
  struct Extraction;

  engine::Routine _Play(std::string filePath, SRAWContentsType contentType);
  engine::Routine _GetTexture(std::string filePath);
  void PlayVideoFile(const std::string& filePath, engine::RawImage* rawImage);
  void PlayVideoBytes(const std::string& filePath, engine::RawImage* rawImage);
  void ShowImage(engine::RawImage* rawImage);
  void PlayClip(engine::RawImage* rawImage);
  void FindContainer(SRAWContentsType contentsType);
  void OnCallback(bool success, const std::string& message);
  void OnCompletedCallback();

  // The .mpu steps, on a worker (see Extraction).
  static void ExtractMp4(std::shared_ptr<Extraction> extraction);
  // Main thread: removes the last extraction started here if it is still on disk.
  void RemoveLeftExtraction();
  // Any thread: has the main thread start the MP4 and mark it for removal.
  static void PlayVideoContents(std::shared_ptr<Reports> reports, uint64_t play, std::string saveMp4FilePath,
                                engine::Ref<engine::RawImage> rawImage);

  std::shared_ptr<Reports> _reports;  // shared with the background steps of a .mpu play
  std::shared_ptr<engine::Texture> _texture;  // the image shown now; owned here
  engine::Ref<SRAWContainer> _sRawContainer;
  engine::RoutineHandle _playRoutine;
};

}  // namespace UXManager
