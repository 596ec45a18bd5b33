#!/usr/bin/env python3
"""What the client costs when nobody touches it, and how soon it is ready.

Runs the real client (BUILD/app/ovra) on a private Xvfb at 1280 x 720 (Mesa's
software renderer) and prints, with their goals:
  (a) CPU of the idle window on the main menu with 3D off, 20 s (goal <= 2 % of a core);
  (b) the same window minimized (unmapped, as a window manager does), 20 s (<= 1 %);
      beside each, in the same seconds, what a loop that only sleeps and wakes 60 times
      a second costs on this machine (bench_idle_floor), as a gauge of its speed;
  (c) with a theme's camera moving, focused and unfocused, 20 s each, against
      glxgears at the same size on the same server in the same run (goal <= 1.3x);
  (d) start to isConnected (when a course-data request may go out) with the embedded
      default, after its service listens, and with "localhost" as the host name of a
      service already listening, after the connection test's first sample (goal <= 0.1 s
      each); isConnected is read as the time of "Passed Connection Test!" less the
      test's half-second wait;
  (e) a first start (no demo catalogue yet): the first frame drawn after the start
      (goal <= 0.5 s) while the catalogue is made, and the peak memory of the whole
      process while it makes the catalogue, headless (goal < 100 MiB); the window's
      peak is printed beside a later start's and glxgears', whose software GL stack
      alone takes most of it.
glxgears comes from Debian's mesa-utils, installed here when missing (for this
benchmark only). Exits 1 when a goal is missed.
Usage: bench/app/idle_bench.py [--build BUILD] [--seconds 20]
"""
import argparse
import ctypes
import datetime
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
TICKS = os.sysconf("SC_CLK_TCK")
WIDTH, HEIGHT = 1280, 720


def ensure_glxgears():
    if shutil.which("glxgears"):
        return
    print("installing for the benchmark: mesa-utils")
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    subprocess.run(sudo + ["apt-get", "install", "-y", "-q", "--no-install-recommends", "mesa-utils"], check=True)


class Xvfb:
    def __init__(self):
        read, write = os.pipe()
        self.process = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", f"{WIDTH}x{HEIGHT}x24",
                                         "-nolisten", "tcp"], pass_fds=[write], stderr=subprocess.DEVNULL)
        os.close(write)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read, 16)
            if not chunk:
                raise RuntimeError("Xvfb did not start")
            number += chunk
        os.close(read)
        self.display = ":" + number.decode().strip()

    def stop(self):
        self.process.terminate()
        self.process.wait()


