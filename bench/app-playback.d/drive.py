#!/usr/bin/env python3
"""Drives the whole app by a script beside ffplay playing the same clip in a window of the same
size, both pinned to the same cores, and prints what each costs. Called by bench/app-playback.

    drive.py --app APP --work DIR --content DIR --clip FILE --entry N --size WxH [--size ...]
             [--cpus LIST] [--runs N] [--idle S]

Per window size and run, three processes, one after the other:
  windowed  the logos, the list left alone, then list entry N played to its end in the
            windowed layout (the episode inside the TV frame);
  full      list entry N switched to the full-screen layout half a second after it starts,
            measured from the switch to the end;
  ffplay    the same clip, SDL's software renderer presenting through the window surface (as
            bench/playback tunes it).

The app writes its log to a file (--log) with --frame-times 0.5; this script follows the file
and reads the app's CPU ticks (utime + stime of /proc/PID/stat) and peak memory (VmHWM of
/proc/PID/status) as each marker line appears:
  list shown   "BaseContentsUI Awake!!!!" (the logos' cost is the CPU up to here)
  list idle    3 s after the list is shown, over --idle seconds, nothing touched
  start        "_PlayVideo" (the episode's Play)   or, full: the script's marker screenshot
  end          "OnCompleteCallback!!!"
CPU per second of video = CPU ticks between start and end / wall seconds between them. ffplay's
is its whole run (/usr/bin/time) over the clip's length; its peak is /usr/bin/time's max RSS.
Frame times are the app's "frame times:" lines between start and end: the median of their p50
and the highest p99 (each line covers half a second).
Controls up, windowed only: the controls show for 3 s after the pick, and again after a tap on
the picture 5.5 s in (once they have hidden). The script's "counters" lines before and after
each 3 s give the player's shown and dropped pictures; expected = seconds x frame rate. The
tap's frame is the longest frame of the half-second line after the tap.
Switch to full screen (full only): the longest frame of the two "frame times:" lines after the
log line "window: full screen on, as the layout", and the steps of the slowest run's.
"""

import argparse
import os
import re
import statistics
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "soak.d"))
from soak_rounds import clean_user  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")
COUNTERS_LINE = re.compile(r"script: counters \S+ time=([\d.]+) shown=(\d+) dropped=(\d+) rate=([\d.]+)")
CONTROLS_SECONDS = 3.0  # how long a tap shows the controls
FRAME_LINE = re.compile(r"frame times: (\d+) frames in ([\d.]+) s, p50 ([\d.]+) ms, p99 ([\d.]+) ms, max ([\d.]+) ms")
STEPS_LINE = re.compile(r"frame steps of the longest: (.*) ms")
SWITCH_LINE = "window: full screen on, as the layout"  # logged in the frame of the switch
SWITCH_SETTLE = 1.3  # s from the switch to the full run's marker screenshot (3 frame-time lines)
TIMEOUT = 300  # s a run may take
IDLE_SETTLE = 3.0  # s after the list is shown before its idle cost is measured


class BenchError(Exception):
    pass


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat", encoding="ascii") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS  # utime, stime (fields 14 and 15)


def peak_kib(pid):
    with open(f"/proc/{pid}/status", encoding="ascii") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def clean_env(work):
    """The soak's clean user (no preferences, no other apps), with this run's display."""
    env = clean_user(work)
    env.pop("SDL_VIDEODRIVER", None)
    for name in ("DISPLAY", "WAYLAND_DISPLAY"):
        if name in os.environ:
            env[name] = os.environ[name]
    return env


def script_for(kind, entry, idle):
    lines = ['waitfor "BaseContentsUI Awake!!!!" 120']
    if kind == "windowed":
        lines += [f"wait {IDLE_SETTLE + idle + 1.0}"]
    else:
        lines += ["frames 10"]
    lines += [f"click ModifyScreenRate.OnListClick({entry})"]
    if kind == "windowed":
        # The controls from the pick, then hidden (2.5 s more), then shown by a tap.
        lines += ['waitfor "_PlayVideo"', "counters", f"wait {CONTROLS_SECONDS}", "counters", "wait 2.5",
                  "tap VideoPlayerBackground", "counters", f"wait {CONTROLS_SECONDS}", "counters"]
    if kind == "full":
        # The marker screenshot (writing a PNG takes a frame of its own, ~0.2 s at 1920x1080) well
        # after the switch, so that it is not in the frame-time lines of the switch.
        lines += ["wait 0.5", "click UIVideoComponent.onFullScreen", f"wait {SWITCH_SETTLE}", "screenshot marks/full.png"]
    lines += ['waitfor "OnCompleteCallback!!!" 120', "quit"]
    return "\n".join(lines) + "\n"


