/*
 * Turns one Transfer into a configured curl easy handle, gathers the response through curl's
 * callbacks and packs the outcome into a TransferResult. Create builds the object and runs the
 * configuration steps, stopping at the first failure. While the handle is driven, curl calls
 * OnHeader, OnBody and OnProgress with the object's address, and they fill _result or abort.
 * Finish then reads the status, settles the error text or decodes an image, and moves the result
 * out, so it must be called just once per object.
 */
#include "engine/net/CurlTransfer.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>
#include <string>

#include "engine/render/Texture.h"

namespace engine {

namespace {

// Sets options one after another and remembers the first one curl refused.
class OptionSetter {
 public:
  explicit OptionSetter(CURL* easy) : _easy(easy) {}

  // The value goes on to a variadic C function, so callers must pass the exact type curl reads for
  // the option: 1L rather than 1, curl_off_t for the LARGE ones. After a failure later calls do
  // nothing, which keeps _option naming the refused one.
  template <typename T>
  OptionSetter& operator()(CURLoption option, T value) {
    if (_failure == CURLE_OK) {
      _failure = curl_easy_setopt(_easy, option, value);
      _option = option;
    }
    return *this;
  }

  Result<void> result() const {
    if (_failure == CURLE_OK) {
      return {};
    }
    return Failure{"curl refused option " + std::to_string(int(_option)) + ": " +
                   curl_easy_strerror(_failure)};
  }

 private:
  CURL* _easy;
  CURLcode _failure = CURLE_OK;
  CURLoption _option{};
};

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

bool IsHttpsUrl(std::string_view url) {
  constexpr std::string_view kScheme = "https://";
  return url.size() >= kScheme.size() && EqualsIgnoringCase(url.substr(0, kScheme.size()), kScheme);
}

// Seconds to curl's milliseconds; at least 1 ms (0 would mean "no limit") and at most a week.
long Milliseconds(double seconds) {
  constexpr double kWeekSeconds = 7 * 24 * 3600.0;
  // Capping before the multiplication keeps the product within a long. 2.5 gives 2500, while
  // 0.0004 gives 0.4, is cut to 0 and raised to 1.
  return std::max(1L, long(std::min(seconds, kWeekSeconds) * 1000.0));
}

std::string_view Trim(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n";
  size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) {
    return {};
  }
  size_t last = text.find_last_not_of(kSpace);
  return text.substr(first, last - first + 1);
}

}  // namespace

CurlTransfer::CurlTransfer(std::shared_ptr<Transfer> transfer)
    : _transfer(std::move(transfer)), _easy(curl_easy_init()) {}

// The handle goes first because it refers to the header list until it is cleaned up. A handle
// added to a multi must be removed from it before this runs.
CurlTransfer::~CurlTransfer() {
  if (_easy) {
    curl_easy_cleanup(_easy);
  }
  curl_slist_free_all(_headerList);
}

Result<std::unique_ptr<CurlTransfer>> CurlTransfer::Create(std::shared_ptr<Transfer> transfer,
                                                           CaBundle& bundles) {
  // Configure gives curl the address of the object and of its error buffer, so the object is made
  // on the heap and never moves. If a step fails, the unique_ptr frees the handle and any headers
  // gathered so far.
  std::unique_ptr<CurlTransfer> curl(new CurlTransfer(std::move(transfer)));
  if (!curl->_easy) {
    return Failure{"curl could not make a transfer handle"};
  }
  Result<void> configured = curl->Configure(bundles);
  if (!configured) {
    return Failure{configured.error()};
  }
  return Result<std::unique_ptr<CurlTransfer>>(std::move(curl));
}

CurlTransfer* CurlTransfer::From(CURL* easy) {
  char* self = nullptr;
  curl_easy_getinfo(easy, CURLINFO_PRIVATE, &self);
  return reinterpret_cast<CurlTransfer*>(self);
}

Result<void> CurlTransfer::Configure(CaBundle& bundles) {
  const TransferRequest& request = _transfer->request();
  OptionSetter set(_easy);
  set(CURLOPT_URL, request.url.c_str())(CURLOPT_PRIVATE, this)(CURLOPT_ERRORBUFFER, _errorBuffer);
  set(CURLOPT_NOSIGNAL, 1L)(CURLOPT_PROTOCOLS_STR, "http,https");
  // Follow a few redirects, never from https down to plain http.
  set(CURLOPT_FOLLOWLOCATION, 1L)(CURLOPT_MAXREDIRS, kMaxRedirects);
  set(CURLOPT_REDIR_PROTOCOLS_STR, IsHttpsUrl(request.url) ? "https" : "http,https");
  set(CURLOPT_CONNECTTIMEOUT_MS, Milliseconds(request.settings.connectTimeoutSeconds));
  set(CURLOPT_TIMEOUT_MS, Milliseconds(request.settings.totalTimeoutSeconds));
  if (Result<void> base = set.result(); !base) {
    return base;
  }
  for (auto step : {&CurlTransfer::ConfigureMethodAndBody, &CurlTransfer::ConfigureHeaders,
                    &CurlTransfer::ConfigureCallbacks}) {
    if (Result<void> done = (this->*step)(); !done) {
      return done;
    }
  }
  return ConfigureTls(bundles);
}

