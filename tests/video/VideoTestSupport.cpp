#include "VideoTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "engine/core/Transform.h"
#include "engine/media/VideoPlayer.h"
#include "engine/ui/RectTransform.h"
#include "video/VideoPlayerController.h"
#include "support/FramePump.h"

namespace video_test {

namespace {
// SDL's null audio driver for machines without a sound card; a value from the environment is
// kept.
const bool kDummyAudio = [] {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  return true;
}();
}  // namespace

size_t RecordingObserver::Count(const std::string& event) const {
  return static_cast<size_t>(std::count(events.begin(), events.end(), event));
}

void RecordingObserver::Add(const std::string& event) {
  events.push_back(event);
  if (shared) {
    shared->push_back(_name + ":" + event);
  }
  if (onEvent) {
    onEvent(event);
  }
}

VideoTest::VideoTest() {
  (void)kDummyAudio;
  setenv("XDG_CACHE_HOME", cacheHome.path().c_str(), 1);
}

VideoTest::~VideoTest() {
  UXManager::VideoPlayerManager::SetEndOfEpisodeHandler(nullptr);
  UXManager::VideoPlayerController::_curVideoNumber = 0;
}

UXManager::VideoPlayerManager& VideoTest::Manager() { return *UXManager::VideoPlayerManager::Instance(); }

engine::VideoPlayer& VideoTest::Player() { return *Manager().GetComponent<engine::VideoPlayer>(); }

UXManager::SRAWContainer& VideoTest::MakeContainer() {
  auto& canvas = engine::SceneObject::Create("Canvas");
  auto& picture = engine::SceneObject::Create("Picture");
  picture.transform().SetParent(&canvas.transform(), false);
  picture.AddComponent<engine::RectTransform>().SetSizeDelta({64, 48});
  rawImage = &picture.AddComponent<engine::RawImage>();
  videoComponent = &engine::SceneObject::Create("VideoComponent");
  videoComponent->SetActive(false);
  auto& container = canvas.AddComponent<UXManager::SRAWContainer>();
  container._rawImage = rawImage;
  container._videoComponent = videoComponent;
  return container;
}

bool VideoTest::RunUntil(const std::function<bool()>& done, double dt, std::chrono::milliseconds limit) {
  return testing_support::PumpUntil(runtime, done, [&] { runtime.Step(dt); }, limit);
}

std::filesystem::path VideoTest::Clip(int frames) {
  media_test::ClipSpec clipSpec;
  clipSpec.frames = frames;
  return media_test::SharedClip(clipSpec);
}

std::filesystem::path VideoTest::CopyOfClip(const std::string& name, int frames) {
  std::filesystem::path file = temp / name;
  std::filesystem::copy_file(Clip(frames), file, std::filesystem::copy_options::overwrite_existing);
  return file;
}

std::filesystem::path VideoTest::WriteMpu(const std::filesystem::path& file, int frames) {
  std::string header(kMpuHeaderBytes, 'H');
  WriteBytes(file, header + ReadBytes(Clip(frames)));
  return file;
}

void VideoTest::WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string VideoTest::ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> VideoTest::FilesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

int VideoTest::ShownNumber() const {
  if (!rawImage || !rawImage->texture()) {
    return -2;
  }
  return media_test::ReadFrameNumber(*rawImage->texture());
}

}  // namespace video_test
