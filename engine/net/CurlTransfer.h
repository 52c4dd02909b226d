#pragma once
// The network thread's side of one transfer: the curl easy handle, its header list and the
// response as it arrives. Created, driven and destroyed on the network thread only; it keeps
// the shared Transfer alive, whose request fields the handle points into.

#include <curl/curl.h>

#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Result.h"
#include "engine/net/CaBundle.h"
#include "engine/net/Transfer.h"

namespace engine {

class CurlTransfer {
 public:
  // Redirects followed at most.
  static constexpr long kMaxRedirects = 5;

  // Network thread. A configured easy handle for `transfer`, not yet added to a multi; fails
  // with a message (bad method text or header, unreadable CA file, curl refusing an option).
  static Result<std::unique_ptr<CurlTransfer>> Create(std::shared_ptr<Transfer> transfer,
                                                      CaBundle& bundles);
  ~CurlTransfer();
  CurlTransfer(const CurlTransfer&) = delete;
  CurlTransfer& operator=(const CurlTransfer&) = delete;

  CURL* easy() const { return _easy; }
  const std::shared_ptr<Transfer>& transfer() const { return _transfer; }
  // The transfer this easy handle belongs to (set as its private pointer).
  static CurlTransfer* From(CURL* easy);

  // Network thread. The outcome once curl reported `code` for this handle.
  TransferResult Finish(CURLcode code);

 private:
  explicit CurlTransfer(std::shared_ptr<Transfer> transfer);
  Result<void> Configure(CaBundle& bundles);
  Result<void> ConfigureMethodAndBody();
  Result<void> ConfigureHeaders();
  Result<void> ConfigureTls(CaBundle& bundles);
  Result<void> ConfigureCallbacks();

  static size_t OnBody(char* data, size_t size, size_t count, void* self);
  static size_t OnHeader(char* data, size_t size, size_t count, void* self);
  static int OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
  void HeaderLine(std::string_view line);
  std::string ErrorText(CURLcode code) const;
  void DecodeImage();

  std::shared_ptr<Transfer> _transfer;
  CURL* _easy = nullptr;
  curl_slist* _headerList = nullptr;
  char _errorBuffer[CURL_ERROR_SIZE] = {};
  TransferResult _result;
  bool _bodyTooLarge = false;  // the body passed request().bodySizeLimit
  bool _outOfMemory = false;
};

}  // namespace engine
