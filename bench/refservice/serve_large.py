#!/usr/bin/env python3
"""Download throughput of the reference course service against a static file server.

Makes (once) the demo catalogue with its large video, serves it with ovra-refservice
and with `python3 -m http.server` from the same folder, fetches the same file with
`curl -o /dev/null` from each, alternating, and prints the ratio of the median
speeds and the service's peak memory. Exits 1 when a goal is missed.
"""
import argparse
import json
import os
import re
import select
import statistics
import subprocess
import sys
import time

RATIO_GOAL = 0.8
MEMORY_GOAL_MB = 64
LARGE_COURSE = "large-sample"
LARGE_FILE = "media/large/large.mp4"


def read_line(process, pattern, timeout):
    """The first output line matching pattern, or None when none came in time."""
    deadline = time.monotonic() + timeout
    buffer = b""
    while time.monotonic() < deadline:
        ready, _, _ = select.select([process.stdout], [], [], max(0.0, deadline - time.monotonic()))
        if not ready:
            break
        chunk = os.read(process.stdout.fileno(), 4096)
        if not chunk:
            break
        buffer += chunk
        for line in buffer.decode(errors="replace").splitlines():
            match = re.search(pattern, line)
            if match:
                return match
    return None


def large_catalogue_ready(folder):
    try:
        with open(os.path.join(folder, ".ovra-demo-catalogue")) as marker:
            return json.load(marker).get("large", False) and os.path.exists(os.path.join(folder, LARGE_FILE))
    except (OSError, ValueError):
        return False


def make_catalogue(program, folder):
    if large_catalogue_ready(folder):
        print(f"catalogue: {folder} (kept from an earlier run)")
        return
    started = time.monotonic()
    subprocess.run([program, "--make-demo", folder, "--large"], check=True, stdout=subprocess.DEVNULL)
    print(f"catalogue: {folder} made in {time.monotonic() - started:.2f} s")


def curl_speed(url):
    """Bytes per second of one download, and the bytes received."""
    result = subprocess.run(
        ["curl", "-s", "-f", "-o", "/dev/null", "--max-time", "120", "-w", "%{speed_download} %{size_download}", url],
        check=True, capture_output=True, text=True)
    speed, size = result.stdout.split()
    return float(speed), int(size)


def peak_memory_mb(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024.0
    return float("nan")


def start_service(program, folder):
    service = subprocess.Popen([program, "--catalogue", folder, "--port", "0"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    match = read_line(service, r"Listening on (http://\S+)", 15)
    if not match:
        service.kill()
        sys.exit("the service did not start")
    return service, match.group(1) + f"/media/{LARGE_COURSE}/1.mp4"


def start_static(folder):
    static = subprocess.Popen([sys.executable, "-u", "-m", "http.server", "0", "--bind", "127.0.0.1",
                               "--directory", folder], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    match = read_line(static, r"port (\d+)", 15)
    if not match:
        static.kill()
        sys.exit("the static server did not start")
    return static, f"http://127.0.0.1:{match.group(1)}/{LARGE_FILE}"


def parallel_downloads(url, count):
    processes = [subprocess.Popen(["curl", "-s", "-f", "-o", "/dev/null", "--max-time", "120", url])
                 for _ in range(count)]
    return all(process.wait() == 0 for process in processes)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--program", required=True, help="path of ovra-refservice")
    parser.add_argument("--catalogue", required=True, help="folder for the large demo catalogue")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--parallel", type=int, default=4, help="parallel downloads for the memory figure")
    arguments = parser.parse_args()

    make_catalogue(arguments.program, arguments.catalogue)
    file_size = os.path.getsize(os.path.join(arguments.catalogue, LARGE_FILE))
    service, service_url = start_service(arguments.program, arguments.catalogue)
    static, static_url = start_static(arguments.catalogue)
    try:
        # One fetch each first, so both read the file from the page cache.
        curl_speed(service_url)
        curl_speed(static_url)
        service_speeds, static_speeds = [], []
        for _ in range(arguments.runs):
            for url, speeds in ((service_url, service_speeds), (static_url, static_speeds)):
                speed, size = curl_speed(url)
                if size != file_size:
                    sys.exit(f"{url} gave {size} bytes, expected {file_size}")
                speeds.append(speed)
        if not parallel_downloads(service_url, arguments.parallel):
            sys.exit("a parallel download failed")
        peak = peak_memory_mb(service.pid)
    finally:
        service.terminate()
        static.terminate()
        service.wait(10)
        static.wait(10)

    service_median = statistics.median(service_speeds)
    static_median = statistics.median(static_speeds)
    ratio = service_median / static_median
    print(f"file: {file_size / 1e6:.1f} MB, {arguments.runs} runs each")
    print(f"ovra-refservice: median {service_median / 1e6:.0f} MB/s  "
          f"({', '.join(f'{s / 1e6:.0f}' for s in service_speeds)})")
    print(f"http.server:     median {static_median / 1e6:.0f} MB/s  "
          f"({', '.join(f'{s / 1e6:.0f}' for s in static_speeds)})")
    print(f"throughput ratio: {ratio:.2f} (goal >= {RATIO_GOAL})")
    print(f"service peak memory (VmHWM, after {arguments.parallel} parallel downloads): "
          f"{peak:.1f} MB (goal < {MEMORY_GOAL_MB})")
    met = ratio >= RATIO_GOAL and peak < MEMORY_GOAL_MB
    print("goals met" if met else "GOAL MISSED")
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
