/* xwatch: runs a command and notes when its first top-level window is mapped on the X display.
 *
 *   xwatch [--out FILE] -- COMMAND [ARGS...]
 *
 * Before starting COMMAND it asks the X server for the root window's substructure events, so no
 * map can be missed. It writes "map_ms=N" to FILE (standard error without --out): milliseconds
 * from the fork of COMMAND to the first MapNotify of a child of the root window (with no window
 * manager, as under Xvfb, a program's top-level window is such a child), or "map_ms=-1" when no
 * window was mapped. It exits with COMMAND's exit status (128 + signal number when a signal ended
 * it).
 *
 * Build: cc -O2 -o xwatch xwatch.c -lX11
 */
#define _POSIX_C_SOURCE 200809L

#include <X11/Xlib.h>
#include <errno.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double NowMs(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (double)now.tv_sec * 1000.0 + (double)now.tv_nsec / 1e6;
}

static int ExitStatus(int status) {
  if (WIFEXITED(status)) {
    return WEXITSTATUS(status);
  }
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 1;
}

/* Polls the X connection until the first map or the child's end; returns the map time (ms since
 * `start`) or -1, and stores the child's status in *status when it ended meanwhile. */
static double WatchForMap(Display* display, pid_t child, double start, int* status, int* ended) {
  struct pollfd fd = {.fd = ConnectionNumber(display), .events = POLLIN};
  for (;;) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == MapNotify && !event.xmap.override_redirect) {
        return NowMs() - start;
      }
    }
    if (waitpid(child, status, WNOHANG) == child) {
      *ended = 1;
      return -1;
    }
    poll(&fd, 1, 2);
  }
}

int main(int argc, char** argv) {
  const char* out = NULL;
  int index = 1;
  for (; index < argc && strcmp(argv[index], "--") != 0; ++index) {
    if (strcmp(argv[index], "--out") == 0 && index + 1 < argc) {
      out = argv[++index];
    } else {
      fprintf(stderr, "usage: xwatch [--out FILE] -- COMMAND [ARGS...]\n");
      return 2;
    }
  }
  if (index + 1 >= argc) {
    fprintf(stderr, "usage: xwatch [--out FILE] -- COMMAND [ARGS...]\n");
    return 2;
  }
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "xwatch: cannot open the X display '%s'\n", getenv("DISPLAY") ? getenv("DISPLAY") : "");
    return 2;
  }
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);

  double start = NowMs();
  pid_t child = fork();
  if (child < 0) {
    fprintf(stderr, "xwatch: fork: %s\n", strerror(errno));
    return 2;
  }
  if (child == 0) {
    close(ConnectionNumber(display));
    execvp(argv[index + 1], &argv[index + 1]);
    fprintf(stderr, "xwatch: cannot run %s: %s\n", argv[index + 1], strerror(errno));
    _exit(127);
  }
  int status = 0, ended = 0;
  double mapped = WatchForMap(display, child, start, &status, &ended);
  XCloseDisplay(display);
  if (!ended) {
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  FILE* file = out ? fopen(out, "w") : stderr;
  if (!file) {
    fprintf(stderr, "xwatch: cannot write %s: %s\n", out, strerror(errno));
    return 2;
  }
  fprintf(file, "map_ms=%.0f\n", mapped);
  if (out) {
    fclose(file);
  }
  return ExitStatus(status);
}
