#!/usr/bin/env python3
"""The reference course service under load, side by side with nginx.

Serves the demo catalogue with ovra-refservice and with nginx (installed here when
missing, for this benchmark only) from the same folder and prints four figures with
their goals:
  (a) 500 keep-alive connections fetching a cover (wrk): requests per second, the
      ratio to nginx (goal >= 0.5) and the service's p99 latency (goal < 20 ms);
  (b) while 1,000 idle sockets and 8 slow-header sockets are held, a fresh client's
      cover fetch answers within 100 ms, every time out of 20;
  (c) large-file throughput to /dev/null (curl), median ratio to nginx (goal >= 0.9);
  (d) 10,000 sign-ins with a token store: the last thousand's rate at least 0.8 of
      the first thousand's; the service's peak memory under 64 MB throughout.
Exits 1 when a goal is missed.
"""
import argparse
import http.client
import json
import os
import re
import select
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

RPS_RATIO_GOAL = 0.5
P99_GOAL_MS = 20.0
FRESH_GOAL_MS = 100.0
FRESH_TRIES = 20
IDLE_SOCKETS = 1000
SLOW_SOCKETS = 8
LARGE_RATIO_GOAL = 0.9
SIGN_IN_COUNT = 10000
SIGN_IN_RATIO_GOAL = 0.8
MEMORY_GOAL_MB = 64
DEMO_EMAIL = "demo@example.com"
DEMO_PASSWORD_MD5 = "4b4d9529148d8d9440d7e20c78287f69"  # md5("demo-password")
LARGE_COURSE = "large-sample"
LARGE_FILE = "media/large/large.mp4"


def ensure_tools():
    """nginx and wrk from Debian, installed only here when missing."""
    missing = [package for package, tool in (("nginx", "/usr/sbin/nginx"), ("wrk", "wrk"))
               if shutil.which(tool) is None and not os.path.exists(tool)]
    if missing:
        print("installing for the benchmark: " + " ".join(missing))
        sudo = [] if os.geteuid() == 0 else ["sudo"]
        subprocess.run(sudo + ["apt-get", "install", "-y", "-q", "--no-install-recommends"] + missing, check=True)


def read_line(process, pattern, timeout):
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
        match = re.search(pattern, buffer.decode(errors="replace"))
        if match:
            return match
    return None


def catalogue_ready(folder, large):
    try:
        with open(os.path.join(folder, ".ovra-demo-catalogue")) as marker:
            return not large or json.load(marker).get("large", False)
    except (OSError, ValueError):
        return False


