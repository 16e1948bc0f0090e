#!/usr/bin/env python3
"""Times whole runs of one command, or of two in turn (A B A B ...), in a folder.

    python3 time_runs.py FOLDER RUNS 'COMMAND A' ['COMMAND B']

Each command is split as a shell splits words and started without a terminal (in a session of
its own), standard input and output on /dev/null. After one warm-up run of each, RUNS counted
runs of each, A and B taking turns so that a drift in the machine's speed hits both alike.
Prints per command its median wall time, and with two commands the median of the pairs' ratios
A/B: on a shared machine the ratio of one pair is trustworthy where single times are not.
(Peak memory is not measured here: a child started from Python reports Python's own peak when it
is larger; /usr/bin/time is the small starter for that.)
"""
import os
import shlex
import statistics
import subprocess
import sys
import time


def run_once(argv, folder):
    """Wall seconds and exit status of one run."""
    start = time.perf_counter()
    process = subprocess.Popen(argv, cwd=folder, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               start_new_session=True)
    _, status, _ = os.wait4(process.pid, 0)
    wall = time.perf_counter() - start
    process.returncode = os.waitstatus_to_exitcode(status)  # reaped here, not by Popen
    return wall, process.returncode


def main():
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__)
    folder, runs = sys.argv[1], int(sys.argv[2])
    commands = [shlex.split(command) for command in sys.argv[3:]]
    for argv in commands:
        run_once(argv, folder)
    walls = [[] for _ in commands]
    statuses = [set() for _ in commands]
    for _ in range(runs):
        for i, argv in enumerate(commands):
            wall, status = run_once(argv, folder)
            walls[i].append(wall)
            statuses[i].add(status)
    for i, argv in enumerate(commands):
        name = os.path.basename(argv[0])
        exits = "" if statuses[i] == {0} else "   exit status " + ",".join(map(str, statuses[i]))
        print("{:<16} median wall {:6.1f} ms{}".format(
            name, 1000 * statistics.median(walls[i]), exits))
    if len(commands) == 2:
        ratios = [a / b for a, b in zip(walls[0], walls[1])]
        print("ratio {:.3f} (pairs {}, from {:.3f} to {:.3f})".format(
            statistics.median(ratios), runs, min(ratios), max(ratios)))


if __name__ == "__main__":
    main()
