#pragma once
// UrlOpener: hands a URL to the system, which opens it in the application registered for its
// scheme (a browser for http(s), the mail app for mailto:). The Linux backend is XdgUrlOpener;
// FakeUrlOpener records the URLs. Reached through Platform::Current().urlOpener().

#include <functional>
#include <string>

#include "engine/core/Result.h"

namespace engine {

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  // Any thread. Starts opening `url`. A failure that is known at once (an empty URL, a launcher
  // that cannot be started) is returned and logged; one that comes later (the launcher exits
  // with an error) is only logged. Every logged failure names the URL.
  virtual Result<void> Open(const std::string& url) = 0;
  // Any thread. The same, and `onLateFailure` is called once, on a thread of the opener's, when
  // the failure comes after Open has returned (the launcher exits with an error). An opener that
  // cannot tell a later failure never calls it.
  virtual Result<void> Open(const std::string& url, std::function<void()> onLateFailure) {
    (void)onLateFailure;
    return Open(url);
  }
  // Any thread. Whether the desktop has an application for links of `scheme` ("appstream"):
  // the store buttons open the software centre when it has one.
  virtual bool HasSchemeHandler(const std::string& scheme) = 0;
};

}  // namespace engine
