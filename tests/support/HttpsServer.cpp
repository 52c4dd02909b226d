/*
 * Runs a real HTTPS server on a loopback port, inside the test process, with a certificate made
 * afresh for each instance. The constructor writes the certificate and key, binds, then starts a
 * thread that listens until the destructor stops and joins it. Requests of the routed methods
 * reach Dispatch, which picks a handler registered through On and records the exchange for
 * Requests. The handler table and the record are shared between the test and the server threads,
 * so both are used under one mutex.
 */
#include "support/HttpsServer.h"

#include <chrono>
#include <utility>
#include <thread>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace testing_support {

namespace {
// Set by Dispatch for the request the logger is about to see on the same server thread.
thread_local bool recordedOnThisThread = false;
}  // namespace


namespace {

// Reports the earliest queued OpenSSL error and drops the rest, so a later failure on this thread
// does not report a stale reason. With an empty queue the text stays "unknown error".
[[noreturn]] void ThrowOpenSsl(const std::string& what) {
  char reason[256] = "unknown error";
  if (unsigned long code = ERR_get_error()) {
    ERR_error_string_n(code, reason, sizeof reason);
  }
  ERR_clear_error();
  throw std::runtime_error(what + ": " + reason);
}

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
using UniqueFile = std::unique_ptr<FILE, FileCloser>;
using UniqueKey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using UniqueCert = std::unique_ptr<X509, decltype(&X509_free)>;

// The certificate is passed as both issuer and subject because it signs itself. X509_add_ext
// stores a copy, so the extension is freed here on both paths; freeing null is harmless.
void AddExtension(X509* cert, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  if (!extension || !X509_add_ext(cert, extension, -1)) {
    X509_EXTENSION_free(extension);
    ThrowOpenSsl("adding a certificate extension");
  }
  X509_EXTENSION_free(extension);
}

void SetRandomSerial(X509* cert) {
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) {
    ThrowOpenSsl("making a serial number");
  }
  // Clearing the top bit turns a first byte of 0xff into 0x7f, leaving at most 127 bits.
  bytes[0] &= 0x7f;  // a positive number
  BIGNUM* number = BN_bin2bn(bytes, sizeof bytes, nullptr);
  if (!number || !BN_to_ASN1_INTEGER(number, X509_get_serialNumber(cert))) {
    BN_free(number);
    ThrowOpenSsl("setting the serial number");
  }
  BN_free(number);
}

// The order matters: the public key must be set before the "hash" key identifier is computed from
// it, and signing comes last because the signature covers every other field.
UniqueCert MakeCertificate(EVP_PKEY* key, const std::string& commonName) {
  UniqueCert cert(X509_new(), X509_free);
  // Versions count from zero, so 2 means X.509 v3, the version that allows extensions.
  if (!cert || !X509_set_version(cert.get(), 2)) {
    ThrowOpenSsl("creating a certificate");
  }
  SetRandomSerial(cert.get());
  // Valid from one hour ago, which tolerates small clock differences, until a day from now.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                             reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
  X509_set_issuer_name(cert.get(), name);
  X509_set_pubkey(cert.get(), key);
  AddExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE");
  AddExtension(cert.get(), NID_key_usage, "critical,digitalSignature,keyCertSign");
  AddExtension(cert.get(), NID_ext_key_usage, "serverAuth");
  AddExtension(cert.get(), NID_subject_key_identifier, "hash");
  // Clients that verify the host compare it with these names, and url() uses the IP address.
  AddExtension(cert.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
  if (!X509_sign(cert.get(), key, EVP_sha256())) {
    ThrowOpenSsl("signing the certificate");
  }
  return cert;
}

UniqueFile OpenForWriting(const std::filesystem::path& path) {
  UniqueFile file(std::fopen(path.c_str(), "wb"));
  if (!file) {
    throw std::runtime_error("cannot write " + path.string());
  }
  return file;
}

}  // namespace

// The stem "server" gives server.crt and server.key in the folder, which must already exist. Both
// files are closed on return, so their contents are flushed before the caller opens them.
CertificateFiles WriteSelfSignedCertificate(const std::filesystem::path& folder,
                                            const std::string& stem,
                                            const std::string& commonName) {
  UniqueKey key(EVP_EC_gen("P-256"), EVP_PKEY_free);
  if (!key) {
    ThrowOpenSsl("generating an EC P-256 key");
  }
  UniqueCert cert = MakeCertificate(key.get(), commonName);
  CertificateFiles files{folder / (stem + ".crt"), folder / (stem + ".key")};
  UniqueFile certOut = OpenForWriting(files.cert);
  if (!PEM_write_X509(certOut.get(), cert.get())) {
    ThrowOpenSsl("writing " + files.cert.string());
  }
  UniqueFile keyOut = OpenForWriting(files.key);
  // No cipher and no passphrase: the key is stored unencrypted, so the server can load it without
  // a prompt.
  if (!PEM_write_PrivateKey(keyOut.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr)) {
    ThrowOpenSsl("writing " + files.key.string());
  }
  return files;
}

