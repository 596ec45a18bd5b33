#!/usr/bin/env python3
"""What the client's drawing costs, side by side with the peers that do the same job,
in one run on private Xvfb servers (Mesa's software renderer), N rounds, the ratio of
each round printed and the median of the ratios:

  playback   a 60 s 1080p30 lesson in the player at each size (the window filling a
             server of that size): CPU seconds per second of video against
             `mpv --no-config --vo=gpu --gpu-sw=yes` and `ffplay` on the same file and
             display, and the window's frames drawn per new video picture
             (goal: at most 1.1x mpv; at most 1.05 frames per picture);
  theme      the main menu over a moving theme: frames drawn per CPU-second against
             glxgears' at the same size (goal: at least 0.6x);
  lesson     3D off with a lesson on the device (the background video behind the
             menus) against the same signed-in grid with that course's videos
             removed, so no lesson (goal: at most 2x);
  idle       the main menu with 3D off, nothing moving, and the window unmapped
             (minimized), each against a bare 60 Hz sleep loop (bench_idle_floor) in
             the same seconds (goal: at most 3x and 1.5x);
  start      exec to the first frame drawn (the client's log) and to the window being
             mapped, against `mpv --idle --force-window` mapping its window, and the
             peak memory of a first start (the demo catalogue made) against mpv's idle
             window (goal: at most 1.1x each).

With --baseline BUILD the same cases run a second client build in the same rounds
(e.g. a copy of the build before a change), so before and after share the machine's
minute. The frame counts come from the client's "Window: N frames, D drawn, P new
video pictures" log lines (OVRA_FRAME_COSTS=60, a report a second; the idle and start
cases run without it). mpv, glxgears (mesa-utils) and ffplay (ffmpeg) are installed
through apt-get when missing, for this benchmark only.
Usage: bench/app/peer_costs.py [--build BUILD] [--baseline BUILD] [--rounds 5]
       [--seconds 20] [--sizes 1280x720,1920x1080] [--cases playback,theme,lesson,idle,start]
"""
import argparse
import ctypes
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import idle_bench as bench  # noqa: E402

COURSE = "framewise-camera-moves-130"  # the course the headless demo walk downloads
REPORT = "60"


def ensure_tools():
    wanted = {"mpv": "mpv", "glxgears": "mesa-utils", "ffplay": "ffmpeg"}
    missing = [package for tool, package in wanted.items() if not shutil.which(tool)]
    if missing:
        print("installing for the benchmark: " + " ".join(missing))
        sudo = [] if os.geteuid() == 0 else ["sudo"]
        subprocess.run(sudo + ["apt-get", "install", "-y", "-q", "--no-install-recommends"] + missing, check=True)


def server_of(width, height):
    bench.WIDTH, bench.HEIGHT = width, height
    return bench.Xvfb()


def cpu_over(pid, seconds):
    """CPU seconds the process used over the next `seconds`, and the wall time they took."""
    start, began = bench.cpu_seconds(pid), time.monotonic()
    time.sleep(seconds)
    return bench.cpu_seconds(pid) - start, time.monotonic() - began


def drawing_between(log, begin, end):
    """Loop frames, frames drawn and new video pictures of the report lines in [begin, end]."""
    totals = [0, 0, 0]
    if not os.path.exists(log):
        return totals
    pattern = re.compile(r"Window: (\d+) frames, (\d+) drawn, (\d+) new video pictures")
    for stamp, line in zip(bench.log_times(log, pattern.pattern), matching_lines(log, pattern)):
        if begin <= stamp <= end:
            found = pattern.search(line)
            for i in range(3):
                totals[i] += int(found.group(i + 1))
    return totals


def matching_lines(log, pattern):
    with open(log, errors="replace") as lines:
        return [line for line in lines if pattern.search(line)]


