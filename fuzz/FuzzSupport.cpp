/*
 * Every failure here, from an unwritable file to an oversized allocation, ends in abort, nearly
 * always through Check, so a fuzz target needs no error handling of its own. The scratch folder
 * and the allocation limit are process-wide state without locks. A target's setup installs the
 * limit once; after that the sanitizer's hook calls back into this code on each allocation.
 */
#include "FuzzSupport.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "engine/core/Log.h"

// The sanitizers' allocation hooks (AddressSanitizer's runtime has them, in g++ and clang
// builds alike); declared weak, so a build without a sanitizer links and goes without.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                                         void (*freeHook)(const volatile void*))
    __attribute__((weak));

namespace fuzz_support {

namespace fs = std::filesystem;

namespace {

fs::path MakeRoot() {
  std::string pattern = (fs::temp_directory_path() / "tovik-fuzz-XXXXXX").string();
  // mkdtemp replaces the six X's in place, so pattern holds the real path afterwards.
  if (!mkdtemp(pattern.data())) {
    std::perror("fuzz: mkdtemp");
    std::abort();
  }
  return pattern;
}

// The run's own folder, removed at exit.
struct Root {
  // Removal relies on a normal exit: abort runs no static destructors, so after a failed check the
  // folder stays on disk.
  fs::path path = MakeRoot();
  ~Root() {
    std::error_code error;
    fs::remove_all(path, error);
  }
};

size_t allocationLimit = 0;  // bytes; 0: none

void CheckAllocation(const volatile void*, size_t size) {
  if (allocationLimit != 0 && size > allocationLimit) {
    // Building the message below can call this hook again; with the limit at 0 that nested call
    // returns at once instead of recursing.
    allocationLimit = 0;  // the report itself may allocate
    Check(false, "an allocation of " + std::to_string(size) + " bytes is over the target's budget");
  }
}

void IgnoreFree(const volatile void*) {}

}  // namespace

std::string_view AsText(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

const fs::path& EmptyScratch() {
  static Root root;
  static const fs::path scratch = root.path / "input";
  std::error_code error;
  fs::remove_all(scratch, error);
  fs::create_directories(scratch, error);
  Check(!error, "the scratch folder can be made: " + error.message());
  return scratch;
}

void WriteFileOrDie(const fs::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so a late write error, such as a full disk, is seen by the check
  // below.
  out.close();
  Check(out.good(), "writing " + file.string());
}

std::string ReadFileOrDie(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  Check(in.good(), "reading " + file.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ListFolder(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no specified order; sorting makes the text comparable between runs.
  std::sort(names.begin(), names.end());
  std::string text;
  for (const std::string& name : names) {
    text += (text.empty() ? "" : " ") + name;
  }
  return text;
}

void LimitAllocations(size_t bytes) {
  // The weak symbol's address is null when no sanitizer runtime provides it.
  if (__sanitizer_install_malloc_and_free_hooks && allocationLimit == 0) {
    allocationLimit = bytes;
    __sanitizer_install_malloc_and_free_hooks(CheckAllocation, IgnoreFree);
  }
}

size_t LineCount(std::string_view text) { return 1 + static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

size_t RefusedLine(std::string_view error, std::string_view prefix, std::string_view separator) {
  if (!error.starts_with(prefix)) {
    return 0;
  }
  error.remove_prefix(prefix.size());
  size_t line = 0;
  auto [end, problem] = std::from_chars(error.data(), error.data() + error.size(), line);
  return problem == std::errc() && std::string_view(end, error.data() + error.size()).starts_with(separator) ? line : 0;
}

void QuietLog() { engine::Log::SetConsole(false); }

void Check(bool holds, std::string_view what) {
  if (holds) {
    return;
  }
  // A string_view need not end in a null byte, so the length is passed as the precision.
  std::fprintf(stderr, "fuzz check failed: %.*s\n", static_cast<int>(what.size()), what.data());
  std::fflush(stderr);
  std::abort();
}

}  // namespace fuzz_support
