#!/usr/bin/env python3
"""The flows' clips and their checks (tests/e2e/app_flows.sh), with nothing but the standard
library.

    shots.py clips RESOURCE_DIR [SECONDS]  writes the flows' clips (ffmpeg) into RESOURCE_DIR,
                                        the episodes SECONDS long (default 10)
    shots.py verify FLOW WORK_DIR CODE  runs the checks of FLOW against the run in WORK_DIR
    shots.py pixel PNG X Y              prints the colour at a point (for writing checks)
    shots.py whole PNG...               checks that each file is a whole PNG (every chunk's CRC, IHDR
                                        first, IEND last at the end of the file, the pixel data of
                                        the full size); exit code 2 naming the first that is not

Clips. Every clip is silent (so a lockstep run paces it by the manual clock) and 256 x 144 at
30 fps. Its left half is one colour whose hue names the clip: catalogue number n (0..14) has hue
n * 360 / 17 degrees, the two logo clips numbers 15 and 16. Its right half is a grey that fades
in from black at the start to the left half's brightness at the end, so the picture tells how far
playback has got. A dark backdrop over the picture scales both halves alike and leaves the hue.

Checks are the comments of a flow script that begin with "#>", one per line, run in order:

    exit CODE                    the app's exit code (0 unless a check says otherwise)
    log TEXT                     a log line holds TEXT (the rest of the line, as written), after
                                 the line the previous "log" matched
    nolog TEXT                   no log line holds TEXT between the neighbouring "log" matches
                                 (to the end of the log when no "log" follows)
    count N TEXT                 exactly N log lines hold TEXT
    opened URL                   the app asked the system to open URL (the runner's stand-in
                                 for xdg-open writes each request to opened.txt)
    noopened                     the app asked the system to open nothing
    openedcount N                the app asked the system to open exactly N URLs
    size PNG WxH                 the picture's size in pixels
    varied PNG                   not blank: many colours and a spread of brightness
    clip PNG X Y N               the picture at X Y shows clip N
    progress PNG X Y F           the clip at X Y (the grey half) has played fraction F (+-0.06)
                                 of its length; the colour half is read at the mirrored 1 - X
    colour PNG X Y RRGGBB [TOL]  the colour at X Y is RRGGBB within TOL per channel (default 16)
    differ PNG PNG X0 Y0 X1 Y1   the area differs between the pictures (mean difference > 6)
    same PNG PNG X0 Y0 X1 Y1     the area is the same in both (mean difference <= 2)
    fit NARROW WIDE              the list header of WIDE (2160 x 1080) is that of NARROW (1920 x
                                 1080) fitted to the wider screen: scale 0.8, the logo 20 px
                                 left and 80 down, the characters 20 px outward and 80 down

X and Y are fractions of the picture's width and height from its top-left corner, as an image
viewer shows it; a colour is read as the mean of the 5 x 5 pixels around the point. PNG paths are
relative to WORK_DIR. A failed check prints why; the exit code is the number of failed checks
(at most 100).
"""

import colorsys
import concurrent.futures
import shlex
import struct
import subprocess
import sys
import zlib
from pathlib import Path

CLIP_SIZE = (256, 144)  # pixels
CLIP_FPS = 30
HUES = 17  # catalogue numbers 0..14 and the two logos
LOGO_CLIPS = {15: "Logo/logo_1.mp4", 16: "Logo/logo_2.mp4"}
SATURATION, VALUE = 0.8, 0.9
TRAILER_SECONDS = 2  # the trailer ends soon: the end-of-episode flows play it
EPISODE_SECONDS = 10  # long enough that an episode outlasts a few rounds of the controls' 3 s
LOGO_SECONDS = 0.5

INK = (0x3D, 0x2C, 0x5E)  # the artwork's outline colour


class CheckError(Exception):
    """A check line that cannot be run (bad syntax, missing file)."""


# ---------------------------------------------------------------------------------------------
# Clips

def clip_path(number):
    if number in LOGO_CLIPS:
        return LOGO_CLIPS[number]
    if number == 0:
        return "Sample/trailer.mp4"
    if number == 14:
        return "Sample/movie.mp4"
    return f"Sample/tovik_{number}.mp4"


