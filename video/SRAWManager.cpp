/*
 * Plays one piece of contents at a time. The PlayContents forms end in the general one, which
 * stores callbacks and contents; Play() then starts the _Play routine, which releases what went
 * before and branches by type. Images are loaded and reported there, while videos go to
 * VideoPlayerManager, whose events come back through the observer methods. A .mpu takes a detour:
 * a worker extracts it and the main thread starts the result. The shared Reports object ties these
 * steps together: its play number rises with each new play or release, and a step holding an older
 * number calls no callback.
 */
#include "video/SRAWManager.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/ThreadPool.h"
#include "engine/core/TypeName.h"
#include "engine/core/World.h"
#include "engine/media/VideoClip.h"
#include "engine/net/WebRequest.h"
#include "engine/render/Texture.h"
#include "engine/ui/RawImage.h"
#include "foundation/MainThreadInvoke.h"
#include "foundation/UXFunction.h"

namespace UXManager {

using engine::Log;
namespace fs = std::filesystem;

// What the callbacks of the current play and the play flags need, shared with the background
// steps of a .mpu play so that they stay valid whatever happens to the manager meanwhile.
struct SRAWManager::Reports {
  std::mutex lock;  // guards the callbacks and play
  LoadedCallback loadedCallback;
  CompletedCallback completedCallback;
  uint64_t play = 0;  // the number of the current play; reports of older ones are dropped

  // Atomic because Playing() reads without the lock from any thread, while Loaded() may write both
  // flags from the extraction worker.
  std::atomic<bool> loading{false};
  std::atomic<bool> playing{false};

  // The extraction handed to the video manager last, until it is found removed (main thread).
  struct ExtractedFile {
    // A path alone can come to name another file, so the device and inode recorded with it tell
    // whether the extracted file is still the one there.
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
  };
  std::optional<ExtractedFile> extracted;

  // A new play: its callbacks replace the old ones. Returns its number.
  uint64_t Begin(LoadedCallback loaded, CompletedCallback completed) {
    // Callbacks of the former play that were not called yet are overwritten here and are never
    // called.
    std::lock_guard guard(lock);
    loadedCallback = std::move(loaded);
    completedCallback = std::move(completed);
    return ++play;
  }
  // Takes a new number but keeps the callbacks, so work under way is cut off while the play being
  // set up can still report. For a first play, Begin gives 1, Play() 2 and the Release() inside
  // _Play 3; an extraction then carries 3, and the next Begin makes it outdated with 4.
  uint64_t Restart() {
    std::lock_guard guard(lock);
    return ++play;
  }
  // Off the main thread the answer may be outdated as soon as the lock is released. It serves
  // there as a cancel signal, and the main thread asks again before it starts a video.
  bool IsCurrent(uint64_t which) {
    std::lock_guard guard(lock);
    return which == play;
  }

  // The loaded report of play `which`: the message as an error line, then the loaded callback
  // once. The callback is dropped when a newer play has begun.
  void Loaded(uint64_t which, bool success, const std::string& message) {
    // Logged before the number is checked, so a failure of an overtaken play still leaves its
    // error line although its callback is dropped.
    if (!message.empty()) {
      Log::Error(message);
    }
    LoadedCallback callback;
    {
      // The check and the flag writes share one lock, so a late worker report cannot pass the
      // check and then overwrite the flags of a play begun in between.
      std::lock_guard guard(lock);
      if (which != play) {
        return;
      }
      // Taking the callback out makes it fire once: when a prepared video fails later, the second
      // report finds none and only changes the flags.
      callback = std::exchange(loadedCallback, nullptr);
      loading = success;  // what Show() asks: loaded contents are ready to be revealed
      playing = success;
    }
    // Called after the lock is released: a callback may start the next play, and Begin() would
    // then lock the same non-recursive mutex on this thread.
    if (callback) {
      callback(success);
    }
  }
  // For reports that carry no number of their own. Its caller is on the main thread, where plays
  // begin, so the number cannot change between reading and checking it.
  void Loaded(bool success, const std::string& message) { Loaded(CurrentPlay(), success, message); }

