#!/usr/bin/env python3
"""Checks scripts/make-sample-content on its quick set (short clips of two entries and the .mpu):
the files are H.264/AAC MP4s of the promised size, rate and length, the .mpu holds a complete MP4
from byte 512, up-to-date files are left alone, stale or broken ones are remade, and failures
(no ffmpeg, a failing ffmpeg, an interrupted run, a bad manifest) leave no file that looks
finished.

    sample_content_test.py GENERATOR [unittest arguments]
"""

import importlib.machinery
import importlib.util
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

GENERATOR = None  # set from the command line
QUICK_SECONDS = 2.0
QUICK_FILES = ["Sample/tovik_1.mp4", "Logo/logo_1.mp4", "Sample/example.mpu"]
MPU_HEADER_BYTES = 512


def run_generator(*args, env=None, timeout=120):
    return subprocess.run([sys.executable, str(GENERATOR), *map(str, args)], capture_output=True,
                          text=True, env=env, timeout=timeout)


def load_generator():
    """The generator as a module, for checks that need no encode."""
    loader = importlib.machinery.SourceFileLoader("make_sample_content", str(GENERATOR))
    module_spec = importlib.util.spec_from_loader(loader.name, loader)
    module = importlib.util.module_from_spec(module_spec)
    loader.exec_module(module)
    return module


def probe(path):
    result = subprocess.run(
        ["ffprobe", "-v", "error", "-count_frames", "-show_entries",
         "stream=codec_type,codec_name,pix_fmt,width,height,avg_frame_rate,r_frame_rate,"
         "sample_rate,channels,nb_read_frames:format=duration", "-of", "json", str(path)],
        capture_output=True, text=True, check=True)
    return json.loads(result.stdout)


def top_level_boxes(data):
    """The types of the top-level boxes of an MP4 file, in file order."""
    boxes, offset = [], 0
    while offset + 8 <= len(data):
        size = int.from_bytes(data[offset:offset + 4], "big")
        kind = data[offset + 4:offset + 8].decode("latin-1")
        if size == 1:
            size = int.from_bytes(data[offset + 8:offset + 16], "big")
        if size < 8:
            raise AssertionError(f"bad box size {size} at {offset}")
        boxes.append(kind)
        offset += size
    if offset != len(data):
        raise AssertionError(f"boxes end at {offset}, the file at {len(data)}")
    return boxes


def files_under(folder):
    return sorted(str(p.relative_to(folder)) for p in Path(folder).rglob("*") if p.is_file())


def mtimes(folder):
    return {name: (Path(folder) / name).stat().st_mtime_ns for name in files_under(folder)}


def made_lines(stdout):
    """The files that a run's progress lines report as made."""
    found = (re.search(r"\] (\S+): [0-9.]+ s made in ", line) for line in stdout.splitlines())
    return sorted(m.group(1) for m in found if m)


class QuickSetTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(prefix="sample-content-")
        cls.out = Path(cls.tmp.name) / "share"
        cls.first = run_generator("--quick", cls.out)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def assert_clip(self, path, label):
        info = probe(path)
        video = [s for s in info["streams"] if s["codec_type"] == "video"]
        audio = [s for s in info["streams"] if s["codec_type"] == "audio"]
        self.assertEqual((len(video), len(audio)), (1, 1), label)
        v, a = video[0], audio[0]
        self.assertEqual((v["codec_name"], v["pix_fmt"], v["width"], v["height"]),
                         ("h264", "yuv420p", 1280, 720), label)
        self.assertEqual((v["avg_frame_rate"], v["r_frame_rate"]), ("30/1", "30/1"), label)
        self.assertEqual(int(v["nb_read_frames"]), round(QUICK_SECONDS * 30), label)
        self.assertEqual((a["codec_name"], a["sample_rate"], a["channels"]), ("aac", "48000", 2),
                         label)
        self.assertAlmostEqual(float(info["format"]["duration"]), QUICK_SECONDS, delta=0.1,
                               msg=label)

    def test_first_run_makes_every_file_once(self):
        self.assertEqual(self.first.returncode, 0, self.first.stderr)
        self.assertEqual(made_lines(self.first.stdout), sorted(QUICK_FILES))
        self.assertEqual(files_under(self.out), sorted(QUICK_FILES))  # no temporaries left over

    def test_clips_are_h264_aac_720p30_with_the_index_first(self):
        for name in QUICK_FILES:
            if name.endswith(".mp4"):
                path = self.out / name
                self.assert_clip(path, name)
                boxes = top_level_boxes(path.read_bytes())
                self.assertEqual(boxes[0], "ftyp", name)
                self.assertLess(boxes.index("moov"), boxes.index("mdat"), name)

    def test_mpu_holds_a_complete_mp4_from_byte_512(self):
        data = (self.out / "Sample/example.mpu").read_bytes()
        self.assertTrue(data.startswith(b"TOVIKMOOR-MPU"))
        self.assertEqual(data[MPU_HEADER_BYTES + 4:MPU_HEADER_BYTES + 8], b"ftyp")
        self.assertNotIn(b"ftyp", data[:MPU_HEADER_BYTES])
        body = data[MPU_HEADER_BYTES:]
        boxes = top_level_boxes(body)  # the boxes fill the rest of the file exactly
        self.assertLess(boxes.index("moov"), boxes.index("mdat"))
        with tempfile.TemporaryDirectory() as tmp:
            extracted = Path(tmp) / "example.mp4"
            extracted.write_bytes(body)
            self.assert_clip(extracted, "example.mpu's MP4")

    def test_second_run_keeps_good_files_and_remakes_stale_missing_or_broken_ones(self):
        with tempfile.TemporaryDirectory() as tmp:
            out = Path(tmp) / "share"
            shutil.copytree(self.out, out)  # keeps the times
            before = mtimes(out)
            again = run_generator("--quick", out)
            self.assertEqual(again.returncode, 0, again.stderr)
            self.assertEqual(made_lines(again.stdout), [])
            self.assertEqual(again.stdout.count("up to date"), len(QUICK_FILES))
            self.assertEqual(mtimes(out), before)

            os.utime(out / "Sample/tovik_1.mp4", (0, 0))  # older than the generator
            (out / "Logo/logo_1.mp4").unlink()
            mpu = out / "Sample/example.mpu"
            mpu.write_bytes(mpu.read_bytes()[:4096])  # cut short, but new
            third = run_generator("--quick", out)
            self.assertEqual(third.returncode, 0, third.stderr)
            self.assertEqual(made_lines(third.stdout), sorted(QUICK_FILES))
            self.assertEqual(files_under(out), sorted(QUICK_FILES))
            self.assertAlmostEqual(float(probe(out / "Sample/tovik_1.mp4")["format"]["duration"]),
                                   QUICK_SECONDS, delta=0.1)
            self.assertGreater(mpu.stat().st_size, 4096)


class FailureTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory(prefix="sample-content-")
        self.addCleanup(self.tmp.cleanup)
        self.root = Path(self.tmp.name)
        self.out = self.root / "share"

    def test_missing_ffmpeg_is_reported_and_nothing_is_written(self):
        env = dict(os.environ, FFMPEG=str(self.root / "no-such-ffmpeg"))
        result = run_generator("--quick", self.out, env=env)
        self.assertEqual(result.returncode, 1)
        self.assertIn("no-such-ffmpeg not found", result.stderr)
        self.assertIn("ffmpeg package", result.stderr)
        self.assertFalse(self.out.exists() and files_under(self.out))

    def test_ffmpeg_that_fails_mid_write_leaves_no_file(self):
        fake = self.root / "broken-ffmpeg"
        # Writes part of its output file, as a crashing encoder would, then fails.
        fake.write_text('#!/bin/sh\nfor last; do :; done\nprintf partial > "$last"\n'
                        'echo "encoder fell over" >&2\nexit 3\n')
        fake.chmod(0o755)
        result = run_generator("--quick", "--jobs", "1", self.out,
                               env=dict(os.environ, FFMPEG=str(fake)))
        self.assertEqual(result.returncode, 1)
        self.assertIn("ffmpeg failed making", result.stderr)
        self.assertIn("exit code 3", result.stderr)
        self.assertIn("encoder fell over", result.stderr)
        self.assertEqual(files_under(self.out), [])

    def test_interrupted_run_removes_its_unfinished_file(self):
        process = subprocess.Popen(
            [sys.executable, str(GENERATOR), "--only", "Sample/movie.mp4", str(self.out)],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        part = self.out / "Sample/.movie.mp4.part"
        deadline = time.monotonic() + 30
        while not part.exists() and time.monotonic() < deadline and process.poll() is None:
            time.sleep(0.02)
        self.assertTrue(part.exists(), "the encode never started")
        process.send_signal(signal.SIGTERM)
        _, err = process.communicate(timeout=30)
        self.assertEqual(process.returncode, 130, err)
        self.assertIn("interrupted", err)
        self.assertEqual(files_under(self.out), [])

    def test_bad_manifest_is_refused_with_a_message(self):
        manifest = self.root / "manifest.json"
        manifest.write_text(json.dumps({"entries": [{"path": "Sample/a.mp4"}]}))
        result = run_generator("--manifest", manifest, self.out)
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertIn("error: manifest entry 0: 'title' must be a non-empty string",
                      result.stderr)
        self.assertFalse(self.out.exists())

    def test_manifest_checks(self):
        generator = load_generator()
        good = {"path": "Sample/a.mp4", "title": "A", "seconds": 2, "scene": "plasma",
                "tune": "ode"}
        cases = [
            ("not json", "{", "not valid JSON"),
            ("no entries", json.dumps({"entries": []}), "no 'entries' list"),
            ("leaves the folder", json.dumps({"entries": [dict(good, path="../a.mp4")]}),
             "must be a relative .mp4 or .mpu path"),
            ("absolute", json.dumps({"entries": [dict(good, path="/tmp/a.mp4")]}),
             "must be a relative .mp4 or .mpu path"),
            ("unknown scene", json.dumps({"entries": [dict(good, scene="volcano")]}),
             "unknown scene 'volcano'"),
            ("unknown tune", json.dumps({"entries": [dict(good, tune="polka")]}),
             "unknown tune 'polka'"),
            ("too long", json.dumps({"entries": [dict(good, seconds=6000)]}),
             "'seconds' must be a number from 1 to 600"),
            ("seconds as text", json.dumps({"entries": [dict(good, seconds="2")]}),
             "'seconds' must be a number"),
            ("twice", json.dumps({"entries": [good, good]}), "names a path twice"),
            ("quick names nothing", json.dumps({"entries": [good],
                                                "quick": {"paths": ["Sample/b.mp4"]}}),
             "quick paths name entries that do not exist"),
            ("no quick set", json.dumps({"entries": [good]}), "has no 'quick' set"),
        ]
        manifest = self.root / "manifest.json"
        for label, text, message in cases:
            with self.subTest(label):
                manifest.write_text(text)
                with self.assertRaises(generator.GeneratorError) as caught:
                    generator.load_manifest(manifest, quick=True)
                self.assertIn(message, str(caught.exception))
        manifest.write_text(json.dumps({"entries": [good]}))
        self.assertEqual([e.path for e in generator.load_manifest(manifest, quick=False)],
                         ["Sample/a.mp4"])

if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    GENERATOR = Path(sys.argv.pop(1)).resolve()
    unittest.main()