def make_catalogue(program, folder, large):
    if catalogue_ready(folder, large):
        return
    started = time.monotonic()
    subprocess.run([program, "--make-demo", folder] + (["--large"] if large else []), check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    print(f"catalogue: {folder} made in {time.monotonic() - started:.2f} s")


def peak_memory_mb(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024.0
    return float("nan")


class Service:
    def __init__(self, program, folder, tokens=None):
        # Sign-ins unthrottled: figure (d) measures the token store, not the limit.
        command = [program, "--catalogue", folder, "--port", "0", "--sign-ins-per-second", "0"]
        if tokens:
            command += ["--tokens", tokens]
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        match = read_line(self.process, r"Listening on http://([\d.]+):(\d+)", 15)
        if not match:
            self.process.kill()
            sys.exit("the service did not start")
        self.port = int(match.group(2))

    def stop(self):
        self.process.terminate()
        self.process.wait(20)


class Nginx:
    def __init__(self, folder, work):
        self.prefix = os.path.join(work, "nginx")
        os.makedirs(os.path.join(self.prefix, "logs"), exist_ok=True)
        probe = socket.socket()
        probe.bind(("127.0.0.1", 0))
        self.port = probe.getsockname()[1]
        probe.close()
        config = os.path.join(self.prefix, "nginx.conf")
        with open(config, "w") as out:
            out.write(f"""worker_processes auto;
pid {self.prefix}/nginx.pid;
error_log {self.prefix}/logs/error.log;
events {{ worker_connections 4096; }}
http {{
  access_log off;
  sendfile on;
  tcp_nopush on;
  keepalive_requests 100000;
  client_body_temp_path {self.prefix}/body;
  proxy_temp_path {self.prefix}/proxy;
  fastcgi_temp_path {self.prefix}/fastcgi;
  uwsgi_temp_path {self.prefix}/uwsgi;
  scgi_temp_path {self.prefix}/scgi;
  server {{ listen 127.0.0.1:{self.port}; root {folder}; }}
}}
""")
        self.process = subprocess.Popen(["/usr/sbin/nginx", "-p", self.prefix, "-c", config, "-g", "daemon off;"],
                                        stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                return
            except OSError:
                time.sleep(0.05)
        sys.exit("nginx did not start")

    def stop(self):
        self.process.terminate()
        self.process.wait(20)


def wrk(url, connections, seconds):
    """Requests per second and p99 latency in ms of a wrk run."""
    result = subprocess.run(["wrk", "-t", "4", "-c", str(connections), "-d", f"{seconds}s", "--latency",
                             "--timeout", "10s", url], capture_output=True, text=True, check=True)
    rps = float(re.search(r"Requests/sec:\s+([\d.]+)", result.stdout).group(1))
    p99 = re.search(r"99%\s+([\d.]+)(us|ms|s)\b", result.stdout)
    scale = {"us": 0.001, "ms": 1.0, "s": 1000.0}[p99.group(2)]
    errors = re.search(r"Socket errors:.*|Non-2xx.*", result.stdout)
    return rps, float(p99.group(1)) * scale, errors.group(0) if errors else ""


def first_cover(folder):
    with open(os.path.join(folder, "catalogue.json")) as file:
        course = json.load(file)["courses"][0]
    extension = os.path.splitext(course["cover"])[1]
    return f"/media/{course['safetitle']}/cover{extension}", "/" + course["cover"]


def keep_alive_figure(service, nginx, folder, seconds):
    service_path, nginx_path = first_cover(folder)
    rps, p99, errors = wrk(f"http://127.0.0.1:{service.port}{service_path}", 500, seconds)
    nginx_rps, nginx_p99, _ = wrk(f"http://127.0.0.1:{nginx.port}{nginx_path}", 500, seconds)
    ratio = rps / nginx_rps
    print(f"(a) 500 keep-alive connections: service {rps:.0f} req/s p99 {p99:.1f} ms {errors}; "
          f"nginx {nginx_rps:.0f} req/s p99 {nginx_p99:.1f} ms")
    print(f"    ratio {ratio:.2f} (goal >= {RPS_RATIO_GOAL}), p99 {p99:.1f} ms (goal < {P99_GOAL_MS:.0f} ms)")
    return ratio >= RPS_RATIO_GOAL and p99 < P99_GOAL_MS


def hold_sockets(port, stop):
    """1,000 idle sockets and 8 that send one header byte every 2 s, until stop."""
    idle = []
    for _ in range(IDLE_SOCKETS):
        try:
            idle.append(socket.create_connection(("127.0.0.1", port), timeout=5))
        except OSError:
            break
    slow = [socket.create_connection(("127.0.0.1", port), timeout=5) for _ in range(SLOW_SOCKETS)]
    request = b"GET / HTTP/1.1\r\nHost: x\r\nX-Slow: " + b"a" * 4000
    position = 0
    while not stop.wait(0 if position == 0 else 2.0):
        for sock in slow:
            try:
                sock.send(request[position % len(request):position % len(request) + 1])
            except OSError:
                pass
        position += 1
    for sock in idle + slow:
        sock.close()
    return len(idle)


def fresh_fetch_ms(port, path):
    started = time.monotonic()
    try:
        connection = http.client.HTTPConnection("127.0.0.1", port, timeout=12)
        connection.request("GET", path)
        response = connection.getresponse()
        response.read()
        connection.close()
        if response.status != 200:
            return float("inf")
    except OSError:
        return float("inf")
    return (time.monotonic() - started) * 1000.0


def starvation_figure(service, folder):
    service_path, _ = first_cover(folder)
    stop = threading.Event()
    holder = threading.Thread(target=hold_sockets, args=(service.port, stop))
    holder.start()
    time.sleep(3)
    times = []
    for _ in range(FRESH_TRIES):
        times.append(fresh_fetch_ms(service.port, service_path))
        time.sleep(0.2)
    stop.set()
    holder.join()
    within = sum(1 for t in times if t < FRESH_GOAL_MS)
    print(f"(b) fresh cover fetch while {IDLE_SOCKETS} idle and {SLOW_SOCKETS} slow-header sockets are held: "
          f"{within} of {FRESH_TRIES} within {FRESH_GOAL_MS:.0f} ms, slowest {max(times):.1f} ms "
          f"(goal {FRESH_TRIES} of {FRESH_TRIES})")
    return within == FRESH_TRIES


def curl_speed(url):
    result = subprocess.run(["curl", "-s", "-f", "-o", "/dev/null", "--max-time", "120", "-w",
                             "%{speed_download}", url], check=True, capture_output=True, text=True)
    return float(result.stdout)


def large_file_figure(program, folder, work, runs):
    service = Service(program, folder)
    nginx = Nginx(folder, work)
    try:
        service_url = f"http://127.0.0.1:{service.port}/media/{LARGE_COURSE}/1.mp4"
        nginx_url = f"http://127.0.0.1:{nginx.port}/{LARGE_FILE}"
        curl_speed(service_url)
        curl_speed(nginx_url)
        service_speeds, nginx_speeds = [], []
        for _ in range(runs):
            service_speeds.append(curl_speed(service_url))
            nginx_speeds.append(curl_speed(nginx_url))
        peak = peak_memory_mb(service.process.pid)
    finally:
        service.stop()
        nginx.stop()
    ratio = statistics.median(service_speeds) / statistics.median(nginx_speeds)
    print(f"(c) large file to /dev/null: service {statistics.median(service_speeds) / 1e6:.0f} MB/s, "
          f"nginx {statistics.median(nginx_speeds) / 1e6:.0f} MB/s, ratio {ratio:.2f} "
          f"(goal >= {LARGE_RATIO_GOAL}); service peak memory {peak:.1f} MB")
    return ratio >= LARGE_RATIO_GOAL and peak < MEMORY_GOAL_MB


def sign_in_figure(service, count):
    body = f"email={DEMO_EMAIL.replace('@', '%40')}&password={DEMO_PASSWORD_MD5}"
    headers = {"Content-Type": "application/x-www-form-urlencoded"}
    connection = http.client.HTTPConnection("127.0.0.1", service.port, timeout=30)
    marks = []
    started = time.monotonic()
    for index in range(count):
        connection.request("POST", "/apiv2/authenticate", body, headers)
        response = connection.getresponse()
        response.read()
        if response.status != 200:
            sys.exit(f"sign-in {index} answered {response.status}")
        if response.getheader("Connection", "").lower() == "close":
            connection.close()
            connection = http.client.HTTPConnection("127.0.0.1", service.port, timeout=30)
        marks.append(time.monotonic())
    connection.close()
    first = 1000 / (marks[999] - started)
    last = 1000 / (marks[-1] - marks[-1001])
    ratio = last / first
    points = [started] + marks
    each = [1000 / (points[i + 1000] - points[i]) for i in range(0, count - 999, 1000)]
    print(f"(d) {count} sign-ins: first thousand {first:.0f}/s, last thousand {last:.0f}/s, ratio {ratio:.2f} "
          f"(goal >= {SIGN_IN_RATIO_GOAL}); each thousand: {' '.join(f'{rate:.0f}' for rate in each)}")
    return ratio >= SIGN_IN_RATIO_GOAL


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", required=True, help="path of ovra-refservice")
    parser.add_argument("--catalogue", required=True, help="folder for the demo catalogue")
    parser.add_argument("--large-catalogue", required=True, help="folder for the demo catalogue with --large")
    parser.add_argument("--seconds", type=int, default=5, help="length of each wrk run")
    parser.add_argument("--runs", type=int, default=5, help="large-file downloads from each server")
    parser.add_argument("--sign-ins", type=int, default=SIGN_IN_COUNT)
    parser.add_argument("--only", default="abcd", help="the figures to measure, e.g. 'ab'")
    arguments = parser.parse_args()

    ensure_tools()
    folder = os.path.abspath(arguments.catalogue)
    large_folder = os.path.abspath(arguments.large_catalogue)
    make_catalogue(arguments.program, folder, False)
    met = True
    with tempfile.TemporaryDirectory() as work:
        if set("abd") & set(arguments.only):
            service = Service(arguments.program, folder, os.path.join(work, "tokens"))
            nginx = Nginx(folder, work) if "a" in arguments.only else None
            try:
                if "a" in arguments.only:
                    met = keep_alive_figure(service, nginx, folder, arguments.seconds) and met
                if "b" in arguments.only:
                    met = starvation_figure(service, folder) and met
                if "d" in arguments.only:
                    met = sign_in_figure(service, arguments.sign_ins) and met
                peak = peak_memory_mb(service.process.pid)
            finally:
                service.stop()
                if nginx:
                    nginx.stop()
            print(f"    service peak memory over {''.join(sorted(set('abd') & set(arguments.only)))}: "
                  f"{peak:.1f} MB (goal < {MEMORY_GOAL_MB} MB)")
            met = peak < MEMORY_GOAL_MB and met
        if "c" in arguments.only:
            make_catalogue(arguments.program, large_folder, True)
            met = large_file_figure(arguments.program, large_folder, work, arguments.runs) and met
    print("goals met" if met else "GOAL MISSED")
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
