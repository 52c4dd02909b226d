#pragma once
// The app's stored preferences: a process-wide key-value store of 32-bit integers and UTF-8
// texts, kept in one JSON file (an object; integers as JSON numbers, texts as JSON strings, so
// a value keeps its type across runs).
//
// Every write goes to the disk at once and atomically (see WriteFileAtomically): after a crash
// the file holds either the old store or the new one. SetStringSoon alone leaves its write to
// the thread pool, a moment later. A write that cannot reach the disk is
// logged as an error, returns false and keeps the value in memory for the rest of the run.
//
// Several processes may use one file (two instances of the app started together). Each write
// holds the lock file "<file>.lock" (flock) while it reads the file and replaces it with what it
// read plus this process's changes, so no process undoes another's write; a process sees the
// others' values at Open() and after its own writes. Open() holds the same lock while it removes
// the temporary files of writes whose process died (a live writer holds the lock, so its
// temporary file is never taken for a dead one's). A lock held by another process for more than
// 2 s fails the write (logged; the value stays in memory).
//
// A damaged file found by Open() (not JSON, not an object, over the 4 MiB a preference file may
// hold, a FIFO, device or folder, or unreadable) is moved aside to "<file>.damaged-<UTC time>",
// a warning names both paths, and the store starts empty. A member that is neither a 32-bit
// integer nor a text (written by something else) is not a damage: it is logged once at Open(),
// ignored by the getters and written back as it was, until a setter or DeleteKey replaces it.
// Used before Open(), the store lives in memory only (one warning at the first write).
//
// Threads: meant for the main thread, but every function is safe from any thread (one mutex
// guards the store and the file).

#include <cstdint>
#include <filesystem>
#include <string>

namespace engine {

class PlayerPrefs {
 public:
  PlayerPrefs() = delete;

  // Any thread. Loads the store from `file` (the app passes "<data dir>/prefs.json"),
  // replacing whatever was open. A missing file is an empty store.
  static void Open(std::filesystem::path file);
  // Any thread. Forgets the file and empties the store; later use is in memory only.
  static void Close();
  // Any thread. The open file; empty when none is open.
  static std::filesystem::path FilePath();

  // Any thread. True when `key` holds a value of either type.
  static bool HasKey(const std::string& key);
  // Any thread. The integer under `key`; `defaultValue` when it is missing or holds a text.
  static int32_t GetInt(const std::string& key, int32_t defaultValue = 0);
  // Any thread. The text under `key`; `defaultValue` when it is missing or holds an integer.
  static std::string GetString(const std::string& key, const std::string& defaultValue = "");

  // Any thread. Each stores at once; false when the file could not be written (the change is
  // kept in memory) or, for texts and keys, when they are not valid UTF-8 (nothing changes).
  static bool SetInt(const std::string& key, int32_t value);
  static bool SetString(const std::string& key, const std::string& value);
  // Any thread. The same store at once in memory (every getter sees it), written to the file on
  // the shared thread pool soon after, with every other change made before that write starts:
  // for values written again and again while the app runs (where an episode was left, the
  // screen time), whose write and flush to the disk (1.5-2 ms) should not hold up the main
  // thread's frame. A failed write is logged and the change kept in memory, as with SetString;
  // the next write (or Save) takes it. An ordinary write made meanwhile takes the change along,
  // and the pool's then leaves the file; Close and Open wait for one under way (up to the
  // folder lock's wait), and one queued before them writes nothing after them. False only for a
  // key or text that is not valid UTF-8.
  static bool SetStringSoon(const std::string& key, const std::string& value);
  // The same for a whole number (the entry a tap on the list starts).
  static bool SetIntSoon(const std::string& key, int32_t value);
  static bool DeleteKey(const std::string& key);
  static bool DeleteAll();

  // Any thread. Stores `value` under `key` only when no process has stored the key yet: the file
  // is read again under its lock, so of processes that call this together exactly one gets
  // true (a once-per-installation action). False when the key exists here or in the file (the
  // file's value is then taken into this store), or when another process holds the lock too
  // long. True also when the write then fails (logged; the value stays in memory).
  static bool CreateInt(const std::string& key, int32_t value);

  // Any thread. Writes are already on the disk, so this only retries a write that failed
  // earlier; true when the file matches the store.
  static bool Save();
};

}  // namespace engine
