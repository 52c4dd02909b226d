// Main-thread frame time while a routine sends 100 sequential HTTPS POSTs to a loopback
// server: the transfers and TLS handshakes belong on the network thread, so a frame should
// stay well under 2 ms. Runs twice: with a server that keeps connections alive (the client
// reuses one connection) and with one that closes after every response (a new connection and
// TLS handshake per request). Prints figures; asserts nothing.
//
//   bench_https_frame_time [requests]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#ifdef CPPHTTPLIB_OPENSSL_SUPPORT

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <stdlib.h>

#include "engine/core/Routine.h"
#include "engine/core/Runtime.h"
#include "engine/data/Config.h"
#include "engine/net/NetworkThread.h"
#include "engine/net/WebRequest.h"

namespace {

using Clock = std::chrono::steady_clock;

// A small copy of the tests' loopback server (tests/support/HttpsServer): the bench links no
// test library, and this needs only a certificate and one POST handler.
class LoopbackServer {
 public:
  // The order matters: the certificate files must exist before SSLServer loads them, and the port
  // is bound before the thread starts, so url() is right as soon as the constructor returns.
  explicit LoopbackServer(bool keepAlive) {
    std::string pattern = "/tmp/bench-https-XXXXXX";
    // mkdtemp replaces the X's in place, so it needs a writable buffer. On failure the folder
    // stays empty and ok() returns false.
    _folder = mkdtemp(pattern.data()) ? pattern : "";
    WriteCertificate();
    _server = std::make_unique<httplib::SSLServer>(certFile().c_str(), keyFile().c_str());
    // One request per connection: the server closes after its answer, which forces a new handshake
    // for the next POST.
    if (!keepAlive) {
      _server->set_keep_alive_max_count(1);
    }
    _server->set_keep_alive_timeout(1);
    _server->set_tcp_nodelay(true);  // else Nagle holds the body of a kept-alive answer ~40 ms
    // Answers with the length of the body: the first one PostLoop sends has 26 bytes, giving
    // {"ret":"26"}.
    _server->Post("/report", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content("{\"ret\":\"" + std::to_string(req.body.size()) + "\"}", "application/json");
    });
    _port = _server->bind_to_any_port("127.0.0.1");
    // Started even when binding failed, so the destructor can join without checking.
    _thread = std::thread([this] { _server->listen_after_bind(); });
  }
  // stop() makes the listening call return; the join must follow before the members go. The files
  // are removed first because std::remove deletes a folder only when it is empty.
  ~LoopbackServer() {
    _server->stop();
    _thread.join();
    std::remove(certFile().c_str());
    std::remove(keyFile().c_str());
    std::remove(_folder.c_str());
  }
  bool ok() const { return !_folder.empty() && _server->is_valid() && _port > 0; }
  // Uses the numeric address, which must stay among the certificate's alternative names for the
  // client to accept the host.
  std::string url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(_port) + path;
  }
  std::string certFile() const { return _folder + "/server.crt"; }
  std::string keyFile() const { return _folder + "/server.key"; }

 private:
  // Writes a new self-signed certificate and its key as PEM files; Measure hands the certificate
  // to the client as its CA file.
  void WriteCertificate() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    // The field counts from zero, so 2 means version 3, the version that allows extensions.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
    // Issuer and subject are the same name, which makes the certificate its own issuer.
    X509_set_issuer_name(cert, name);
    X509_set_pubkey(cert, key);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
    // CA:TRUE lets the certificate serve as its own trust anchor, and the IP entry covers the
    // address in url(), which the common name "localhost" does not.
    for (auto [nid, value] : {std::pair{NID_basic_constraints, "critical,CA:TRUE"},
                              std::pair{NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"}}) {
      X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
      X509_add_ext(cert, extension, -1);
      // X509_add_ext stores a copy, so this one is still ours to free.
      X509_EXTENSION_free(extension);
    }
    // Signed last, as the signature covers everything set above; a later change would invalidate
    // it.
    X509_sign(cert, key, EVP_sha256());
    if (FILE* out = std::fopen(certFile().c_str(), "wb")) {
      PEM_write_X509(out, cert);
      std::fclose(out);
    }
    if (FILE* out = std::fopen(keyFile().c_str(), "wb")) {
      PEM_write_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr);
      std::fclose(out);
    }
    X509_free(cert);
    EVP_PKEY_free(key);
  }

  std::string _folder;
  std::unique_ptr<httplib::SSLServer> _server;
  int _port = 0;
  std::thread _thread;
};

