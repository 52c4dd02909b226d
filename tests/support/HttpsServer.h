#pragma once
// A loopback HTTPS server for tests and benchmarks: a throwaway self-signed certificate for
// 127.0.0.1 and localhost is made at start, the server listens on 127.0.0.1 on a free port in
// a background thread, and stops (joining its threads) when the object goes away.
//
//   HttpsServer server;
//   server.On("GET", "/hello", [](const httplib::Request&, httplib::Response& res) {
//     res.set_content("hi", "text/plain");
//   });
//   // request server.url("/hello"), trusting server.certFile()
//
// Handlers can be added at any time, from any thread. A path without a handler answers 404.
// Every request the server parsed, including ones it refused (an unknown method gets 400), is
// recorded and can be read back with Requests().
//
// A handler that blocks must be released before the server is destroyed: the destructor waits
// for running handlers.

#include <httplib.h>

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/TempDir.h"

namespace testing_support {

// A certificate and its private key written as PEM files.
struct CertificateFiles {
  std::filesystem::path cert;
  std::filesystem::path key;
};

// Writes a new self-signed EC P-256 certificate for `commonName` with the subject alternative
// names IP:127.0.0.1 and DNS:localhost, valid from an hour ago for a day, into `folder`
// (files `<stem>.crt` and `<stem>.key`). Throws std::runtime_error with OpenSSL's reason on
// failure.
CertificateFiles WriteSelfSignedCertificate(const std::filesystem::path& folder,
                                            const std::string& stem,
                                            const std::string& commonName = "localhost");

struct RecordedRequest {
  std::string method;
  std::string path;
  httplib::Headers headers;
  std::string body;
  int status = 0;  // status the server answered with
};

class HttpsServer {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  struct Options {
    // False: the server closes the connection after every response, so each request of a
    // client needs a new connection (and TLS handshake).
    bool keepAlive = true;
  };

  HttpsServer();
  explicit HttpsServer(Options options);
  ~HttpsServer();
  HttpsServer(const HttpsServer&) = delete;
  HttpsServer& operator=(const HttpsServer&) = delete;

  // Any thread. Answers `method` requests for exactly `path` (no query) with `handler`;
  // replaces an earlier handler for the same pair. Methods: GET (also serves HEAD), POST,
  // PUT, PATCH, DELETE, OPTIONS.
  void On(const std::string& method, const std::string& path, Handler handler);

  // "https://127.0.0.1:<port><path>".
  std::string url(const std::string& path) const;
  int port() const { return _port; }
  // The server's certificate (PEM): the one file a client must trust to reach it.
  const std::filesystem::path& certFile() const { return _files.cert; }

  // Any thread. Every request answered so far, in order.
  std::vector<RecordedRequest> Requests() const;

  // A handler that declares `declaredLength` bytes of body but sends only `sentLength` bytes
  // ('x') and then drops the connection.
  static Handler TruncatedBody(size_t declaredLength, size_t sentLength);

 private:
  void Dispatch(const httplib::Request& request, httplib::Response& response);
  void Record(const httplib::Request& request, const httplib::Response& response);

  TempDir _folder;
  CertificateFiles _files;
  std::unique_ptr<httplib::SSLServer> _server;
  int _port = 0;
  std::thread _thread;

  mutable std::mutex _mutex;  // guards _handlers and _requests
  std::map<std::pair<std::string, std::string>, Handler> _handlers;  // (method, path)
  std::vector<RecordedRequest> _requests;
};

}  // namespace testing_support
