#include "services/KidsUrlApi.h"

#include <utility>

#include "engine/data/Config.h"
#include "services/ServiceConfigKeys.h"

namespace Nevo {

namespace {

// The keys are defined here too, so a caller that forgot to define them before loading still
// reads the defaults instead of an "undefined key" error; defining them again does nothing.
std::string ServiceSetting(std::string_view key) {
  engine::Config& config = engine::Config::Global();
  DefineServiceConfigKeys(config);
  return config.GetString(key);
}

}  // namespace

std::string KidsUrlApi::HOST() { return ServiceSetting(config_keys::kStorageHost); }

std::string KidsUrlApi::EVENT_SERVER() { return ServiceSetting(config_keys::kEventServer); }

std::string KidsUrlApi::TESTPACKAGE() { return ServiceSetting(config_keys::kTestPackage); }

std::shared_ptr<engine::WebRequest> KidsUrlApi::MakeWebRequest(
    const std::string& url, const std::string& method, const std::optional<std::string>& data) {
  if (method != "GET" && method != "POST") {
    return nullptr;
  }
  auto request = std::make_shared<engine::WebRequest>(url, method);
  request->SetDownloadBuffer();
  request->SetBodySizeLimit(kMaxAnswerBytes);
  if (method == "POST") {
    // std::string already holds UTF-8 bytes; they go out unchanged, with no byte-order mark.
    request->SetUploadData(data.value_or(std::string()));
    request->SetRequestHeader("Content-Type", std::string(CONTENT_TYPE_JSON));
    request->SetRequestHeader("Accept", std::string(CONTENT_TYPE_JSON));
  }
  return request;
}

engine::Routine KidsUrlApi::Request(std::string url, std::string method,
                                    std::optional<std::string> data, RequestDone done) {
  std::shared_ptr<engine::WebRequest> request = MakeWebRequest(url, method, data);
  if (!request) {
    co_return;
  }
  engine::AsyncOperation& sent = request->SendWebRequest();
  co_await sent;
  if (done) {
    done(request);
  }
}

engine::Routine KidsUrlApi::Get(std::string url, RequestDone done) {
  return Request(std::move(url), "GET", std::nullopt, std::move(done));
}

bool KidsUrlApi::requestSucceeded(const engine::WebRequest& request) {
  return request.result() == engine::WebRequestResult::Success && request.responseCode() == 200;
}

std::string KidsUrlApi::requestError(const engine::WebRequest& request) {
  std::string body = request.hasDownloadBuffer() ? std::string(request.text()) : std::string();
  return "[#error] request status code: " + std::to_string(request.responseCode()) +
         ", data: ======= response: " + body + ", error: " + request.error() + " =======";
}

}  // namespace Nevo