// Shared by the routine and Measure, each holding a reference, so neither depends on the other's
// lifetime.
struct PostState {
  int sent = 0;
  int succeeded = 0;
  bool finished = false;
  std::string firstError;
};

// The parameters are taken by value because the coroutine outlives the call that starts it: a
// reference to the temporary url would dangle after the first suspension. Each co_await lets
// frames run until the answer is in, so there is never more than one request under way.
engine::Routine PostLoop(std::string url, int count, std::shared_ptr<PostState> state) {
  for (int i = 0; i < count; ++i) {
    const std::string body = "{\"package\":\"bench\",\"no\":" + std::to_string(i) + "}";
    auto request = engine::WebRequest::Post(url, body, "application/json");
    request->SetRequestHeader("Accept", "application/json");
    ++state->sent;
    co_await request->SendWebRequest();
    // A failure does not end the loop; the rest are still sent, and only the first error text is
    // kept.
    if (request->result() == engine::WebRequestResult::Success) {
      ++state->succeeded;
    } else if (state->firstError.empty()) {
      state->firstError = request->error();
    }
  }
  // Ends Measure's frame loop, whether or not the requests succeeded.
  state->finished = true;
}

double Milliseconds(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

// One run: a fresh runtime at 60 fps on the real clock, frames timed around RunFrame().
void Measure(const char* label, bool keepAlive, int requests) {
  // Declared first so that it is destroyed last, after the runtime and the network thread have
  // finished with it.
  LoopbackServer server(keepAlive);
  if (!server.ok()) {
    std::printf("%s: the loopback server did not start\n", label);
    return;
  }
  (void)engine::Config::Global().Set("ca_file", server.certFile());
  std::vector<double> frames;
  auto state = std::make_shared<PostState>();
  auto start = Clock::now();
  {
    // The inner scope destroys the runtime before the network thread is shut down below; total
    // includes its creation and destruction.
    engine::Runtime runtime(engine::Runtime::Options{.manualClock = false, .targetFps = 60});
    runtime.Routines().Start(nullptr, PostLoop(server.url("/report"), requests, state));
    const auto framePeriod = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 60));
    auto nextFrame = Clock::now();
    // Gives up after 120 seconds, so a stalled request shows up as a low count of successes
    // instead of a hang.
    while (!state->finished && Clock::now() - start < std::chrono::seconds(120)) {
      auto frameStart = Clock::now();
      runtime.RunFrame();
      frames.push_back(Milliseconds(Clock::now() - frameStart));
      // Steps from the last deadline, not from now, so lateness does not add up. After a 40 ms
      // frame the deadlines at 16.7 and 33.3 ms have passed, and the next two frames start without
      // sleeping. The sleep is outside the sample.
      nextFrame += framePeriod;
      std::this_thread::sleep_until(nextFrame);
    }
  }
  double total = std::chrono::duration<double>(Clock::now() - start).count();
  engine::NetworkThread::Shutdown();  // closes the kept connection before the server stops

  std::vector<double> sorted = frames;
  std::sort(sorted.begin(), sorted.end());
  double longest = sorted.empty() ? 0 : sorted.back();
  double median = sorted.empty() ? 0 : sorted[sorted.size() / 2];
  // The time per request includes the waits between frames and divides by the requests asked for,
  // not by those that succeeded: 100 in 5 s give 50 ms.
  std::printf("%-22s requests %d/%d ok, frames %zu, longest frame %.3f ms, median frame %.3f ms, "
              "total %.2f s (%.1f ms per request)\n",
              label, state->succeeded, requests, frames.size(), longest, median, total,
              1000.0 * total / std::max(1, requests));
  if (!state->firstError.empty()) {
    std::printf("  first error: %s\n", state->firstError.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Zero, negative numbers and text that is not a number all become one request.
  int requests = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
  std::printf("%d sequential HTTPS POSTs to 127.0.0.1 from a routine, main loop at 60 fps "
              "(target: longest frame under 2 ms)\n", requests);
  // Each run makes its own server and certificate and sets ca_file anew, so the two must follow
  // one another and not overlap.
  Measure("connection reused:", true, requests);
  Measure("new connection each:", false, requests);
  return 0;
}

#else

// Keeps the program building and exiting with 0 when TLS support is absent.
int main() {
  std::printf("built without cpp-httplib's TLS support: nothing to measure\n");
  return 0;
}

#endif
