#pragma once
// What the fuzz targets share: a scratch folder of their own, a quiet log, and a check that
// stops the process the way a sanitizer does, so that libFuzzer keeps the input as a crash and
// the replay runner fails on it.
//
// Every target is one LLVMFuzzerTestOneInput (and maybe an LLVMFuzzerInitialize) in one .cpp
// file. The same file is linked with libFuzzer in the fuzz build and with ReplayMain.cpp, which
// feeds it the kept inputs, in the test build. Single-threaded callers only.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace fuzz_support {

// The input as text (byte for byte).
std::string_view AsText(const uint8_t* data, size_t size);

// A fresh empty folder for one input, the same path for every input of a run, so that leftovers
// of one input cannot reach the next. Made under $TMPDIR on first use, removed at exit.
const std::filesystem::path& EmptyScratch();

// Writes `bytes` to `file`, replacing it; aborts when that fails (the machine, not the input).
void WriteFileOrDie(const std::filesystem::path& file, std::string_view bytes);
// The whole of `file`; aborts when it cannot be read.
std::string ReadFileOrDie(const std::filesystem::path& file);
// The names in `folder`, sorted.
std::string ListFolder(const std::filesystem::path& folder);

// Turns the engine's console log off (the targets log on every bad input).
void QuietLog();

// Makes a single allocation of more than `bytes` a failed check, for a target whose code must
// keep to a memory budget whatever the input says: libFuzzer keeps such an input as a crash,
// and the replay runner fails on it. Works in sanitizer builds (the sanitizers' allocation
// hooks); elsewhere it does nothing. Call it once, from LLVMFuzzerInitialize.
void LimitAllocations(size_t bytes);

// The number of lines of `text` (one more than its newlines).
size_t LineCount(std::string_view text);
// The line number N of an error "<prefix>N<separator>...", e.g. RefusedLine(e, "script line ",
// ": "); 0 when the error does not have that form.
size_t RefusedLine(std::string_view error, std::string_view prefix, std::string_view separator);

// When `holds` is false: prints "fuzz check failed: <what>" and aborts.
void Check(bool holds, std::string_view what);

}  // namespace fuzz_support
