/*
 * Start builds a new player from the template and overwrites the shared static reference; a failed
 * load leaves that reference as it was.
 */
#include "video/VideoPlayerTest.h"

#include "engine/core/SceneObject.h"
#include "engine/data/Resources.h"

namespace UXUI {

void VideoPlayerTest::Start() {
  auto prefab = engine::Resources::LoadTemplate(kTemplate);
  if (!prefab) {
    return;  // LoadTemplate has logged the missing template
  }
  engine::SceneObject& instance = engine::Resources::Instantiate(*prefab);
  controller = instance.GetComponent<UXManager::VideoPlayerController>();
}

}  // namespace UXUI