def clip_colour(number):
    red, green, blue = colorsys.hsv_to_rgb(number / HUES, SATURATION, VALUE)
    return tuple(round(channel * 255) for channel in (red, green, blue))


def clip_seconds(number, episode_seconds=EPISODE_SECONDS):
    if number in LOGO_CLIPS:
        return LOGO_SECONDS
    return TRAILER_SECONDS if number == 0 else episode_seconds


def make_clip(folder, number, episode_seconds=EPISODE_SECONDS):
    seconds = clip_seconds(number, episode_seconds)
    half = f"{CLIP_SIZE[0] // 2}x{CLIP_SIZE[1]}"
    colour = "0x%02X%02X%02X" % clip_colour(number)
    grey = "0x%02X%02X%02X" % ((round(VALUE * 255),) * 3)
    graph = (f"color=c={colour}:s={half}:r={CLIP_FPS}:d={seconds}[left];"
             f"color=c={grey}:s={half}:r={CLIP_FPS}:d={seconds},fade=t=in:st=0:d={seconds}[right];"
             "[left][right]hstack=inputs=2,format=yuv420p[out]")
    target = folder / clip_path(number)
    target.parent.mkdir(parents=True, exist_ok=True)
    command = ["ffmpeg", "-loglevel", "error", "-y", "-filter_complex", graph, "-map", "[out]",
               "-c:v", "libx264", "-preset", "ultrafast", "-g", str(CLIP_FPS), "-movflags", "+faststart",
               str(target)]
    done = subprocess.run(command, capture_output=True, text=True)
    if done.returncode != 0:
        raise CheckError(f"ffmpeg could not write {target}: {done.stderr.strip()}")


def make_clips(folder, episode_seconds=EPISODE_SECONDS):
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        for made in [pool.submit(make_clip, folder, number, episode_seconds) for number in range(HUES)]:
            made.result()


# ---------------------------------------------------------------------------------------------
# PNG reading: 8-bit RGB or RGBA, not interlaced (what the engine's screenshots are)

def _unfilter_row(kind, line, previous, channels):
    """Undoes one row's PNG filter in place; `previous` is the row above, already undone."""
    stride = len(line)
    if kind == 1:
        for i in range(channels, stride):
            line[i] = (line[i] + line[i - channels]) & 0xFF
    elif kind == 2:
        line[:] = bytes((a + b) & 0xFF for a, b in zip(line, previous))
    elif kind == 3:
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            line[i] = (line[i] + ((left + previous[i]) >> 1)) & 0xFF
    elif kind == 4:
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            p = left + up - corner
            pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
            pick = left if pa <= pb and pa <= pc else (up if pb <= pc else corner)
            line[i] = (line[i] + pick) & 0xFF
    elif kind != 0:
        raise CheckError(f"PNG filter type {kind} is not defined")


def read_chunks(path):
    """The chunks of a whole PNG file as (type, body); a file cut short, with a bad CRC, bytes
    after IEND or IHDR not first is refused."""
    try:
        data = Path(path).read_bytes()
    except OSError as error:
        raise CheckError(f"{path}: {error.strerror}") from None
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise CheckError(f"{path}: not a PNG file")
    at, chunks = 8, []
    while not chunks or chunks[-1][0] != b"IEND":
        if at + 12 > len(data):
            raise CheckError(f"{path}: cut short after {len(data)} bytes (no IEND chunk)")
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        if at + 12 + length > len(data):
            raise CheckError(f"{path}: cut short after {len(data)} bytes (in a {kind!r} chunk)")
        body = data[at + 8:at + 8 + length]
        (crc,) = struct.unpack(">I", data[at + 8 + length:at + 12 + length])
        if zlib.crc32(kind + body) != crc:
            raise CheckError(f"{path}: the {kind!r} chunk at byte {at} has a wrong CRC")
        if not chunks and kind != b"IHDR":
            raise CheckError(f"{path}: the first chunk is {kind!r}, not IHDR")
        chunks.append((kind, body))
        at += 12 + length
    if at != len(data):
        raise CheckError(f"{path}: {len(data) - at} bytes after the IEND chunk")
    return chunks


