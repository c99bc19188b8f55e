#!/usr/bin/env python3
"""Inside a private network namespace (started by scripts/run.sh or
scripts/soak.sh): points the sites' real host names at 127.0.0.1, starts the
site simulator on port 80 and runs Vemtrix.exe under Wine, either on the
user's display, through the tour that drives it on a virtual one, or through
the soak that uses it at random for minutes.
"""
import argparse
import os
import re
import subprocess
import sys
import threading
import urllib.request

from netns_world import start_site_world


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


# Wine's own complaints, which say nothing about the program.
WINE_NOISE = re.compile(r"^([0-9a-f]{4}:)?(err|fixme|warn|trace):|Read access denied for device|^wine: ")


def quiet_wine_errors(stream):
    """Passes a Wine program's standard error on without Wine's own noise."""
    def copy():
        for line in stream:
            if not WINE_NOISE.search(line):
                sys.stderr.write(line)
                sys.stderr.flush()
    thread = threading.Thread(target=copy, daemon=True)
    thread.start()
    return thread


def linux_path(line, windows, linux):
    """A line naming a folder by its Wine path names it as a Linux user opens it."""
    return line.replace(windows, linux)


def slow_down(ms):
    try:
        urllib.request.urlopen("http://127.0.0.1/__sim/latency?ms=%d" % ms, timeout=5).read()
    except OSError as error:
        print("run: could not change the simulated sites' pace: %s" % error)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sim", required=True)
    parser.add_argument("--folder", required=True)
    parser.add_argument("--hosts", required=True, help="file of host names, one a line")
    parser.add_argument("--mode", choices=("window", "tour", "soak"), required=True)
    parser.add_argument("--tour", help="the tour's program (mode tour)")
    parser.add_argument("--sample", help="the saved search the tour opens")
    parser.add_argument("--screenshots", help="where the tour's screenshots go")
    parser.add_argument("--soak", help="the soak's program (mode soak)")
    parser.add_argument("--seed", help="the soak's seed")
    parser.add_argument("--minutes", help="how long the soak lasts")
    parser.add_argument("--world", choices=("2009", "2026"), default="2009",
                        help="the sites as they were in 2009, or as they are today (also over https)")
    parser.add_argument("--world-sites", default="craigslist,kijiji",
                        help="with --world 2026: the sites that are as they are today")
    args = parser.parse_args()

    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
    with open(args.hosts) as f:
        names = [line.strip() for line in f if line.strip()]
    latency = "30" if args.mode == "soak" else "150"
    world = ["--world", args.world, "--world-sites", args.world_sites] if args.world != "2009" else []
    hosts, tls, server = start_site_world(args.sim, names, False, world, tls_too=bool(world),
                                          sim_args=["--latency-ms", latency], quiet=args.mode == "soak")
    program = os.path.abspath(os.path.join(args.folder, "Vemtrix.exe"))
    try:
        if args.mode == "window":
            print("run: Vemtrix is starting on your display; close its window to end")
            window = subprocess.Popen(["wine", program], cwd=args.folder, stderr=subprocess.PIPE, text=True,
                                      errors="replace")
            quiet_wine_errors(window.stderr)
            return window.wait()
        if args.mode == "soak":
            soak = subprocess.Popen(["wine", os.path.abspath(args.soak), windows_path(program), args.seed,
                                     args.minutes, "80"], stderr=subprocess.PIPE, text=True, errors="replace")
            quiet_wine_errors(soak.stderr)
            return soak.wait()
        os.makedirs(args.screenshots, exist_ok=True)
        print("run: no display; touring the program on a virtual one")
        tour = subprocess.Popen(["wine", os.path.abspath(args.tour), windows_path(program),
                                 windows_path(args.screenshots), windows_path(args.sample)],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, errors="replace")
        quiet_wine_errors(tour.stderr)
        for line in tour.stdout:
            print(linux_path(line, windows_path(args.screenshots), os.path.abspath(args.screenshots)), end="",
                  flush=True)
            if line.startswith("tour: Go!"):
                # Slower answers during the search, so that its screenshot
                # shows the workers at work.
                slow_down(800)
            elif line.startswith("tour: saving"):
                slow_down(150)
        status = tour.wait()
        # The requests the sites had, for whoever checks what the tour asked and when.
        try:
            log = urllib.request.urlopen("http://127.0.0.1/__sim/log", timeout=10).read()
            with open(os.path.join(args.screenshots, "requests.json"), "wb") as f:
                f.write(log)
        except OSError as error:
            print("run: could not keep the simulated sites' log: %s" % error)
        return status
    finally:
        server.terminate()
        server.wait(timeout=10)
        os.unlink(hosts.name)
        tls.cleanup()
        subprocess.run(["wineserver", "-k"], stderr=subprocess.DEVNULL)


if __name__ == "__main__":
    sys.exit(main())
