#pragma once
// An HTTP(S) request shaped like a game engine's web request: make it, set what to send and
// where the response body goes, send it, and wait for its AsyncOperation:
//
//   auto request = WebRequest::Post(url, json, "application/json");
//   request->SetRequestHeader("Accept", "application/json");
//   co_await request->SendWebRequest();
//   if (request->result() == WebRequestResult::Success) { use(request->text()); }
//
// The transfer runs on the network thread (NetworkThread); its outcome is filled into the
// request on the main thread, in step 2 of a frame (engine events), and the operation is then
// done, so a routine awaiting it resumes in step 4 of that frame.
//
// Outcome: ConnectionError when no complete response came (refused, name lookup, TLS,
// time-out, connection cut mid-body, body over the size limit, aborted); ProtocolError for an
// HTTP status of 400 or more; DataProcessingError when a texture was asked for and the body is
// not an image; Success otherwise (any status below 400, 204 included).
//
// TLS is always verified (peer and host name) against the system's CA bundle plus ca_file
// from the configuration; time-outs come from http_connect_timeout and http_timeout. At most
// CurlTransfer::kMaxRedirects redirects are followed, never from https to http.
//
// A request destroyed while its transfer is under way cancels the transfer. A result that
// arrives after the runtime (or EventQueue) it was sent through is gone is dropped.
// Main thread only, all of it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/AsyncOperation.h"
#include "engine/core/EventQueue.h"
#include "engine/net/Transfer.h"

namespace engine {

class Texture;

enum class WebRequestResult { InProgress, Success, ConnectionError, ProtocolError, DataProcessingError };

// "InProgress", "Success", ... Any thread.
std::string_view WebRequestResultName(WebRequestResult result);

// Where the response body goes.
enum class DownloadHandler {
  None,     // read and discarded
  Buffer,   // kept in memory: text(), data()
  Texture,  // kept in memory and decoded into texture() (on the network thread)
};

class WebRequest {
 public:
  // A request for `url` with `method` sent exactly as given ("GET", "POST", "PATCH", ...);
  // no body and no download handler.
  WebRequest(std::string url, std::string method);
  // Cancels a transfer still under way; nothing of it is delivered afterwards.
  ~WebRequest();
  WebRequest(const WebRequest&) = delete;
  WebRequest& operator=(const WebRequest&) = delete;

  // A GET whose body is kept in memory.
  static std::shared_ptr<WebRequest> Get(std::string url);
  // A POST of `body` with the header Content-Type: `contentType`, body kept in memory.
  static std::shared_ptr<WebRequest> Post(std::string url, std::string body,
                                          std::string contentType);
  // A GET whose body is decoded into a texture.
  static std::shared_ptr<WebRequest> GetTexture(std::string url);

  // Setters. Each is refused with a logged error once the request has been sent.
  // Adds a request header; refused (false, logged) when the name is not an HTTP token or the
  // value holds a line break.
  bool SetRequestHeader(std::string name, std::string value);
  // The request body, sent as these exact bytes.
  void SetUploadData(std::string bytes);
  void SetDownloadHandler(DownloadHandler handler);
  void SetDownloadBuffer() { SetDownloadHandler(DownloadHandler::Buffer); }
  void SetDownloadTexture() { SetDownloadHandler(DownloadHandler::Texture); }
  // Largest body kept in memory, in bytes (default kDefaultBodySizeLimit); a longer body ends
  // the request as a ConnectionError.
  void SetBodySizeLimit(size_t bytes);

  // Sends the request; the outcome is delivered through the current runtime's event queue.
  // Sending again is refused with a logged error and returns the same operation.
  AsyncOperation& SendWebRequest();
  // As SendWebRequest(), delivering through `deliverTo`, which the calling thread drains.
  AsyncOperation& SendWebRequest(EventQueue& deliverTo);
  // Stops a request under way: it is done at once, a ConnectionError with the error
  // "Request aborted". Does nothing before sending or once done.
  void Abort();

  const std::string& url() const { return _request.url; }
  const std::string& method() const { return _request.method; }
  DownloadHandler downloadHandler() const { return _downloadHandler; }
  bool hasDownloadBuffer() const { return _downloadHandler != DownloadHandler::None; }

  AsyncOperation& operation() { return _operation; }
  bool isSent() const { return _sent; }
  bool isDone() const { return _operation.isDone(); }
  WebRequestResult result() const { return _result; }
  // HTTP status of the response; 0 when no response came.
  long responseCode() const { return _responseCode; }
  // The client's error text: the transport's message for a ConnectionError, the status line
  // (e.g. "HTTP/1.1 404 Not Found") for a ProtocolError, the decoder's complaint for a
  // DataProcessingError; empty on success.
  const std::string& error() const { return _error; }

  // The response body (empty without a download handler).
  std::string_view text() const { return _body; }
  std::span<const uint8_t> data() const;
  // The decoded image for DownloadHandler::Texture on success; null otherwise.
  const std::shared_ptr<Texture>& texture() const { return _texture; }

  // Response headers of the final response, in arrival order.
  const HttpHeaders& responseHeaders() const { return _responseHeaders; }
  // The first header called `name` (any case); none when absent.
  std::optional<std::string> GetResponseHeader(std::string_view name) const;

 private:
  bool RefuseAfterSend(std::string_view what) const;
  void OnFinished(TransferResult&& result);
  void Fail(std::string error);

  TransferRequest _request;
  DownloadHandler _downloadHandler = DownloadHandler::None;
  bool _sent = false;
  AsyncOperation _operation;
  std::shared_ptr<Transfer> _transfer;

  WebRequestResult _result = WebRequestResult::InProgress;
  long _responseCode = 0;
  std::string _error;
  std::string _body;
  HttpHeaders _responseHeaders;
  std::shared_ptr<Texture> _texture;
};

}  // namespace engine
