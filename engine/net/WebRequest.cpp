/*
 * Collects a request through setters, sends it once as a Transfer and turns the TransferResult
 * into a result code, error text, headers, body and texture. The setters work until _sent is set;
 * SendWebRequest() then moves the request into the Transfer and submits it to the network thread.
 * The outcome comes back through the given EventQueue to OnFinished(), which fills the fields and
 * completes the operation. Abort() and the destructor cancel the Transfer, so OnFinished() can't
 * run on a request that was given up.
 */
#include "engine/net/WebRequest.h"

#include <algorithm>
#include <cctype>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/net/NetworkThread.h"

namespace engine {

namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    // std::tolower is defined only for unsigned char values and EOF, so a negative char must be
    // cast first.
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace

std::string_view WebRequestResultName(WebRequestResult result) {
  switch (result) {
    case WebRequestResult::InProgress: return "InProgress";
    case WebRequestResult::Success: return "Success";
    case WebRequestResult::ConnectionError: return "ConnectionError";
    case WebRequestResult::ProtocolError: return "ProtocolError";
    case WebRequestResult::DataProcessingError: return "DataProcessingError";
  }
  return "unknown";
}

WebRequest::WebRequest(std::string url, std::string method) {
  _request.url = std::move(url);
  _request.method = std::move(method);
}

WebRequest::~WebRequest() {
  if (_transfer) {
    _transfer->Cancel();
  }
}

std::shared_ptr<WebRequest> WebRequest::Get(std::string url) {
  auto request = std::make_shared<WebRequest>(std::move(url), "GET");
  request->SetDownloadBuffer();
  return request;
}

std::shared_ptr<WebRequest> WebRequest::Post(std::string url, std::string body,
                                             std::string contentType) {
  auto request = std::make_shared<WebRequest>(std::move(url), "POST");
  request->SetUploadData(std::move(body));
  request->SetRequestHeader("Content-Type", std::move(contentType));
  request->SetDownloadBuffer();
  return request;
}

std::shared_ptr<WebRequest> WebRequest::GetTexture(std::string url) {
  auto request = std::make_shared<WebRequest>(std::move(url), "GET");
  request->SetDownloadTexture();
  return request;
}

// Returns true when the caller must stop. The setters use it as their guard, because after sending
// the Transfer holds the headers and body, and a change here would not reach it.
bool WebRequest::RefuseAfterSend(std::string_view what) const {
  if (_sent) {
    Log::Error("WebRequest " + _request.url + ": " + std::string(what) +
               " refused, the request was already sent");
  }
  return _sent;
}

bool WebRequest::SetRequestHeader(std::string name, std::string value) {
  if (RefuseAfterSend("SetRequestHeader")) {
    return false;
  }
  if (!IsHttpToken(name) || !IsHttpHeaderValue(value)) {
    Log::Error("WebRequest " + _request.url + ": invalid request header \"" + name + "\" refused");
    return false;
  }
  _request.headers.emplace_back(std::move(name), std::move(value));
  return true;
}

void WebRequest::SetUploadData(std::string bytes) {
  if (!RefuseAfterSend("SetUploadData")) {
    _request.body = std::move(bytes);
  }
}

void WebRequest::SetDownloadHandler(DownloadHandler handler) {
  if (!RefuseAfterSend("SetDownloadHandler")) {
    _downloadHandler = handler;
  }
}

void WebRequest::SetBodySizeLimit(size_t bytes) {
  if (!RefuseAfterSend("SetBodySizeLimit")) {
    _request.bodySizeLimit = bytes;
  }
}

AsyncOperation& WebRequest::SendWebRequest() {
  Runtime* runtime = Runtime::TryCurrent();
  if (!runtime) {
    Log::Error("WebRequest " + _request.url + ": no runtime to deliver the response to");
    if (!_sent) {
      // Marked as sent and failed at once, so the operation completes instead of waiting for a
      // response that can't come.
      _sent = true;
      Fail("no engine runtime is running");
    }
    return _operation;
  }
  if (!runtime->IsMainThread()) {
    // _sent stays false here, so the same request can still be sent from the main thread.
    Log::Error("WebRequest " + _request.url + ": SendWebRequest off the main thread refused");
    return _operation;
  }
  return SendWebRequest(runtime->Events());
}

AsyncOperation& WebRequest::SendWebRequest(EventQueue& deliverTo) {
  if (_sent) {
    Log::Error("WebRequest " + _request.url + ": SendWebRequest called twice; sent only once");
    return _operation;
  }
  _sent = true;
  // The handler becomes flags only at sending, so the last one set counts: None clears both,
  // Buffer sets keepBody alone, Texture sets both.
  _request.keepBody = _downloadHandler != DownloadHandler::None;
  _request.decodeImage = _downloadHandler == DownloadHandler::Texture;
  _request.settings = HttpSettings::FromConfig();
  // The body moves to the transfer (no copy of a large upload); url and method stay readable.
  TransferRequest outgoing = std::move(_request);
  // A moved-from request has unspecified contents, so it is reset before url and method are copied
  // back.
  _request = TransferRequest();
  _request.url = outgoing.url;
  _request.method = outgoing.method;
  // The transfer never calls back after Cancel(), which the destructor runs, so `this` is
  // valid whenever OnFinished runs.
  _transfer = std::make_shared<Transfer>(std::move(outgoing), deliverTo,
                                         [this](TransferResult&& result) { OnFinished(std::move(result)); });
  NetworkThread::Submit(_transfer);
  return _operation;
}

void WebRequest::Abort() {
  if (!_sent || isDone()) {
    return;
  }
  if (_transfer) {
    // Cancelled before Fail(), so a result already queued can't overwrite the abort outcome.
    _transfer->Cancel();
  }
  Fail("Request aborted");
}

void WebRequest::Fail(std::string error) {
  _result = WebRequestResult::ConnectionError;
  _error = std::move(error);
  _operation.Complete();
}

void WebRequest::OnFinished(TransferResult&& result) {
  // Taken over before the outcome is judged, so a failed request still shows whatever status,
  // headers and body came with the result.
  _responseCode = result.status;
  _responseHeaders = std::move(result.headers);
  _body = std::move(result.body);
  if (result.transportFailed) {
    Fail(std::move(result.error));
    return;
  }
  // The status is tested before the texture: a 404 to a texture request brings no texture either,
  // and must end as ProtocolError, not DataProcessingError.
  if (result.status >= 400) {
    _result = WebRequestResult::ProtocolError;
    _error = result.statusLine;
  } else if (_downloadHandler == DownloadHandler::Texture && !result.texture) {
    _result = WebRequestResult::DataProcessingError;
    _error = std::move(result.decodeError);
  } else {
    _texture = std::move(result.texture);
    _result = WebRequestResult::Success;
  }
  // Completed last, so code that sees the operation done finds the fields filled.
  _operation.Complete();
}

std::span<const uint8_t> WebRequest::data() const {
  return {reinterpret_cast<const uint8_t*>(_body.data()), _body.size()};
}

std::optional<std::string> WebRequest::GetResponseHeader(std::string_view name) const {
  for (const auto& [key, value] : _responseHeaders) {
    if (EqualsIgnoringCase(key, name)) {
      return value;
    }
  }
  return std::nullopt;
}

}  // namespace engine
