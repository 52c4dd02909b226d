#pragma once
// What the app makes sure of about its process and its user before anything else: standard
// descriptors that are open, writes to a closed pipe that fail instead of killing the app, and
// bounded heaps. (The user's folders: engine/platform/UserFolders.h.)
// Main thread, at start.

namespace app {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that no file the app
// opens later gets one of those numbers (a log line written to "standard error" would land in
// it), and ignores SIGPIPE, so a write to a pipe whose reader has gone fails with EPIPE (logging
// to it stops mattering) instead of ending the app, and bounds glibc's heaps to two (unless
// MALLOC_ARENA_MAX is set). Call first thing in main(), before any thread starts.
void PrepareProcess();

}  // namespace app
