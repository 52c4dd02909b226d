#pragma once
// UXManager::SRAWContainer: the play scene's holder of the raw image that shows the contents, and
// of the objects switched on when a video starts. It observes the video manager from its
// creation to its destruction and reacts to every video the manager starts, not only to the
// contents player's.
//
// The fields are set by the scene builder before Awake. Main thread only.

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/ui/RawImage.h"
#include "foundation/ComponentMembers.h"
#include "video/SRAWContentsType.h"
#include "video/VideoPlayerManager.h"

namespace UXManager {

class SRAWContainer : public engine::Behaviour, public VideoPlayerManager::Observer {
 public:
  ENGINE_CLONEABLE(SRAWContainer)

  // Stores the type of the contents last given to the container; nothing else reads it here.
  void SetContentsType(SRAWContentsType contentsType) { _contentsType = contentsType; }
  SRAWContentsType contentsType() const { return _contentsType; }
  engine::RawImage* GetRawImage() const { return _rawImage.get(); }

  void VideoPlayerPrepare() override;
  void VideoPlayerPlay() override;
  void VideoPlayerDone() override {}
  void VideoPlayerPause(bool) override {}
  void VideoPlayerStop() override {}
  void VideoPlayerError(const std::string&) override {}

  // Set in the scene builder.
  engine::Ref<engine::RawImage> _rawImage;           // where the contents are shown
  engine::Ref<engine::SceneObject> _videoComponent;  // on when a video starts, off at destruction
  engine::Ref<engine::SceneObject> _extraComponent;  // on when a video starts

  UX_MEMBERS(SRAWContainer, void, UX_FIELD(_rawImage), UX_FIELD(_videoComponent), UX_FIELD(_extraComponent),
             UX_PROPERTY(contentsType, &SRAWContainer::contentsType, &SRAWContainer::SetContentsType));

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  SRAWContentsType _contentsType = SRAWContentsType::None;
};

}  // namespace UXManager
