#!/usr/bin/python3
"""Times two ways of running one job against each other, in alternating pairs.

    scripts/bench/paired.py [--pairs N] [--cpus LIST] [--env-b NAME=VALUE ...] -- A... [-- B...]

Runs command A and command B one after the other, N times (after one warm-up of each), on the
CPUs LIST (taskset syntax) when given. B defaults to A, run with the --env-b settings: the way to
switch one thing off and compare. Alternating keeps both sides at the same moments of a shared
machine, whose speed drifts within minutes. Prints one JSON line: the median wall time and peak
memory of each side, and the median of the per-pair ratios B/A (above 1: A is faster).

A command's output goes to /dev/null; a command that fails stops the run with its exit status.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import time


def run(cmd, env, cpus):
    if cpus:
        cmd = ["taskset", "-c", cpus] + cmd
    start = time.perf_counter()
    proc = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(proc.pid, 0)
    elapsed = time.perf_counter() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    err = proc.stderr.read().decode(errors="replace")
    proc.stderr.close()
    if proc.returncode != 0:
        sys.exit(f"paired: {' '.join(cmd)} failed ({proc.returncode}): {err.strip()}")
    return elapsed, usage.ru_maxrss / 1024.0  # seconds, MB


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--pairs", type=int, default=5)
    p.add_argument("--cpus", default="")
    p.add_argument("--env-b", action="append", default=[], metavar="NAME=VALUE")
    p.add_argument("commands", nargs=argparse.REMAINDER)
    args = p.parse_args()
    words = args.commands[1:] if args.commands[:1] == ["--"] else args.commands
    if "--" in words:
        cut = words.index("--")
        a, b = words[:cut], words[cut + 1:]
    else:
        a, b = words, words
    if not a or not b or args.pairs < 1:
        p.error("give a command, at least one pair")
    env_a = dict(os.environ)
    env_b = dict(os.environ)
    for kv in args.env_b:
        name, _, value = kv.partition("=")
        env_b[name] = value

    run(a, env_a, args.cpus)
    run(b, env_b, args.cpus)
    ta, tb, ma, mb, ratios = [], [], [], [], []
    for _ in range(args.pairs):
        sa, ra = run(a, env_a, args.cpus)
        sb, rb = run(b, env_b, args.cpus)
        ta.append(sa)
        tb.append(sb)
        ma.append(ra)
        mb.append(rb)
        ratios.append(sb / sa)
    print(json.dumps({
        "a_s": round(statistics.median(ta), 4), "b_s": round(statistics.median(tb), 4),
        "a_mb": round(statistics.median(ma), 1), "b_mb": round(statistics.median(mb), 1),
        "ratio": round(statistics.median(ratios), 3),
        "ratio_min": round(min(ratios), 3), "ratio_max": round(max(ratios), 3),
        "pairs": args.pairs, "cpus": args.cpus or "all",
    }))


if __name__ == "__main__":
    main()
