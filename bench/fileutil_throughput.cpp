// Copies one file through FileUtil: ReadBytes of SOURCE, then Save of the bytes to DEST, the
// contents player's unpack path without the header offset. Prints one line of figures; the
// script bench/fileutil-vs-cp runs it against cp on the same file.
//
//   bench_fileutil_throughput SOURCE DEST

#include <chrono>
#include <cstdio>
#include <string>

#include "foundation/FileUtil.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s SOURCE DEST\n", argv[0]);
    return 2;
  }
  const std::string source = argv[1];
  const std::string dest = argv[2];

  auto start = Clock::now();
  auto bytes = UXUtil::FileUtil::ReadBytes(source);
  double readSeconds = SecondsSince(start);
  if (!bytes) {
    std::fprintf(stderr, "cannot read %s\n", source.c_str());
    return 1;
  }
  auto saveStart = Clock::now();
  bool saved = UXUtil::FileUtil::Save(dest, *bytes);
  double saveSeconds = SecondsSince(saveStart);
  if (!saved) {
    std::fprintf(stderr, "cannot save %s\n", dest.c_str());
    return 1;
  }
  double mib = static_cast<double>(bytes->size()) / (1024.0 * 1024.0);
  double total = readSeconds + saveSeconds;
  std::printf("bytes=%zu read_s=%.4f save_s=%.4f total_s=%.4f mib_per_s=%.1f\n", bytes->size(),
              readSeconds, saveSeconds, total, total > 0 ? mib / total : 0.0);
  return 0;
}