def run_app(args, kind, size, run):
    name = f"{kind}-{size}-{run}"
    log = args.work / "runs" / f"{name}.log"
    script = args.work / "runs" / f"{name}.txt"
    script.write_text(script_for(kind, args.entry, args.idle), encoding="utf-8")
    log.unlink(missing_ok=True)
    (args.work / "marks").mkdir(exist_ok=True)
    command = ["taskset", "-c", args.cpus, str(args.app), "--size", size, "--resources", str(args.content),
               "--log", str(log), "--script", str(script)]
    if not args.no_frame_times:
        command += ["--frame-times", "0.5"]
    out = open(args.work / "runs" / f"{name}.out", "w")
    started = time.monotonic()
    app = subprocess.Popen(command, cwd=args.work, env=clean_env(args.work), stdout=out, stderr=subprocess.STDOUT)
    marks = {}
    frames = []  # (time, p50, p99, max)
    steps = {}  # index in frames -> that line's "frame steps of the longest"
    switch_at = None  # index in frames of the first line after the switch to full screen
    counters = []  # (engine seconds, shown, dropped, rate, frame lines seen before it)
    idle = None
    position = 0
    pending = ""
    try:
        while app.poll() is None:
            if time.monotonic() - started > TIMEOUT:
                raise BenchError(f"{name}: the app did not end within {TIMEOUT} s (see {log})")
            now = time.monotonic()
            try:
                cpu, peak = cpu_seconds(app.pid), peak_kib(app.pid)
            except OSError:
                break
            if "list" in marks and idle is None and kind == "windowed":
                if "idle_from" not in marks and now - marks["list"][0] >= IDLE_SETTLE:
                    marks["idle_from"] = (now, cpu)
                elif "idle_from" in marks and now - marks["idle_from"][0] >= args.idle:
                    idle = (cpu - marks["idle_from"][1]) / (now - marks["idle_from"][0])
            if log.exists():
                with open(log, encoding="utf-8", errors="replace") as text:
                    text.seek(position)
                    chunk = text.read()
                    position = text.tell()
                pending += chunk
                *lines, pending = pending.split("\n")
                for line in lines:
                    if "BaseContentsUI Awake!!!!" in line and "list" not in marks:
                        marks["list"] = (now, cpu, peak)
                    elif "_PlayVideo" in line and "list" in marks and "start" not in marks and kind == "windowed":
                        marks["start"] = (now, cpu, peak)
                    elif "script: screenshot" in line and kind == "full":
                        marks["start"] = (now, cpu, peak)
                    elif "OnCompleteCallback!!!" in line and "start" in marks and "end" not in marks:
                        marks["end"] = (now, cpu, peak)
                    elif SWITCH_LINE in line and kind == "full" and switch_at is None:
                        switch_at = len(frames)
                    elif match := FRAME_LINE.search(line):
                        frames.append((now, *map(float, match.groups()[2:])))
                    elif (match := STEPS_LINE.search(line)) and frames:
                        steps[len(frames) - 1] = match.group(1)
                    elif match := COUNTERS_LINE.search(line):
                        t, shown, dropped, rate = match.groups()
                        counters.append((float(t), int(shown), int(dropped), float(rate), len(frames)))
            time.sleep(0.02)
        app.wait(timeout=30)
    finally:
        if app.poll() is None:
            app.kill()
            app.wait()
        out.close()
    for needed in ("list", "start", "end"):
        if needed not in marks:
            raise BenchError(f"{name}: no '{needed}' line in {log} (exit {app.returncode})")
    start, end = marks["start"], marks["end"]
    # From the second line on: the first covers the start (for full, the marker screenshot).
    playing = [f for f in frames if start[0] + 0.6 <= f[0] <= end[0]]
    building = [f for f in frames if f[0] <= marks["list"][0] + 0.6]
    controls = {}
    if kind == "windowed" and len(counters) >= 4:
        for name, (a, b) in (("pick", (counters[0], counters[1])), ("tap", (counters[2], counters[3]))):
            controls[name] = (b[1] - a[1], b[2] - a[2], (b[0] - a[0]) * a[3] if a[3] > 0 else b[3] * (b[0] - a[0]))
        after_tap = frames[counters[2][4]:counters[2][4] + 1]
        controls["tap_frame"] = after_tap[0][3] if after_tap else None
    # The switch's frame is in the first "frame times:" line after the switch's log line; the
    # next line is taken too, for a first draw at the new size that lands a frame later.
    switch = None
    if switch_at is not None and switch_at < len(frames):
        longest = max(range(switch_at, min(switch_at + 2, len(frames))), key=lambda i: frames[i][3])
        switch = (frames[longest][3], steps.get(longest, ""))
    return {
        "controls": controls,
        "switch": switch,
        "cpu_per_s": (end[1] - start[1]) / (end[0] - start[0]),
        "logos_cpu": marks["list"][1],
        "idle": idle,
        "peak_mib": end[2] / 1024,
        "p50": statistics.median(f[1] for f in playing) if playing else None,
        "p99": max(f[2] for f in playing) if playing else None,
        "max_before_list": max((f[3] for f in building), default=None),
        "max_after_click": max((f[3] for f in frames if start[0] - 0.6 <= f[0] <= start[0] + 1.2), default=None),
    }


