#pragma once
// Helpers shared by the network tests: pumping a runtime until a request is done, a latch for
// handlers that must hold a response back, a free port nobody listens on, a plain-HTTP server
// that keeps the exact bytes of each request, and a small PNG encoder (stored deflate blocks,
// so no compressor is needed).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "engine/core/Runtime.h"

namespace net_test {

using namespace std::chrono_literals;

// Runs 1/60 s frames until `done` holds or `limit` of wall time passes; between frames it
// sleeps until something is posted to the runtime (or 20 ms). True when `done` held.
inline bool RunUntil(engine::Runtime& runtime, const std::function<bool()>& done,
                     std::chrono::milliseconds limit = 10s) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      return false;
    }
    runtime.Events().WaitUntil(std::min(now + 20ms, deadline));
    runtime.Step(1.0 / 60);
  }
  return true;
}

// Waits without running frames until `done` holds or `limit` passes: what becomes true here
// happened off the main thread. True when `done` held.
inline bool WaitOffMainThread(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// Lets a server handler wait until the test releases it (bounded, so a failing test never
// hangs the server's shutdown). The test that owns a latch may end while a handler is still on
// its way out of Wait() (or, after MarkEntered(), on its way into it), so the destructor
// releases it and waits, bounded, until no handler is inside; and every notification is sent
// under the lock, so a thread that saw the change never races the notifier for its memory.
class Latch {
 public:
  Latch() = default;
  Latch(const Latch&) = delete;
  Latch& operator=(const Latch&) = delete;
  ~Latch() {
    std::unique_lock lock(_mutex);
    _released = true;  // a handler still held back goes now
    _changed.notify_all();
    _changed.wait_for(lock, 10s, [&] { return _inside == 0; });
  }

  void Release() {
    std::lock_guard lock(_mutex);
    _released = true;
    _changed.notify_all();
  }
  void Wait(std::chrono::milliseconds limit = 10s) {
    std::unique_lock lock(_mutex);
    if (_markedNotWaiting > 0) {
      --_markedNotWaiting;  // counted inside since MarkEntered()
    } else {
      ++_inside;
    }
    _changed.wait_for(lock, limit, [&] { return _released; });
    --_inside;
    _changed.notify_all();
  }
  // Called by a handler that will call Wait() next.
  void MarkEntered() {
    std::lock_guard lock(_mutex);
    _entered = true;
    ++_inside;
    ++_markedNotWaiting;
    _changed.notify_all();
  }
  bool WaitEntered(std::chrono::milliseconds limit = 10s) {
    std::unique_lock lock(_mutex);
    return _changed.wait_for(lock, limit, [&] { return _entered; });
  }

 private:
  std::mutex _mutex;  // guards every field below
  std::condition_variable _changed;
  bool _released = false;
  bool _entered = false;
  int _inside = 0;            // handlers between MarkEntered() or Wait() and the end of Wait()
  int _markedNotWaiting = 0;  // handlers that called MarkEntered() and have not reached Wait()
};

// A loopback port that was free a moment ago and has no listener now.
inline int UnusedPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

// A plain HTTP/1.1 server on 127.0.0.1 that records each request's raw bytes (head and body,
// as they came over the wire) and answers every one with 200 "ok" and Connection: close. For
// what a parsing server would not show: method text it does not know, empty header values.
class RawHttpServer {
 public:
  RawHttpServer() {
    _listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(_listener, 8);
    socklen_t length = sizeof address;
    ::getsockname(_listener, reinterpret_cast<sockaddr*>(&address), &length);
    _port = ntohs(address.sin_port);
    _thread = std::thread([this] { Serve(); });
  }
  ~RawHttpServer() {
    ::shutdown(_listener, SHUT_RDWR);  // wakes accept()
    _thread.join();
    ::close(_listener);
  }

  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(_port) + path;
  }
  std::vector<std::string> Requests() const {
    std::lock_guard lock(_mutex);
    return _requests;
  }

 private:
  void Serve() {
    for (;;) {
      int client = ::accept(_listener, nullptr, nullptr);
      if (client < 0) {
        return;
      }
      std::string raw = ReadRequest(client);
      {
        std::lock_guard lock(_mutex);
        _requests.push_back(raw);
      }
      const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
      ::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
      ::close(client);
    }
  }

  static std::string ReadRequest(int client) {
    std::string raw;
    char buffer[4096];
    size_t wanted = std::string::npos;
    while (wanted == std::string::npos || raw.size() < wanted) {
      ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
      if (got <= 0) {
        break;
      }
      raw.append(buffer, size_t(got));
      size_t headEnd = raw.find("\r\n\r\n");
      if (wanted == std::string::npos && headEnd != std::string::npos) {
        wanted = headEnd + 4 + ContentLength(raw.substr(0, headEnd));
      }
    }
    return raw;
  }

  static size_t ContentLength(const std::string& head) {
    size_t at = head.find("\r\nContent-Length: ");
    return at == std::string::npos ? 0 : std::stoul(head.substr(at + 18));
  }

  int _listener = -1;
  int _port = 0;
  std::thread _thread;
  mutable std::mutex _mutex;  // guards _requests
  std::vector<std::string> _requests;
};

inline uint32_t Crc32(const std::string& bytes) {
  uint32_t crc = 0xffffffffu;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
  }
  return ~crc;
}

inline void AppendBigEndian(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out.push_back(char((value >> shift) & 0xff));
  }
}

inline void AppendChunk(std::string& png, const std::string& type, const std::string& data) {
  AppendBigEndian(png, uint32_t(data.size()));
  std::string typed = type + data;
  png += typed;
  AppendBigEndian(png, Crc32(typed));
}

// A zlib stream of `raw` in stored (uncompressed) deflate blocks.
inline std::string StoredZlib(const std::string& raw) {
  std::string out = "\x78\x01";
  uint32_t a = 1, b = 0;
  for (unsigned char byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  size_t offset = 0;
  do {
    size_t length = std::min<size_t>(raw.size() - offset, 65535);
    bool last = offset + length == raw.size();
    out.push_back(last ? 1 : 0);
    out.push_back(char(length & 0xff));
    out.push_back(char(length >> 8));
    out.push_back(char(~length & 0xff));
    out.push_back(char((~length >> 8) & 0xff));
    out.append(raw, offset, length);
    offset += length;
  } while (offset < raw.size());
  AppendBigEndian(out, (b << 16) | a);
  return out;
}

// An 8-bit RGBA PNG of `width` x `height` pixels; `rgba` holds 4 bytes per pixel, row by row.
inline std::string EncodePng(int width, int height, const std::vector<uint8_t>& rgba) {
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string header;
  AppendBigEndian(header, uint32_t(width));
  AppendBigEndian(header, uint32_t(height));
  header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no filter, no interlace
  AppendChunk(png, "IHDR", header);
  std::string raw;
  for (int y = 0; y < height; ++y) {
    raw.push_back('\0');  // filter type: none
    raw.append(reinterpret_cast<const char*>(rgba.data()) + size_t(y) * width * 4, size_t(width) * 4);
  }
  AppendChunk(png, "IDAT", StoredZlib(raw));
  AppendChunk(png, "IEND", "");
  return png;
}

}  // namespace net_test