  // Hands the callback out instead of calling it under the lock, so that it may start a new play;
  // a second call returns an empty one.
  CompletedCallback TakeCompleted() {
    std::lock_guard guard(lock);
    return std::exchange(completedCallback, nullptr);
  }
  uint64_t CurrentPlay() {
    std::lock_guard guard(lock);
    return play;
  }
};

// One .mpu extraction, carried from the copy to the rename on a worker.
struct SRAWManager::Extraction {
  std::shared_ptr<Reports> reports;
  uint64_t play = 0;
  std::string mpuPath;
  std::string mp4Path;  // named in the failure report
  // The worker only passes this along; it is resolved with get() on the main thread when the video
  // starts.
  engine::Ref<engine::RawImage> rawImage;
};

namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative values, which
// bytes above 127 become where char is signed.
std::string LowerAscii(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Keeps the dot, as the extension lists do: "Movie.MP4" gives ".mp4", and a name without an
// extension gives an empty string, which Contains compares as it is.
std::string LowerExtension(const std::string& path) { return LowerAscii(fs::path(path).extension().string()); }

template <size_t N>
bool Contains(const std::array<std::string_view, N>& list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// `path` still names the file identified by `device` and `inode`.
bool SameFile(const std::string& path, dev_t device, ino_t inode) {
  // lstat does not follow a symbolic link, so a link put at this path counts as a different file.
  // Inode numbers are unique only within one device, hence both are compared; a missing file gives
  // false.
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && info.st_dev == device && info.st_ino == inode;
}

std::string ClipText(const std::shared_ptr<engine::VideoClip>& clip) {
  if (!clip) {
    return "null";
  }
  return clip->name + " (" + engine::TypeName<engine::VideoClip>() + ")";
}

}  // namespace

SRAWManager::SRAWManager() : _reports(std::make_shared<Reports>()) {}

// ---------------------------------------------------------------------------------------------
// Lifecycle

void SRAWManager::Awake() {
  UXFunction::SetKeepAcrossScenes(this);
  // Starts what the scene builder set, with no callbacks; Loaded() and OnCompletedCallback() skip
  // empty ones.
  PlayContents();
}

void SRAWManager::OnDestroy() {
  if (VideoPlayerManager::CheckInstance()) {
    VideoPlayerManager::Instance()->UnregisterObserver(this);
  }
  _reports->Restart();  // nothing still under way reports any more; an extraction ends
  RemoveLeftExtraction();
}

bool SRAWManager::Playing() const { return _reports->playing; }

// ---------------------------------------------------------------------------------------------
// Choosing the contents

void SRAWManager::PlayContents() {
  if (_contentsType == SRAWContentsType::None) {
    return;
  }
  if (!_contentsFilePath.empty()) {
    PlayContents(_contentsFilePath, nullptr, nullptr);
  } else if (_videoClip) {
    PlayContents(_videoClip, nullptr, nullptr);
  }
}

void SRAWManager::PlayContents(const std::string& contentsFilePath, LoadedCallback loadedCallback,
                               CompletedCallback completedCallback) {
  bool video = Contains(VideoPlayerManager::SupportVideoExtensions, LowerExtension(contentsFilePath));
  // Contents takes a copy of the path. That matters when the argument is _contentsFilePath itself,
  // which the general form assigns to.
  PlayContents(Contents(contentsFilePath), video ? SRAWContentsType::Video : SRAWContentsType::Image,
               std::move(loadedCallback), std::move(completedCallback));
}

void SRAWManager::PlayContents(std::shared_ptr<engine::VideoClip> videoClip, LoadedCallback loadedCallback,
                               CompletedCallback completedCallback) {
  PlayContents(Contents(std::move(videoClip)), SRAWContentsType::VideoClip, std::move(loadedCallback),
               std::move(completedCallback));
}

void SRAWManager::PlayContents(Contents contents, SRAWContentsType contentsType, LoadedCallback loadedCallback,
                               CompletedCallback completedCallback) {
  // Comes first so that a refusal further down reaches the callbacks of this call, not those of
  // the play before.
  _reports->Begin(std::move(loadedCallback), std::move(completedCallback));
  _contentsType = contentsType;
  FindContainer(contentsType);
  Log::Info("PlayContents contentsFilePath: " + _contentsFilePath +
            ", contentsType: " + SRAWContentsTypeName(contentsType));
  const std::string* path = std::get_if<std::string>(&contents);
  switch (contentsType) {
    case SRAWContentsType::Image:
      _contentsFilePath = path ? *path : std::string();
      break;
    case SRAWContentsType::Video: {
      _contentsFilePath = path ? *path : std::string();
      std::string extension = LowerExtension(_contentsFilePath);
      if (!Contains(VideoPlayerManager::SupportVideoExtensions, extension) &&
          !Contains(SupportImageExtensions, extension)) {
        OnCallback(false, "video contents does not support file format: " + _contentsFilePath);
        return;
      }
      // A .mpu arrives as Video, chosen by its extension; the stored type changes here so that
      // Play() sends it through the extraction.
      if (extension == VideoPlayerManager::MpuExtension) {
        _contentsType = SRAWContentsType::VideoBytes;
      }
      break;
    }
    case SRAWContentsType::VideoClip: {
      auto* clip = std::get_if<std::shared_ptr<engine::VideoClip>>(&contents);
      _videoClip = clip ? *clip : nullptr;
      Log::Info("PlayContents _videoClip: " + ClipText(_videoClip));
      break;
    }
    default:
      break;
  }
  Play();
}

void SRAWManager::FindContainer(SRAWContentsType contentsType) {
  if (!_sRawContainer) {
    _sRawContainer = engine::FindObjectOfType<SRAWContainer>();
    if (!_sRawContainer) {
      Log::Error("_sRawContainer is null.");
      return;
    }
  }
  _sRawContainer->SetContentsType(contentsType);
}

void SRAWManager::Play() {
  // Only the field that belongs to the type counts: a clip left from an earlier play does not make
  // an empty video path playable.
  bool missing = _contentsType == SRAWContentsType::VideoClip ? !_videoClip : _contentsFilePath.empty();
  if (missing) {
    OnCallback(false, "");
    return;
  }
  _reports->Restart();
  StopRoutine(_playRoutine);  // its reports would belong to the play this one replaces
  _playRoutine = StartRoutine(_Play(_contentsFilePath, _contentsType));
}

// ---------------------------------------------------------------------------------------------
// The play routine

engine::Routine SRAWManager::_Play(std::string filePath, SRAWContentsType contentType) {
  // Runs before any loading: it raises the play number, which PlayVideoBytes reads afterwards, and
  // drops the old texture before _texture is filled again. The routine owns its copy of filePath,
  // since a later PlayContents may change the member while it waits.
  Release();
  SRAWContainer* container = _sRawContainer.get();
  bool known = contentType == SRAWContentsType::Video || contentType == SRAWContentsType::VideoBytes ||
               contentType == SRAWContentsType::Image || contentType == SRAWContentsType::VideoClip;
  if (!known) {
    OnCallback(false, "RAW contents does not support: " + SRAWContentsTypeName(contentType));
    co_await engine::NextFrame();
    co_return;
  }
  if (!container) {
    Log::Error("_sRawContainer is null.");
    co_return;
  }
  engine::RawImage* rawImage = container->GetRawImage();
  if (contentType == SRAWContentsType::Image) {
    // A streamed image spans frames, a local one loads within this one. Both leave their result in
    // _texture, where null means failure.
    if (UXFunction::IsStreaming(filePath)) {
      co_await _GetTexture(filePath);
    } else {
      _texture = UXFunction::LoadTexture(filePath);
    }
    if (!_texture) {
      OnCallback(false, "texture is null: " + filePath);
      co_return;
    }
    SRAWContainer* shown = _sRawContainer.get();  // looked up again: the download took frames
    ShowImage(shown ? shown->GetRawImage() : nullptr);
  } else if (contentType == SRAWContentsType::VideoClip) {
    if (!_videoClip) {
      Log::Error("_videoClip is null.");
      co_return;
    }
    PlayClip(rawImage);
  } else if (contentType == SRAWContentsType::Video) {
    PlayVideoFile(filePath, rawImage);
  } else {
    PlayVideoBytes(filePath, rawImage);
  }
  co_await engine::NextFrame();
}

engine::Routine SRAWManager::_GetTexture(std::string filePath) {
  std::shared_ptr<engine::WebRequest> request = engine::WebRequest::GetTexture(filePath);
  co_await request->SendWebRequest();
  engine::WebRequestResult result = request->result();
  // Any other result leaves the decision to texture(): if that is null, _Play reports the failure.
  if (result == engine::WebRequestResult::ConnectionError || result == engine::WebRequestResult::ProtocolError) {
    Log::Error(request->error());
    _texture = nullptr;
  } else {
    _texture = request->texture();
  }
}

void SRAWManager::ShowImage(engine::RawImage* rawImage) {
  if (rawImage) {
    rawImage->SetColor(engine::Color::White());
    rawImage->SetTexture(_texture);
    rawImage->SetEnabled(false);  // hidden until Show()
  }
  _reports->loading = true;
  // Reported last, with the texture in place, because the loaded callback may call Show() at once.
  OnCallback(true, "");
}

void SRAWManager::PlayClip(engine::RawImage* rawImage) {
  if (rawImage) {
    rawImage->SetColor(engine::Color::White());
  }
  VideoPlayerManager* manager = VideoPlayerManager::Instance();
  Log::Info("================= error 77777777 :" + manager->sceneObject().name() + " (" +
            engine::TypeName<VideoPlayerManager>() + ")");
  // Release() unregistered this object at the start of the routine. It must observe again before
  // PlayVideo, so that no event of the new video is missed.
  manager->RegisterObserver(this);
  manager->PlayVideo(_videoClip, false, rawImage, true);
}

void SRAWManager::PlayVideoFile(const std::string& filePath, engine::RawImage* rawImage) {
  if (rawImage) {
    rawImage->SetColor(engine::Color::White());
  }
  VideoPlayerManager* manager = VideoPlayerManager::Instance();
  // Nothing is reported here; the loaded callback waits for VideoPlayerPrepare or
  // VideoPlayerError.
  manager->RegisterObserver(this);
  manager->PlayVideo(filePath, false, rawImage, true);
}

void SRAWManager::PlayVideoBytes(const std::string& filePath, engine::RawImage* rawImage) {
  if (rawImage) {
    rawImage->SetColor(engine::Color::White());
  }
  VideoPlayerManager::Instance()->RegisterObserver(this);
  UXUtil::MainThreadInvoke::Instance();  // made here, on the main thread, before a worker needs it
  auto extraction = std::make_shared<Extraction>();
  extraction->reports = _reports;
  // Read after the Release() in _Play, so this is the number that stays current until the next
  // play or release.
  extraction->play = _reports->CurrentPlay();
  extraction->mpuPath = filePath;
  extraction->mp4Path = MpuToMp4Path(filePath);
  extraction->rawImage = rawImage;
  ExtractMp4(std::move(extraction));
}

// ---------------------------------------------------------------------------------------------
// .mpu extraction (a worker)

void SRAWManager::ExtractMp4(std::shared_ptr<Extraction> extraction) {
  // The task holds the extraction, and through it Reports, but not the manager, which may be
  // destroyed while the copy runs.
  engine::ThreadPool::Shared().Submit([extraction = std::move(extraction)] {
    std::shared_ptr<Reports> reports = extraction->reports;
    uint64_t play = extraction->play;
    MpuExtraction::Result result =
        MpuExtraction::Run(extraction->mpuPath, [&reports, play] { return !reports->IsCurrent(play); });
    switch (result.outcome) {
      case MpuExtraction::Outcome::Extracted:
        PlayVideoContents(reports, play, result.path.string(), extraction->rawImage);
        break;
      case MpuExtraction::Outcome::ReadFailed:
        reports->Loaded(play, false, "read file failed: " + extraction->mpuPath);
        break;
      case MpuExtraction::Outcome::SaveFailed:
        // Names the path beside the .mpu, "/a/b.mp4" for "/a/b.mpu", even when the cache folder
        // was tried as well.
        reports->Loaded(play, false, "save file failed: " + extraction->mp4Path);
        break;
      case MpuExtraction::Outcome::Cancelled:
        break;  // a newer play, a Release or the end of the manager: nobody waits for this one
    }
  });
}

void SRAWManager::PlayVideoContents(std::shared_ptr<Reports> reports, uint64_t play, std::string saveMp4FilePath,
                                    engine::Ref<engine::RawImage> rawImage) {
  UXUtil::MainThreadInvoke* invoke = UXUtil::MainThreadInvoke::Instance();
  if (!invoke) {
    return;
  }
  auto start = [reports = std::move(reports), play, path = std::move(saveMp4FilePath), rawImage] {
    // Runs on the main thread, where plays begin and end, so the answer holds for the rest of this
    // function.
    if (!reports->IsCurrent(play)) {
      std::error_code error;
      fs::remove(path, error);  // a newer play has begun: this extraction is nobody's now
      return;
    }
    struct stat info {};
    // Recorded before PlayVideo, since the video manager deletes the file once it is prepared and
    // its identity could not be read after that.
    if (::lstat(path.c_str(), &info) == 0) {
      reports->extracted = Reports::ExtractedFile{path, info.st_dev, info.st_ino};
    }
    VideoPlayerManager* manager = VideoPlayerManager::Instance();
    manager->PlayVideo(path, false, rawImage.get(), true);
    manager->SetAutoRemoveFile(true);
  };
  invoke->Add(std::move(start), "PlayVideoContents");
}

// ---------------------------------------------------------------------------------------------
// Reports, release, show

void SRAWManager::OnCallback(bool success, const std::string& message) { _reports->Loaded(success, message); }

void SRAWManager::OnCompletedCallback() {
  Log::Info("OnCompleteCallback!!!");
  if (CompletedCallback callback = _reports->TakeCompleted()) {
    callback();
  }
}

// Leaves the callbacks stored, because _Play calls this after Begin() and still has to report to
// them. An extraction whose start is still queued is not in `extracted` yet; the new number makes
// that queued step remove its own file.
void SRAWManager::Release() {
  VideoPlayerManager* manager = VideoPlayerManager::Instance();
  manager->StopVideo();
  manager->UnregisterObserver(this);
  _reports->Restart();  // an extraction under way ends and reports nothing
  RemoveLeftExtraction();
  if (_texture) {
    SRAWContainer* container = _sRawContainer.get();
    engine::RawImage* rawImage = container ? container->GetRawImage() : nullptr;
    // Cleared only if it still shows this texture; one set by other code stays.
    if (rawImage && rawImage->texture() == _texture) {
      rawImage->SetTexture(nullptr);  // the image is gone, so nothing may show it
    }
    _texture = nullptr;
  }
}

void SRAWManager::RemoveLeftExtraction() {
  // Emptied as it is read, so a second call, such as OnDestroy after Release(), finds nothing to
  // remove.
  std::optional<Reports::ExtractedFile> extracted = std::exchange(_reports->extracted, std::nullopt);
  // The manager removes it once prepared; one that never got there (stopped, replaced) goes here,
  // unless its name has come to hold another file meanwhile.
  if (extracted && SameFile(extracted->path, extracted->device, extracted->inode)) {
    std::error_code error;
    fs::remove(extracted->path, error);
  }
}

void SRAWManager::Show() {
  if (!_reports->loading) {
    Log::Error("did not loaded.");
  }
  if (_contentsType == SRAWContentsType::Video) {
    VideoPlayerManager::Instance()->Play();
  } else if (_contentsType == SRAWContentsType::Image) {
    // Undoes the hiding done in ShowImage; without a container or raw image nothing happens.
    SRAWContainer* container = _sRawContainer.get();
    if (engine::RawImage* rawImage = container ? container->GetRawImage() : nullptr) {
      rawImage->SetEnabled(true);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Video manager events

void SRAWManager::VideoPlayerPrepare() {
  _reports->loading = true;
  OnCallback(true, "");
}

void SRAWManager::VideoPlayerPlay() { _reports->playing = true; }

void SRAWManager::VideoPlayerDone() {
  // The flags are cleared before the completed callback runs: if it starts the next play, clearing
  // them afterwards could wipe out what that play has set.
  _reports->loading = false;
  _reports->playing = false;
  OnCompletedCallback();
}

void SRAWManager::VideoPlayerPause(bool) {}

// A stop is not a completion: the completed callback is not called and stays stored until the next
// Begin() replaces it.
void SRAWManager::VideoPlayerStop() {
  _reports->loading = false;
  _reports->playing = false;
}

// Before the video is prepared this gives the loaded callback false; afterwards that callback is
// spent and only the flags change. The empty message means no error line is written here.
void SRAWManager::VideoPlayerError(const std::string&) {
  _reports->loading = false;
  _reports->playing = false;
  OnCallback(false, "");
}

}  // namespace UXManager
