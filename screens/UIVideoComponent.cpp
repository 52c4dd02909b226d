/*
 * Opens the developer's store page by way of LeaveApp, building the address only when the function
 * handed over runs, and resets the windowed overlay's display time on return, if there is one.
 */
#include "screens/UIVideoComponent.h"

#include "engine/core/World.h"
#include "engine/data/Config.h"
#include "screens/BaseContentsUI.h"
#include "screens/ScreenUtil.h"
#include "services/AdsConfigKeys.h"
#include "services/LeaveApp.h"

namespace UXUI {

void UIVideoComponent::onGooglePlayURL() {
  LeaveApp::Leave("onGooglePlayURL", [] { ScreenUtil::OpenURL(StoreDeveloperUrl(engine::Config::Global())); });
}

void UIVideoComponent::ReturnedToWindowed() {
  if (BaseContentsUI* overlay = engine::FindObjectOfType<BaseContentsUI>()) {
    overlay->ResetDisplayTime(false);
  }
}

}  // namespace UXUI
