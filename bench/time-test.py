#!/usr/bin/env python3
"""Times each step of `make test` in CPU time (user + system), which a busy machine changes far
less than wall time, and prints a table. Run from the top of a clean checkout:

    bench/time-test.py [--jobs N] [--steps build-san,test-san,...] [--keep-ccache]

ccache is off unless --keep-ccache (a warm cache would hide the compile). The Wine server and
Wine's own background processes leave the process tree, so their CPU time is sampled apart
(every half second) and shown in its own column. Per test program: the tests' summed wall
time as CTest reports it (LastTest.log)."""
import argparse
import json
import os
import re
import subprocess
import sys
import threading
import time

STEPS = ["check-layers", "build-san", "test-san", "build-fuzz", "test-fuzz", "build-win", "test-win"]
TICK = os.sysconf("SC_CLK_TCK")


def proc_cpu(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK, int(fields[1])


class WineSampler(threading.Thread):
    """CPU of processes of one Wine prefix that are not below the timed make."""

    def __init__(self, prefix, root_pid):
        super().__init__(daemon=True)
        self.prefix = prefix.encode()
        self.root = root_pid
        self.seen = {}
        self.stop = threading.Event()

    def below_root(self, pid):
        for _ in range(64):
            if pid == self.root:
                return True
            if pid <= 1:
                return False
            try:
                pid = proc_cpu(pid)[1]
            except OSError:
                return False
        return False

    def sample(self):
        for name in os.listdir("/proc"):
            if not name.isdigit():
                continue
            pid = int(name)
            try:
                with open(f"/proc/{pid}/environ", "rb") as f:
                    env = f.read().split(b"\0")
                if b"WINEPREFIX=" + self.prefix not in env:
                    continue
                if self.below_root(pid):
                    continue
                cpu = proc_cpu(pid)[0]
                self.seen[pid] = max(self.seen.get(pid, 0.0), cpu)
            except OSError:
                continue

    def run(self):
        while not self.stop.is_set():
            self.sample()
            self.stop.wait(0.5)
        self.sample()

    def total(self):
        return sum(self.seen.values())


def per_program(build):
    log = os.path.join(build, "Testing", "Temporary", "LastTest.log")
    if not os.path.exists(log):
        return {}
    try:
        listing = subprocess.run(["ctest", "--show-only=json-v1"], cwd=build, capture_output=True,
                                 text=True, timeout=600).stdout
        tests = json.loads(listing)["tests"]
    except Exception:
        tests = []
    program = {}
    for t in tests:
        cmd = t.get("command") or [""]
        exe = next((os.path.basename(c) for c in cmd if "test_" in os.path.basename(c)), t["name"])
        program[t["name"]] = exe
    sums = {}
    name = None
    with open(log, errors="replace") as f:
        for line in f:
            m = re.match(r"\d+/\d+ Test(?:ing)?: (.*)", line)
            if m:
                name = m.group(1).strip()
            m = re.match(r'Test time = +([0-9.]+) sec', line)
            if m and name:
                key = program.get(name, name.split(".")[0])
                count, secs = sums.get(key, (0, 0.0))
                sums[key] = (count + 1, secs + float(m.group(1)))
                name = None
    return sums


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--steps", default=",".join(STEPS))
    ap.add_argument("--keep-ccache", action="store_true")
    args = ap.parse_args()
    env = dict(os.environ)
    if not args.keep_ccache:
        env["CCACHE_DISABLE"] = "1"
        env.pop("CMAKE_CXX_COMPILER_LAUNCHER", None)
        env.pop("CMAKE_C_COMPILER_LAUNCHER", None)
    top = os.getcwd()
    wine_prefix = os.path.join(top, "build-win", "wine")
    rows = []
    for step in args.steps.split(","):
        start = time.monotonic()
        proc = subprocess.Popen(["make", step, f"JOBS={args.jobs}"], env=env)
        sampler = WineSampler(wine_prefix, proc.pid)
        sampler.start()
        _, status, usage = os.wait4(proc.pid, 0)
        sampler.stop.set()
        sampler.join()
        wall = time.monotonic() - start
        row = (step, usage.ru_utime, usage.ru_stime, sampler.total(), wall, os.waitstatus_to_exitcode(status))
        rows.append(row)
        print(f"### {step}: user {row[1]:.0f}s sys {row[2]:.0f}s wine-daemons {row[3]:.0f}s "
              f"wall {row[4]:.0f}s status {row[5]}", flush=True)
        if row[5] != 0:
            break
    print("\n| step | user s | sys s | Wine daemons s | CPU total s | wall s |")
    print("|---|---|---|---|---|---|")
    tot = [0.0] * 4
    for step, user, sys_, wine, wall, status in rows:
        cpu = user + sys_ + wine
        tot = [tot[0] + user, tot[1] + sys_, tot[2] + wine, tot[3] + wall]
        flag = "" if status == 0 else f" (failed {status})"
        print(f"| {step}{flag} | {user:.0f} | {sys_:.0f} | {wine:.0f} | {cpu:.0f} | {wall:.0f} |")
    print(f"| total | {tot[0]:.0f} | {tot[1]:.0f} | {tot[2]:.0f} | {tot[0] + tot[1] + tot[2]:.0f} | {tot[3]:.0f} |")
    for build in ("build-san", "build-win"):
        sums = per_program(os.path.join(top, build))
        if sums:
            print(f"\n{build}: tests per program (count, summed test wall s)")
            for key, (count, secs) in sorted(sums.items(), key=lambda kv: -kv[1][1]):
                print(f"  {key}: {count} tests, {secs:.0f}s")
    return 0 if all(r[5] == 0 for r in rows) else 1


if __name__ == "__main__":
    sys.exit(main())
