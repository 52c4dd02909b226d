// .mpu unpacking through the contents player: any bytes as a .mpu file in a scratch folder,
// played with SRAWManager::PlayContents as the play screen plays one. The player reads it on a
// worker, writes everything after the 512-byte header to the .mp4 path next to it, and has the
// video manager prepare that file (FFmpeg on its own threads) and delete it.
//
// Whatever the bytes: the loaded callback comes exactly once and in bounded time; it is false
// for a file shorter than the header; the .mpu is left as it was; and once the play is
// released nothing else is left in the folder (no extraction, no partial file), so the next
// play of the same name cannot pick up a stale one.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/media/VideoPlayer.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "video/SRAWContainer.h"
#include "video/SRAWManager.h"
#include "video/VideoPlayerManager.h"

namespace {

using fuzz_support::Check;
using UXManager::SRAWManager;

// Longest wall time one input may take to report; beyond it the input is kept as a hang.
constexpr auto kReportLimit = std::chrono::seconds(20);

engine::Runtime* gRuntime = nullptr;

// The play scene's part that shows contents: a raw image inside an SRAWContainer.
void MakeContainer() {
  auto& canvas = engine::SceneObject::Create("Canvas");
  auto& picture = engine::SceneObject::Create("Picture");
  picture.transform().SetParent(&canvas.transform(), false);
  picture.AddComponent<engine::RectTransform>().SetSizeDelta({32, 24});
  auto& container = canvas.AddComponent<UXManager::SRAWContainer>();
  container._rawImage = &picture.AddComponent<engine::RawImage>();
}

// Runs frames that advance no time until `done` holds; false when the limit passed first.
template <typename Done>
bool PumpUntil(const Done& done) {
  auto deadline = std::chrono::steady_clock::now() + kReportLimit;
  while (!done()) {
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      return false;
    }
    gRuntime->Events().WaitUntil(now + std::chrono::milliseconds(1));
    gRuntime->Step(0.0);
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);  // no sound card needed for a video with sound
  fuzz_support::QuietLog();
  gRuntime = new engine::Runtime(engine::Runtime::Options{.manualClock = true});  // lives for the run
  MakeContainer();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes = fuzz_support::AsText(data, size);
  const std::filesystem::path& folder = fuzz_support::EmptyScratch();
  const std::filesystem::path mpu = folder / "contents.mpu";
  fuzz_support::WriteFileOrDie(mpu, bytes);

  auto loadedCalls = std::make_shared<std::atomic<int>>(0);
  auto loaded = std::make_shared<std::atomic<bool>>(false);
  SRAWManager& contents = *SRAWManager::Instance();
  contents.PlayContents(
      mpu.string(),
      [loadedCalls, loaded](bool success) {
        *loaded = success;
        ++*loadedCalls;
      },
      nullptr);
  Check(PumpUntil([&] { return *loadedCalls > 0; }), "the loaded callback comes in bounded time");
  gRuntime->StepFrames(2, 0.0);  // a prepared video starts; a late report would arrive here
  contents.Release();
  // Release stops only a video that has started; ending the player's playback as well joins
  // its threads, so that none runs on into the next input (or into a leak check).
  UXManager::VideoPlayerManager::Instance()->GetComponent<engine::VideoPlayer>()->Stop();
  gRuntime->StepFrames(2, 0.0);

  Check(*loadedCalls == 1, "the loaded callback comes exactly once, not " + std::to_string(*loadedCalls));
  if (size < static_cast<size_t>(UXManager::VideoPlayerManager::SkipMpuHeader)) {
    Check(!*loaded, "a file shorter than its header does not load");
  }
  Check(fuzz_support::ReadFileOrDie(mpu) == bytes, "the .mpu is left as it was");
  std::string left = fuzz_support::ListFolder(folder);
  Check(left == "contents.mpu", "only the .mpu is left, not: " + left);
  return 0;
}
