#!/usr/bin/env python3
"""vemtrix-cli against Kijiji as it is today (the simulator's --world 2026,
over https): a search at KJLayout 2026 finds every ad of the listing cards,
shown as a list (Bikes) or as a grid (Furniture) in the same run, with its
price and the date from the page's data, and its deep scan fills
each ad's text and date (removed ads marked expired); a run of 60 jobs
against a site that answers 429 after 24 requests waits the 429s out and
ends with every job done and none given up.
"""
import json
import os
import subprocess
import sys
import unittest
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cli_search_test import CLI, SIM, SimulatedSitesCase, escape  # noqa: E402

CITIES = {"https://www.kijiji.ca/b-calgary/l1700199": "Calgary",
          "https://www.kijiji.ca/b-richmond-bc/l1700288": "Richmond",
          "https://www.kijiji.ca/b-city-of-toronto/l1700273": "City of Toronto"}
SECTIONS = {"644\\bikes": "Bikes", "235\\furniture": "Furniture"}
CATALOGS = {
    "KJcitylist.csv": '"Country","State","City","URL"\r\n' + "".join(
        '"Canada","Province","%s","%s"\r\n' % (name, url) for url, name in CITIES.items()),
    "KJsectlist.csv": '"MasterSectionName","SectionID","SectionDir","SectionName"\r\n' + "".join(
        '"Buy & Sell","%s","%s","%s"\r\n' % (tuple(code.split("\\")) + (name,)) for code, name in SECTIONS.items()),
}
WORLD = ["--world", "2026", "--world-sites", "kijiji"]
TODAY = ["--set", "KJLayout=2026", "--set", "SearchCraigslist=0"]


sys.path.insert(0, os.path.dirname(os.path.abspath(SIM)))
import sitesim  # noqa: E402

TODAYS_WORLD = sitesim.world_sites("2026", "kijiji")


class TodaysKijijiSearch(SimulatedSitesCase):
    HTTPS_ONLY = True
    SIM_ARGS = WORLD
    CATALOG_FILES = CATALOGS

    def run_search(self, terms, cities, *extra):
        return subprocess.run(
            [CLI, "search", "--terms", terms, "--cities", ",".join(cities), "--sections", ",".join(
                "KJ:" + code for code in SECTIONS), "--catalogs", self.tmp.name, "--connect-to", self.connect_to,
             "--time-cap", "20"] + TODAY + list(extra),
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600, env=self.env)

    def test_a_search_finds_the_ads_with_prices_and_dates_and_the_deep_scan_their_texts(self):
        terms = "drill,zzzmany"
        proc = self.run_search(terms, CITIES, "--set", "MaxThreads=1", "--set", "KijijiPaceMs=20", "--deep")
        err = proc.stderr.decode("latin-1")
        self.assertEqual(proc.returncode, 0, err[-800:])
        rows, links, views = [], set(), set()
        for city, city_name in CITIES.items():
            for code, section_name in SECTIONS.items():
                for term in terms.split(","):
                    host, path = subprocess.run(
                        [CLI, "path", "--host", city, "--term", term, "--section", code] + TODAY,
                        stdout=subprocess.PIPE, check=True).stdout.decode().rstrip("\n").split("\t")
                    self.assertEqual(host, "https://www.kijiji.ca")
                    body = sitesim.build_page("www.kijiji.ca", path, today=TODAYS_WORLD).body
                    views.add((section_name, "grid" if 'data-testid="rich-card"' in body else "list"))
                    for ad in sitesim.expected_ads("www.kijiji.ca", path, {}, None, world=TODAYS_WORLD):
                        if ad["link"] in links:
                            continue
                        links.add(ad["link"])
                        page = sitesim.expected_ad("www.kijiji.ca", ad["link"][len("https://www.kijiji.ca"):],
                                                   world=TODAYS_WORLD)
                        if page["expired"]:
                            date, text = "0000-00-00", "This posting has expired and will be removed shortly."
                        else:
                            date, text = page["date"], page["text"]
                        rows.append([date, ad["title"], city_name, section_name, ad["link"], text, "Yes"])
        # One run over both of the site's views: Furniture's pages are grids.
        self.assertEqual(views, {("Bikes", "list"), ("Furniture", "grid")})
        lines = proc.stdout.decode("latin-1").split("\n")
        self.assertEqual(lines[-2], "%d results" % len(rows))
        self.assertEqual(lines[:-2], ["\t".join(escape(f) for f in row) for row in rows])
        # zzzmany pages alone hold 40 ads each; some ads are removed, and the
        # rest carry prices and the dates of the page's data.
        self.assertGreater(len(rows), 240)
        self.assertTrue(any(row[0] == "0000-00-00" for row in rows))
        self.assertTrue(all(row[0] == "0000-00-00" or row[0].startswith("2026-") or row[0].startswith("2025-")
                            for row in rows))

    def test_sixty_jobs_wait_out_the_429s_and_none_is_given_up(self):
        base = "http://%s" % self.connect_to.split(",")[0]
        with urllib.request.urlopen(base + "/__sim/reset") as answer:
            answer.read()
        with urllib.request.urlopen(base + "/__sim/budget?requests=24&pause=2") as answer:
            answer.read()
        terms = ",".join("lamp%d" % i for i in range(10))
        proc = self.run_search(terms, CITIES, "--set", "MaxThreads=12", "--set", "KijijiPaceMs=10")
        err = proc.stderr.decode("latin-1")
        self.assertEqual(proc.returncode, 0, err[-800:])
        self.assertIn("Search complete:", err)
        self.assertNotIn("failed", err)
        with urllib.request.urlopen(base + "/__sim/log") as answer:
            log = json.loads(answer.read().decode())
        searches = [entry for entry in log if entry["raw"].startswith("GET /b-")]
        # 60 searches, and the ones the site refused asked again.
        self.assertGreaterEqual(len(searches), 62)
        self.assertEqual(len(set(entry["raw"].split("\r\n")[0] for entry in searches)), 60)


if __name__ == "__main__":
    unittest.main()
