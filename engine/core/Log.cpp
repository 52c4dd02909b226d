#include "engine/core/Log.h"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <cxxabi.h>
#include <system_error>
#include <typeinfo>
#include <utility>

namespace engine {

namespace {

LogLevel LevelOf(spdlog::level::level_enum level) {
  return level >= spdlog::level::err ? LogLevel::Error : level == spdlog::level::warn ? LogLevel::Warning : LogLevel::Info;
}

}  // namespace

struct LogCapture::Sink final : spdlog::sinks::base_sink<std::mutex> {
  std::vector<LogEntry> entries;  // guarded by base_sink's mutex_ through Locked()

  std::vector<LogEntry> Copy() {
    std::lock_guard lock(mutex_);
    return entries;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    entries.clear();
  }
  std::vector<LogEntry> Take() {
    std::lock_guard lock(mutex_);
    return std::exchange(entries, {});
  }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    entries.push_back({LevelOf(msg.level), std::string(msg.payload.data(), msg.payload.size())});
  }
  void flush_() override {}
};

namespace {

constexpr const char* kPattern = "[%l] %v";


// Standard error, behind the filter of SetConsoleFilter.
class ConsoleSink final : public spdlog::sinks::sink {
 public:
  explicit ConsoleSink(const std::atomic<Log::ConsoleFilter>& filter) : _filter(filter) {}
  void log(const spdlog::details::log_msg& msg) override {
    Log::ConsoleFilter filter = _filter.load();
    if (!filter || filter(LevelOf(msg.level), std::string_view(msg.payload.data(), msg.payload.size()))) {
      _stderr.log(msg);
    }
  }
  void flush() override { _stderr.flush(); }
  void set_pattern(const std::string& pattern) override { _stderr.set_pattern(pattern); }
  void set_formatter(std::unique_ptr<spdlog::formatter> formatter) override { _stderr.set_formatter(std::move(formatter)); }

 private:
  const std::atomic<Log::ConsoleFilter>& _filter;
  spdlog::sinks::stderr_sink_mt _stderr;
};

// Appends to a stream of its own, closed with the sink.
class StreamSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  explicit StreamSink(FILE* file) : _file(file) {}
  ~StreamSink() override { std::fclose(_file); }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    spdlog::memory_buf_t line;
    formatter_->format(msg, line);
    std::fwrite(line.data(), 1, line.size(), _file);
  }
  void flush_() override { std::fflush(_file); }

 private:
  FILE* _file;
};

// The log file at `path` opened for appending (made, with its folders, when missing), or null
// and why not in `problem`. The open never waits: a FIFO that no process reads is refused (ENXIO) where a
// blocking open would wait for a reader for ever. A regular file, a character device
// (/dev/null, a terminal, /dev/stderr on one) and a pipe or FIFO that is being read (/dev/stderr
// into a pipe, a shell's >(...)) take the log; a folder, a block device or a socket does not.
FILE* OpenLogFile(const std::filesystem::path& path, std::string& problem) {
  if (path.has_parent_path()) {
    std::error_code ignored;  // the open below says what is wrong
    std::filesystem::create_directories(path.parent_path(), ignored);
  }
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) {
    int error = errno;
    struct stat status {};
    if (error == ENXIO && ::stat(path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode)) {
      problem = "it is a FIFO that no process reads";
    } else if (error == ENXIO && S_ISSOCK(status.st_mode)) {
      problem = "it is a socket, not a file";
    } else {
      problem = std::generic_category().message(error);
    }
    return nullptr;
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !(S_ISREG(status.st_mode) || S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode))) {
    problem = S_ISBLK(status.st_mode) ? "it is a block device, not a file" : "it is not a file";
    ::close(fd);
    return nullptr;
  }
  // Writes block as the console's do: a reader that is slow holds the log, never loses it.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  FILE* file = ::fdopen(fd, "a");
  if (!file) {
    problem = std::generic_category().message(errno);
    ::close(fd);
  }
  return file;
}

// One logger for the process; its sink list is changed under its own lock.
struct LogState {
  std::mutex mutex;
  std::shared_ptr<spdlog::logger> logger;
  std::shared_ptr<spdlog::sinks::sink> console;
  std::shared_ptr<spdlog::sinks::sink> file;
  std::atomic<Log::ConsoleFilter> consoleFilter{nullptr};

