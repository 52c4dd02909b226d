#include "engine/data/PlayerPrefs.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <system_error>
#include <thread>
#include <variant>

#include "engine/core/Log.h"
#include "engine/core/ThreadPool.h"
#include "engine/data/FileIo.h"
#include "engine/data/SmallFile.h"

namespace engine {

namespace {

using Json = nlohmann::json;
using Value = std::variant<int32_t, std::string>;
using Values = std::map<std::string, Value>;
// Members of another type (written by something else), kept as they are.
using Foreign = std::map<std::string, Json>;

// How long a write or Open() waits for another process's write to end; a write holds the lock
// for the write and flush of a few KiB.
constexpr auto kLockWait = std::chrono::seconds(2);
constexpr auto kLockPoll = std::chrono::milliseconds(2);

struct Store {
  std::mutex mutex;  // guards every field below
  std::filesystem::path file;  // empty: memory only
  Values values;
  Foreign foreign;
  std::set<std::string> changed;  // keys set or deleted here and not yet written
  bool clearedAll = false;        // DeleteAll() here, not yet written
  bool inSync = true;             // the file holds this process's changes
  bool warnedMemoryOnly = false;
  uint64_t generation = 0;        // counts the changes, for a write off the lock (WriteQueued)
  bool writeQueued = false;       // a write of the changes is queued on the thread pool
  // Held by a write on the pool from before it takes the folder's lock until its file is
  // written, never together with `mutex` (taken after it, by Open and Close, to wait for it).
  std::mutex writing;
  // Bumped by Open and Close while holding `writing`: a write on the pool of a store copied
  // before then does not touch the file.
  std::atomic<uint64_t> session{0};
  // The generation the file was last written at; set only while holding the folder's lock, so
  // that a write on the pool whose copy is older than a write made meanwhile leaves the file.
  std::atomic<uint64_t> writtenGeneration{0};
};

// The lock file of the data folder ("<file>.lock"), held with flock() while the store file is
// read for a write and replaced, and while Open() cleans up and reads. Processes that share the
// folder thereby write one at a time, each on top of the others' writes, and a temporary file
// beside the store exists only while its writer holds the lock (or once its writer is gone).
class FolderLock {
 public:
  enum class State { Held, Busy, Unavailable };