// Curl does not copy the data given as POSTFIELDS; it points into the request, which _transfer
// keeps alive. HEAD is tested first, so a body given with it is not sent. A POST without a body
// sets an empty one, since curl would otherwise ask its read callback for data.
Result<void> CurlTransfer::ConfigureMethodAndBody() {
  const TransferRequest& request = _transfer->request();
  const std::string& method = request.method;
  if (!IsHttpToken(method)) {
    return Failure{"invalid HTTP method text \"" + method + "\""};
  }
  OptionSetter set(_easy);
  if (method == "HEAD") {
    set(CURLOPT_NOBODY, 1L);  // a HEAD answer has no body to wait for
  } else if (request.body) {
    set(CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body->size()));
    set(CURLOPT_POSTFIELDS, request.body->data());
    // POSTFIELDS has already made this a POST, so other methods, even GET with a body, replace the
    // method text.
    if (method != "POST") {
      set(CURLOPT_CUSTOMREQUEST, method.c_str());
    }
  } else if (method == "POST") {
    set(CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(0))(CURLOPT_POSTFIELDS, "");
  } else if (method != "GET") {
    set(CURLOPT_CUSTOMREQUEST, method.c_str());
  }
  return set.result();
}

Result<void> CurlTransfer::ConfigureHeaders() {
  const TransferRequest& request = _transfer->request();
  bool hasContentType = false;
  bool hasExpect = false;
  std::vector<std::string> lines;
  for (const auto& [name, value] : request.headers) {
    if (!IsHttpToken(name) || !IsHttpHeaderValue(value)) {
      return Failure{"invalid request header \"" + name + "\""};
    }
    hasContentType = hasContentType || EqualsIgnoringCase(name, "Content-Type");
    hasExpect = hasExpect || EqualsIgnoringCase(name, "Expect");
    // "Name;" is curl's way to send a header with an empty value ("Name:" would remove it).
    lines.push_back(value.empty() ? name + ";" : name + ": " + value);
  }
  if (!hasExpect) {
    lines.push_back("Expect:");  // no 100-continue round trip before a body
  }
  if (request.body && !hasContentType) {
    lines.push_back("Content-Type: application/octet-stream");  // not curl's form encoding
  }
  for (const std::string& line : lines) {
    // On failure curl_slist_append returns null and leaves the old list as it was, so _headerList
    // is replaced only on success and the destructor can still free it.
    curl_slist* list = curl_slist_append(_headerList, line.c_str());
    if (!list) {
      return Failure{"out of memory for the request headers"};
    }
    _headerList = list;
  }
  return OptionSetter(_easy)(CURLOPT_HTTPHEADER, _headerList).result();
}

Result<void> CurlTransfer::ConfigureTls(CaBundle& bundles) {
  OptionSetter set(_easy);
  set(CURLOPT_SSL_VERIFYPEER, 1L)(CURLOPT_SSL_VERIFYHOST, 2L);
  Result<std::filesystem::path> caFile = bundles.FileFor(_transfer->request().settings.caFile);
  if (!caFile) {
    return Failure{caFile.error()};
  }
  // Empty means that no bundle was found and no extra file is set; curl then keeps its built-in CA
  // settings.
  if (!caFile.value().empty()) {
    // The bundle file holds the whole system set, so the hashed folder is not needed; without
    // it curl may keep the parsed store for later connections.
    set(CURLOPT_CAINFO, caFile.value().c_str())(CURLOPT_CAPATH, static_cast<char*>(nullptr));
  }
  return set.result();
}

// Curl calls the progress function only while NOPROGRESS is 0, so the cancel check in OnProgress
// depends on that option.
Result<void> CurlTransfer::ConfigureCallbacks() {
  const TransferRequest& request = _transfer->request();
  OptionSetter set(_easy);
  set(CURLOPT_WRITEFUNCTION, &CurlTransfer::OnBody)(CURLOPT_WRITEDATA, this);
  set(CURLOPT_HEADERFUNCTION, &CurlTransfer::OnHeader)(CURLOPT_HEADERDATA, this);
  set(CURLOPT_XFERINFOFUNCTION, &CurlTransfer::OnProgress)(CURLOPT_XFERINFODATA, this);
  set(CURLOPT_NOPROGRESS, 0L);
  if (request.keepBody) {
    // Refuses a declared Content-Length beyond the limit before any of the body is read.
    set(CURLOPT_MAXFILESIZE_LARGE, curl_off_t(request.bodySizeLimit));
  }
  return set.result();
}