class Xlib:
    """Just enough of libX11 to find the client's window, focus it and unmap it."""

    def __init__(self, display):
        self.x = ctypes.CDLL("libX11.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                      ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                      ctypes.POINTER(ctypes.c_uint)]
        self.x.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
        for name in ("XUnmapWindow", "XMapWindow", "XRaiseWindow"):
            getattr(self.x, name).argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
        self.x.XFlush.argtypes = [ctypes.c_void_p]
        self.x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.display = self.x.XOpenDisplay(display.encode())
        if not self.display:
            raise RuntimeError("cannot open " + display)

    def find(self, title, timeout=10):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            root = self.x.XDefaultRootWindow(self.display)
            parent, dummy = ctypes.c_ulong(), ctypes.c_ulong()
            children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
            self.x.XQueryTree(self.display, root, ctypes.byref(dummy), ctypes.byref(parent), ctypes.byref(children),
                              ctypes.byref(count))
            for i in range(count.value):
                name = ctypes.c_char_p()
                if self.x.XFetchName(self.display, children[i], ctypes.byref(name)) and name.value == title.encode():
                    return children[i]
            # Never past the deadline: a caller polling with a short timeout (the start
            # case's mapped window) would otherwise see only every tenth of a second.
            time.sleep(max(0.0, min(0.1, deadline - time.monotonic())))
        raise RuntimeError("no window named " + title)

    def focus(self, window):
        self.x.XRaiseWindow(self.display, window)
        self.x.XSetInputFocus(self.display, window, 1, 0)  # RevertToPointerRoot, CurrentTime
        self.x.XSync(self.display, 0)

    def unfocus(self):
        self.x.XSetInputFocus(self.display, 0, 1, 0)  # None
        self.x.XSync(self.display, 0)

    def unmap(self, window):
        self.x.XUnmapWindow(self.display, window)
        self.x.XSync(self.display, 0)


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def cpu_percent(pid, seconds):
    start, began = cpu_seconds(pid), time.monotonic()
    time.sleep(seconds)
    return 100 * (cpu_seconds(pid) - start) / (time.monotonic() - began)


class Floor:
    """bench_idle_floor running beside a measurement, for the same seconds."""

    def __init__(self, build, seconds):
        program = os.path.join(build, "bench", "app", "bench_idle_floor")
        self.process = subprocess.Popen([program, str(seconds)], stdout=subprocess.PIPE, text=True) \
            if os.path.exists(program) else None

    def result(self):
        if not self.process:
            return "bench_idle_floor not built"
        out, _ = self.process.communicate()
        return out.strip().replace("floor:", "a loop that only sleeps and wakes at 60 Hz, same seconds:")


def log_times(path, pattern):
    """Wall-clock times (seconds since the epoch) of the log lines matching."""
    times = []
    if not os.path.exists(path):
        return times
    with open(path, errors="replace") as log:
        for line in log:
            if re.search(pattern, line):
                stamp = datetime.datetime.strptime(line[:23], "%Y-%m-%dT%H:%M:%S.%f")
                times.append(stamp.replace(tzinfo=datetime.timezone.utc).timestamp())
    return times


def wait_for_log(path, pattern, timeout=60):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = log_times(path, pattern)
        if found:
            return found[-1]
        time.sleep(0.05)
    raise RuntimeError(f"no line '{pattern}' in {path}")


class Client:
    def __init__(self, program, profile, display, quit_after=0, env=None, extra=None):
        self.log = os.path.join(profile, "ovra.log")
        self.previous = len(log_times(self.log, "."))
        arguments = [program, "--profile", profile] + (extra or [])
        if quit_after:
            arguments += ["--quit-after", str(quit_after)]
        environment = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy", **(env or {}))
        self.started = time.time()
        self.process = subprocess.Popen(arguments, env=environment, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)

    def wait_line(self, pattern, timeout=60):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = [t for t in log_times(self.log, pattern) if t >= self.started - 0.01]
            if found:
                return found[-1]
            time.sleep(0.05)
        raise RuntimeError(f"no line '{pattern}' in {self.log}")

    def stop(self):
        """Ends the client; returns its peak resident memory in MiB."""
        if self.process.poll() is None:
            self.process.terminate()
        _, _, usage = os.wait4(self.process.pid, 0)
        return usage.ru_maxrss / 1024


def profile_with(base, disable3d):
    folder = tempfile.mkdtemp(prefix="ovra-idle-", dir=base)
    prefs = {"Disable3D": 1 if disable3d else 0, "FirstRun": 1, "vSync": 1, "WindowMode": 0, "Resolution": 0,
             "Quality": 2, "AntiAliasing": 0, "AnisotropicFiltering": 1, "ReduceMotion": 0}
    with open(os.path.join(folder, "prefs.json"), "w") as out:
        json.dump(prefs, out)
    return folder


def share_catalogue(source, profile):
    os.makedirs(os.path.join(profile, "cache"), exist_ok=True)
    os.symlink(os.path.join(source, "cache", "catalogue"), os.path.join(profile, "cache", "catalogue"))


def open_window(program, work, first, display, x, disable3d):
    """A client on the shared catalogue, connected, its window focused and settled."""
    profile = profile_with(work, disable3d)
    share_catalogue(first, profile)
    client = Client(program, profile, display)
    client.wait_line("Passed Connection Test!")
    window = x.find("Ovra")
    x.focus(window)
    time.sleep(2)
    return client, window


def report(name, value, unit, goal, ok):
    print(f"  {name:58s} {value:8.3f} {unit:8s} goal {goal:14s} {'met' if ok else 'MISSED'}")
    return ok


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(SOURCE, "build"))
    parser.add_argument("--seconds", type=float, default=20)
    args = parser.parse_args()
    program = os.path.join(args.build, "app", "ovra")
    service = os.path.join(args.build, "refservice", "ovra-refservice")
    ensure_glxgears()
    work = tempfile.mkdtemp(prefix="ovra-idle-bench-")
    server = Xvfb()
    x = Xlib(server.display)
    results = []
    try:
        print(f"idle and start-up of the client on Xvfb {WIDTH}x{HEIGHT} ({server.display}), {args.seconds:.0f} s each")

        # (e) first: a first start makes the demo catalogue the later runs share. The
        # window opens at once and the catalogue is made behind it.
        first = profile_with(work, disable3d=False)
        client = Client(program, first, server.display, quit_after=8)
        drawn = client.wait_line("Window: first frame drawn")
        ready = client.wait_line("the catalogue is ready")
        window_peak = client.stop()
        results.append(report("first start: first frame drawn after the start", drawn - client.started, "s", "<= 0.5",
                              drawn - client.started <= 0.5))
        print(f"    (the catalogue was ready {ready - client.started:.2f} s after the start)")
        headless = profile_with(work, disable3d=False)
        client = Client(program, headless, server.display, quit_after=8, extra=["--headless"])
        client.wait_line("the catalogue is ready")
        headless_peak = client.stop()
        results.append(report("first start, headless: peak memory", headless_peak, "MiB", "< 100",
                              headless_peak < 100))
        later = profile_with(work, disable3d=False)
        share_catalogue(first, later)
        client = Client(program, later, server.display, quit_after=4)
        client.wait_line("Passed Connection Test!")
        later_peak = client.stop()
        print(f"  first start, window: peak memory {window_peak:.1f} MiB; a later start of the window "
              f"{later_peak:.1f} MiB (the software GL stack's share: see glxgears below)")

        # (a) and (b): 3D off, then the window unmapped.
        client, window = open_window(program, work, first, server.display, x, disable3d=True)
        floor = Floor(args.build, args.seconds)
        off = cpu_percent(client.process.pid, args.seconds)
        results.append(report("main menu, 3D off: CPU", off, "% core", "<= 2", off <= 2))
        print(f"    ({floor.result()})")
        x.unmap(window)
        time.sleep(1)
        floor = Floor(args.build, args.seconds)
        hidden = cpu_percent(client.process.pid, args.seconds)
        results.append(report("minimized: CPU", hidden, "% core", "<= 1", hidden <= 1))
        print(f"    ({floor.result()})")
        client.stop()

        # (c) a theme moving, focused and not, against glxgears.
        client, _ = open_window(program, work, first, server.display, x, disable3d=False)
        focused = cpu_percent(client.process.pid, args.seconds)
        x.unfocus()
        time.sleep(1)
        unfocused = cpu_percent(client.process.pid, args.seconds)
        client.stop()
        gears = subprocess.Popen(["glxgears", "-geometry", f"{WIDTH}x{HEIGHT}+0+0"], stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL, env=dict(os.environ, DISPLAY=server.display))
        time.sleep(2)
        reference = cpu_percent(gears.pid, args.seconds)
        with open(f"/proc/{gears.pid}/status") as status:
            gears_peak = next(int(line.split()[1]) / 1024 for line in status if line.startswith("VmHWM"))
        gears.terminate()
        gears.wait()
        print(f"  glxgears {WIDTH}x{HEIGHT}: {reference:.1f} % of a core, peak memory {gears_peak:.1f} MiB")
        results.append(report("theme moving, focused: CPU / glxgears", focused / reference, "x", "<= 1.3",
                              focused / reference <= 1.3))
        print(f"    ({focused:.1f} % of a core)")
        results.append(report("theme moving, unfocused: CPU / glxgears", unfocused / reference, "x", "<= 1.3",
                              unfocused / reference <= 1.3))
        print(f"    ({unfocused:.1f} % of a core)")

        # (d) connected: the embedded default, then localhost.
        embedded = profile_with(work, disable3d=True)
        share_catalogue(first, embedded)
        client = Client(program, embedded, server.display, quit_after=3)
        listening = client.wait_line("RefService: serving")
        passed = client.wait_line("Passed Connection Test!")
        client.stop()
        connected = passed - 0.5 - listening
        results.append(report("embedded: isConnected after the service listens", connected, "s", "<= 0.1",
                              connected <= 0.1))
        port = free_port()
        peer = subprocess.Popen([service, "--catalogue", os.path.join(first, "cache", "catalogue"), "--port",
                                 str(port)], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            deadline = time.monotonic() + 10
            while time.monotonic() < deadline:
                try:
                    socket.create_connection(("127.0.0.1", port), 0.2).close()
                    break
                except OSError:
                    time.sleep(0.05)
            named = profile_with(work, disable3d=True)
            with open(os.path.join(named, "config.json"), "w") as out:
                json.dump({"apiBase": f"http://localhost:{port}"}, out)
            client = Client(program, named, server.display, quit_after=3)
            started = client.wait_line("OVRA client starting")
            testing = client.wait_line("Testing Connection...")
            passed = client.wait_line("Passed Connection Test!")
            client.stop()
            connected = passed - 0.5 - testing
            results.append(report("localhost: isConnected after the test's first sample", connected, "s", "<= 0.1",
                                  connected <= 0.1))
            print(f"    (the first sample comes {testing - started:.3f} s after the start: the window opens first)")
        finally:
            peer.terminate()
            peer.wait()
    finally:
        server.stop()
        shutil.rmtree(work, ignore_errors=True)
    return 0 if all(results) else 1


if __name__ == "__main__":
    sys.exit(main())
