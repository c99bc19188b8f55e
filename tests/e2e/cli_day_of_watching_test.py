#!/usr/bin/env python3
"""A day of watching a saved search of Kijiji as it is today (the
simulator's --world 2026, over https), from the command line: a price that
falls, rises and falls twice more, each fall told as cheaper and each rise
taken without a former price; ad pages taken down after their ads were found,
removed at once by the deep scan, and a page that keeps failing, which the
scan gives up and goes on past, telling it once at its end; ads a load left
out as old and a run found again, news to nothing; and the tool's help.
"""
import json
import os
import re
import subprocess
import sys
import unittest
import urllib.parse
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cli_kijiji_today_test import CATALOGS, WORLD  # noqa: E402
from cli_search_test import CLI, SimulatedSitesCase  # noqa: E402

SAVED = ("Vemtrix Saved Search\r\nCurrentSearchname: watched\r\nSearchTerms: drill\r\n"
         "CLcityList: \r\nKJcityList: https://www.kijiji.ca/b-calgary/l1700199\r\nBPcityList: \r\nDAcityList: \r\n"
         "CLsectionList: \r\nKJsectionList: %s\r\nBPsectionList: \r\nDAsectionList: \r\n")
# The address comes from the environment (run_cli sets it); the kind turns it on.
ALERTS = ["--alert-kind", "ntfy"]
EXPIRY = "This posting has expired and will be removed shortly."


def dollars(text):
    return int(text.replace(",", ""))