// Returning a count other than the one received makes curl stop with a write error; the flags set
// here let ErrorText give the real reason. Bytes of an unwanted body are reported as taken, so the
// transfer goes on.
size_t CurlTransfer::OnBody(char* data, size_t size, size_t count, void* self) {
  auto* me = static_cast<CurlTransfer*>(self);
  const size_t bytes = size * count;
  const TransferRequest& request = me->_transfer->request();
  if (!request.keepBody) {
    return bytes;
  }
  std::string& body = me->_result.body;
  // The body held never exceeds the limit, so the subtraction cannot wrap. With a limit of 100 and
  // 90 bytes held, 10 more fit and 11 are refused. This also covers responses that declare no
  // length.
  if (bytes > request.bodySizeLimit - body.size()) {
    me->_bodyTooLarge = true;
    return 0;  // aborts the transfer
  }
  try {
    body.append(data, bytes);
  } catch (const std::bad_alloc&) {
    me->_outOfMemory = true;
    return 0;
  }
  return bytes;
}

size_t CurlTransfer::OnHeader(char* data, size_t size, size_t count, void* self) {
  auto* me = static_cast<CurlTransfer*>(self);
  // An exception must not pass through curl's C code, so it becomes a flag and a short count.
  try {
    me->HeaderLine(std::string_view(data, size * count));
  } catch (const std::bad_alloc&) {
    me->_outOfMemory = true;
    return 0;
  }
  return size * count;
}

int CurlTransfer::OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  // Non-zero aborts: the sender has gone, nobody will read the outcome.
  return static_cast<CurlTransfer*>(self)->_transfer->cancelled() ? 1 : 0;
}

void CurlTransfer::HeaderLine(std::string_view line) {
  line = Trim(line);
  if (line.starts_with("HTTP/")) {
    // A new response (after a redirect or an interim 1xx) replaces the previous one's headers.
    _result.statusLine = std::string(line);
    _result.headers.clear();
    return;
  }
  // Splitting at the first colon keeps later ones in the value: "X-Time: 10:20" gives X-Time and
  // 10:20. The blank line that ends the headers has no colon and is skipped. A repeated name adds
  // another entry.
  size_t colon = line.find(':');
  if (colon == std::string_view::npos || colon == 0) {
    return;
  }
  _result.headers.emplace_back(std::string(Trim(line.substr(0, colon))),
                               std::string(Trim(line.substr(colon + 1))));
}

TransferResult CurlTransfer::Finish(CURLcode code) {
  long status = 0;
  curl_easy_getinfo(_easy, CURLINFO_RESPONSE_CODE, &status);
  _result.status = status;
  // Only a curl error counts as a transport failure; a 404 arrives with CURLE_OK and keeps its
  // body, but is not decoded as an image.
  if (code != CURLE_OK) {
    _result.transportFailed = true;
    _result.error = ErrorText(code);
    // A body cut short is not the response's body.
    std::string().swap(_result.body);
  } else if (_transfer->request().decodeImage && status < 400) {
    DecodeImage();
  }
  return std::move(_result);
}

// Runs on the network thread, so other transfers wait while an image decodes. A failure fills
// decodeError and leaves transportFailed, the status and the body alone.
void CurlTransfer::DecodeImage() {
  const std::string& body = _result.body;
  std::shared_ptr<Texture> texture = Texture::Create(1, 1);
  if (body.empty()) {
    _result.decodeError = "the response has no body to decode as an image";
  } else if (!texture->LoadImage({reinterpret_cast<const uint8_t*>(body.data()), body.size()})) {
    _result.decodeError = "the response body is not a decodable image: " + texture->lastError();
  } else {
    _result.texture = std::move(texture);
  }
}

std::string CurlTransfer::ErrorText(CURLcode code) const {
  // The flags are looked at before curl's own text, which would just report a failed write for an
  // abort made by OnBody or OnHeader.
  if (_bodyTooLarge || code == CURLE_FILESIZE_EXCEEDED) {
    return "response body is larger than the limit of " +
           std::to_string(_transfer->request().bodySizeLimit) + " bytes";
  }
  if (_outOfMemory) {
    return "out of memory while receiving the response";
  }
  if (_errorBuffer[0] != '\0') {
    return std::string(_errorBuffer);
  }
  return curl_easy_strerror(code);
}

}  // namespace engine