class Picture:
    def __init__(self, path):
        chunks = read_chunks(path)
        self.width, self.height, depth, colour_type, _, _, interlace = struct.unpack(">IIBBBBB", chunks[0][1])
        if depth != 8 or colour_type not in (2, 6) or interlace != 0:
            raise CheckError(f"{path}: only 8-bit RGB or RGBA without interlacing is read "
                             f"(depth {depth}, colour type {colour_type}, interlace {interlace})")
        self.channels = 4 if colour_type == 6 else 3
        try:
            self.raw = zlib.decompress(b"".join(body for kind, body in chunks if kind == b"IDAT"))
        except zlib.error as error:
            raise CheckError(f"{path}: the pixel data does not decompress: {error}") from None
        if len(self.raw) != self.height * (1 + self.width * self.channels):
            raise CheckError(f"{path}: {len(self.raw)} bytes of pixel data for {self.width} x {self.height}")
        self.rows = []  # undone so far, from the top: a check reads only the rows it needs

    def row(self, y):
        stride = self.width * self.channels
        while len(self.rows) <= y:
            at = len(self.rows) * (stride + 1)
            line = bytearray(self.raw[at + 1:at + 1 + stride])
            if len(line) != stride:
                raise CheckError("the PNG's pixel data ends early")
            previous = self.rows[-1] if self.rows else bytearray(stride)
            _unfilter_row(self.raw[at], line, previous, self.channels)
            self.rows.append(line)
        return self.rows[y]

    def pixel(self, x, y):
        row, at = self.row(y), x * self.channels
        return row[at], row[at + 1], row[at + 2]

    def point(self, fx, fy):
        return (min(self.width - 1, max(0, int(fx * self.width))),
                min(self.height - 1, max(0, int(fy * self.height))))

    def colour_at(self, fx, fy):
        """The mean colour of the 5 x 5 pixels around a point given as fractions."""
        cx, cy = self.point(fx, fy)
        total, count = [0, 0, 0], 0
        for y in range(max(0, cy - 2), min(self.height, cy + 3)):
            for x in range(max(0, cx - 2), min(self.width, cx + 3)):
                for channel, value in enumerate(self.pixel(x, y)):
                    total[channel] += value
                count += 1
        return tuple(value / count for value in total)

    def area(self, fx0, fy0, fx1, fy1):
        x0, y0 = self.point(fx0, fy0)
        x1, y1 = self.point(fx1, fy1)
        return range(x0, max(x0 + 1, x1)), range(y0, max(y0 + 1, y1))


def hue_of(colour):
    """Hue in turns (0..1) and saturation of an RGB colour of 0..255 channels."""
    hue, saturation, _ = colorsys.rgb_to_hsv(*(channel / 255 for channel in colour))
    return hue, saturation


def nearest_clip(colour):
    hue, saturation = hue_of(colour)
    if saturation < 0.4 or max(colour) < 40:
        return None
    def distance(number):
        gap = abs(hue - number / HUES)
        return min(gap, 1 - gap)
    return min(range(HUES), key=distance)


def mean_difference(first, second, fx0, fy0, fx1, fy1):
    if (first.width, first.height) != (second.width, second.height):
        raise CheckError("the pictures differ in size")
    xs, ys = first.area(fx0, fy0, fx1, fy1)
    total, count = 0, 0
    for y in ys:
        for x in xs:
            total += sum(abs(a - b) for a, b in zip(first.pixel(x, y), second.pixel(x, y)))
            count += 3
    return total / count


def ink_box(picture, x0, x1, y0, y1):
    """The bounding box (x0, y0, x1, y1) of the outline-coloured pixels in an area given in
    pixels; None when there are none."""
    found = None
    for y in range(max(0, y0), min(picture.height, y1)):
        for x in range(max(0, x0), min(picture.width, x1)):
            if all(abs(a - b) <= 24 for a, b in zip(picture.pixel(x, y), INK)):
                if found is None:
                    found = [x, y, x, y]
                else:
                    found = [min(found[0], x), min(found[1], y), max(found[2], x), max(found[3], y)]
    return found


# ---------------------------------------------------------------------------------------------
# Checks

