#!/usr/bin/env python3
"""vemtrix-cli deep and search --deep against the site simulator.

Every ad page kind of every site is read with `deep` and compared with the
simulator's own extraction (--expect-ad); a search with --deep fills every
row with its ad's text, marks expired postings, and takes Daype's dates.
"""
import json
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cli_search_test as search  # noqa: E402  (catalogs and helpers)

CLI = search.CLI
SIM = search.SIM

KINDS = [
    ("toronto.craigslist.ca", "plain"), ("toronto.craigslist.ca", "nomail"),
    ("toronto.craigslist.ca", "expired"), ("toronto.kijiji.ca", "plain"),
    ("toronto.kijiji.ca", "nopicture"), ("losangeles.kijiji.com", "plain"),
    ("losangeles.kijiji.com", "nopicture"), ("phoenix.backpage.com", "plain"),
    ("phoenix.backpage.com", "noend"), ("phoenix.backpage.com", "nomarker"),
    ("la.daype.com", "plain"), ("la.daype.com", "nodate"),
]


def simulator(*args):
    return subprocess.run([sys.executable, SIM] + list(args), stdout=subprocess.PIPE, check=True,
                          timeout=120).stdout.decode("latin-1")


def unescape(text):
    out, i = [], 0
    while i < len(text):
        if text[i] == "\\" and i + 1 < len(text):
            out.append({"\\": "\\", "t": "\t", "r": "\r", "n": "\n"}[text[i + 1]])
            i += 2
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


class CliDeep(search.SimulatedSitesCase):
    # Toronto puts craigslist.ca among Craigslist's own domains.
    CATALOG_FILES = dict(search.CATALOGS, **{"CLcitylist.csv": search.CATALOGS["CLcitylist.csv"] +
                                              '"North America","CA","Canada","Toronto","http://toronto.craigslist.ca/"\r\n'})

    def cli(self, *args):
        return subprocess.run([CLI] + list(args) + ["--catalogs", self.tmp.name,
                                                    "--connect-to", "127.0.0.1:%d" % self.port],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600)

    def test_every_ad_page_kind_reads_as_the_simulator_says(self):
        for host, kind in KINDS:
            with self.subTest(host=host, kind=kind):
                path = simulator("--list-ads", host, "--kind", kind).split()[0]
                want = json.loads(simulator("--expect-ad", host, path))
                proc = self.cli("deep", "--link", "http://" + host + path, "--no-retry-wait")
                if kind == "nomarker":
                    # No text: five attempts, the give-up message, exit 3.
                    self.assertEqual(proc.returncode, 3)
                    self.assertEqual(proc.stdout, b"")
                    self.assertIn(b"I'm having trouble downloading " + path.encode(), proc.stderr)
                    continue
                self.assertEqual(proc.returncode, 0, proc.stderr)
                lines = proc.stdout.decode("utf-8").split("\n")
                self.assertEqual(unescape(lines[0]), want["text"])
                self.assertEqual(lines[1] or None, want["date"])
                self.assertGreaterEqual(len(want["text"]), 50)

    def test_search_with_deep_scan_fills_every_row(self):
        # Backpage is left out: its pages without a marker fail five times,
        # with real countdowns between the attempts.
        proc = self.cli("search", "--terms", "bike,zzzmany", "--sections", "CL:bik,KJ:27\\b-furniture,DA:fs\\furniture",
                        "--cities", "http://seattle.craigslist.org/,http://toronto.kijiji.ca/,http://la.daype.com/",
                        "--set", "SearchDaype=1", "--deep")
        self.assertEqual(proc.returncode, 0, proc.stderr)
        rows = [l.split("\t") for l in proc.stdout.decode("utf-8").split("\n")[:-2]]
        self.assertGreater(len(rows), 100)
        expired = 0
        for row in rows:
            link = unescape(row[4])
            host, path = link[len("http://"):].split("/", 1)
            want = json.loads(simulator("--expect-ad", host, "/" + path))
            if want["expired"]:
                expired += 1
                self.assertEqual(unescape(row[5]), "This posting has expired and will be removed shortly.")
                self.assertEqual(row[0], "0000-00-00")
            else:
                self.assertEqual(unescape(row[5]), want["text"], link)
                if want["date"]:
                    self.assertEqual(row[0], want["date"])
        self.assertGreater(expired, 0)

    def test_the_automatic_deep_scan_meets_the_command_lines_deep_and_its_save(self):
        # The settings beside the catalogs ask for the automatic deep scan.
        settings = os.path.join(self.tmp.name, "vemtrix.ini")
        with open(settings, "w", newline="") as f:
            f.write("AutoDeepScan: 1\r\n")
        try:
            # --deep is a start, never a stop of the scan the run began: every row is read.
            proc = self.cli("search", "--terms", "bike", "--sections", "CL:bik",
                            "--cities", "http://seattle.craigslist.org/", "--deep")
            self.assertEqual(proc.returncode, 0, proc.stderr)
            rows = [l.split("\t") for l in proc.stdout.decode("utf-8").split("\n")[:-2]]
            self.assertGreater(len(rows), 2)
            self.assertEqual([r[4] for r in rows if len(r[5]) < 50 or r[5] == "Pending"], [])
            self.assertNotIn(b"Deep scan: 0 texts", proc.stderr)

            # Without --deep the save waits for that scan: no row is saved "Pending",
            # whenever a row is in flight (a matter of timing, so more than once).
            vem = os.path.join(self.tmp.name, "auto.vem")
            for run in range(3):
                with open(vem, "w", newline="") as f:
                    f.write("Vemtrix Saved Search\r\nCurrentSearchname: auto\r\nSearchTerms: bike\r\n"
                            "CLcityList: http://seattle.craigslist.org/\r\nCLsectionList: bik\r\n")
                proc = subprocess.run([CLI, "search", "--vem", vem, "--catalogs", self.tmp.name,
                                       "--connect-to", "127.0.0.1:%d" % self.port],
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600)
                self.assertEqual(proc.returncode, 0, proc.stderr)
                with open(vem, "rb") as f:
                    saved = [l for l in f.read().split(b"\r\n") if l.startswith(b"Result: ")]
                self.assertGreater(len(saved), 2)
                self.assertEqual([l for l in saved if l.endswith(b',""') or b'"Pending"' in l], [], run)
        finally:
            os.remove(settings)


if __name__ == "__main__":
    unittest.main()
