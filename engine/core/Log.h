#pragma once
// The engine's log: three levels, one line per entry, written as "[info] text",
// "[warning] text" or "[error] text" to standard error, to an optional file and to any
// capture sinks that tests install. Every function here may be called from any thread.

#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

// "info", "warning" or "error".
std::string_view LogLevelName(LogLevel level);

struct LogEntry {
  LogLevel level;
  std::string text;
  bool operator==(const LogEntry&) const = default;
};

class Log {
 public:
  static void Info(std::string_view text);
  static void Warning(std::string_view text);
  static void Error(std::string_view text);
  static void Write(LogLevel level, std::string_view text);

  // Exception logging: an error entry that names the exception's type and message.
  static void Exception(const std::exception& e);
  static void Exception(std::exception_ptr e);

  // Also writes every entry to `path` (appending): a regular file, a character device or a pipe
  // that is being read. False and a warning when it cannot be opened; a FIFO that no process
  // reads is refused at once, never waited for.
  static bool SetFile(const std::filesystem::path& path);
  static void CloseFile();
  // Standard error output is on by default.
  static void SetConsole(bool enabled);
  // Which entries standard error shows; null (the default) shows every entry. The file and the
  // capture sinks keep receiving every entry. The filter runs on the logging thread, with the
  // log's lock held: it must not log.
  using ConsoleFilter = bool (*)(LogLevel level, std::string_view text);
  static void SetConsoleFilter(ConsoleFilter filter);
  // Flushes the file and console sinks.
  static void Flush();
};

// Collects every entry written while it exists; for tests and for readers that watch the log
// (the automation scripts' waitfor), which Take the entries as they come so that nothing
// piles up. Any thread.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogEntry> Entries() const;
  std::vector<std::string> Texts() const;
  // Number of entries whose text equals `text` exactly.
  size_t Count(std::string_view text) const;
  size_t Count(LogLevel level, std::string_view text) const;
  bool Contains(std::string_view text) const { return Count(text) > 0; }
  bool Contains(LogLevel level, std::string_view text) const { return Count(level, text) > 0; }
  // True when some entry's text contains `part`.
  bool ContainsPart(std::string_view part) const;
  void Clear();
  // The entries collected since the last Take (or Clear), in order; the capture keeps none.
  std::vector<LogEntry> Take();

  struct Sink;

 private:
  std::shared_ptr<Sink> _sink;
};

}  // namespace engine
