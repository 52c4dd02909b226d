#!/usr/bin/env python3
"""Writes the locked monkey flow (tests/e2e/flows/monkey_locked.txt): with the lock on, a small
child's 200 random taps and key presses over 60 s of engine time, from a fixed seed so that
every run is the same; then a grown-up's way on, whose steps fail the flow when the app is left
without one. Run it again after changing it:

    tests/e2e/monkey.py > tests/e2e/flows/monkey_locked.txt

Taps land anywhere on the screen (tap Screen), a share of them around the lock button (where a
tap must not unlock); keys are every key the app knows but Escape, the back key, which works
with the lock on by design (it is the only way out) and is not a child's key here. Each key is
held for a few frames, as a person's press is.
"""

import random
import sys

SEED = 11
EVENTS = 200
SECONDS = 60.0
FPS = 30
KEYS = ["space", "left", "right", "up", "down", "return", "f", "l", "q", "home", "end",
        "media_playpause", "media_next", "media_previous"]
LOCK = (0.865, 0.07)  # the windowed lock button's centre, fractions of the screen (FY from below)


def events(rng):
    """(command, seconds it takes) for each event."""
    made = []
    for _ in range(EVENTS):
        roll = rng.random()
        if roll < 0.6:
            x, y = rng.uniform(0.01, 0.99), rng.uniform(0.01, 0.99)
            made.append((f"tap Screen {x:.3f} {y:.3f}", 2 / FPS))
        elif roll < 0.75:
            x = LOCK[0] + rng.uniform(-0.02, 0.02)
            y = LOCK[1] + rng.uniform(-0.03, 0.03)
            made.append((f"tap Screen {x:.3f} {y:.3f}", 2 / FPS))
        else:
            held = rng.choice([0.05, 0.1, 0.2, 0.3])
            made.append((f"key {rng.choice(KEYS)} {held}", held + 1 / FPS))
    return made


def main():
    rng = random.Random(SEED)
    made = events(rng)
    spare = SECONDS - sum(seconds for _, seconds in made)
    weights = [rng.random() for _ in made]
    scale = spare / sum(weights)
    out = sys.stdout
    out.write(f"""# With the lock on, a small child's {EVENTS} random taps and key presses over {SECONDS:g} s: the lock
# holds, no page opens, and a grown-up still finds a way on. Made by tests/e2e/monkey.py (seed
# {SEED}); do not edit by hand.
""")
    out.write("""waitfor "BaseContentsUI Awake!!!!" 60
click ModifyScreenRate.OnListClick(5)
waitfor "VideoPlayerStarted!"
click BaseContentsUI.OnLock
screenshot shots/monkey-start.png
""")
    for (command, _), weight in zip(made, weights):
        out.write(f"{command}\nwait {weight * scale:.3f}\n")
    out.write("""screenshot shots/monkey-end.png
# The way on: whatever played has ended by now and the list is up; a grown-up picks an entry,
# holds the lock 2 s, and the controls answer.
wait 11
click ModifyScreenRate.OnListClick(3)
waitfor "VideoPlayerStarted!"
frames 2
hold BaseContentsUI.OnLock 2.2
click UIVideoComponent.onPlay(false)
screenshot shots/way-on.png
quit
# The lock held through the monkey: no unlock, no page opened, the app still running.
#> log lock: on
#> log script: screenshot shots/monkey-start.png
#> nolog lock: off
#> log script: screenshot shots/monkey-end.png
#> log lock: off
#> noopened
#> exit 0
""")


if __name__ == "__main__":
    main()