def write_prefs(profile, **values):
    path = os.path.join(profile, "prefs.json")
    prefs = {}
    if os.path.exists(path):
        with open(path) as stored:
            prefs = json.load(stored)
    prefs.update({"FirstRun": 1, "vSync": 1, "WindowMode": 0, "Resolution": 0, "Quality": 2, "AntiAliasing": 0,
                  "AnisotropicFiltering": 1, "ReduceMotion": 0})
    prefs.update(values)
    with open(path, "w") as out:
        json.dump(prefs, out)


class Setup:
    """The shared demo catalogue and a profile with one downloaded course whose first
    video is the 60 s 1080p30 clip."""

    def __init__(self, program, work, clip, display, with_lesson=True):
        self.work = work
        self.first = bench.profile_with(work, disable3d=True)
        maker = bench.Client(program, self.first, display, extra=["--headless"])
        maker.wait_line("the catalogue is ready", timeout=300)
        maker.stop()
        if with_lesson:
            self.make_lesson(program, clip, display)

    def make_lesson(self, program, clip, display):
        work = self.work
        self.lesson = bench.profile_with(work, disable3d=True)
        bench.share_catalogue(self.first, self.lesson)
        walker = bench.Client(program, self.lesson, display, extra=["--headless", "--demo"])
        walker.process.wait(timeout=180)  # the walk ends by itself
        video = os.path.join(self.lesson, "data", COURSE, f"{COURSE}_1.ovra")
        if not os.path.exists(video):
            raise RuntimeError("the demo walk did not download " + COURSE)
        shutil.copyfile(clip, video)
        self.script = os.path.join(work, "play.script")
        with open(self.script, "w") as out:
            out.write("wait-until-log Library: the page is shown 60\n"
                      "choose StateFilter Downloaded\n"
                      "wait-until-log Library: the page is shown \\(tiles: 1\\) 30\n"
                      f"press Tile {COURSE}\n"
                      "wait 1.5\n"
                      "press Video 1\n"
                      "wait 90\n"
                      "quit\n")

    def without_lesson(self):
        """The lesson's profile, signed in on the same grid, with the course's videos
        removed: the same menu with no lesson on the device."""
        profile = tempfile.mkdtemp(prefix="ovra-no-lesson-", dir=self.work)
        shutil.copytree(self.lesson, profile, symlinks=True, dirs_exist_ok=True)
        course = os.path.join(profile, "data", COURSE)
        for name in os.listdir(course):
            if name.endswith(".ovra"):
                os.remove(os.path.join(course, name))
        return profile

    def plain(self, disable3d):
        profile = bench.profile_with(self.work, disable3d=disable3d)
        bench.share_catalogue(self.first, profile)
        return profile


def client_playback(program, setup, server, seconds):
    write_prefs(setup.lesson, Disable3D=1)
    client = bench.Client(program, setup.lesson, server.display, env={"OVRA_FRAME_COSTS": REPORT},
                          extra=["--script", setup.script])
    try:
        # The background lesson's preparation, then the player's.
        deadline = time.monotonic() + 90
        while len([t for t in bench.log_times(client.log, r"Prep completed") if t >= client.started]) < 2:
            if time.monotonic() > deadline or client.process.poll() is not None:
                raise RuntimeError("the player did not start (see " + client.log + ")")
            time.sleep(0.1)
        time.sleep(3)
        begin = time.time()
        cpu, wall = cpu_over(client.process.pid, seconds)
        end = time.time()
        time.sleep(1.2)
        frames, drawn, pictures = drawing_between(client.log, begin, end + 1.1)
    finally:
        client.stop()
    return {"cpu": cpu / wall, "per_picture": drawn / pictures if pictures else float("nan"), "drawn": drawn,
            "pictures": pictures, "frames": frames}


def peer_cpu(command, display, seconds, env=None):
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               env=dict(os.environ, DISPLAY=display, **(env or {})))
    try:
        time.sleep(3)
        if process.poll() is not None:
            raise RuntimeError(command[0] + " ended early")
        cpu, wall = cpu_over(process.pid, seconds)
    finally:
        process.terminate()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:  # ffplay at 1080p sometimes hangs in its quit
            process.kill()
            process.wait()
    return cpu / wall


