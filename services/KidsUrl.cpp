/*
 * Builds the POST bodies for the event server and the GET for the link file, and turns finished
 * requests into log lines or typed callbacks. Each POST operation overwrites its static record,
 * has Post serialise it and returns a routine, so nothing has been sent yet when the operation
 * returns. The completion runs later, from the started routine. The try blocks therefore cover
 * only the making of the request; a network failure reaches the completion as a request that did
 * not succeed.
 */
#include "services/KidsUrl.h"

#include <exception>
#include <utility>

#include "engine/core/Log.h"
#include "engine/net/NetworkReachability.h"

namespace Nevo {

namespace {

using engine::Log;
using engine::WebRequest;
using RequestPointer = std::shared_ptr<WebRequest>;

// Gives the bare number as text, such as "200", or "0" when no response came.
std::string StatusText(const WebRequest& request) { return std::to_string(request.responseCode()); }

// The reports that answer nothing: the status code when it worked, the error text when not.
void LogReportOutcome(const RequestPointer& request) {
  // Only status 200 counts as success, so a 204 takes the other branch and logs the longer error
  // text, response body included.
  if (KidsUrlApi::requestSucceeded(*request)) {
    Log::Info(StatusText(*request));
  } else {
    Log::Info(KidsUrlApi::requestError(*request));
  }
}

}  // namespace

engine::Routine KidsUrl::SendNationCode(const std::string& os, const std::string& category,
                                        const std::string& appId, const std::string& nationCode) {
  // Starting from a fresh record keeps values of an earlier call out of any field not set below.
  sendnatiooncode = SendNationJson{};
  sendnatiooncode.os = os;
  sendnatiooncode.category = category;
  sendnatiooncode.appId = appId;
  sendnatiooncode.nationCode = nationCode;
  // Nothing is put between the two parts, so the base has to end with "/".
  const std::string url = EVENT_SERVER() + std::string(SENDNATIONCODE);
  Log::Info("sendnatiooncode.appId" + appId);
  Log::Info("EVENT_SERVER + SENDNATIONCODE : " + url);
  try {
    // Success or not, only the status code is logged.
    RequestDone completion = [](const RequestPointer& request) { Log::Info(StatusText(*request)); };
    // Post turns the record into JSON before it returns, so a later call that overwrites the
    // static record cannot change this body.
    return Post(url, sendnatiooncode, std::move(completion));
  } catch (const std::exception& e) {
    Log::Info(e.what());
    return engine::Routine{};
  }
}

engine::Routine KidsUrl::SendAppId(const std::string& os, const std::string& category,
                                   const std::string& appId) {
  sendappid = SendAppIdJson{};
  sendappid.os = os;
  sendappid.category = category;
  sendappid.appId = appId;
  const std::string url = EVENT_SERVER() + std::string(SENDAPPID);
  Log::Info("sendappid.appId" + appId);
  Log::Info("EVENT_SERVER + SENDAPPID" + url);
  try {
    return Post(url, sendappid, RequestDone(LogReportOutcome));
  } catch (const std::exception& e) {
    Log::Info(e.what());
    return engine::Routine{};
  }
}

engine::Routine KidsUrl::SendAdMob(const std::string& os, const std::string& category,
                                   const std::string& appId) {
  sendadmob = SendAdMobJson{};
  sendadmob.os = os;
  sendadmob.category = category;
  sendadmob.appId = appId;
  const std::string url = EVENT_SERVER() + std::string(SENDADMOB);
  Log::Info("sendadmob.appId" + appId);
  try {
    return Post(url, sendadmob, RequestDone(LogReportOutcome));
  } catch (const std::exception& e) {
    Log::Info(e.what());
    return engine::Routine{};
  }
}

engine::Routine KidsUrl::PlayCount(const std::string& package, const std::string& identify,
                                   const std::string& season, int32_t no,
                                   DoneCallback<playCountJson> doneCallback) {
  // Calling an empty std::function throws, so the wrapper lets the completion call `done`
  // untested.
  DoneCallback<playCountJson> done = wrapCallback(std::move(doneCallback));
  playCount = playCountJson{};
  playCount.package = package;
  playCount.identify = identify;
  playCount.os = "A";
  playCount.season = season;
  playCount.no = no;
  const std::string url = EVENT_SERVER() + "_playCount/playCount";
  Log::Info("EVENT_SERVER _playCount/playCount : " + url);
  try {
    // `done` is captured by value because the completion outlives this call.
    RequestDone completion = [done](const RequestPointer& request) {
      if (requestSucceeded(*request)) {
        done(requestResponse<playCountJson>(*request), std::nullopt);
        return;
      }
      // The callback gets the full error text; the log line after it holds only the status code.
      done(std::nullopt, requestError(*request));
      Log::Info(StatusText(*request));
    };
    return Post(url, playCount, std::move(completion));
  } catch (const std::exception& e) {
    Log::Info(e.what());
    return engine::Routine{};
  }
}

engine::Routine KidsUrl::GetKidsUrl(DoneCallback<KidsUrlJson> doneCallback) {
  // Declared outside the try so that the catch block can report through it too.
  DoneCallback<KidsUrlJson> done = wrapCallback(std::move(doneCallback));
  try {
    RequestDone completion = [done](const RequestPointer& request) {
      if (requestSucceeded(*request)) {
        done(requestResponse<KidsUrlJson>(*request), std::nullopt);
      } else {
        done(std::nullopt, requestError(*request));
      }
    };
    return Get(HOST() + std::string(KIDSURLJSON), std::move(completion));
  } catch (const std::exception& e) {
    Log::Info(e.what());
    // Runs before this function returns, so the caller's callback must be ready to be called
    // during the call itself.
    done(std::nullopt, std::string(e.what()));
    return engine::Routine{};
  }
}

bool KidsUrl::CheckInternet(const std::filesystem::path& sysClassNet) {
  switch (engine::ReadNetworkReachability(sysClassNet)) {
    case engine::NetworkReachability::NotReachable:
      return false;
    case engine::NetworkReachability::ReachableViaCarrierDataNetwork:
    case engine::NetworkReachability::ReachableViaLocalAreaNetwork:
      return true;
  }
  // Reached only by a value outside the enumerators above, which counts as no connection.
  return false;
}

}  // namespace Nevo
