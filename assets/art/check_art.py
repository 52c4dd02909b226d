#!/usr/bin/env python3
"""Checks the rendered artwork against assets/art/art.json.

usage: check_art.py MANIFEST RESOURCE_DIR

Every declared PNG must exist under RESOURCE_DIR as an 8-bit RGB or RGBA PNG of its declared size
(rsvg-convert leaves out the alpha channel of a picture that is opaque everywhere).
The sources must agree with the manifest: every SVG in the folder is declared (or drawn by a
declared one), each SVG's own width and height equal its declared size (otherwise the render
would be stretched), the "uses" list names exactly the files the SVG draws with <image>, and no
SVG carries a <text> element (words are drawn by the app at run time, in the viewer's language).
Prints one line per problem and exits 1 if there is any.
"""
import json
import os
import re
import struct
import sys

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
COLOUR_RGB, COLOUR_RGBA = 2, 6


def png_header(path):
    """(width, height, bit depth, colour type) from the IHDR chunk, or an error text."""
    with open(path, "rb") as fh:
        head = fh.read(33)
    if len(head) < 33 or head[:8] != PNG_SIGNATURE:
        return "is not a PNG file"
    length, kind = struct.unpack(">I4s", head[8:16])
    if kind != b"IHDR" or length != 13:
        return "has no IHDR chunk first"
    width, height, depth, colour = struct.unpack(">IIBB", head[16:26])
    return width, height, depth, colour


def check_png(entry, resource_dir):
    path = os.path.join(resource_dir, entry["png"])
    if not os.path.isfile(path):
        return [f"{entry['png']}: missing in {resource_dir}"]
    header = png_header(path)
    if isinstance(header, str):
        return [f"{entry['png']}: {header}"]
    width, height, depth, colour = header
    problems = []
    if (width, height) != (entry["width"], entry["height"]):
        problems.append(f"{entry['png']}: is {width}x{height}, declared {entry['width']}x{entry['height']}")
    if depth != 8 or colour not in (COLOUR_RGB, COLOUR_RGBA):
        problems.append(f"{entry['png']}: is not 8-bit RGB or RGBA (depth {depth}, colour type {colour})")
    return problems


def svg_root_size(text):
    root = re.search(r"<svg\b[^>]*>", text)
    if not root:
        return None
    attrs = root.group(0)
    w = re.search(r'\swidth="([0-9.]+)(px)?"', attrs)
    h = re.search(r'\sheight="([0-9.]+)(px)?"', attrs)
    if not w or not h:
        return None
    return float(w.group(1)), float(h.group(1))


def check_source(entry, art_dir):
    name = entry["svg"]
    path = os.path.join(art_dir, name)
    if not os.path.isfile(path):
        return [f"{name}: declared for {entry['png']} but not in {art_dir}"]
    with open(path, encoding="utf-8") as fh:
        text = fh.read()
    problems = []
    size = svg_root_size(text)
    if size != (entry["width"], entry["height"]):
        problems.append(f"{name}: root size {size} differs from the declared "
                        f"{entry['width']}x{entry['height']}")
    drawn = set(re.findall(r"<image\b[^>]*\bhref=\"([^\"]+)\"", text))
    declared = set(entry.get("uses", []))
    if drawn != declared:
        problems.append(f"{name}: draws {sorted(drawn)} but \"uses\" lists {sorted(declared)}")
    if re.search(r"<text\b", text):
        problems.append(f"{name}: has a <text> element; texts are drawn by the app")
    return problems


def check_manifest(entries):
    problems, seen = [], set()
    for i, entry in enumerate(entries):
        missing = [k for k in ("png", "svg", "width", "height") if k not in entry]
        if missing:
            problems.append(f"asset {i}: missing {', '.join(missing)}")
            continue
        if entry["png"] in seen:
            problems.append(f"{entry['png']}: declared twice")
        seen.add(entry["png"])
        if entry["png"].startswith("/") or ".." in entry["png"].split("/"):
            problems.append(f"{entry['png']}: must be a path inside the resource folder")
    return problems


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    manifest, resource_dir = argv[1], argv[2]
    art_dir = os.path.dirname(os.path.abspath(manifest))
    with open(manifest, encoding="utf-8") as fh:
        entries = json.load(fh).get("assets", [])
    problems = check_manifest(entries)
    if problems:
        print("\n".join(problems))
        return 1
    referenced = set()
    for entry in entries:
        problems += check_source(entry, art_dir)
        problems += check_png(entry, resource_dir)
        referenced.add(entry["svg"])
        referenced.update(entry.get("uses", []))
    for name in sorted(os.listdir(art_dir)):
        if name.endswith(".svg") and name not in referenced:
            problems.append(f"{name}: not declared in {os.path.basename(manifest)}")
    for line in problems:
        print(line)
    print(f"artwork: {len(entries)} assets checked, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