  // `makeFolder`: a writer makes the missing folder (as its write would); a reader does not.
  FolderLock(const std::filesystem::path& file, bool makeFolder) {
    std::string name = file.string() + ".lock";
    _fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (_fd < 0 && errno == ENOENT && makeFolder) {
      std::error_code ec;
      std::filesystem::create_directories(file.parent_path(), ec);
      _fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    }
    if (_fd < 0) {
      return;  // no lock possible here (a read-only or missing folder): the write says why
    }
    auto deadline = std::chrono::steady_clock::now() + kLockWait;
    while (::flock(_fd, LOCK_EX | LOCK_NB) != 0) {
      if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= deadline) {
        _state = errno == EWOULDBLOCK ? State::Busy : State::Unavailable;
        return;
      }
      std::this_thread::sleep_for(kLockPoll);
    }
    _state = State::Held;
  }
  ~FolderLock() {
    if (_fd >= 0) {
      ::close(_fd);  // releases the lock
    }
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  State state() const { return _state; }

 private:
  int _fd = -1;
  State _state = State::Unavailable;
};

Store& State() {
  static auto* store = new Store();  // never destroyed: preferences may be written during exit
  return *store;
}

bool IsValidUtf8(const std::string& text) {
  try {
    (void)Json(text).dump();  // the strict dump refuses ill-formed UTF-8 (type_error 316)
    return true;
  } catch (const Json::exception&) {
    return false;
  }
}

// What was found in the file.
struct Loaded {
  std::optional<Values> values;  // nullopt: the file is damaged
  Foreign foreign;               // members of another type
  std::string damage;            // why, when damaged
};

std::optional<Value> ToValue(const Json& member) {
  if (member.is_string()) {
    return member.get<std::string>();
  }
  if (member.is_number_integer()) {
    if (member.is_number_unsigned() ? member.get<uint64_t>() <= uint64_t(INT32_MAX)
                                    : member.get<int64_t>() >= INT32_MIN &&
                                          member.get<int64_t>() <= INT32_MAX) {
      return int32_t(member.get<int64_t>());
    }
  }
  return std::nullopt;
}

Loaded Parse(const std::string& bytes) {
  Json document;
  try {
    document = Json::parse(bytes);
  } catch (const Json::exception& e) {
    return {std::nullopt, {}, e.what()};
  }
  if (!document.is_object()) {
    return {std::nullopt, {}, std::string("the top level is ") + document.type_name() + ", not an object"};
  }
  Loaded loaded{Values(), {}, ""};
  for (auto& [key, member] : document.items()) {
    if (auto value = ToValue(member)) {
      loaded.values->emplace(key, std::move(*value));
    } else {
      loaded.foreign.emplace(key, member);
    }
  }
  return loaded;
}

// The file's current content; damaged or unreadable: nullopt.
std::optional<Loaded> ReadStore(const std::filesystem::path& file, std::string* damage = nullptr) {
  SmallFileError why = SmallFileError::None;
  auto bytes = ReadSmallFile(file, kPreferencesFile, &why);
  if (why == SmallFileError::Missing) {
    return Loaded{Values(), {}, ""};
  }
  if (!bytes.ok()) {
    if (damage) {
      *damage = "cannot read it: " + bytes.error();
    }
    return std::nullopt;
  }
  Loaded loaded = Parse(bytes.value());
  if (!loaded.values) {
    if (damage) {
      *damage = loaded.damage;
    }
    return std::nullopt;
  }
  return loaded;
}

std::string UtcStamp() {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
  return text;
}

// Keeps a damaged file for inspection and starts empty. When it cannot be moved, the store
// stays in memory only, so no later write destroys it.
void SetDamagedAside(Store& store, const std::string& damage) {
  std::string file = store.file.string();
  auto aside = MoveAside(store.file, "damaged-" + UtcStamp());
  if (aside.ok()) {
    Log::Warning("PlayerPrefs: " + file + " is damaged (" + damage + "); moved it to " +
                 aside.value().string() + " and starting empty");
    return;
  }
  Log::Error("PlayerPrefs: " + file + " is damaged (" + damage + ") and cannot be moved aside (" +
             aside.error() + "); keeping preferences in memory only");
  store.file.clear();
  store.warnedMemoryOnly = true;
}

void LogForeign(const Store& store) {
  for (const auto& [key, member] : store.foreign) {
    Log::Warning("PlayerPrefs: member \"" + key + "\" of " + store.file.string() + " is " + member.type_name() +
                 ", neither a 32-bit integer nor a text; it is kept as it is and not read");
  }
}

void Load(Store& store) {
  FolderLock lock(store.file, false);
  // Under the lock no other process is between creating and renaming a temporary file, so
  // every temporary file there is one whose writer died.
  if (lock.state() == FolderLock::State::Held) {
    if (size_t removed = RemoveUnfinishedWrites(store.file); removed > 0) {
      Log::Info("PlayerPrefs: removed " + std::to_string(removed) + " unfinished write(s) of " +
                store.file.string() + " left by a run that ended while writing");
    }
  }
  std::string damage;
  std::optional<Loaded> loaded = ReadStore(store.file, &damage);
  if (!loaded) {
    SetDamagedAside(store, damage);
    return;
  }
  store.values = std::move(*loaded->values);
  store.foreign = std::move(loaded->foreign);
  LogForeign(store);
}

std::string Serialise(const Values& values, const Foreign& foreign) {
  Json document = Json::object();
  for (auto& [key, member] : foreign) {
    document[key] = member;
  }
  for (auto& entry : values) {
    std::visit([&](const auto& value) { document[entry.first] = value; }, entry.second);
  }
  return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

// This process's unwritten changes on top of what the file holds now (another process may have
// written since Open); a file that cannot be read now is replaced by this process's store.
Loaded Merged(const Store& store, std::optional<Loaded> disk) {
  if (!disk) {
    return Loaded{store.values, store.foreign, ""};
  }
  if (store.clearedAll) {
    disk = Loaded{Values(), {}, ""};
  }
  for (const std::string& key : store.changed) {
    disk->foreign.erase(key);
    auto mine = store.values.find(key);
    if (mine == store.values.end()) {
      disk->values->erase(key);
    } else {
      disk->values->insert_or_assign(key, mine->second);
    }
  }
  return std::move(*disk);
}

// Writes this process's changes into the file; the caller holds the mutex and the folder's lock.
bool WriteLocked(Store& store) {
  Loaded merged = Merged(store, ReadStore(store.file));
  auto written = WriteFileAtomically(store.file, Serialise(*merged.values, merged.foreign));
  store.inSync = written.ok();
  if (!written.ok()) {
    Log::Error("PlayerPrefs: cannot write " + store.file.string() + ": " + written.error() +
               "; the change is kept in memory only");
    return false;
  }
  store.values = std::move(*merged.values);
  store.foreign = std::move(merged.foreign);
  store.changed.clear();
  store.clearedAll = false;
  store.writtenGeneration = store.generation;
  return true;
}

bool BusyLock(Store& store) {
  store.inSync = false;
  Log::Error("PlayerPrefs: cannot write " + store.file.string() + ": another process has held " +
             store.file.string() + ".lock for more than " + std::to_string(kLockWait.count()) +
             " s; the change is kept in memory only");
  return false;
}

// True (after one warning) when no file is open, so that a change stays in memory.
bool MemoryOnly(Store& store) {
  if (!store.file.empty()) {
    return false;
  }
  if (!store.warnedMemoryOnly) {
    store.warnedMemoryOnly = true;
    Log::Warning("PlayerPrefs: no file is open; preferences are kept in memory only");
  }
  return true;
}

// Writes this process's changes to the file; the caller holds the mutex.
bool Persist(Store& store) {
  ++store.generation;
  if (MemoryOnly(store)) {
    return true;
  }
  FolderLock lock(store.file, true);
  if (lock.state() == FolderLock::State::Busy) {
    return BusyLock(store);
  }
  return WriteLocked(store);
}

// The changes written on the thread pool, the store's mutex held only to copy them and to take
// the outcome: its getters and setters do not wait for the disk. Changes made meanwhile stay
// unwritten (their own write takes them); a write made meanwhile by a setter took these too, and
// the file is then left as that write left it (this copy is older). Nothing is written once the
// store was closed or opened again after the copy.
void WriteQueued() {
  Store& store = State();
  Store copy;
  uint64_t generation = 0;
  uint64_t session = 0;
  {
    std::lock_guard lock(store.mutex);
    store.writeQueued = false;
    if (store.inSync || store.file.empty()) {
      return;
    }
    copy.file = store.file;
    copy.values = store.values;
    copy.foreign = store.foreign;
    copy.changed = store.changed;
    copy.clearedAll = store.clearedAll;
    generation = store.generation;
    session = store.session;
  }
  bool busy = false, stale = false;
  std::optional<Loaded> merged;
  Result<void> written = Failure{std::string()};
  {
    std::lock_guard writing(store.writing);  // one such write at a time; Close waits for it
    if (store.session != session) {
      return;  // closed or opened again since the copy
    }
    FolderLock lock(copy.file, true);
    busy = lock.state() == FolderLock::State::Busy;
    stale = !busy && store.writtenGeneration >= generation;
    if (!busy && !stale) {
      merged = Merged(copy, ReadStore(copy.file));
      written = WriteFileAtomically(copy.file, Serialise(*merged->values, merged->foreign));
      if (written.ok()) {
        store.writtenGeneration = generation;
      }
    }
  }
  std::lock_guard lock(store.mutex);
  if (stale || store.session != session) {
    return;  // a write made meanwhile holds these changes; or the store was closed
  }
  if (busy) {
    BusyLock(store);
    return;
  }
  if (!written.ok()) {
    Log::Error("PlayerPrefs: cannot write " + copy.file.string() + ": " + written.error() +
               "; the change is kept in memory only");
    return;
  }
  if (store.generation == generation) {
    store.values = std::move(*merged->values);
    store.foreign = std::move(merged->foreign);
    store.changed.clear();
    store.clearedAll = false;
    store.inSync = true;
  }
}

// Stores `value` under `key`: the file written at once, or, `soon`, on the thread pool
// (WriteQueued) so that the caller does not wait for the disk.
bool SetValue(const std::string& key, Value value, bool soon = false) {
  if (!IsValidUtf8(key) || (std::holds_alternative<std::string>(value) &&
                            !IsValidUtf8(std::get<std::string>(value)))) {
    Log::Error("PlayerPrefs: the key or text for \"" + key + "\" is not valid UTF-8; not stored");
    return false;
  }
  auto& store = State();
  std::lock_guard lock(store.mutex);
  store.values.insert_or_assign(key, std::move(value));
  store.foreign.erase(key);
  store.changed.insert(key);
  if (!soon) {
    return Persist(store);
  }
  ++store.generation;
  if (MemoryOnly(store)) {
    return true;
  }
  store.inSync = false;
  if (!store.writeQueued) {
    store.writeQueued = true;
    ThreadPool::Shared().Submit(WriteQueued);
  }
  return true;
}

// Forgets the file and every value; the caller holds the mutex.
void Reset(Store& store) {
  store.file.clear();
  store.values.clear();
  store.foreign.clear();
  store.changed.clear();
  store.clearedAll = false;
  store.inSync = true;
  store.warnedMemoryOnly = false;
  ++store.generation;
}

template <typename T>
T GetValue(const std::string& key, const T& defaultValue) {
  auto& store = State();
  std::lock_guard lock(store.mutex);
  auto it = store.values.find(key);
  if (it == store.values.end() || !std::holds_alternative<T>(it->second)) {
    return defaultValue;
  }
  return std::get<T>(it->second);
}

}  // namespace

// Open and Close wait for a write on the pool under way, and the writes queued before them
// leave the file alone.
void PlayerPrefs::Open(std::filesystem::path file) {
  auto& store = State();
  std::lock_guard lock(store.mutex);
  {
    std::lock_guard writing(store.writing);
    ++store.session;
  }
  Reset(store);
  store.file = std::move(file);
  Load(store);
}

void PlayerPrefs::Close() {
  auto& store = State();
  std::lock_guard lock(store.mutex);
  {
    std::lock_guard writing(store.writing);
    ++store.session;
  }
  Reset(store);
}

std::filesystem::path PlayerPrefs::FilePath() {
  auto& store = State();
  std::lock_guard lock(store.mutex);
  return store.file;
}

bool PlayerPrefs::HasKey(const std::string& key) {
  auto& store = State();
  std::lock_guard lock(store.mutex);
  return store.values.contains(key);
}

int32_t PlayerPrefs::GetInt(const std::string& key, int32_t defaultValue) {
  return GetValue<int32_t>(key, defaultValue);
}

std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue) {
  return GetValue<std::string>(key, defaultValue);
}

bool PlayerPrefs::SetInt(const std::string& key, int32_t value) { return SetValue(key, value); }

bool PlayerPrefs::SetString(const std::string& key, const std::string& value) {
  return SetValue(key, value);
}

bool PlayerPrefs::SetIntSoon(const std::string& key, int32_t value) { return SetValue(key, value, true); }

bool PlayerPrefs::SetStringSoon(const std::string& key, const std::string& value) {
  return SetValue(key, value, true);
}

bool PlayerPrefs::DeleteKey(const std::string& key) {
  auto& store = State();
  std::lock_guard lock(store.mutex);
  bool erased = store.values.erase(key) + store.foreign.erase(key) > 0;
  if (!erased && store.inSync) {
    return true;  // nothing changed and the file is current
  }
  store.changed.insert(key);
  return Persist(store);
}

bool PlayerPrefs::DeleteAll() {
  auto& store = State();
  std::lock_guard lock(store.mutex);
  store.values.clear();
  store.foreign.clear();
  store.changed.clear();
  store.clearedAll = true;
  return Persist(store);
}

bool PlayerPrefs::CreateInt(const std::string& key, int32_t value) {
  if (!IsValidUtf8(key)) {
    Log::Error("PlayerPrefs: the key \"" + key + "\" is not valid UTF-8; not stored");
    return false;
  }
  auto& store = State();
  std::lock_guard lock(store.mutex);
  if (store.values.contains(key) || store.foreign.contains(key)) {
    return false;
  }
  std::optional<FolderLock> folderLock;
  if (!store.file.empty()) {
    folderLock.emplace(store.file, true);
    if (folderLock->state() == FolderLock::State::Busy) {
      return false;  // another process is writing: it may be storing this very key
    }
    if (std::optional<Loaded> disk = ReadStore(store.file)) {
      if (auto found = disk->values->find(key); found != disk->values->end()) {
        store.values.insert_or_assign(key, found->second);  // another process stored it first
        return false;
      }
      if (auto found = disk->foreign.find(key); found != disk->foreign.end()) {
        store.foreign.insert_or_assign(key, found->second);
        return false;
      }
    }
  }
  store.values.insert_or_assign(key, value);
  store.changed.insert(key);
  ++store.generation;
  if (!MemoryOnly(store)) {
    WriteLocked(store);  // a failed write is logged; the value stays in memory
  }
  return true;
}

bool PlayerPrefs::Save() {
  auto& store = State();
  std::lock_guard lock(store.mutex);
  return store.inSync || Persist(store);
}

}  // namespace engine
