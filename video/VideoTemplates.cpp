/*
 * Registers the player template under the same constant that VideoPlayerTest::Start loads, so both
 * paths match.
 */
#include "video/VideoTemplates.h"

#include "engine/core/SceneObject.h"
#include "engine/data/Resources.h"
#include "video/VideoPlayerController.h"
#include "video/VideoPlayerTest.h"

namespace UXManager {

void RegisterVideoTemplates() {
  engine::Resources::RegisterTemplate(UXUI::VideoPlayerTest::kTemplate, [](engine::SceneObject& root) {
    // VideoPlayerTest::Start looks up this component on the new instance.
    root.AddComponent<VideoPlayerController>();
  });
}

}  // namespace UXManager
