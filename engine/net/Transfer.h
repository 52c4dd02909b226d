#pragma once
// One HTTP transfer as the network thread sees it, and the state it shares with the thread
// that sent it.
//
// Ownership: the sender and the network thread each hold a shared_ptr<Transfer>. The request
// part is fixed at construction and read by both. The network thread owns everything curl
// touches (see NetworkThread) and hands the outcome back through Deliver(), which posts it to
// the sender's EventQueue. Cancel() on the sender's thread guarantees that, once it returns,
// the finished action never runs and the queue is never touched again for this transfer,
// which is what lets the sender go away while the transfer is still under way.

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/EventQueue.h"
#include "engine/net/HttpSettings.h"

namespace engine {

class Texture;

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// Largest response body kept in memory by default: 64 MiB.
inline constexpr size_t kDefaultBodySizeLimit = size_t{64} << 20;

struct TransferRequest {
  std::string url;
  std::string method = "GET";       // sent as it is
  HttpHeaders headers;              // in the order they are sent
  std::optional<std::string> body;  // request body bytes; none: no body
  bool keepBody = true;             // false: the response body is read and discarded
  bool decodeImage = false;         // decode a body with a status below 400 into a texture
  size_t bodySizeLimit = kDefaultBodySizeLimit;  // bytes kept at most; beyond it: failure
  HttpSettings settings;
};

struct TransferResult {
  bool transportFailed = false;  // no complete response: refused, DNS, TLS, timeout, cut off
  std::string error;             // transport failures only: the client's message
  long status = 0;               // HTTP status of the last response; 0 when none came
  std::string statusLine;        // e.g. "HTTP/1.1 404 Not Found", no line break
  HttpHeaders headers;           // of the last response, in arrival order
  std::string body;
  // decodeImage only: the image decoded on the network thread (so the main thread never pays
  // for it), or why the body is not one.
  std::shared_ptr<Texture> texture;
  std::string decodeError;
};

// Any thread. True when `text` is an HTTP token, as a method or a header name must be.
bool IsHttpToken(std::string_view text);
// Any thread. True when `text` can be sent as a header value: no line break and no NUL.
bool IsHttpHeaderValue(std::string_view text);

class Transfer : public std::enable_shared_from_this<Transfer> {
 public:
  using Finished = std::function<void(TransferResult&&)>;

  // `onFinished` runs on the thread that drains `deliverTo`, once, unless cancelled first. A
  // result that arrives after `deliverTo` is gone is dropped.
  Transfer(TransferRequest request, EventQueue& deliverTo, Finished onFinished);

  // Any thread: fixed at construction.
  const TransferRequest& request() const { return _request; }

  // The sender's thread. After it returns the finished action never runs and `deliverTo` is
  // never used again; the network thread is told to drop the transfer.
  void Cancel();
  // Any thread.
  bool cancelled() const { return _cancelled.load(); }

  // Network thread: posts `result` to the sender unless the transfer was cancelled.
  void Deliver(TransferResult result);

 private:
  void RunFinished(TransferResult&& result);

  const TransferRequest _request;
  std::shared_ptr<EventQueue::Poster> _events;
  std::mutex _deliveryMutex;  // held while posting and while cancelling, so neither overlaps
  std::atomic<bool> _cancelled{false};
  Finished _onFinished;  // sender's thread only
};

}  // namespace engine