class DayOfWatching(SimulatedSitesCase):
    HTTPS_ONLY = True
    SIM_ARGS = WORLD
    CATALOG_FILES = CATALOGS

    def setUp(self):
        self.control("/__sim/reset")
        self.vem = os.path.join(self.tmp.name, "watched.vem")
        self.write_vem()

    def write_vem(self, results="", sections="644\\bikes"):
        with open(self.vem, "w", newline="", encoding="utf-8") as f:
            f.write(SAVED % sections + results)

    def control(self, target):
        with urllib.request.urlopen("http://127.0.0.1:%d%s" % (self.port, target), timeout=30) as answer:
            return json.loads(answer.read())

    def run_cli(self, *extra, status=0):
        args = [CLI, "search", "--vem", self.vem, "--catalogs", self.tmp.name, "--connect-to", self.connect_to,
                "--set", "KJLayout=2026", "--set", "SearchCraigslist=0", "--set", "KijijiPaceMs=5",
                "--set", "DiscardSearches=0", "--no-retry-wait", "--time-cap", "20"] + list(extra)
        proc = subprocess.run(args, capture_output=True, timeout=300,
                              env=dict(self.env, VEMTRIX_ALERT_URL="https://ntfy.sh/watched"))
        err = proc.stderr.decode("utf-8", "replace")
        self.assertEqual(proc.returncode, status, err[-1500:])
        return proc.stdout.decode("utf-8", "replace"), err

    def summary(self, err):
        return next(line for line in err.split("\n") if line.startswith("Search "))

    def posts(self):
        return [post["body"] for post in self.control("/__sim/posts") if post["path"] == "/watched"]

    def prices_posted(self, body):
        """link: (price, former price or None) of every ad of an alert."""
        prices = {}
        for block in body.split("\n\n")[1:]:
            lines = block.split("\n")
            if len(lines) != 3:
                continue
            shown = re.match(r"\$([0-9,]+)(?: \(was \$([0-9,]+)\))?, ", lines[1])
            self.assertIsNotNone(shown, "a price without its sign: " + block)
            prices[lines[2]] = (dollars(shown.group(1)), shown.group(2) and dollars(shown.group(2)))
        return prices

    def test_every_fall_below_the_price_now_is_cheaper_and_a_rise_forgets_the_former_price(self):
        self.run_cli()
        self.control("/__sim/cut?percent=10")
        out, err = self.run_cli("--new-only", *ALERTS)
        cheaper = [line for line in out.split("\n") if "\tcheaper (was " in line]
        self.assertGreater(len(cheaper), 0)
        self.assertIn(", %d cheaper" % len(cheaper), self.summary(err))
        first = self.prices_posted(self.posts()[-1])
        self.assertEqual(len(first), len(cheaper))
        for link, (price, was) in first.items():
            self.assertEqual(price, was * 90 // 100, link)

        # Up again: taken as it is, no news, no former price.
        self.control("/__sim/raise?percent=30")
        out, err = self.run_cli("--new-only", *ALERTS)
        self.assertEqual(out, "")
        self.assertNotIn("cheaper", self.summary(err))
        self.assertEqual(len(self.posts()), 1)

        # Down again, though above the first low: cheaper than now, told
        # from the risen price; and once more, from the last.
        for fall in (1, 2):
            self.control("/__sim/cut?percent=10")
            out, err = self.run_cli("--new-only", *ALERTS)
            self.assertIn(", %d cheaper" % len(cheaper), self.summary(err), "fall %d" % fall)
            prices = self.prices_posted(self.posts()[-1])
            self.assertEqual(set(prices), set(first))
            for link, (price, was) in prices.items():
                risen = first[link][0] * 130 // 100
                self.assertEqual(was, risen if fall == 1 else risen * 90 // 100, link)
                self.assertEqual(price, was * 90 // 100, link)
                self.assertLess(price, was)

    def test_a_gone_ad_page_is_removed_at_once_and_a_failing_one_never_stops_the_scan(self):
        out, _ = self.run_cli()
        listed = [line.split("\t")[4] for line in out.split("\n")[:-2]]
        self.control("/__sim/publish?count=2")
        out, _ = self.run_cli()
        published = [line.split("\t")[4] for line in out.split("\n")[:-2]][len(listed):]
        self.assertEqual(len(published), 2)
        # An ad the site still shows whose page fails every time.
        failing = next(link for link in listed if not link.endswith("3"))
        self.control("/__sim/reset")  # the log from here on
        self.control("/__sim/publish?count=2")
        self.control("/__sim/withdraw")
        self.control("/__sim/fault?mode=500&match=%s" % urllib.parse.quote("/" + failing.rsplit("/", 1)[1], safe=""))

        out, err = self.run_cli("--deep", status=3)
        self.assertNotIn("Aborting deep scan", err)
        self.assertNotIn("Connect problem", err)
        self.assertIn("the site answered 500 (https://www.kijiji.ca)... Restarting in ", err)
        self.assertEqual(err.count("Warning: The deep scan could not download this ad's page:"), 1, err)
        self.assertIn("\n%s (the site answered 500)\n" % failing, err)
        self.assertRegex(err, r"Deep scan: [0-9,]+ texts?, [1-9][0-9]* removed, 1 failed")
        scanned = {row[4]: row for row in (line.split("\t") for line in out.split("\n")[:-2])}
        for link in published:
            self.assertEqual((scanned[link][0], scanned[link][5]), ("0000-00-00", EXPIRY), link)
        # The failing ad keeps what it had (the list's description) for a later scan.
        self.assertTrue(scanned[failing][5] == "" or scanned[failing][5].startswith("<!--RSS-->"))
        for link, row in scanned.items():
            if link != failing:
                self.assertGreaterEqual(len(row[5]), 50, link)
                self.assertFalse(row[5].startswith("<!--RSS-->"), link)
        log = [entry["raw"].split("\r\n", 1)[0] for entry in self.control("/__sim/log")]
        for link in published:
            path = link[len("https://www.kijiji.ca"):]
            self.assertEqual(log.count("GET %s HTTP/1.0" % path), 1, path)  # no retry
        self.assertEqual(log.count("GET %s HTTP/1.0" % failing[len("https://www.kijiji.ca"):]), 5)

    def test_ads_a_load_left_out_as_old_are_news_to_nothing_when_found_again(self):
        out, _ = self.run_cli()
        rows = [line.split("\t") for line in out.split("\n")[:-2]]
        self.assertGreaterEqual(len(rows), 4)
        old = rows[1:3]
        self.write_vem("".join('Result: "2001-01-01","%s","Calgary","Bikes","%s",""\r\n' % (row[1], row[4])
                               for row in old) + 'Result: "2099-01-01","kept","Calgary","Bikes","https://x/1",""\r\n')
        out, err = self.run_cli("--new-only", "--set", "DiscardSearches=1", *ALERTS)
        printed = [line.split("\t")[4] for line in out.split("\n")[:-1]]
        news = len(rows) - 2
        self.assertEqual(len(printed), news)
        for row in old:
            self.assertNotIn(row[4], printed)
        self.assertIn(", %d new" % news, self.summary(err))
        body = self.posts()[-1]
        self.assertIn(': %d new' % news, body.split("\n", 1)[0])
        for row in old:
            self.assertNotIn(row[4], body)

    def test_help_goes_to_standard_output_and_a_search_of_nothing_says_so(self):
        for args in (["--help"], ["-h"], ["help"], ["search", "--help"], ["search", "help"], ["deep", "-h"],
                     ["search", "--vem", self.vem, "--help"]):
            proc = subprocess.run([CLI] + args, capture_output=True, timeout=30)
            self.assertEqual((proc.returncode, proc.stderr), (0, b""), args)
            self.assertTrue(proc.stdout.startswith(b"usage:\n  vemtrix-cli parse "), args)
            self.assertIn(b"\n  vemtrix-cli search --terms TERMS", proc.stdout)
        self.write_vem(sections="")
        _, err = self.run_cli(status=2)
        self.assertEqual(err, "vemtrix-cli: nothing to search: no sections on any site searched\n")
        self.write_vem()
        _, err = self.run_cli("--set", "SearchKijiji=0", status=2)
        self.assertEqual(err, "vemtrix-cli: nothing to search: no cities and no sections on any site searched\n")
        self.assertEqual(self.control("/__sim/log"), [])


if __name__ == "__main__":
    unittest.main()
