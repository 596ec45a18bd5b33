#!/usr/bin/env python3
"""Where an idle frame's time goes: the client's own frame costs (OVRA_FRAME_COSTS)
on the main menu with 3D off, then minimized, on a private Xvfb at 1280 x 720.

Prints, for each case, the process's CPU over the run (from the scheduler's
nanosecond counts, finer than idle_bench's clock ticks) and the client's last two
"Frame costs" log lines: microseconds per frame of each part of the frame and of
the costliest steps by component type. Measuring adds a few microseconds a frame.
A first start makes the demo catalogue into a temporary folder, unless --catalogue
names a profile that has one (a folder with cache/catalogue).
Usage: bench/app/frame_costs.py [--build BUILD] [--seconds 12] [--catalogue PROFILE] [--theme]
"""
import argparse
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import idle_bench as bench  # noqa: E402


def runtime_seconds(pid):
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as stat:
                total += int(stat.read().split()[0])
        except OSError:
            pass  # a thread that ended meanwhile
    return total / 1e9


REPORT_FRAMES = 300  # the client reports every 5 s


def measure(client, seconds):
    """CPU percent over the next `seconds`, and the last frame-cost report that began
    and ended inside them."""
    began_at = time.time()
    start, began = runtime_seconds(client.process.pid), time.monotonic()
    time.sleep(seconds)
    cpu = 100 * (runtime_seconds(client.process.pid) - start) / (time.monotonic() - began)
    stamps = bench.log_times(client.log, "Frame costs, us per frame")
    with open(client.log, errors="replace") as log:
        lines = [line.split("Frame costs", 1)[1] for line in log if "Frame costs" in line]
    reports = [(stamp, lines[2 * i:2 * i + 2]) for i, stamp in enumerate(stamps)
               if stamp - REPORT_FRAMES / 60 >= began_at]
    return cpu, reports[-1][1] if reports else ["(no report inside the run: run longer)"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(bench.SOURCE, "build"))
    parser.add_argument("--seconds", type=float, default=12)
    parser.add_argument("--catalogue", help="a profile folder whose cache/catalogue is shared")
    parser.add_argument("--theme", action="store_true", help="with the 3D background on")
    args = parser.parse_args()
    program = os.path.join(args.build, "app", "ovra")
    work = tempfile.mkdtemp(prefix="ovra-frame-costs-")
    server = bench.Xvfb()
    x = bench.Xlib(server.display)
    try:
        first = args.catalogue
        if not first:
            first = bench.profile_with(work, disable3d=True)
            maker = bench.Client(program, first, server.display, extra=["--headless"])
            maker.wait_line("the catalogue is ready", timeout=300)
            maker.stop()
        profile = bench.profile_with(work, disable3d=not args.theme)
        bench.share_catalogue(first, profile)
        client = bench.Client(program, profile, server.display, env={"OVRA_FRAME_COSTS": str(REPORT_FRAMES)})
        client.wait_line("Passed Connection Test!")
        window = x.find("Ovra")
        x.focus(window)
        time.sleep(2)
        for case in ("main menu" + ("" if args.theme else ", 3D off"), "minimized"):
            if case == "minimized":
                x.unmap(window)
                time.sleep(1)
            cpu, lines = measure(client, args.seconds)
            print(f"{case}: {cpu:.3f} % of a core ({cpu * 10000 / 60:.0f} us a frame at 60 frames a second)")
            for line in lines:
                print("   " + line.strip())
        client.stop()
    finally:
        server.stop()


if __name__ == "__main__":
    main()