  LogState() {
    console = std::make_shared<ConsoleSink>(consoleFilter);
    console->set_pattern(kPattern);
    logger = std::make_shared<spdlog::logger>("engine", console);
    logger->set_level(spdlog::level::info);
    logger->flush_on(spdlog::level::info);
  }

  // spdlog's sink vector is not thread-safe to change, so logging and changes share `mutex`.
  void Change(const std::function<void(std::vector<spdlog::sink_ptr>&)>& change) {
    std::lock_guard lock(mutex);
    change(logger->sinks());
  }
};

LogState& State() {
  static auto* state = new LogState();  // never destroyed: logging may happen during exit
  return *state;
}

// Keeps every entry on one line.
std::string OneLine(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  return out;
}

spdlog::level::level_enum SpdlogLevel(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return spdlog::level::info;
    case LogLevel::Warning: return spdlog::level::warn;
    case LogLevel::Error: return spdlog::level::err;
  }
  return spdlog::level::info;
}

std::string Demangle(const char* name) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  std::string result = status == 0 && demangled ? demangled : name;
  std::free(demangled);
  return result;
}

}  // namespace

std::string_view LogLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "info";
}

void Log::Write(LogLevel level, std::string_view text) {
  auto& state = State();
  std::string line = OneLine(text);
  std::lock_guard lock(state.mutex);
  state.logger->log(SpdlogLevel(level), "{}", line);
}

void Log::Info(std::string_view text) { Write(LogLevel::Info, text); }
void Log::Warning(std::string_view text) { Write(LogLevel::Warning, text); }
void Log::Error(std::string_view text) { Write(LogLevel::Error, text); }

void Log::Exception(const std::exception& e) {
  Error(Demangle(typeid(e).name()) + ": " + e.what());
}

void Log::Exception(std::exception_ptr e) {
  if (!e) {
    return;
  }
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    Exception(ex);
  } catch (...) {
    Error("unknown exception");
  }
}

bool Log::SetFile(const std::filesystem::path& path) {
  std::string problem;
  FILE* file = OpenLogFile(path, problem);
  if (!file) {
    Warning("cannot open log file " + path.string() + ": " + problem);
    return false;
  }
  auto sink = std::make_shared<StreamSink>(file);
  sink->set_pattern(kPattern);
  auto& state = State();
  state.Change([&](auto& sinks) {
    if (state.file) {
      std::erase(sinks, state.file);
    }
    state.file = sink;
    sinks.push_back(sink);
  });
  return true;
}

void Log::CloseFile() {
  auto& state = State();
  state.Change([&](auto& sinks) {
    if (state.file) {
      state.file->flush();
      std::erase(sinks, state.file);
      state.file.reset();
    }
  });
}

void Log::SetConsole(bool enabled) {
  auto& state = State();
  state.Change([&](auto& sinks) {
    std::erase(sinks, state.console);
    if (enabled) {
      sinks.insert(sinks.begin(), state.console);
    }
  });
}

void Log::SetConsoleFilter(ConsoleFilter filter) { State().consoleFilter.store(filter); }

void Log::Flush() {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  state.logger->flush();
}

LogCapture::LogCapture() : _sink(std::make_shared<Sink>()) {
  State().Change([&](auto& sinks) { sinks.push_back(_sink); });
}

LogCapture::~LogCapture() {
  State().Change([&](auto& sinks) { std::erase(sinks, std::static_pointer_cast<spdlog::sinks::sink>(_sink)); });
}

std::vector<LogEntry> LogCapture::Entries() const { return _sink->Copy(); }

std::vector<std::string> LogCapture::Texts() const {
  std::vector<std::string> texts;
  for (auto& e : _sink->Copy()) {
    texts.push_back(e.text);
  }
  return texts;
}

size_t LogCapture::Count(std::string_view text) const {
  auto entries = _sink->Copy();
  return std::count_if(entries.begin(), entries.end(), [&](auto& e) { return e.text == text; });
}

size_t LogCapture::Count(LogLevel level, std::string_view text) const {
  auto entries = _sink->Copy();
  return std::count_if(entries.begin(), entries.end(),
                       [&](auto& e) { return e.level == level && e.text == text; });
}

bool LogCapture::ContainsPart(std::string_view part) const {
  auto entries = _sink->Copy();
  return std::any_of(entries.begin(), entries.end(),
                     [&](auto& e) { return e.text.find(part) != std::string::npos; });
}

void LogCapture::Clear() { _sink->Clear(); }

std::vector<LogEntry> LogCapture::Take() { return _sink->Take(); }

}  // namespace engine
