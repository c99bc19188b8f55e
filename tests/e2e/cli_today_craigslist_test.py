#!/usr/bin/env python3
"""vemtrix-cli against Craigslist as it is today: the simulator's world of
2026 for Craigslist (the other sites as in 2009), every site on https only.

At layout 2026 a search reads the static lists of a city that answers itself
and of one whose searches moved to the main host, with the listed prices,
and a deep scan gives each ad its text and posting date, and removed ads
their expiry; at layout 2009 the feed the site refuses (403) is a failed
search, never a page without ads.
"""
import csv
import datetime
import json
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cli_search_test as search  # noqa: E402
from cli_deep_test import unescape  # noqa: E402

CLI, SIM = search.CLI, search.SIM
sys.path.insert(0, os.path.dirname(os.path.abspath(SIM)))
import sitesim  # noqa: E402
import today_craigslist  # noqa: E402

WORLD = ("--world", "2026", "--world-sites", "craigslist")
# Seattle answers its searches itself; Vancouver's moved to the main host.
CITIES = {"http://seattle.craigslist.org/": "Seattle", "http://vancouver.craigslist.org/": "Vancouver"}
TERMS = "lamp,zzzmany"


class TodayCraigslist(search.SimulatedSitesCase):
    HTTPS_ONLY = True
    SIM_ARGS = WORLD
    CATALOG_FILES = {
        "CLcitylist.csv": '"Region","CountryCode","CountryName","CityName","CityURL"\r\n' + "".join(
            '"North America","CA","Canada","%s","%s"\r\n' % (name, url) for url, name in CITIES.items()),
        "CLsectlist.csv": '"MasterSectionCode","SectionCode","SectionName"\r\n"sss","fuo","furniture - by owner"\r\n',
    }

    def cli(self, *args, online=True):
        where = ["--catalogs", self.tmp.name] + (["--connect-to", self.connect_to] if online else [])
        return subprocess.run([CLI] + list(args) + where, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=600, env=self.env)

    def search(self, *extra):
        return self.cli("search", "--terms", TERMS, "--cities", ",".join(CITIES), "--sections", "CL:fuo",
                        "--set", "MaxThreads=1", *extra)

    def expected_store(self):
        today = datetime.date.today()
        rows = []
        for city, name in CITIES.items():
            for term in TERMS.split(","):
                host = city[len("http://"):-1]
                path = "/search/fuo?query=" + term
                for ad in sitesim.expected_ads(host, path, {}, today, world=sitesim.world_sites(*WORLD[1::2])):
                    if any(ad["link"] in row[4] for row in rows):
                        continue
                    full = "<!--RSS-->" + ad["description"] if len(ad["description"]) > 25 else ""
                    rows.append([ad["date"], ad["title"], name, "furniture - by owner", ad["link"], full, "Yes"])
        return rows

    def test_what_each_layout_asks(self):
        self.assertFalse(today_craigslist.moved("seattle.craigslist.org"))
        self.assertTrue(today_craigslist.moved("vancouver.craigslist.org"))
        asked = {layout: search.run(["path", "--host", "http://seattle.craigslist.org/", "--term", "lamp",
                                     "--section", "fuo", "--set", "CLLayout=" + layout])
                 for layout in ("2009", "2026")}
        self.assertEqual(asked["2009"], b"seattle.craigslist.org\t/search/fuo?query=lamp&format=rss\n")
        self.assertEqual(asked["2026"], b"https://seattle.craigslist.org\t/search/fuo?query=lamp\n")

    def test_a_search_reads_the_static_lists_with_their_prices(self):
        vem = os.path.join(self.tmp.name, "today.vem")
        with open(vem, "wb") as f:
            f.write(("Vemtrix Saved Search\r\nCurrentSearchname: today\r\nSearchTerms: %s\r\nCLcityList: %s\r\n"
                     "KJcityList: \r\nBPcityList: \r\nDAcityList: \r\nCLsectionList: fuo\r\nKJsectionList: \r\n"
                     "BPsectionList: \r\nDAsectionList: \r\n" % (TERMS, ",".join(CITIES))).encode())
        proc = self.cli("search", "--vem", vem, "--set", "CLLayout=2026", "--set", "MaxThreads=1")
        self.assertEqual(proc.returncode, 0, proc.stderr.decode("latin-1")[-800:])
        expected = self.expected_store()
        lines = proc.stdout.decode("latin-1").split("\n")
        self.assertEqual(lines[-2], "%d results" % len(expected))
        self.assertEqual(lines[:-2], ["\t".join(search.escape(f) for f in row) for row in expected])
        links = [row[4] for row in expected]
        self.assertTrue(any(link.startswith("https://www.craigslist.org/view/d/") for link in links))
        self.assertTrue(any(link.startswith("https://seattle.craigslist.org/") for link in links))

        # The Price column reads the listed price where the description is kept.
        out = os.path.join(self.tmp.name, "today.csv")
        proc = self.cli("export", "--vem", vem, "--csv", out, "--set", "IncludePriceInCSV=1",
                        "--set", "CsvForSpreadsheets=1", online=False)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        with open(out, newline="", encoding="latin-1") as f:
            cells = list(csv.reader(f))[1:]
        prices = {row[4]: row[-1] for row in cells}
        priced = 0
        for row in expected:
            listed = row[5][len("<!--RSS-->"):].split(" ")[0]
            if listed.startswith("$"):
                priced += 1
                self.assertEqual(prices[row[4]], listed[1:].replace(",", ""), row)
        self.assertGreater(priced, 10)

    def test_a_deep_scan_gives_texts_dates_and_removals(self):
        proc = self.search("--set", "CLLayout=2026", "--deep")
        self.assertEqual(proc.returncode, 0, proc.stderr.decode("latin-1")[-800:])
        rows = [line.split("\t") for line in proc.stdout.decode("latin-1").split("\n")[:-2]]
        self.assertGreater(len(rows), 100)
        removed = 0
        for row in rows:
            link = unescape(row[4])
            host, path = link[len("https://"):].split("/", 1)
            want = sitesim.expected_ad(host, "/" + path, world=sitesim.world_sites(*WORLD[1::2]))
            if want["expired"]:
                removed += 1
                self.assertEqual(unescape(row[5]), "This posting has expired and will be removed shortly.")
                self.assertEqual(row[0], "0000-00-00")
            else:
                self.assertEqual(unescape(row[5]), want["text"], link)
                self.assertEqual(row[0], want["date"], link)
        self.assertGreater(removed, 0)

    def test_the_refused_feed_is_a_failed_search_at_layout_2009(self):
        proc = self.search("--no-retry-wait")
        self.assertEqual(proc.returncode, 3, proc.stderr.decode("latin-1")[-800:])
        err = proc.stderr.decode("latin-1")
        # Seattle's first search was refused three times; the rest were never asked.
        self.assertIn("1 of 4 searches failed; 3 of 4 searches not asked", err)
        self.assertIn("  failed: lamp in furniture - by owner in Seattle: blocked by the site (403)\n", err)
        self.assertIn("  failed: zzzmany in furniture - by owner in Vancouver: not asked: Craigslist refused this "
                      "run (403)\n", err)
        self.assertIn("Craigslist did not answer as in 2009: run with --set CLLayout=2026", err)
        self.assertEqual(proc.stdout.decode("latin-1").split("\n")[-2], "0 results")

    def test_the_settings_beside_the_catalogs_are_read_and_set_goes_over_them(self):
        with open(os.path.join(self.tmp.name, "vemtrix.ini"), "wb") as f:
            f.write(b"CLLayout: 2026\r\n")
        proc = self.search()
        self.assertEqual(proc.returncode, 0, proc.stderr.decode("latin-1")[-800:])
        self.assertEqual(proc.stdout.decode("latin-1").split("\n")[-2], "%d results" % len(self.expected_store()))
        # Every command reads them: what a search asks, and --set over it.
        path = ["path", "--host", "http://seattle.craigslist.org/", "--term", "lamp", "--section", "fuo"]
        proc = self.cli(*path, online=False)
        self.assertEqual(proc.stdout, b"https://seattle.craigslist.org\t/search/fuo?query=lamp\n", proc.stderr)
        proc = self.cli(*path, "--set", "CLLayout=2009", online=False)
        self.assertEqual(proc.stdout, b"seattle.craigslist.org\t/search/fuo?query=lamp&format=rss\n", proc.stderr)
        # --settings names another file; --set still goes over it.
        other = os.path.join(self.tmp.name, "other.ini")
        with open(other, "wb") as f:
            f.write(b"CLLayout: 2026\r\n")
        proc = self.search("--settings", other, "--set", "CLLayout=2009", "--no-retry-wait")
        self.assertEqual(proc.returncode, 3, proc.stderr.decode("latin-1")[-800:])
        proc = self.search("--settings", os.path.join(self.tmp.name, "missing.ini"))
        self.assertEqual(proc.returncode, 1)
        self.assertIn(b"could not read", proc.stderr)


if __name__ == "__main__":
    unittest.main()
