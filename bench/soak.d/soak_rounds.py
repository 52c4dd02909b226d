#!/usr/bin/env python3
"""Runs the app headless and in lockstep through bench/soak.d/round.txt several times in one
process, on short generated clips, and reports what each round left behind.

    soak_rounds.py --app APP --work DIR [--rounds N] [--seconds S] [--size WxH] [--sample]
                   [--leak-check]

The clips are made by scripts/make-sample-content (--seconds long each) into DIR/content, which
becomes the app's resource folder together with the artwork of the app's own resource folder
(APP/../share/tovikmoor/UI, linked in). The script the app runs is DIR/soak.txt: a wait for the
play scene, then round.txt once per round, each followed by a marker, `screenshot
marks/round-NN.png`, and `quit` at the end.

--sample measures resident memory at every marker. Each marker file is made a named pipe
beforehand, so the app's screenshot of that round writes into a pipe that this script reads:
the app stops in its write once the pipe is full, at the same point of every round (on the
episode list, no video playing), and VmRSS is read from /proc/PID/status while it waits. The
picture is then read out and kept as shots/round-NN.png.

--leak-check fails the run when a sanitizer wrote a report (the app built with ASan, whose
LeakSanitizer reports at exit).

Exit status: 0 when the app ran every round and ended with 0 (and, with --leak-check, no
report); 1 otherwise, with the reason and the end of the app's log.
"""

import argparse
import fcntl
import os
import select
import shutil
import signal
import struct
import subprocess
import sys
import termios
import time
from pathlib import Path

PROGRAM = "soak"
HERE = Path(__file__).resolve().parent
REPO = HERE.parent.parent
ROUND_SCRIPT = HERE / "round.txt"
GENERATOR = REPO / "scripts" / "make-sample-content"
# The play scene is up once both overlays have woken; the logo videos come first.
PRELUDE = ['waitfor "BaseContentsUI Awake!!!!" 120', "frames 10"]
PIPE_FULL_BYTES = 65536  # a pipe's default capacity on Linux
TARGET_GROWTH_BYTES = 5_000_000  # growth of VmRSS from the end of round 1 to the end of the last
ROUND_TIMEOUT = 600  # s of wall clock a round may take before the run is abandoned
SANITIZER_MARKS = ("ERROR: LeakSanitizer", "ERROR: AddressSanitizer", "runtime error:",
                   "SUMMARY: AddressSanitizer", "SUMMARY: UndefinedBehaviorSanitizer")


class SoakError(Exception):
    """The run could not be made or did not finish; the message says why."""


def parse_args(argv):
    parser = argparse.ArgumentParser(prog=PROGRAM, description=__doc__.split("\n\n")[0])
    parser.add_argument("--app", type=Path, required=True, help="the tovikmoor binary")
    parser.add_argument("--work", type=Path, required=True,
                        help="folder for the clips (kept for the next run), script, logs")
    parser.add_argument("--rounds", type=int, default=10)
    parser.add_argument("--seconds", type=float, default=2.5, help="length of every clip")
    parser.add_argument("--size", default="1280x720", help="the headless screen, WxH")
    parser.add_argument("--sample", action="store_true", help="measure VmRSS after each round")
    parser.add_argument("--leak-check", action="store_true",
                        help="fail on any sanitizer report of the app")
    args = parser.parse_args(argv)
    if args.rounds < 1:
        parser.error("--rounds must be at least 1")
    return args


# ---- set-up ---------------------------------------------------------------------------------

def make_content(work, seconds):
    """The clips in work/content; the generator leaves files that are up to date alone."""
    content = work / "content"
    content.mkdir(parents=True, exist_ok=True)
    command = [sys.executable, str(GENERATOR), "--seconds", str(seconds), str(content)]
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if done.returncode != 0:
        raise SoakError(f"the clips could not be made:\n{done.stdout}")
    return content


def link_artwork(app, content):
    """Links the artwork of the app's own resource folder into the clips' folder."""
    artwork = (app.resolve().parent.parent / "share" / "tovikmoor" / "UI")
    if not artwork.is_dir():
        raise SoakError(f"no artwork at {artwork} (build the app's target first)")
    link = content / "UI"
    if link.is_symlink() or link.exists():
        if link.is_symlink() and Path(os.readlink(link)) == artwork:
            return
        if not link.is_symlink():
            raise SoakError(f"{link} exists and is not a link to the artwork")
        link.unlink()
    link.symlink_to(artwork, target_is_directory=True)


def marker(round_number):
    return f"marks/round-{round_number:02d}.png"


def write_script(work, rounds):
    body = ROUND_SCRIPT.read_text(encoding="utf-8").rstrip("\n")
    lines = list(PRELUDE)
    for n in range(1, rounds + 1):
        lines += [f"# ---- round {n} ----", body, f"screenshot {marker(n)}"]
    lines.append("quit")
    script = work / "soak.txt"
    script.write_text("\n".join(lines) + "\n", encoding="utf-8")
    return script


