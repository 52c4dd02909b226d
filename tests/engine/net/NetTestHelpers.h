#pragma once
// Helpers shared by the network tests: pumping a runtime until a request is done, a latch for
// handlers that must hold a response back, a free port nobody listens on, and a small PNG
// encoder (stored deflate blocks, so no compressor is needed).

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

// Lets a server handler wait until the test releases it (bounded, so a failing test never
// hangs the server's shutdown).
class Latch {
 public:
  void Release() {
    {
      std::lock_guard lock(_mutex);
      _released = true;
    }
    _changed.notify_all();
  }
  void Wait(std::chrono::milliseconds limit = 10s) {
    std::unique_lock lock(_mutex);
    _changed.wait_for(lock, limit, [&] { return _released; });
  }
  void MarkEntered() {
    {
      std::lock_guard lock(_mutex);
      _entered = true;
    }
    _changed.notify_all();
  }
  bool WaitEntered(std::chrono::milliseconds limit = 10s) {
    std::unique_lock lock(_mutex);
    return _changed.wait_for(lock, limit, [&] { return _entered; });
  }

 private:
  std::mutex _mutex;
  std::condition_variable _changed;
  bool _released = false;
  bool _entered = false;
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
