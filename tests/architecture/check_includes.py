#!/usr/bin/env python3
"""Fails when a project source includes a header of a folder its layer may not see.

Reads every `#include "..."` (and `#include <...>` that names a project file) of the sources
under the project root, maps both ends to their layer folder (engine/<sub>, app/core or a top
folder) and checks each edge against allowed_includes.txt beside this script. An include that
names no file of the project, or a source in a folder the table does not know, is an error too,
so a new folder or a mistyped path cannot slip past the check.

Usage: check_includes.py [PROJECT_ROOT] [--table FILE]
"""

import argparse
import os
import re
import sys

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".c", ".inc")
SKIPPED_DIRS = {".git", "build", "corpus", "regressions"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
# Extra include roots besides the including file's folder and the project root.
EXTRA_ROOTS = {"tests": "tests"}


def layer_of(rel_path):
    parts = rel_path.split("/")
    if parts[0] == "engine" and len(parts) > 2:
        return "engine/" + parts[1]
    if parts[0] == "app" and len(parts) > 2 and parts[1] == "core":
        return "app/core"
    return parts[0]


def read_table(path):
    allowed = {}
    with open(path, encoding="utf-8") as table:
        for number, line in enumerate(table, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            source, sep, targets = line.partition(":")
            if not sep:
                sys.exit(f"{path}:{number}: expected `folder: folder ...`")
            allowed[source.strip()] = targets.split()
    return allowed


def edge_allowed(allowed, source, target):
    if source == target:
        return True
    for pattern in allowed.get(source, []):
        if pattern == target or (pattern.endswith("/*") and target.startswith(pattern[:-1])):
            return True
    return False


def resolve(root, rel_dir, top, name):
    roots = [os.path.join(root, rel_dir), root]
    if top in EXTRA_ROOTS:
        roots.append(os.path.join(root, EXTRA_ROOTS[top]))
    for base in roots:
        candidate = os.path.normpath(os.path.join(base, name))
        if os.path.isfile(candidate) and candidate.startswith(root + os.sep):
            return os.path.relpath(candidate, root)
    return None


def sources(root):
    for folder, dirs, files in os.walk(root):
        rel = os.path.relpath(folder, root)
        dirs[:] = sorted(d for d in dirs
                         if d not in SKIPPED_DIRS and not (rel == "." and d.startswith(".")))
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.normpath(os.path.join(rel, name))


def check(root, allowed):
    errors = []
    for rel in sources(root):
        source_layer = layer_of(rel)
        if "/" not in rel:
            continue  # files at the project root are not part of any layer
        if source_layer not in allowed:
            errors.append(f"{rel}: folder {source_layer} is not in the allowed-includes table")
            continue
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as text:
            for number, line in enumerate(text, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                quote, name = match.groups()
                target = resolve(root, os.path.dirname(rel), rel.split("/")[0], name)
                if target is None:
                    if quote == '"':
                        errors.append(f"{rel}:{number}: \"{name}\" names no file of the project")
                    continue
                target_layer = layer_of(target)
                if not edge_allowed(allowed, source_layer, target_layer):
                    errors.append(f"{rel}:{number}: {source_layer} may not include "
                                  f"{target_layer} (\"{name}\")")
    return errors


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("root", nargs="?", default=os.path.normpath(os.path.join(here, "..", "..")))
    parser.add_argument("--table", default=os.path.join(here, "allowed_includes.txt"))
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    errors = check(root, read_table(args.table))
    for error in errors:
        print(error)
    if errors:
        print(f"{len(errors)} include(s) break the layer graph in {args.table}")
        return 1
    print("every include follows the layer graph")
    return 0


if __name__ == "__main__":
    sys.exit(main())