def mpv_playback(clip, size, display, seconds):
    return peer_cpu(["mpv", "--no-config", "--vo=gpu", "--gpu-sw=yes", "--ao=null", f"--geometry={size}+0+0",
                     "--no-terminal", clip], display, seconds)


def ffplay_playback(clip, size, display, seconds):
    width, height = size.split("x")
    return peer_cpu(["ffplay", "-loglevel", "quiet", "-x", width, "-y", height, "-left", "0", "-top", "0", clip],
                    display, seconds, env={"SDL_AUDIODRIVER": "dummy"})


def client_theme(program, setup, server, x, seconds):
    profile = setup.plain(disable3d=False)
    client = bench.Client(program, profile, server.display, env={"OVRA_FRAME_COSTS": REPORT})
    try:
        client.wait_line("Passed Connection Test!")
        x.focus(x.find("Ovra"))
        time.sleep(2)
        begin = time.time()
        cpu, wall = cpu_over(client.process.pid, seconds)
        end = time.time()
        time.sleep(1.2)
        _, drawn, _ = drawing_between(client.log, begin, end + 1.1)
    finally:
        client.stop()
    return {"fps_per_cpu": drawn / cpu if cpu else 0, "cpu": cpu / wall, "fps": drawn / wall}


def glxgears(display, seconds):
    process = subprocess.Popen(["glxgears", "-geometry", f"{bench.WIDTH}x{bench.HEIGHT}+0+0"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                               env=dict(os.environ, DISPLAY=display))
    try:
        time.sleep(2)
        cpu, wall = cpu_over(process.pid, seconds)
    finally:
        process.terminate()
        out, _ = process.communicate()
    # "N frames in 5.0 seconds = F FPS" every five seconds: the mean rate.
    rates = [float(m) for m in re.findall(r"= *([0-9.]+) FPS", out)]
    fps = statistics.mean(rates) if rates else 0
    return {"fps_per_cpu": fps * wall / cpu if cpu else 0, "cpu": cpu / wall, "fps": fps}


def client_idle(program, profile, server, x, seconds, build, minimized=False, env=None):
    client = bench.Client(program, profile, server.display, env=env)
    try:
        client.wait_line("Passed Connection Test!")
        window = x.find("Ovra")
        x.focus(window)
        time.sleep(2)
        if minimized:
            x.unmap(window)
            time.sleep(1)
        floor = bench.Floor(build, seconds)
        cpu, wall = cpu_over(client.process.pid, seconds)
        text = floor.result()
    finally:
        client.stop()
    found = re.search(r"([0-9.]+) % of a core", text)
    return {"cpu": 100 * cpu / wall, "floor": float(found.group(1)) if found else float("nan")}


class MappedWindow:
    """Polls the server for a top-level window of that name being viewable."""

    def __init__(self, x):
        self.x = x
        x.x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p]

    def wait(self, title, timeout=20):
        attributes = ctypes.create_string_buffer(512)  # XWindowAttributes; map_state at a fixed offset
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                window = self.x.find(title, timeout=0.001)
            except RuntimeError:
                time.sleep(0.002)
                continue
            if self.x.x.XGetWindowAttributes(self.x.display, window, attributes):
                # int x, y, width, height, border_width, depth; Visual*; Window root;
                # int class, bit_gravity, win_gravity, backing_store; unsigned long
                # backing_planes, backing_pixel; Bool save_under; Colormap; Bool
                # map_installed; int map_state.
                offset = 6 * 4 + 8 + 8 + 4 * 4 + 8 + 8 + 8 + 8 + 4
                state = int.from_bytes(attributes.raw[offset:offset + 4], "little")
                if state == 2:  # IsViewable
                    return time.time()
            time.sleep(0.002)
        raise RuntimeError("no viewable window " + title)


