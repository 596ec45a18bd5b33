#!/usr/bin/env python3
"""What the fonts add to the window's peak memory.

Runs the real client (BUILD/app/ovra) on a private Xvfb at 1280 x 720 twice over, on
one demo catalogue: signed in with the demo account, it types eight searches into the
search field, in Latin letters only ("latin"), or one in each of Cyrillic, Greek,
Hebrew, Arabic, Devanagari, Japanese, Korean and emoji ("scripts"), each shown in the
field and on the page it finds. The process's peak resident memory of each is
printed (medians of the rounds, alternating); their difference is what the fonts
fontconfig opens for the other scripts, their glyphs and Pango's caches add (the goal:
under 40 MiB). The label texture and the rest are the same in both.
Usage: bench/app/font_memory.py [--build BUILD] [--rounds 3]
"""
import argparse
import os
import shutil
import statistics
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from idle_bench import SOURCE, Client, Xvfb, profile_with, share_catalogue  # noqa: E402

LATIN = ["camera", "light", "shading", "moves", "color", "sound", "edit", "model"]
SCRIPTS = ["Основы света", "Φωτισμός", "תאורה למתחילים", "أساسيات الإضاءة", "प्रकाश और छाया",
           "日本語で学ぶ", "한국어로 배우는", "🎨 🎬 👨‍👩‍👧"]


def walk(searches):
    lines = ["wait-until-log Passed Connection Test! 30", "press AccountButton", "wait 0.5",
             "type EmailInput demo@example.com", "type PasswordInput demo-password", "press SubmitButton",
             "wait-until-log Account: signed in 30", "wait-until-log Library: the page is shown 30", "wait 0.5"]
    for text in searches:
        lines += [f"type SearchInput {text}", "wait-until-log Library: the page is shown 30", "wait 0.4"]
    lines += ["wait 0.5", "quit"]
    return "\n".join(lines) + "\n"


def peak(program, work, first, display, searches):
    profile = profile_with(work, disable3d=False)
    share_catalogue(first, profile)
    script = os.path.join(profile, "walk.script")
    with open(script, "w") as out:
        out.write(walk(searches))
    client = Client(program, profile, display, extra=["--script", script])
    _, status, usage = os.wait4(client.process.pid, 0)
    if status != 0:
        raise RuntimeError(f"the walk ended with status {status}; see {client.log}")
    return usage.ru_maxrss / 1024


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(SOURCE, "build"))
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    program = os.path.join(args.build, "app", "ovra")
    work = tempfile.mkdtemp(prefix="ovra-font-memory-")
    server = Xvfb()
    try:
        first = profile_with(work, disable3d=False)
        client = Client(program, first, server.display, quit_after=8)
        client.wait_line("the catalogue is ready", timeout=300)
        client.stop()
        latin, scripts = [], []
        for _ in range(args.rounds):
            latin.append(peak(program, work, first, server.display, LATIN))
            scripts.append(peak(program, work, first, server.display, SCRIPTS))
        a, b = statistics.median(latin), statistics.median(scripts)
        print(f"peak resident memory, window, signed in, eight searches ({args.rounds} rounds, medians):")
        print(f"  latin   {a:7.1f} MiB   ({', '.join(f'{v:.1f}' for v in latin)})")
        print(f"  scripts {b:7.1f} MiB   ({', '.join(f'{v:.1f}' for v in scripts)})")
        print(f"  the fonts of the other scripts add {b - a:.1f} MiB (goal < 40 MiB)")
        return 0 if b - a < 40 else 1
    finally:
        server.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
