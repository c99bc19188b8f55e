#!/usr/bin/env python3
"""The tour of scripts/run.sh as a test: Vemtrix.exe under Wine in a private
network namespace whose /etc/hosts points the sites' real host names at the
site simulator on port 80. From a folder holding only the program: the
installation offer (No), the catalog download, the main window; the sample
search opens, Go! harvests it, the search is saved through the save dialog.
The tour must report results, and its screenshots are kept with the other
test artifacts.

With --world 2026 the sites are as they are today (Craigslist and Kijiji
over https in today's layouts, Backpage and Daype gone): the first run must
switch both sites to their layouts of today, and after the deep scan every
saved result must hold an ad's text, not a whole page. Kijiji is read at its
default pace, so the search runs while Kijiji's catalog walk goes on: the
site's log (requests.json beside the screenshots) must show the search's
Kijiji requests one pace apart with none of the walk's between them.

Usage: wine_tour.py SITESIM VEMTRIX_EXE TOUR_EXE ARTIFACTS [--world 2026]
Exit 77 (skipped) when this machine cannot make a network namespace.
"""
import json
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PAGES = ["0-download-sections-and-cities.png", "1-search-results.png", "2-search-settings.png", "3-vemtrix-settings.png", "4-diagnostics.png",
         "5-html-template.png", "6-diagnostics-during-run.png", "7-results-after-run.png",
         "8-results-after-deep-scan.png"]


KIJIJI_PACE_MS = 2500  # the default


def search_during_walk_failures(requests):
    """What the search during Kijiji's walk did wrong, by the requests the
    site had (the simulator's log): the walk asks nothing between the
    search's first and last Kijiji request, and each of those comes at most
    a second past the pace after the one before, so the walk slowed the
    search by no more than its turn under way."""
    kijiji = [(entry["ms"], entry["raw"].split(" ", 2)[1]) for entry in requests
              if "\r\nHost: www.kijiji.ca" in entry["raw"]]
    searches = [ms for ms, path in kijiji if "/k0" in path]
    walk = [ms for ms, path in kijiji if "/k0" not in path and not path.startswith("/v-") and path != "/b-canada/l0"]
    if len(searches) < 2 or not walk:
        return ["the search asked Kijiji %d times and the walk %d times" % (len(searches), len(walk))]
    failures = []
    between = [ms for ms in walk if searches[0] < ms < searches[-1]]
    if between:
        failures.append("the walk asked %d pages during the search" % len(between))
    gaps = [b - a for a, b in zip(searches, searches[1:])]
    if max(gaps) > KIJIJI_PACE_MS + 1000:
        failures.append("the search's Kijiji requests came up to %d ms apart (pace %d ms)" % (max(gaps), KIJIJI_PACE_MS))
    if not any(ms < searches[0] for ms in walk):
        failures.append("the search did not run during the walk")
    print("search during the walk: %d Kijiji requests in %.1f s (the walk asked %d pages before, none between)"
          % (len(searches), (searches[-1] - searches[0]) / 1000.0, len([ms for ms in walk if ms < searches[0]])))
    return failures


def today_failures(folder, sim, shots):
    """What a first run and a deep scan in today's world left wrong."""
    failures = []
    with open(os.path.join(shots, "requests.json"), "rb") as f:
        failures += search_during_walk_failures(json.loads(f.read()))
    # The first run wrote Kijiji's top level (8 top categories); the walk
    # below it went on while the window was open, its search among its pages.
    # Either it ended, with the files of a whole walk, or its place is kept
    # for the next start.
    with open(os.path.join(folder, "KJsectlist.csv"), "rb") as f:
        if f.read().count(b"\r\n") <= 1 + 8:
            failures.append("Kijiji's walk added no sections while the window was open")
    if not os.path.exists(os.path.join(folder, "KJwalk.txt")):
        with tempfile.TemporaryDirectory() as expected:
            subprocess.run([sys.executable, sim, "--expect-catalogs", expected, "--world", "2026"], check=True)
            for name in ("KJsectlist.csv", "KJcitylist.csv"):
                with open(os.path.join(folder, name), "rb") as got, open(os.path.join(expected, name), "rb") as want:
                    if got.read() != want.read():
                        failures.append(name + " is not the whole walk's")
    with open(os.path.join(folder, "vemtrix.ini"), "rb") as f:
        settings = f.read()
    for key in (b"CLLayout: 2026", b"KJLayout: 2026", b"GoneSites: BP,DA",
                b"UserAgent: Mozilla/5.0 (Windows NT 10.0; Win64; x64)"):
        if key not in settings:
            failures.append("the first run did not set " + key.decode())
    with open(os.path.join(folder, "sample.vem"), "rb") as f:
        results = [line for line in f.read().split(b"\r\n") if line.startswith(b"Result: ")]
    whole_pages = [line for line in results if b"<html" in line.lower() or b"<!doctype" in line.lower()]
    if whole_pages:
        failures.append("%d of %d results hold a whole page as their text" % (len(whole_pages), len(results)))
    return failures


def main(sim, exe, tour, artifacts, *options):
    world = options[1] if len(options) == 2 and options[0] == "--world" else "2009"
    if subprocess.run(["unshare", "--net", "--mount", "true"], stderr=subprocess.DEVNULL).returncode != 0:
        print("skipped: no private network namespace on this machine")
        return 77
    shots = os.path.join(artifacts, "tour" if world == "2009" else "tour-" + world)
    os.makedirs(shots, exist_ok=True)
    with tempfile.TemporaryDirectory() as beside:
        folder = os.path.join(beside, "program")
        # Today's Kijiji at its default pace: the search goes on during the walk.
        subprocess.run([sys.executable, os.path.join(ROOT, "tools/run/prepare.py"), "--sim", sim,
                        "--exe", exe, "--folder", folder, "--world", world], check=True)
        # The namespace needs a wineserver of its own: end the running one.
        subprocess.run(["wineserver", "-k"], stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "-w"], stderr=subprocess.DEVNULL)
        try:
            done = subprocess.run(["unshare", "--net", "--mount", "--fork", sys.executable,
                                   os.path.join(ROOT, "tools/run/in_netns.py"), "--sim", sim, "--folder", folder,
                                   "--hosts", os.path.join(beside, "hosts.txt"), "--mode", "tour", "--tour", tour,
                                   "--sample", os.path.join(beside, "sample.vem"), "--screenshots", shots,
                                   "--world", world],
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=900)
        finally:
            # A warm wineserver outside the namespace again, holding no pipe.
            quiet = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            subprocess.run(["wineserver", "-p"], **quiet)
            subprocess.run(["wine", "cmd", "/c", "exit"], **quiet)
        out = done.stdout.decode("latin-1")
        print(out)
        found = re.search(r"^(\d+) results\r?$", out, re.MULTILINE)
        failures = []
        if done.returncode != 0:
            failures.append("the tour ended with status %d" % done.returncode)
        if not found or int(found.group(1)) == 0:
            failures.append("the tour reported no results")
        if "was not saved" in out:
            failures.append("the save did not clear the unsaved-results question")
        saved = os.path.join(folder, "sample.vem")
        if not os.path.exists(saved) or b"\r\nResult: " not in open(saved, "rb").read():
            failures.append("the saved search holds no results")
        if not os.path.exists(os.path.join(folder, "CLcitylist.csv")):
            failures.append("the first run wrote no catalogs")
        if world != "2009" and not failures:
            failures += today_failures(folder, sim, shots)
        for page in PAGES:
            if not os.path.exists(os.path.join(shots, page)):
                failures.append("no screenshot " + page)
        for failure in failures:
            print("FAIL: " + failure)
        return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