def client_start(program, work, server, x):
    profile = bench.profile_with(work, disable3d=False)
    client = bench.Client(program, profile, server.display, quit_after=8)
    mapped = MappedWindow(x).wait("Ovra") - client.started
    time.sleep(7 - (time.time() - client.started))
    cpu7 = bench.cpu_seconds(client.process.pid)
    drawn = client.wait_line("Window: first frame drawn") - client.started
    peak = client.stop()
    return {"first_frame": drawn, "mapped": mapped, "peak": peak, "cpu7": cpu7}


def mpv_start(server, x):
    started = time.time()
    process = subprocess.Popen(["mpv", "--no-config", "--idle", "--force-window", "--vo=gpu", "--gpu-sw=yes",
                                "--title=mpv-idle", f"--geometry={bench.WIDTH}x{bench.HEIGHT}+0+0"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               env=dict(os.environ, DISPLAY=server.display))
    mapped = MappedWindow(x).wait("mpv-idle") - started
    time.sleep(max(0.0, 7 - (time.time() - started)))
    cpu7 = bench.cpu_seconds(process.pid)
    process.terminate()
    _, _, usage = os.wait4(process.pid, 0)
    return {"mapped": mapped, "peak": usage.ru_maxrss / 1024, "cpu7": cpu7}


class Table:
    def __init__(self):
        self.rows = {}

    def add(self, name, value):
        self.rows.setdefault(name, []).append(value)

    def print(self):
        print("\nmedians over the rounds (each round's values in brackets):")
        for name, values in self.rows.items():
            shown = ", ".join(f"{v:.3f}" for v in values)
            print(f"  {name:64s} {statistics.median(values):9.3f}   [{shown}]")


def run_round(builds, setup, clip, args, table, x720):
    for label, build in builds:
        program = os.path.join(build, "app", "ovra")
        tag = f" ({label})" if len(builds) > 1 else ""
        if "playback" in args.cases:
            for size in args.sizes:
                width, height = (int(v) for v in size.split("x"))
                server = server_of(width, height)
                try:
                    ours = client_playback(program, setup, server, args.seconds)
                    mpv = mpv_playback(clip, size, server.display, args.seconds)
                    ffplay = ffplay_playback(clip, size, server.display, args.seconds)
                finally:
                    server.stop()
                print(f"  playback {size}{tag}: {ours['cpu']:.2f} cores, mpv {mpv:.2f}, ffplay {ffplay:.2f}; "
                      f"{ours['drawn']} frames drawn for {ours['pictures']} pictures ({ours['frames']} loop frames)")
                table.add(f"playback {size}{tag}: CPU / mpv", ours["cpu"] / mpv)
                table.add(f"playback {size}{tag}: CPU / ffplay", ours["cpu"] / ffplay)
                table.add(f"playback {size}{tag}: cores", ours["cpu"])
                table.add(f"playback {size}: mpv cores", mpv)
                table.add(f"playback {size}{tag}: frames drawn per picture", ours["per_picture"])
        bench.WIDTH, bench.HEIGHT = 1280, 720
        server, x = x720
        if "theme" in args.cases:
            ours = client_theme(program, setup, server, x, args.seconds)
            gears = glxgears(server.display, args.seconds)
            print(f"  theme{tag}: {ours['fps']:.1f} fps at {ours['cpu']:.2f} cores = {ours['fps_per_cpu']:.1f} "
                  f"frames per CPU-second; glxgears {gears['fps']:.0f} fps at {gears['cpu']:.2f} cores = "
                  f"{gears['fps_per_cpu']:.1f}")
            table.add(f"theme{tag}: frames per CPU-second / glxgears'", ours["fps_per_cpu"] / gears["fps_per_cpu"])
            table.add(f"theme{tag}: cores", ours["cpu"])
        if "lesson" in args.cases:
            write_prefs(setup.lesson, Disable3D=1)
            lesson = client_idle(program, setup.lesson, server, x, args.seconds, build)
            plain = client_idle(program, setup.without_lesson(), server, x, args.seconds, build)
            print(f"  3D off{tag}: with a lesson on the device {lesson['cpu']:.2f} % of a core, "
                  f"without {plain['cpu']:.2f} %")
            table.add(f"3D off{tag}: with a lesson / without", lesson["cpu"] / plain["cpu"])
            table.add(f"3D off{tag}: with a lesson, % of a core", lesson["cpu"])
        if "idle" in args.cases:
            idle = client_idle(program, setup.plain(disable3d=True), server, x, args.seconds, build)
            hidden = client_idle(program, setup.plain(disable3d=True), server, x, args.seconds, build,
                                 minimized=True)
            print(f"  idle{tag}: {idle['cpu']:.2f} % (floor {idle['floor']:.2f} %), minimized {hidden['cpu']:.2f} % "
                  f"(floor {hidden['floor']:.2f} %)")
            table.add(f"idle{tag}: / the bare 60 Hz loop", idle["cpu"] / idle["floor"])
            table.add(f"minimized{tag}: / the bare 60 Hz loop", hidden["cpu"] / hidden["floor"])
        if "start" in args.cases:
            ours = client_start(program, setup.work, server, x)
            mpv = mpv_start(server, x)
            print(f"  start{tag}: first frame {ours['first_frame']:.3f} s, mapped {ours['mapped']:.3f} s, peak "
                  f"{ours['peak']:.0f} MiB, {ours['cpu7']:.1f} CPU-s in 7 s; mpv mapped {mpv['mapped']:.3f} s, "
                  f"peak {mpv['peak']:.0f} MiB, {mpv['cpu7']:.2f} CPU-s")
            table.add(f"start{tag}: first frame / mpv's window mapped", ours["first_frame"] / mpv["mapped"])
            table.add(f"start{tag}: window mapped / mpv's", ours["mapped"] / mpv["mapped"])
            table.add(f"start{tag}: first-start peak memory / mpv idle window's", ours["peak"] / mpv["peak"])
            table.add(f"start{tag}: first-start peak memory, MiB", ours["peak"])
            table.add(f"start{tag}: CPU-seconds in the first 7 s", ours["cpu7"])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(bench.SOURCE, "build"))
    parser.add_argument("--baseline")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--seconds", type=float, default=20)
    parser.add_argument("--sizes", default="1280x720,1920x1080")
    parser.add_argument("--cases", default="playback,theme,lesson,idle,start")
    args = parser.parse_args()
    args.sizes = args.sizes.split(",")
    args.cases = args.cases.split(",")
    ensure_tools()
    clip = os.path.join(args.build, "bench", "playback", "bench-1080p30-60s.mp4")
    if "playback" in args.cases and not os.path.exists(clip):
        # bench_playback makes the clip beside itself; a short run is enough.
        subprocess.run([os.path.join(args.build, "bench", "playback", "bench_playback"), "--seconds", "60"],
                       stdout=subprocess.DEVNULL, check=True)
    builds = [("after", args.build)] + ([("before", args.baseline)] if args.baseline else [])
    work = tempfile.mkdtemp(prefix="ovra-peer-costs-")
    server = server_of(1280, 720)
    x = bench.Xlib(server.display)
    table = Table()
    try:
        # Only the playback and lesson cases play the lesson (and need the clip).
        with_lesson = "playback" in args.cases or "lesson" in args.cases
        setup = Setup(os.path.join(args.build, "app", "ovra"), work, clip, server.display, with_lesson)
        for round_number in range(1, args.rounds + 1):
            print(f"round {round_number} of {args.rounds}")
            sys.stdout.flush()
            run_round(builds, setup, clip, args, table, (server, x))
        table.print()
    finally:
        server.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
