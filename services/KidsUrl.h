#pragma once
// The app's client of its event server and of its featured-link file: one static operation per
// exchange. Each fills its record (the static instance in KidsUrlApi), writes its log lines,
// and returns the routine that the caller starts on one of its components; an empty Routine
// (valid() false) when making the request threw, which the caller must not start. Nothing is
// retried, queued or kept for later.
//
// The three reports (SendNationCode, SendAppId, SendAdMob) log their outcome and nothing else.
// PlayCount and GetKidsUrl hand theirs to `doneCallback` (may be empty), called exactly once
// per finished request: (record, none), (none, error text), or (none, none) when a successful
// body could not be read as the record.
//
// Main thread only, all of it.

#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/core/Routine.h"
#include "services/KidsUrlApi.h"

namespace Nevo {

class KidsUrl : public KidsUrlApi {
 public:
  // POSTs the device's country to EVENT_SERVER + "sendnationcode"; logs the status code.
  static engine::Routine SendNationCode(const std::string& os, const std::string& category,
                                        const std::string& appId, const std::string& nationCode);
  // POSTs an app start to EVENT_SERVER + "sendappid"; logs the status code or the error text.
  static engine::Routine SendAppId(const std::string& os, const std::string& category,
                                   const std::string& appId);
  // POSTs an ad shown to EVENT_SERVER + "sendadmob"; logs the status code or the error text.
  static engine::Routine SendAdMob(const std::string& os, const std::string& category,
                                   const std::string& appId);
  // POSTs that episode `no` was played to EVENT_SERVER + "_playCount/playCount" (`os` is
  // always "A") and hands the server's answer to `doneCallback`.
  static engine::Routine PlayCount(const std::string& package, const std::string& identify,
                                   const std::string& season, int32_t no,
                                   DoneCallback<playCountJson> doneCallback);
  // GETs HOST + "KidsUrl.json" and hands its content to `doneCallback`.
  static engine::Routine GetKidsUrl(DoneCallback<KidsUrlJson> doneCallback);

  // True when the machine has a network link that is up: a local area network or the
  // carrier's data network. `sysClassNet` is the kernel's interface list.
  static bool CheckInternet(const std::filesystem::path& sysClassNet = "/sys/class/net");
};

}  // namespace Nevo
