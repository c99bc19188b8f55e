#!/usr/bin/env python3
"""The first run on the simulator's web of today (Kijiji's tree of the real
site's size, Backpage and Daype gone): vemtrix-cli harvest-catalogs in a
fresh folder, timed to files to search with (the download's last log line),
to whole catalogs (the walk's end), and the pages the walk asked.

At the default pace (2.5 s a Kijiji page) and with the retries' waits as a
new user has them. VEMTRIX_BENCH_SHORT=1: no retry waits and a Kijiji pace
of 20 ms for the walk after the download, in seconds.
"""
import os
import re
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
CLI = os.environ.get("VEMTRIX_CLI", os.path.join(ROOT, "build/native/vemtrix-cli"))
SIM = os.path.join(ROOT, "tools/sitesim/sitesim.py")
SHORT = os.environ.get("VEMTRIX_BENCH_SHORT") == "1"
COMPLETE = b"Downloads complete (scroll up to see them all)!"


def main():
    sys.path.insert(0, os.path.dirname(SIM))
    import tls_ca
    with tempfile.TemporaryDirectory() as tmp:
        ca, cert, key = tls_ca.make_site_world(os.path.join(tmp, "tls"))
        env = dict(os.environ, SSL_CERT_FILE=ca)
        world = ["--world", "2026"]
        sim = subprocess.Popen([sys.executable, SIM, "--port", "0", "--tls-port", "0", "--tls-cert", cert,
                                "--tls-key", key] + world, stdout=subprocess.PIPE)
        try:
            port = int(sim.stdout.readline().decode().split()[-1])
            tls_port = int(sim.stdout.readline().decode().split()[-1])
            gone = subprocess.run([sys.executable, SIM, "--gone-domains"] + world, check=True,
                                  stdout=subprocess.PIPE).stdout.decode().strip()
            folder = os.path.join(tmp, "program")
            os.makedirs(folder)
            if SHORT:
                # Read by the walk after the download (the download itself keeps the defaults).
                with open(os.path.join(folder, "vemtrix.ini"), "wb") as f:
                    f.write(b"KijijiPaceMs: 20\r\n")
            command = [CLI, "harvest-catalogs", "--dir", folder, "--connect-to", "127.0.0.1:%d,%d" % (port, tls_port),
                       "--unresolved", gone] + (["--no-retry-wait"] if SHORT else [])
            started = time.monotonic()
            proc = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
            log = b""
            while COMPLETE not in log:
                chunk = proc.stdout.read1(65536)
                if not chunk:
                    break
                log += chunk
            searchable = time.monotonic() - started
            err = proc.stderr.read()
            proc.wait()
            whole = time.monotonic() - started
            pages = re.findall(rb"Kijiji's sections and cities: (\d+) of (\d+) pages", err)
            if proc.returncode != 0 or COMPLETE not in log or not pages or pages[-1][0] != pages[-1][1]:
                print("first_run_bench: the first run did not end well (status %d)" % proc.returncode, file=sys.stderr)
                return 1
        finally:
            sim.terminate()
            sim.wait(timeout=10)
    print("first run, web of today%s" % (" (short form)" if SHORT else ""))
    print("time to a window that can search: %.1f s" % searchable)
    print("time to whole catalogs: %.1f s" % whole)
    print("pages asked by Kijiji's walk: %d (the walk tree by tree: 237)" % int(pages[-1][0]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