HttpsServer::HttpsServer() : HttpsServer(Options{}) {}

// Members are initialised in declaration order, so _folder must be declared before _files.
HttpsServer::HttpsServer(Options options)
    : _files(WriteSelfSignedCertificate(_folder.path(), "server")) {
  _server = std::make_unique<httplib::SSLServer>(_files.cert.c_str(), _files.key.c_str());
  if (!_server->is_valid()) {
    throw std::runtime_error("the test HTTPS server did not accept its certificate");
  }
  if (!options.keepAlive) {
    _server->set_keep_alive_max_count(1);
  }
  // A connection left idle by a client holds up stop() for this long.
  _server->set_keep_alive_timeout(1);
  // Without it Nagle's algorithm holds back the body of an answer on a kept-alive connection
  // until the client's delayed acknowledgement (~40 ms).
  _server->set_tcp_nodelay(true);
  auto dispatch = [this](const httplib::Request& req, httplib::Response& res) {
    Dispatch(req, res);
  };
  // The pattern matches every path; the choice by exact path is made in Dispatch, so handlers can
  // be added after the server has started.
  const std::string any = ".*";
  _server->Get(any, dispatch).Post(any, dispatch).Put(any, dispatch);
  _server->Patch(any, dispatch).Delete(any, dispatch).Options(any, dispatch);
  // Requests that never reach Dispatch (refused by the server itself) are recorded here.
  _server->set_logger([this](const httplib::Request& req, const httplib::Response& res) {
    // Reading the flag also clears it, so the next request served by this thread starts unmarked.
    if (!std::exchange(recordedOnThisThread, false)) {
      Record(req, res);
    }
  });
  _port = _server->bind_to_any_port("127.0.0.1");
  if (_port <= 0) {
    throw std::runtime_error("the test HTTPS server could not bind 127.0.0.1");
  }
  // The socket is listening once bound, so clients may connect before the thread runs.
  _thread = std::thread([this] { _server->listen_after_bind(); });
  // stop() does nothing until the listen loop runs, so a server destroyed before that would
  // never be joined: wait for it (bounded).
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!_server->is_running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// The join must follow stop(), which ends the listen loop, and both must come before the members
// used by that thread are destroyed.
HttpsServer::~HttpsServer() {
  _server->stop();
  if (_thread.joinable()) {
    _thread.join();
  }
}

// A second call with the same method and path replaces the earlier handler.
void HttpsServer::On(const std::string& method, const std::string& path, Handler handler) {
  std::lock_guard lock(_mutex);
  _handlers[{method, path}] = std::move(handler);
}

std::string HttpsServer::url(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(_port) + path;
}

// Returns a copy, so the caller can inspect it while requests are still arriving.
std::vector<RecordedRequest> HttpsServer::Requests() const {
  std::lock_guard lock(_mutex);
  return _requests;
}

// With 100 declared and 40 sent, the first call at offset 0 writes 40 bytes and the next, at
// offset 40, returns false. To cut the body short, sentLength must be below declaredLength.
HttpsServer::Handler HttpsServer::TruncatedBody(size_t declaredLength, size_t sentLength) {
  return [declaredLength, sentLength](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(
        declaredLength, "application/octet-stream",
        [sentLength](size_t offset, size_t, httplib::DataSink& sink) {
          if (offset >= sentLength) {
            return false;  // drops the connection with the body unfinished
          }
          std::string part(sentLength - offset, 'x');
          sink.write(part.data(), part.size());
          return true;
        });
  };
}

// The handler is copied under the lock but run outside it, so it can call On or Requests without
// deadlock, and a slow one does not block other requests.
void HttpsServer::Dispatch(const httplib::Request& request, httplib::Response& response) {
  Handler handler;
  {
    std::lock_guard lock(_mutex);
    // HEAD shares the GET handler, while the record and the 404 text keep the method as sent.
    const std::string method = request.method == "HEAD" ? "GET" : request.method;
    auto it = _handlers.find({method, request.path});
    if (it != _handlers.end()) {
      handler = it->second;
    }
  }
  if (!handler) {
    response.status = 404;
    response.set_content("no handler for " + request.method + " " + request.path, "text/plain");
  } else {
    handler(request, response);
  }
  // Recorded before the response goes out, so a client that has its answer finds the request
  // recorded (the logger runs only after the response is written).
  Record(request, response);
  recordedOnThisThread = true;
}

void HttpsServer::Record(const httplib::Request& request, const httplib::Response& response) {
  std::lock_guard lock(_mutex);
  _requests.push_back(
      {request.method, request.path, request.headers, request.body, response.status});
}

}  // namespace testing_support
