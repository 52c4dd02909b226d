#pragma once
// The transport layer of the event-server client: the endpoint names, one record instance per
// report, one HTTP request per call as a routine, and the helpers that turn a finished request
// into a typed result (the record read from the body, or an error text).
//
// Calling order, as KidsUrl uses it: wrap the caller's typed completion with wrapCallback, make
// a completion action that takes the finished request, return Post(...) or Get(...). The
// caller starts the returned routine on one of its components; the request leaves in the
// routine's first step, and the completion action runs in the frame in which the request
// finished.
//
// Typed completion: DoneCallback<T>, called as (record, none) on success, (none, error text) on
// failure, and (none, none) when a successful body cannot be read as the record.
//
// The base URLs and the test package are configuration (services/ServiceConfigKeys.h), read at
// each use. Main thread only, all of it.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "engine/data/JsonRecord.h"
#include "engine/net/WebRequest.h"
#include "services/KidsUrlJson.h"
#include "services/SendAdMobJson.h"
#include "services/SendAppIdJson.h"
#include "services/SendNationJson.h"
#include "services/playCountJson.h"

namespace Nevo {

class KidsUrlApi {
 public:
  // Runs once the request has finished, successfully or not; it may keep the request.
  using RequestDone = std::function<void(const std::shared_ptr<engine::WebRequest>&)>;
  // The typed completion: a record or an error text; both none when a successful body could
  // not be read as the record.
  template <typename T>
  using DoneCallback = std::function<void(std::optional<T>, std::optional<std::string>)>;

  // Base URL of the storage folder (config "storage_host"); ends with "/".
  static std::string HOST();
  // Base URL of the event server (config "event_server"); ends with "/".
  static std::string EVENT_SERVER();
  // A package id kept for tests (config "test_package").
  static std::string TESTPACKAGE();

  // Largest answer body a request reads, in bytes. The answers are small JSON records (a few
  // hundred bytes); a longer body ends the request as soon as it passes this, as a failure with
  // the error "response body is larger than the limit of 1048576 bytes", rather than being
  // read whole and then refused as a record.
  static constexpr size_t kMaxAnswerBytes = size_t{1} << 20;

  static constexpr std::string_view CONTENT_TYPE_JSON = "application/json";
  static constexpr std::string_view KIDSURLJSON = "KidsUrl.json";
  static constexpr std::string_view SENDNATIONCODE = "sendnationcode";
  static constexpr std::string_view SENDAPPID = "sendappid";
  static constexpr std::string_view SENDADMOB = "sendadmob";

  // The last record each operation built; each operation replaces its own before sending.
  static inline KidsUrlJson kidsurljson{};
  static inline SendNationJson sendnatiooncode{};
  static inline SendAppIdJson sendappid{};
  static inline SendAdMobJson sendadmob{};
  static inline playCountJson playCount{};

  // The request routine. Making it sends nothing; starting it sends `method` ("GET" or "POST",
  // compared exactly) to `url` with `data` as a POST's body, and calls `done` (when given)
  // once the request has finished. Any other method ends the routine at once: nothing is
  // sent and `done` is never called.
  static engine::Routine Request(std::string url, std::string method,
                                 std::optional<std::string> data, RequestDone done);

  // Serialises `o` now, as compact JSON in field order, and returns the POST routine.
  template <engine::JsonRecordType T>
  static engine::Routine Post(std::string url, const T& o, RequestDone done) {
    return Request(std::move(url), "POST", engine::ToJson(o), std::move(done));
  }

  // The GET routine: no body, no extra headers.
  static engine::Routine Get(std::string url, RequestDone done);

  // `doneCallback` itself when given, else one that accepts anything and does nothing, so an
  // operation can call it without testing.
  template <typename A, typename B>
  static std::function<void(A, B)> wrapCallback(std::function<void(A, B)> doneCallback) {
    if (doneCallback) {
      return doneCallback;
    }
    return [](A, B) {};
  }

  // True when the request got a complete response with status exactly 200; any other status,
  // 2xx included, and any network-level error are failures.
  static bool requestSucceeded(const engine::WebRequest& request);

  // The body of a finished request read as a T; none, with the parser's message logged at
  // info level, when it cannot be read.
  template <engine::JsonRecordType T>
  static std::optional<T> requestResponse(const engine::WebRequest& request) {
    auto parsed = engine::FromJson<T>(request.text());
    if (!parsed.ok()) {
      engine::Log::Info(parsed.error());
      return std::nullopt;
    }
    return std::move(parsed).value();
  }

  // "[#error] request status code: <code>, data: ======= response: <body>, error: <client's
  // error text> =======" for a finished request; the code is 0 when no response came.
  static std::string requestError(const engine::WebRequest& request);

 private:
  static std::shared_ptr<engine::WebRequest> MakeWebRequest(const std::string& url,
                                                            const std::string& method,
                                                            const std::optional<std::string>& data);
};

}  // namespace Nevo
