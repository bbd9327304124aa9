#!/usr/bin/env python3
"""Runs every program of the Lua 4.0.1 reference corpus through `demo-check --quiet` and
reports how many give exactly the reference output, and a line per differing program with
the kind of difference (the first reference line that is not matched).

usage: corpus_report.py BUILD_DIR [-v]   (from the repository root)
"""
import json, os, shutil, subprocess, sys, tempfile
from concurrent.futures import ThreadPoolExecutor

root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
verbose = "-v" in sys.argv
corpus = os.path.join(root, "..", "shared", "lua4-reference", "programs.jsonl")
show = os.path.join(root, "tests", "democheck", "shows", "good")
check = os.path.join(build, "bin", "demo-check")


def run(program, work):
    folder = os.path.join(work, program["name"])
    shutil.copytree(show, folder)
    with open(os.path.join(folder, "data", "script.lua"), "w") as f:
        f.write(program["script"])
    try:
        p = subprocess.run([check, "--quiet"], cwd=folder, capture_output=True, timeout=20)
        out, err, failed = p.stdout.decode("latin-1"), p.stderr.decode("latin-1"), p.returncode != 0
    except subprocess.TimeoutExpired:
        out, err, failed = "", "<timeout>", True
    return program, out, err, failed


def first_difference(want, got):
    w, g = want.split("\n"), got.split("\n")
    for i, line in enumerate(w):
        if i >= len(g) or g[i] != line:
            return line, g[i] if i < len(g) else "<missing>"
    return "<extra output>", g[len(w)] if len(g) > len(w) else ""


def main():
    programs = [json.loads(line) for line in open(corpus)]
    with tempfile.TemporaryDirectory() as work, ThreadPoolExecutor(6) as pool:
        results = list(pool.map(lambda p: run(p, work), programs))
    bad = 0
    for program, out, err, failed in results:
        if out == program["stdout"] and err == program["stderr"] and failed == program["failed"]:
            continue
        bad += 1
        if out != program["stdout"]:
            want, got = first_difference(program["stdout"], out)
            where = "stdout"
        elif err != program["stderr"]:
            want, got = first_difference(program["stderr"], err)
            where = "stderr"
        else:
            want, got, where = str(program["failed"]), str(failed), "failed"
        print(f"{program['name']}: {where}: want {want!r} got {got!r}")
        if verbose:
            print(program["script"])
    print(f"{len(programs) - bad} of {len(programs)} match")


main()