class Verifier:
    def __init__(self, work, exit_code):
        self.work = Path(work)
        self.exit_code = exit_code
        log_file = self.work / "app.log"
        self.log = log_file.read_text(errors="replace").splitlines() if log_file.exists() else []
        self.cursor = 0  # log lines before this were used by earlier "log" checks
        self.pending_absent = []  # "nolog" texts waiting for the next "log" match
        self.pictures = {}
        self.wanted_exit = 0

    def picture(self, name):
        if name not in self.pictures:
            path = self.work / name
            if not path.exists():
                raise CheckError(f"{name} was not written")
            self.pictures[name] = Picture(path)
        return self.pictures[name]

    def absent_between(self, start, end):
        for text in self.pending_absent:
            for number in range(start, end):
                if text in self.log[number]:
                    self.pending_absent = []
                    return f'"{text}" is in the log (line {number + 1}: {self.log[number]})'
        self.pending_absent = []
        return None

    # Each returns None when the check holds, else what was found instead.
    def check_exit(self, code):
        self.wanted_exit = int(code)
        return None if self.exit_code == self.wanted_exit else f"the app exited with {self.exit_code}"

    def check_log(self, text):
        for number in range(self.cursor, len(self.log)):
            if text in self.log[number]:
                failure = self.absent_between(self.cursor, number)
                self.cursor = number + 1
                return failure
        return f"no log line after line {self.cursor} holds it"

    def check_nolog(self, text):
        self.pending_absent.append(text)
        return None

    def check_count(self, count, text):
        found = sum(1 for line in self.log if text in line)
        return None if found == int(count) else f"{found} log lines hold it"

    def opened_urls(self):
        opened = self.work / "opened.txt"
        return opened.read_text().splitlines() if opened.exists() else []

    def check_opened(self, url):
        lines = self.opened_urls()
        return None if url in lines else f"opened: {lines}"

    def check_noopened(self):
        lines = self.opened_urls()
        return None if not lines else f"opened: {lines}"

    def check_openedcount(self, count):
        lines = self.opened_urls()
        return None if len(lines) == int(count) else f"opened: {lines}"

    def check_size(self, name, size):
        picture = self.picture(name)
        found = f"{picture.width}x{picture.height}"
        return None if found == size else f"the picture is {found}"

    def check_varied(self, name):
        picture = self.picture(name)
        colours, lows, highs = set(), 0, 0
        for y in range(0, picture.height, 4):
            for x in range(0, picture.width, 4):
                colour = picture.pixel(x, y)
                colours.add(colour)
                brightness = sum(colour) / 3
                lows += brightness < 110
                highs += brightness > 150
        if len(colours) < 32 or not lows or not highs:
            return f"{len(colours)} colours, {lows} dark and {highs} bright samples"
        return None

    def check_clip(self, name, fx, fy, number):
        colour = self.picture(name).colour_at(float(fx), float(fy))
        shown = nearest_clip(colour)
        if shown == int(number):
            return None
        return f"the colour there is {describe(colour)}, " + (f"clip {shown}'s" if shown is not None else "no clip's")

    def check_progress(self, name, fx, fy, fraction):
        picture = self.picture(name)
        grey = picture.colour_at(float(fx), float(fy))
        colour = picture.colour_at(1 - float(fx), float(fy))
        if max(colour) < 20:
            return f"the colour half at {1 - float(fx):.2f} is dark: {describe(colour)}"
        found = (sum(grey) / 3) / max(colour)
        if abs(found - float(fraction)) <= 0.06:
            return None
        return f"the clip has played {found:.2f} (grey {describe(grey)}, colour {describe(colour)})"

    def check_colour(self, name, fx, fy, wanted, tolerance="16"):
        colour = self.picture(name).colour_at(float(fx), float(fy))
        target = tuple(int(wanted[i:i + 2], 16) for i in (0, 2, 4))
        if all(abs(a - b) <= int(tolerance) for a, b in zip(colour, target)):
            return None
        return f"the colour there is {describe(colour)}"

    def check_differ(self, first, second, *area):
        difference = mean_difference(self.picture(first), self.picture(second), *map(float, area))
        return None if difference > 6 else f"the mean difference is {difference:.1f}"

    def check_same(self, first, second, *area):
        difference = mean_difference(self.picture(first), self.picture(second), *map(float, area))
        return None if difference <= 2 else f"the mean difference is {difference:.1f}"

    def check_fit(self, narrow_name, wide_name):
        narrow, wide = self.picture(narrow_name), self.picture(wide_name)
        # Per header object: the area it is looked for in and its pivot (its centre), in pixels
        # across from the screen's middle and down from the top; and how the fit moves it. All
        # lie above the row of cards, whose top is 460 px from the screen's top.
        objects = {"red": ((-720, -330), (-505, 255), (-20, 80)),
                   "logo": ((-325, 325), (0, 215), (-20, 80)),
                   "yellow": ((330, 720), (505, 255), (20, 80))}
        problems = []
        for name, ((left, right), (pivot_x, pivot_y), (move_x, move_y)) in objects.items():
            before = ink_box(narrow, narrow.width // 2 + left, narrow.width // 2 + right, 0, 460)
            after = ink_box(wide, wide.width // 2 + left, wide.width // 2 + right, 0, 460)
            if before is None or after is None:
                problems.append(f"{name}: no outline found")
                continue
            # The fit scales by 0.8 about the pivot and moves the object.
            wanted = []
            for edge in range(4):
                vertical = edge % 2
                pivot = pivot_y if vertical else pivot_x
                origin = 0 if vertical else narrow.width / 2
                target = 0 if vertical else wide.width / 2
                offset = before[edge] - origin - pivot
                wanted.append(round(target + pivot + 0.8 * offset + (move_y if vertical else move_x)))
            if any(abs(a - b) > 4 for a, b in zip(after, wanted)):
                problems.append(f"{name}: outline box {after}, wanted {wanted} (from {before})")
        return "; ".join(problems) or None

    def run(self, lines):
        failures = 0
        for number, line in lines:
            words = split_check(line)
            method = getattr(self, "check_" + words[0], None) if words else None
            try:
                if method is None:
                    raise CheckError("unknown check")
                failure = method(*words[1:])
            except (CheckError, TypeError, ValueError, IndexError, OSError) as error:
                failure = f"cannot run: {error}"
            if failure:
                print(f"FAIL   line {number}: {line}\n         {failure}")
                failures += 1
            else:
                print(f"ok     line {number}: {line}")
        leftover = self.absent_between(self.cursor, len(self.log))
        if leftover:
            print(f"FAIL   nolog at the end: {leftover}")
            failures += 1
        if not any(line.split()[:1] == ["exit"] for _, line in lines) and self.exit_code != 0:
            print(f"FAIL   the app exited with {self.exit_code}")
            failures += 1
        return failures


# Checks whose last argument is a text of the log, taken as written (quotes and all).
TEXT_CHECKS = {"log": 1, "nolog": 1, "count": 2}


def split_check(line):
    name = line.split(maxsplit=1)[0] if line.split() else ""
    if name in TEXT_CHECKS:
        return line.split(maxsplit=TEXT_CHECKS[name])
    return shlex.split(line)


def describe(colour):
    return "#%02X%02X%02X" % tuple(round(channel) for channel in colour)


def check_lines(flow):
    lines = []
    for number, text in enumerate(Path(flow).read_text().splitlines(), start=1):
        stripped = text.strip()
        if stripped.startswith("#>"):
            lines.append((number, stripped[2:].strip()))
    return lines


def main(argv):
    if len(argv) in (2, 3) and argv[0] == "clips":
        make_clips(Path(argv[1]), float(argv[2]) if len(argv) == 3 else EPISODE_SECONDS)
        return 0
    if len(argv) == 4 and argv[0] == "verify":
        return min(100, Verifier(argv[2], int(argv[3])).run(check_lines(argv[1])))
    if len(argv) >= 2 and argv[0] == "whole":
        for path in argv[1:]:
            Picture(path)
        return 0
    if len(argv) == 4 and argv[0] == "pixel":
        picture = Picture(argv[1])
        colour = picture.colour_at(float(argv[2]), float(argv[3]))
        print(describe(colour), "clip", nearest_clip(colour))
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1:]))
    except CheckError as error:
        print(f"shots.py: {error}", file=sys.stderr)
        sys.exit(2)
