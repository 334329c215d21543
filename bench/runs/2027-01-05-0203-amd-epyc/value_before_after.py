#!/usr/bin/env python3
# Alternates two parvix-cli builds on one random 10^6-digit value from standard input and
# prints the medians of their processor time: value_before_after.py OLD NEW [ROUNDS].
import os, random, subprocess, sys, statistics
old, new = sys.argv[1], sys.argv[2]
rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 15
rng = random.Random(7)
value = "9" + "".join(rng.choice("0123456789") for _ in range(10**6 - 1)) + "\n"
path = "/tmp/cli-ab-value.txt"
open(path, "w").write(value)
def cpu(cmd):
    with open(path) as stdin, open(os.devnull, "w") as out:
        p = subprocess.Popen(cmd, stdin=stdin, stdout=out)
        _, status, usage = os.wait4(p.pid, 0)
        assert status == 0
        return (usage.ru_utime + usage.ru_stime) * 1000
print(subprocess.run(["lscpu"], capture_output=True, text=True).stdout.split("Model name:")[1].split("\n")[0].strip())
for name, args in (("five units", ["--from", "bytes"]), ("KB alone", ["--from", "bytes", "--to", "KB"])):
    a = subprocess.run([old] + args, stdin=open(path), capture_output=True).stdout
    b = subprocess.run([new] + args, stdin=open(path), capture_output=True).stdout
    assert a == b, "the builds differ"
    times = {"before": [], "after": []}
    for _ in range(rounds):
        times["before"].append(cpu([old] + args))
        times["after"].append(cpu([new] + args))
    m = {k: round(statistics.median(v), 2) for k, v in times.items()}
    print(name, m, "after/before = %.2f" % (m["after"] / m["before"]))
