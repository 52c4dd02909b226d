#!/usr/bin/env python3
"""The include check against small trees: what it must refuse and what it must let through."""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, "check_includes.py")
TABLE = os.path.join(HERE, "allowed_includes.txt")

# Every case is a tree (path -> text) on top of a small base tree and whether the check passes.
BASE = {
    "engine/core/Log.h": "#pragma once\n",
    "engine/render/Texture.h": '#include "engine/core/Log.h"\n',
    "video/VideoPlayerManager.h": '#include "engine/render/Texture.h"\n',
    "screens/Screen.h": '#include "video/VideoPlayerManager.h"\n',
}
CASES = [
    ("downward includes", {}, True),
    ("header-only upward include from the engine",
     {"engine/core/Scene.h": '#include "video/VideoPlayerManager.h"\n'}, False),
    ("upward include in a source file, angle brackets",
     {"engine/core/Scene.cpp": "#include <screens/Screen.h>\n"}, False),
    ("sideways include between engine libraries that do not link",
     {"engine/render/Sprite.h": '#include "engine/ui/Button.h"\n',
      "engine/ui/Button.h": '#include "engine/render/Texture.h"\n'}, False),
    ("relative include that climbs into a higher layer",
     {"video/Clip.cpp": '#include "../screens/Screen.h"\n'}, False),
    ("include naming no project file",
     {"video/Clip.cpp": '#include "video/Missing.h"\n'}, False),
    ("folder the table does not know",
     {"newlayer/Thing.h": '#include "engine/core/Log.h"\n'}, False),
    ("system headers are not edges", {"video/Clip.cpp": "#include <vector>\n"}, True),
]


def run_check(files):
    with tempfile.TemporaryDirectory() as root:
        for path, text in {**BASE, **files}.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as out:
                out.write(text)
        done = subprocess.run([sys.executable, CHECK, root, "--table", TABLE],
                              capture_output=True, text=True, check=False)
        return done.returncode == 0, done.stdout


class CheckIncludesTest(unittest.TestCase):
    def test_cases(self):
        for name, files, passes in CASES:
            with self.subTest(name):
                ok, output = run_check(files)
                self.assertEqual(ok, passes, output)

    def test_names_the_edge_and_the_line(self):
        ok, output = run_check({"engine/core/Scene.h": '// x\n#include "video/VideoPlayerManager.h"\n'})
        self.assertFalse(ok)
        self.assertIn('engine/core/Scene.h:2: engine/core may not include video', output)


if __name__ == "__main__":
    unittest.main()
