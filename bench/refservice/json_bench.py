#!/usr/bin/env python3
"""Signed-in JSON replies of the reference service, side by side with nginx.

Signs in with the demo account, fetches one course's data once (the reply the
client asks for most: GET /apiv2/course/NAME with X-Authorization), saves those
exact bytes for nginx, then runs `wrk -t4 -c500` against both for the same time
and prints requests per second, p99 latency and the ratio (goals: ratio >= 0.5,
the service's p99 under 20 ms). A second figure holds 10,000 idle connections to
the service and times a fresh client's request beside them (goal: served, within
1 s). Exits 1 when a goal is missed.
  bench/refservice/json_bench.py --program BUILD/refservice/ovra-refservice --catalogue FOLDER
"""
import argparse
import json
import os
import resource
import socket
import sys
import tempfile
import time
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import serve_bench  # noqa: E402  (the same service, nginx and wrk helpers)

RATIO_GOAL = 0.5
P99_GOAL_MS = 20.0
IDLE_CONNECTIONS = 10000
FRESH_GOAL_S = 1.0


def sign_in(port):
    body = f"email={serve_bench.DEMO_EMAIL.replace('@', '%40')}&password={serve_bench.DEMO_PASSWORD_MD5}"
    request = urllib.request.Request(f"http://127.0.0.1:{port}/apiv2/authenticate", data=body.encode(),
                                     headers={"Content-Type": "application/x-www-form-urlencoded"})
    with urllib.request.urlopen(request, timeout=30) as reply:
        return json.load(reply)["data"]["tokens"]["access"]


def first_course(folder):
    with open(os.path.join(folder, "catalogue.json")) as file:
        return json.load(file)["courses"][0]["safetitle"]


def wrk_with_header(url, header, seconds, work):
    script = os.path.join(work, "header.lua")
    with open(script, "w") as out:
        out.write(f'wrk.headers["X-Authorization"] = "{header}"\n')
    import re
    import subprocess
    result = subprocess.run(["wrk", "-t", "4", "-c", "500", "-d", f"{seconds}s", "--latency", "--timeout", "10s",
                             "-s", script, url], capture_output=True, text=True, check=True)
    rps = float(re.search(r"Requests/sec:\s+([\d.]+)", result.stdout).group(1))
    p99 = re.search(r"99%\s+([\d.]+)(us|ms|s)\b", result.stdout)
    scale = {"us": 0.001, "ms": 1.0, "s": 1000.0}[p99.group(2)]
    errors = re.search(r"Socket errors:.*|Non-2xx.*", result.stdout)
    return rps, float(p99.group(1)) * scale, errors.group(0) if errors else ""


def json_figure(service, folder, work, seconds):
    token = sign_in(service.port)
    course = first_course(folder)
    url = f"http://127.0.0.1:{service.port}/apiv2/course/{course}"
    request = urllib.request.Request(url, headers={"X-Authorization": "Bearer " + token})
    with urllib.request.urlopen(request, timeout=30) as reply:
        body = reply.read()
    same = os.path.join(work, "same")
    os.makedirs(same, exist_ok=True)
    with open(os.path.join(same, "course.json"), "wb") as out:
        out.write(body)
    nginx = serve_bench.Nginx(same, work)
    try:
        rps, p99, errors = wrk_with_header(url, "Bearer " + token, seconds, work)
        nginx_rps, nginx_p99, _ = wrk_with_header(f"http://127.0.0.1:{nginx.port}/course.json", "x", seconds, work)
    finally:
        nginx.stop()
    ratio = rps / nginx_rps
    print(f"(e) signed-in JSON ({len(body)} bytes), wrk -t4 -c500: service {rps:.0f} req/s p99 {p99:.1f} ms "
          f"{errors}; nginx {nginx_rps:.0f} req/s p99 {nginx_p99:.1f} ms")
    print(f"    ratio {ratio:.2f} (goal >= {RATIO_GOAL}), p99 {p99:.1f} ms (goal < {P99_GOAL_MS:.0f} ms)")
    return ratio >= RATIO_GOAL and p99 < P99_GOAL_MS


def idle_figure(service, count):
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    held = []
    for _ in range(count):
        try:
            held.append(socket.create_connection(("127.0.0.1", service.port), timeout=5))
        except OSError:
            break
    time.sleep(0.5)
    started = time.monotonic()
    try:
        with urllib.request.urlopen(f"http://127.0.0.1:{service.port}/", timeout=10) as reply:
            reply.read()
        served = True
    except Exception as failure:  # a refused or reset connection, a time-out
        served = getattr(failure, "code", 0) != 0
    took = time.monotonic() - started
    for connection in held:
        connection.close()
    print(f"(f) {len(held)} idle connections held: a fresh request {'served' if served else 'NOT served'} "
          f"in {took * 1000:.0f} ms (goal: served within {FRESH_GOAL_S * 1000:.0f} ms)")
    return served and took < FRESH_GOAL_S


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", required=True)
    parser.add_argument("--catalogue", required=True)
    parser.add_argument("--seconds", type=int, default=5)
    parser.add_argument("--idle", type=int, default=IDLE_CONNECTIONS)
    parser.add_argument("--only", default="ef")
    arguments = parser.parse_args()
    serve_bench.ensure_tools()
    folder = os.path.abspath(arguments.catalogue)
    serve_bench.make_catalogue(arguments.program, folder, False)
    met = True
    with tempfile.TemporaryDirectory() as work:
        service = serve_bench.Service(arguments.program, folder, os.path.join(work, "tokens"))
        try:
            if "e" in arguments.only:
                met = json_figure(service, folder, work, arguments.seconds) and met
            if "f" in arguments.only:
                met = idle_figure(service, arguments.idle) and met
        finally:
            service.stop()
    print("goals met" if met else "GOAL MISSED")
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
