#include "app/ProcessSetup.h"

#include <fcntl.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "engine/core/Log.h"

namespace app {

namespace {

// glibc gives each thread that allocates at once with another a heap of its own, up to eight per
// core, and keeps what is freed in each for reuse there. The decoders', the loaders' and the
// pool's threads fill a dozen heaps with memory the next burst, on other threads, does not reuse:
// about 20 MiB of the peak of an episode played after the list (bench/app-playback). Two heaps
// may cost a few per cent more CPU in playback (within the benchmark's noise); MALLOC_ARENA_MAX
// in the environment still decides.
// Pictures (a decoded PNG, a device texture, a video frame: 1 to 8 MiB each) are mapped one by
// one and given back to the system when freed. glibc would otherwise raise its mapping
// threshold to the size of the first large block freed and place the later ones inside its
// heaps, where a freed picture stays counted in the process's memory until everything above it
// is freed too: 20 MiB of the peak of an episode played after the list. MALLOC_MMAP_THRESHOLD_
// in the environment still decides.
// Under a sanitizer the heap is the sanitizer's, and the settings change nothing.
void BoundHeaps() {
#if defined(__GLIBC__)
  constexpr int kHeaps = 2;
  if (!std::getenv("MALLOC_ARENA_MAX")) {
    ::mallopt(M_ARENA_MAX, kHeaps);
  }
  constexpr int kMapFromBytes = 256 * 1024;
  if (!std::getenv("MALLOC_MMAP_THRESHOLD_")) {
    ::mallopt(M_MMAP_THRESHOLD, kMapFromBytes);
  }
#endif
}

}  // namespace

void PrepareProcess() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      // open() gives the lowest free number, which is `fd`: the ones below are open by now.
      int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
      if (opened >= 0 && opened != fd) {
        ::close(opened);
      }
    }
  }
  ::signal(SIGPIPE, SIG_IGN);
  BoundHeaps();
}

}  // namespace app
