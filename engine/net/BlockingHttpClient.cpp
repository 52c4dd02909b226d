/*
 * Performs one blocking GET on a libcurl easy handle made for that call and freed on every return
 * path. Get checks the URL, resolves the CA file and only then sets up the transfer, so a bad URL
 * or an unusable CA file fails before any connection. The body collects in a BodySink on Get's
 * stack, and its truncated flag later tells a deliberate stop from a real write failure.
 */
#include "engine/net/BlockingHttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>

namespace engine {

namespace {

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// The body as it arrives, cut at the caller's limit.
struct BodySink {
  std::string body;
  size_t maxBytes;
  bool truncated = false;
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<BodySink*>(user);
  size_t bytes = size * count;
  // Cannot wrap below zero, since the body never grows past maxBytes. With a limit of 10 and 8
  // bytes held, a chunk of 5 leaves room for 2: those are kept and the transfer ends. A body of
  // exactly 10 bytes is not truncated.
  size_t room = sink->maxBytes - sink->body.size();
  if (bytes > room) {
    sink->body.append(data, room);
    sink->truncated = true;
    return 0;  // ends the transfer: the rest is not wanted
  }
  sink->body.append(data, bytes);
  return bytes;
}

// Seconds to curl's milliseconds; at least 1 ms (0 would mean "no limit").
long Milliseconds(double seconds) {
  constexpr double kWeekSeconds = 7 * 24 * 3600.0;
  // Capping before the conversion keeps the value within a 32-bit long: a week is 604,800,000 ms.
  // 0.0004 s would become 0 and is raised to 1.
  return std::max(1L, long(std::min(seconds, kWeekSeconds) * 1000.0));
}

std::string Lower(std::string text) {
  // The unsigned char parameter matters: tolower is undefined for negative values other than EOF,
  // which a plain char can hold.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Reads one part of a parsed URL; empty when it has none.
std::string UrlPart(CURLU* url, CURLUPart part) {
  char* text = nullptr;
  // curl allocates the text, so it is copied and then released with curl_free.
  if (curl_url_get(url, part, &text, 0) != CURLUE_OK || !text) {
    return {};
  }
  std::string value = text;
  curl_free(text);
  return value;
}

}  // namespace

BlockingHttpClient::BlockingHttpClient() : BlockingHttpClient(HttpSettings::FromConfig()) {}

BlockingHttpClient::BlockingHttpClient(HttpSettings settings) : _settings(std::move(settings)) {}

Result<void> BlockingHttpClient::CheckUrl(std::string_view url) {
  std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
  std::string text(url);
  // The null test must come first, as the last operand uses the handle. Blanks and line breaks are
  // refused here, whatever curl's parser would accept.
  if (!parsed || text.find_first_of(" \t\r\n") != std::string::npos ||
      curl_url_set(parsed.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) {
    return Failure{"malformed URL \"" + text + "\""};
  }
  std::string scheme = Lower(UrlPart(parsed.get(), CURLUPART_SCHEME));
  if (scheme != "http" && scheme != "https") {
    return Failure{"not an http or https URL: \"" + text + "\""};
  }
  if (UrlPart(parsed.get(), CURLUPART_HOST).empty()) {
    return Failure{"URL without a host: \"" + text + "\""};
  }
  return {};
}

Result<BlockingHttpResponse> BlockingHttpClient::Get(const std::string& url, size_t maxBodyBytes) {
  if (Result<void> checked = CheckUrl(url); !checked) {
    return Failure{checked.error()};
  }
  Result<std::filesystem::path> caFile = _bundle.FileFor(_settings.caFile);
  if (!caFile) {
    return Failure{caFile.error()};
  }
  InitCurlOnce();
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  if (!easy) {
    return Failure{"curl could not make a transfer handle"};
  }
  BodySink sink{.body = {}, .maxBytes = maxBodyBytes};
  char errorText[CURL_ERROR_SIZE] = {};
  CURL* e = easy.get();
  bool https = Lower(url.substr(0, 8)) == "https://";
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  // Keeps curl from using signals for its time-outs, which matters as Get may run on any thread.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, https ? "https" : "http,https");
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, Milliseconds(_settings.connectTimeoutSeconds));
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, Milliseconds(_settings.totalTimeoutSeconds));
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  // With an empty path, curl keeps its default CA setting.
  if (!caFile.value().empty()) {
    curl_easy_setopt(e, CURLOPT_CAINFO, caFile.value().c_str());
  }
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, WriteBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &sink);

  CURLcode code = curl_easy_perform(e);
  // Stopping at the limit makes curl report a write error, which counts as success only if the
  // sink caused it.
  if (code != CURLE_OK && !(code == CURLE_WRITE_ERROR && sink.truncated)) {
    // curl may leave the buffer empty, in which case the generic text for the code is used.
    std::string reason = errorText[0] ? errorText : curl_easy_strerror(code);
    return Failure{"GET " + url + " failed: " + reason};
  }
  BlockingHttpResponse response;
  curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &response.statusCode);
  response.body = std::move(sink.body);
  response.truncated = sink.truncated;
  return response;
}

}  // namespace engine