def run_ffplay(args, size, run):
    width, height = size.split("x")
    timing = args.work / "runs" / f"ffplay-{size}-{run}.time"
    env = dict(os.environ, SDL_RENDER_DRIVER="software", SDL_FRAMEBUFFER_ACCELERATION="0", SDL_AUDIODRIVER="dummy")
    command = ["taskset", "-c", args.cpus, "/usr/bin/time", "-o", str(timing), "-f", "%U %S %M %e",
               "ffplay", "-hide_banner", "-loglevel", "error", "-nostats", "-autoexit", "-x", width, "-y", height,
               str(args.clip)]
    subprocess.run(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=TIMEOUT)
    user, system, rss, _ = timing.read_text().split()
    return {"cpu_per_s": (float(user) + float(system)) / args.clip_seconds, "peak_mib": int(rss) / 1024}


def median(values, fmt):
    values = [v for v in values if v is not None]
    return fmt % statistics.median(values) if values else "n/a"


def ratio(a, b):
    values_a = [v for v in a if v is not None]
    values_b = [v for v in b if v is not None]
    if not values_a or not values_b or statistics.median(values_b) <= 0:
        return "n/a"
    return "%.2f" % (statistics.median(values_a) / statistics.median(values_b))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", type=Path, required=True)
    parser.add_argument("--work", type=Path, required=True)
    parser.add_argument("--content", type=Path, required=True)
    parser.add_argument("--clip", type=Path, required=True)
    parser.add_argument("--clip-seconds", type=float, required=True)
    parser.add_argument("--entry", type=int, default=0)
    parser.add_argument("--size", action="append", required=True)
    parser.add_argument("--cpus", default="0-3")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--idle", type=float, default=10.0)
    parser.add_argument("--no-frame-times", action="store_true", help="an app without --frame-times")
    args = parser.parse_args()
    (args.work / "runs").mkdir(parents=True, exist_ok=True)
    for size in args.size:
        results = {"windowed": [], "full": [], "ffplay": []}
        for run in range(1, args.runs + 1):
            print(f"app-playback: {size} run {run}", file=sys.stderr)
            results["windowed"].append(run_app(args, "windowed", size, run))
            results["full"].append(run_app(args, "full", size, run))
            results["ffplay"].append(run_ffplay(args, size, run))
        w, f, p = results["windowed"], results["full"], results["ffplay"]
        pick = lambda rows, key: [row[key] for row in rows]
        print(f"\n{size} window, list entry {args.entry} ({args.clip.name}, {args.clip_seconds:g} s), "
              f"cores {args.cpus}, median of {args.runs}:")
        row = "  %-52s %9s   %s"
        print(row % ("ffplay, CPU s per s of video", median(pick(p, "cpu_per_s"), "%.3f"), ""))
        print(row % ("app, windowed TV-frame layout, CPU s per s", median(pick(w, "cpu_per_s"), "%.3f"),
                     f"ratio {ratio(pick(w, 'cpu_per_s'), pick(p, 'cpu_per_s'))} (target <= 1.0, goal 0.8)"))
        print(row % ("app, full-screen layout, CPU s per s", median(pick(f, "cpu_per_s"), "%.3f"),
                     f"ratio {ratio(pick(f, 'cpu_per_s'), pick(p, 'cpu_per_s'))} (target <= 0.8)"))
        idle = [v * 100 if v is not None else None for v in pick(w, "idle")]
        print(row % (f"app, list shown untouched, % of a core ({args.idle:g} s)", median(idle, "%.2f"),
                     "(target <= 1)"))
        print(row % ("app, logos to the list shown, CPU s", median(pick(w, "logos_cpu"), "%.2f"), ""))
        print(row % ("app, longest frame up to the list shown, ms", median(pick(w, "max_before_list"), "%.1f"),
                     ""))
        print(row % ("app, longest frame around the click, ms", median(pick(w, "max_after_click"), "%.1f"),
                     "(target <= 10)"))
        for name, what in (("pick", "after the pick"), ("tap", "after a tap")):
            got = [r["controls"].get(name) for r in w if r["controls"].get(name)]
            shown = median([g[0] for g in got], "%.0f")
            dropped = median([g[1] for g in got], "%.0f")
            expected = median([g[2] for g in got], "%.0f")
            print(row % (f"app, controls up {CONTROLS_SECONDS:g} s {what}: shown / dropped / expected",
                         f"{shown} / {dropped} / {expected}", "(target 0 dropped)"))
        print(row % ("app, longest frame of the tap's half second, ms",
                     median([r["controls"].get("tap_frame") for r in w], "%.1f"), "(target <= 10)"))
        switches = [r["switch"] for r in f if r["switch"]]
        slowest = max(switches, key=lambda s: s[0]) if switches else None
        print(row % ("app, longest frame of the switch to full screen, ms", median([s[0] for s in switches], "%.1f"),
                     "(click frame <= 10)"))
        if slowest:
            print(f"    the slowest run's ({slowest[0]:.1f} ms) steps: {slowest[1]} ms")
        print(row % ("app, windowed playback frame time p50, ms", median(pick(w, "p50"), "%.2f"), ""))
        print(row % ("app, windowed playback frame time p99, ms", median(pick(w, "p99"), "%.2f"),
                     "(target <= 8)"))
        print(row % ("app, full-screen playback frame time p50 / p99, ms",
                     median(pick(f, "p50"), "%.2f") + " / " + median(pick(f, "p99"), "%.2f"), ""))
        print(row % ("peak RSS MiB: ffplay", median(pick(p, "peak_mib"), "%.0f"), ""))
        print(row % ("peak RSS MiB: app, windowed run", median(pick(w, "peak_mib"), "%.0f"),
                     f"ratio {ratio(pick(w, 'peak_mib'), pick(p, 'peak_mib'))} (target <= 1.2)"))
        print(row % ("peak RSS MiB: app, full-screen run", median(pick(f, "peak_mib"), "%.0f"),
                     f"ratio {ratio(pick(f, 'peak_mib'), pick(p, 'peak_mib'))}"))
        print("  runs (windowed, full, ffplay CPU s per s): " +
              " | ".join(f"{a['cpu_per_s']:.3f} {b['cpu_per_s']:.3f} {c['cpu_per_s']:.3f}" for a, b, c in zip(w, f, p)))
    print(f"\nrun files: {args.work / 'runs'}")


if __name__ == "__main__":
    try:
        main()
    except (BenchError, subprocess.SubprocessError, OSError) as error:
        print(f"app-playback: {error}", file=sys.stderr)
        sys.exit(1)