def prepare_markers(work, rounds, as_pipes):
    marks = work / "marks"
    shutil.rmtree(marks, ignore_errors=True)
    marks.mkdir(parents=True)
    if as_pipes:
        for n in range(1, rounds + 1):
            os.mkfifo(work / marker(n))


def clean_user(work):
    """A user with no preferences, no configuration and no other apps installed (so the offer
    of the sibling app shows), and no display."""
    user = work / "user"
    shutil.rmtree(user, ignore_errors=True)
    for folder in ("config", "data", "apps"):
        (user / folder).mkdir(parents=True)
    env = dict(os.environ)
    env.update(XDG_CONFIG_HOME=str(user / "config"), XDG_DATA_HOME=str(user / "data"),
               XDG_DATA_DIRS=str(user / "apps"), SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    for name in ("DISPLAY", "WAYLAND_DISPLAY"):
        env.pop(name, None)
    return env


# ---- sampling -------------------------------------------------------------------------------

def proc_status(pid):
    """VmRSS, RssAnon and VmHWM of the process in KiB."""
    values = {}
    with open(f"/proc/{pid}/status", encoding="ascii") as status:
        for line in status:
            key, _, rest = line.partition(":")
            if key in ("VmRSS", "RssAnon", "VmHWM"):
                values[key] = int(rest.split()[0])
    return values


def queued_bytes(fd):
    return struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0\0\0\0"))[0]


def main_thread_waits_in_write(pid):
    try:
        with open(f"/proc/{pid}/task/{pid}/wchan", encoding="ascii") as wchan:
            return wchan.read().strip() == "pipe_write"
    except OSError:
        return False


def wait_until_blocked(fd, app):
    """Waits until the app's main thread waits in its write of the picture (the pipe is full);
    False when it wrote the whole picture (smaller than a pipe) or ended first."""
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline and app.poll() is None:
        if queued_bytes(fd) >= PIPE_FULL_BYTES or main_thread_waits_in_write(app.pid):
            return True
        time.sleep(0.002)
    return False


def drain(fd, app, into):
    """Reads the picture until the app closes its end of the pipe."""
    with open(into, "wb") as out:
        while True:
            try:
                chunk = os.read(fd, 1 << 16)
            except BlockingIOError:
                if app.poll() is not None:
                    return
                select.select([fd], [], [], 1.0)
                continue
            if not chunk:
                return
            out.write(chunk)


def sample_round(work, n, app, started):
    """Blocks until round n's marker is written, measures, and lets the app go on."""
    path = work / marker(n)
    # Opened without blocking, so that the app's open for writing never waits for this side.
    fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
    try:
        deadline = time.monotonic() + ROUND_TIMEOUT
        while True:
            if app.poll() is not None:
                raise SoakError(f"the app ended (exit {app.returncode}) before the end of round "
                                f"{n}; the end of its log:\n{log_tail(work / 'app.log')}")
            if time.monotonic() > deadline:
                raise SoakError(f"round {n} did not end within {ROUND_TIMEOUT} s")
            readable, _, _ = select.select([fd], [], [], 0.5)
            if readable and queued_bytes(fd) > 0:
                break
        blocked = wait_until_blocked(fd, app)
        values = proc_status(app.pid)
        values["seconds"] = time.monotonic() - started
        values["held"] = blocked
        (work / "shots").mkdir(exist_ok=True)
        drain(fd, app, work / "shots" / f"round-{n:02d}.png")
        return values
    finally:
        os.close(fd)


# ---- the run --------------------------------------------------------------------------------

def log_tail(path, lines=15):
    try:
        text = path.read_text(encoding="utf-8", errors="replace").splitlines()
    except OSError:
        return "    (no log)"
    return "\n".join("    " + line for line in text[-lines:])


def sanitizer_report(stderr_path):
    text = stderr_path.read_text(encoding="utf-8", errors="replace")
    lines = text.splitlines()
    hits = [i for i, line in enumerate(lines) if any(m in line for m in SANITIZER_MARKS)]
    if not hits:
        return None
    return "\n".join(lines[hits[0]:hits[0] + 60])


def run(args):
    app_path = args.app.resolve()
    if not os.access(app_path, os.X_OK):
        raise SoakError(f"{args.app} is not an executable")
    work = args.work.resolve()
    work.mkdir(parents=True, exist_ok=True)
    print(f"{PROGRAM}: clips of {args.seconds:g} s in {work / 'content'}", flush=True)
    content = make_content(work, args.seconds)
    link_artwork(app_path, content)
    script = write_script(work, args.rounds)
    prepare_markers(work, args.rounds, args.sample)
    env = clean_user(work)
    log = work / "app.log"
    log.unlink(missing_ok=True)  # the app appends to it
    stderr_path = work / "app.stderr"
    command = [str(app_path), "--headless", "--lockstep", "--size", args.size, "--resources",
               str(content), "--script", str(script), "--log", str(log)]
    print(f"{PROGRAM}: {args.rounds} round(s): {' '.join(command)}", flush=True)
    samples = []
    started = time.monotonic()
    with open(work / "app.stdout", "wb") as out, open(stderr_path, "wb") as err:
        app = subprocess.Popen(command, cwd=work, env=env, stdout=out, stderr=err)
        try:
            if args.sample:
                print_header()
                for n in range(1, args.rounds + 1):
                    samples.append(sample_round(work, n, app, started))
                    print_row(n, samples)
            code = app.wait(timeout=ROUND_TIMEOUT * args.rounds)
        except subprocess.TimeoutExpired:
            app.send_signal(signal.SIGKILL)
            app.wait()
            raise SoakError(f"the app did not end within {ROUND_TIMEOUT * args.rounds} s; the end "
                            f"of {log}:\n{log_tail(log)}") from None
        except BaseException:
            if app.poll() is None:
                app.send_signal(signal.SIGKILL)
                app.wait()
            raise
    elapsed = time.monotonic() - started
    report = sanitizer_report(stderr_path) if args.leak_check else None
    if report:
        raise SoakError(f"the sanitizers reported (exit {code}):\n{report}")
    if code != 0:
        raise SoakError(f"the app ended with exit {code}; the end of {log}:\n{log_tail(log)}")
    if not args.sample:
        marks = [work / marker(n) for n in range(1, args.rounds + 1)]
        missing = [m.name for m in marks if not m.is_file()]
        if missing:
            raise SoakError(f"no marker for {', '.join(missing)}; the end of {log}:\n"
                            f"{log_tail(log)}")
    print(f"{PROGRAM}: {args.rounds} round(s) in {elapsed:.1f} s, exit 0"
          + (", no sanitizer report" if args.leak_check else ""), flush=True)
    return samples


MIB = 1024.0  # KiB, the unit of /proc/PID/status


def print_header():
    print(f"\n{'round':>5} {'end s':>8} {'VmRSS MiB':>10} {'vs round 1':>11} {'RssAnon MiB':>12}",
          flush=True)


def print_row(n, samples):
    s = samples[-1]
    note = "" if s["held"] else "  (not held in its write: sampled late)"
    print(f"{n:>5} {s['seconds']:>8.1f} {s['VmRSS'] / MIB:>10.1f} "
          f"{(s['VmRSS'] - samples[0]['VmRSS']) / MIB:>+11.2f} {s['RssAnon'] / MIB:>12.1f}{note}",
          flush=True)


def trend(values):
    """The least-squares slope of values against their round numbers (per round)."""
    n = len(values)
    mean_x = (n - 1) / 2
    mean_y = sum(values) / n
    num = sum((x - mean_x) * (y - mean_y) for x, y in enumerate(values))
    den = sum((x - mean_x) ** 2 for x in range(n))
    return num / den if den else 0.0


def print_summary(samples):
    if len(samples) < 2:
        return
    rss = [s["VmRSS"] / MIB for s in samples]
    rounds_after = len(samples) - 1
    growth = rss[-1] - rss[0]
    fitted = trend(rss) * rounds_after
    anon_growth = (samples[-1]["RssAnon"] - samples[0]["RssAnon"]) / MIB
    target = TARGET_GROWTH_BYTES / (1024 * 1024)

    def verdict(value):
        return "met" if value < target else "missed"
    print(f"\ngrowth after round 1, over {rounds_after} more round(s); target < 5 MB "
          f"({target:.2f} MiB) over ten rounds:")
    print(f"  last round - round 1   VmRSS {growth:+.2f} MiB (RssAnon {anon_growth:+.2f} MiB): "
          f"{verdict(growth)}")
    print(f"  fitted trend x {rounds_after:<8} VmRSS {fitted:+.2f} MiB "
          f"({trend(rss):+.3f} MiB per round): {verdict(fitted)}")
    print(f"  rounds 2 to {len(samples)}: VmRSS {min(rss[1:]) - rss[0]:+.2f} to "
          f"{max(rss[1:]) - rss[0]:+.2f} MiB from round 1")
    print(f"peak VmHWM {max(s['VmHWM'] for s in samples) / MIB:.1f} MiB")


def main(argv):
    def terminated(signum, _frame):
        raise KeyboardInterrupt(signal.Signals(signum).name)
    # A test runner's time limit ends this script with SIGTERM: the app goes with it (see run).
    signal.signal(signal.SIGTERM, terminated)
    args = parse_args(argv)
    try:
        print_summary(run(args))
    except SoakError as e:
        print(f"{PROGRAM}: {e}", file=sys.stderr, flush=True)
        return 1
    except KeyboardInterrupt:
        print(f"{PROGRAM}: interrupted; the app was stopped", file=sys.stderr, flush=True)
        return 130
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
