#!/usr/bin/env python3
"""Every fault of the site simulator against a search and a deep scan.

Each fault is set for a host of its own (two: one searched, one whose ad is
deep-scanned), so the cells run side by side. Retry countdowns take no time
(--no-retry-wait) and a download's read ends after 3 s (--time-cap 3). For
each cell the exit status, the number of attempts the simulator saw, the
message on standard error and what was kept are checked: a failure is
retried and then given up with the give-up message and exit 3; an error
page or padding is never kept as results or as an ad's text.
"""
import concurrent.futures
import json
import os
import subprocess
import sys
import time
import unittest
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cli_deep_test import CLI, SIM, simulator, unescape  # noqa: E402
from cli_search_test import SimulatedSitesCase  # noqa: E402


def term_of(name):
    # The early fault's rule matches a request target only: its own term.
    return "earlylamp" if name == "early" else "lamp"


def search_path(name):
    return "/search/fuo?query=%s&format=rss" % term_of(name)


GAVE_UP, DONE = 3, 0

# name: (fault rule parameters, exit status, attempts the simulator logs or
# None when it logs none, what the run keeps: "all" of the page, or "none")
CELLS = {
    "500": ("mode=500", GAVE_UP, 5, "none"),
    "404": ("mode=404", None, None, "none"),  # search and deep differ: checked on their own
    "redirect1": ("mode=redirect1", DONE, None, "all"),
    "redirect2": ("mode=redirect2", GAVE_UP, None, "none"),
    "hang": ("mode=hang&secs=1", GAVE_UP, 5, "none"),
    "slowdrip": ("mode=drip&ms=6000&count=1", DONE, 2, "all"),  # silence mid-page, then a good answer
    "fastdrip": ("mode=drip&ms=100", GAVE_UP, 5, "none"),  # reaches the 3 s cap every time
    "huge": ("mode=huge&mb=40", GAVE_UP, 5, "none"),
    "close": ("mode=close", GAVE_UP, 5, "none"),
    "reset": ("mode=reset", GAVE_UP, 5, "none"),
    "early": ("mode=early", GAVE_UP, None, "none"),
    # A site that refuses the client: the search's site is given up at its
    # third 403 (checked on its own); an ad page is a failed attempt.
    "403": ("mode=403", GAVE_UP, 5, "none"),
    # A site that asks for time three times, then answers: waited out, no failed attempt.
    "429": ("mode=429&count=3", DONE, 4, "all"),
}


def fault_catalogs():
    """One Craigslist city per fault cell (and one refused), one section."""
    cities = ['"Region","CountryCode","CountryName","CityName","CityURL"']
    for name in list(CELLS) + ["refuse"]:
        cities.append('"North America","US","United States","%s","http://search-%s.craigslist.org/"'
                      % (name, name))
    return {"CLcitylist.csv": "\r\n".join(cities) + "\r\n",
            "CLsectlist.csv": '"MasterSectionCode","SectionCode","SectionName"\r\n'
                              '"sss","fuo","furniture - by owner"\r\n'}


class FaultsCase(SimulatedSitesCase):
    """Fault rules set on the simulator, and searches and deep scans of one
    cell's hosts (search-NAME and deep-NAME) with short retries."""

    def control(self, target):
        with urllib.request.urlopen("http://127.0.0.1:%d%s" % (self.port, target), timeout=30) as answer:
            return answer.read().decode()

    def attempts(self, host, path):
        log = json.loads(self.control("/__sim/log"))
        first_line = "GET %s HTTP/1.0\r\nHost: %s\r\n" % (path, host)
        # In an https-only world only the requests over TLS reach the page.
        return sum(1 for entry in log
                   if entry["raw"].startswith(first_line) and entry.get("tls", False) == self.HTTPS_ONLY)

    def cli(self, *args):
        return subprocess.run([CLI] + list(args) + ["--connect-to", self.connect_to,
                                                    "--no-retry-wait", "--time-cap", "3"],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300, env=self.env)

    def search(self, name):
        host = "search-%s.craigslist.org" % name
        proc = self.cli("search", "--terms", term_of(name), "--cities", "http://%s/" % host, "--sections", "CL:fuo",
                        "--catalogs", self.tmp.name)
        rows = proc.stdout.decode("utf-8").split("\n")[:-2]
        return proc, host, rows

    def deep(self, name, path):
        host = "deep-%s.craigslist.org" % name
        return self.cli("deep", "--link", "http://%s%s" % (host, path)), host


class FaultMatrix(FaultsCase):
    CATALOG_FILES = fault_catalogs()

    def run_cell(self, name, rule):
        """Sets the cell's rules, runs its search and its deep scan."""
        search_host = "search-%s.craigslist.org" % name
        deep_host = "deep-%s.craigslist.org" % name
        ad = simulator("--list-ads", deep_host, "--kind", "plain").split()[0]
        if name == "early":  # early faults see only the request target
            self.control("/__sim/fault?%s&match=%s" % (rule, "query=" + term_of(name)))
            self.control("/__sim/fault?%s&match=%s" % (rule, ad))
        else:
            self.control("/__sim/fault?%s&match=%s" % (rule, search_host))
            self.control("/__sim/fault?%s&match=%s" % (rule, deep_host))
        with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
            search = pool.submit(self.search, name)
            deep = pool.submit(self.deep, name, ad)
            return search.result(), deep.result(), ad

    def test_every_fault_against_a_search_and_a_deep_scan(self):
        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            futures = {name: pool.submit(self.run_cell, name, cell[0]) for name, cell in CELLS.items()}
            results = {name: future.result() for name, future in futures.items()}

        for name, ((search, search_host, rows), (deep, deep_host), ad) in results.items():
            status, attempts, kept = CELLS[name][1:]
            search_err = search.stderr.decode("latin-1")
            deep_err = deep.stderr.decode("latin-1")
            with self.subTest(fault=name, run="search"):
                if name == "404":
                    # A page without ads, named in the status output; no retry.
                    self.assertEqual(search.returncode, DONE, search_err)
                    self.assertEqual(self.attempts(search_host, search_path(name)), 1)
                    self.assertIn("Error 404 for http://%s%s" % (search_host, search_path(name)), search_err)
                    self.assertEqual(rows, [])
                elif name == "403":
                    # Never a page without ads: three refusals give the site up, with its one message.
                    self.assertEqual(search.returncode, GAVE_UP, search_err[-800:])
                    self.assertEqual(self.attempts(search_host, search_path(name)), 3)
                    self.assertEqual(rows, [])
                    self.assertIn("Craigslist has blocked my searches (403). Giving up its remaining searches, "
                                  "sorry.", search_err)
                    self.assertIn("blocked by the site (403)", search_err)
                else:
                    self.assertEqual(search.returncode, status, search_err[-800:])
                    if attempts is not None:
                        self.assertEqual(self.attempts(search_host, search_path(name)), attempts)
                    if kept == "all":
                        want = simulator("--expect", search_host, search_path(name)).splitlines()
                        self.assertEqual(len(rows), len(want))
                        self.assertNotIn("trouble", search_err)
                    else:
                        self.assertEqual(rows, [])
                        self.assertIn("I'm having trouble connecting to the search for %s on the server "
                                      "http://%s/ in the section fuo. Aborting search, sorry."
                                      % (term_of(name), search_host), search_err)
            with self.subTest(fault=name, run="deep"):
                deep_status = GAVE_UP if name == "404" else status
                self.assertEqual(deep.returncode, deep_status, deep_err[-800:])
                if attempts is not None or name == "404":
                    self.assertEqual(self.attempts(deep_host, ad), attempts or 5)
                if deep_status == DONE:
                    want = json.loads(simulator("--expect-ad", deep_host, ad))["text"]
                    self.assertEqual(unescape(deep.stdout.decode("utf-8").split("\n")[0]), want)
                else:
                    self.assertEqual(deep.stdout, b"")
                    self.assertIn("I'm having trouble downloading %s from the server %s. Aborting deep scan, "
                                  "sorry." % (ad, deep_host), deep_err)

    def test_a_refusing_site(self):
        # Refusing closes the one listening socket, so it runs alone.
        ad = simulator("--list-ads", "deep-refuse.craigslist.org", "--kind", "plain").split()[0]
        self.control("/__sim/fault?mode=refuse&secs=4")
        (search, _, rows), (deep, _) = self.search("refuse"), self.deep("refuse", ad)
        self.assertEqual(search.returncode, GAVE_UP)
        self.assertEqual(rows, [])
        self.assertEqual(deep.returncode, GAVE_UP)
        self.assertEqual(deep.stdout, b"")
        deadline = time.monotonic() + 30
        while True:  # until it listens again, for the other test
            try:
                self.control("/__sim/log")
                break
            except OSError:
                self.assertLess(time.monotonic(), deadline)
                time.sleep(0.2)


# Today's Kijiji, one host over https, shows a section's search as a list
# (Bikes) or as a grid (Furniture): each fault of a search page meets both
# views alike. Cells are told apart by their term (a rule's match).
TODAYS_SECTIONS = {"list": ("644\\bikes", "Bikes"), "grid": ("235\\furniture", "Furniture")}
# name: (fault rule parameters, exit status, attempts the simulator logs, the reason of a failed search or None)
TODAYS_CELLS = {
    "cut": ("mode=tls-cut", GAVE_UP, 5, "page cut short"),         # the stream ends mid-page
    "hang": ("mode=hang&secs=1", GAVE_UP, 5, "page cut short"),    # half the page, then closed
    "500": ("mode=500", GAVE_UP, 5, "server error 500"),
    "429": ("mode=429&count=3", DONE, 4, None),                    # waited out, then the whole page
}


class TodaysKijijiFaults(FaultsCase):
    HTTPS_ONLY = True
    SIM_ARGS = ("--world", "2026", "--world-sites", "kijiji")
    CATALOG_FILES = {
        "KJcitylist.csv": '"Country","State","City","URL"\r\n'
                          '"Canada","Ontario","City of Toronto","https://www.kijiji.ca/b-city-of-toronto/l1700273"\r\n',
        "KJsectlist.csv": '"MasterSectionName","SectionID","SectionDir","SectionName"\r\n'
                          '"Buy & Sell","644","bikes","Bikes"\r\n"Buy & Sell","235","furniture","Furniture"\r\n',
    }

    def run_cell(self, term, view, rule):
        self.control("/__sim/fault?%s&match=%s" % (rule, term))
        section = TODAYS_SECTIONS[view][0]
        proc = self.cli("search", "--terms", term, "--cities", "https://www.kijiji.ca/b-city-of-toronto/l1700273",
                        "--sections", "KJ:" + section, "--catalogs", self.tmp.name, "--set", "KJLayout=2026",
                        "--set", "KijijiPaceMs=0", "--set", "SearchCraigslist=0")
        return proc, "/b-%s/city-of-toronto/%s/k0c%sl1700273" % (section.split("\\")[1], term, section.split("\\")[0])

    def test_a_page_of_either_view_cut_short_is_a_failed_attempt(self):
        cells = {(name, view): "zz%s%s" % (name, view) for name in TODAYS_CELLS for view in TODAYS_SECTIONS}
        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            futures = {cell: pool.submit(self.run_cell, term, cell[1], TODAYS_CELLS[cell[0]][0])
                       for cell, term in cells.items()}
            results = {cell: future.result() for cell, future in futures.items()}
        for (name, view), (proc, path) in results.items():
            status, attempts, reason = TODAYS_CELLS[name][1:]
            term, err = cells[(name, view)], proc.stderr.decode("utf-8", "replace")
            with self.subTest(fault=name, view=view):
                page = sitesim_page(path)
                self.assertIn('data-testid="rich-card"' if view == "grid" else 'data-testid="listing-card"', page.body)
                self.assertEqual(proc.returncode, status, err[-800:])
                self.assertEqual(self.attempts("www.kijiji.ca", path), attempts)
                rows = proc.stdout.decode("utf-8").split("\n")[:-2]
                if reason is None:
                    want = page.expect({}, None)
                    self.assertGreater(len(want), 0)
                    self.assertEqual([row.split("\t")[4] for row in rows], [ad["link"] for ad in want])
                    self.assertNotIn("failed", err)
                else:
                    self.assertEqual(rows, [])
                    self.assertIn("failed: %s in %s in City of Toronto: %s"
                                  % (term, TODAYS_SECTIONS[view][1], reason), err)


def sitesim_page(path):
    """The simulator's page of today's Kijiji for path, built here."""
    sys.path.insert(0, os.path.dirname(os.path.abspath(SIM)))
    import sitesim
    return sitesim.build_page("www.kijiji.ca", path, today=sitesim.world_sites("2026", "kijiji"))


OLD_CITY, NEW_CITY = "http://toronto.kijiji.ca/", "https://www.kijiji.ca/b-city-of-toronto/l1700273"
OLD_SECTION, NEW_SECTION = "KJ:27\\b-furniture", "KJ:644\\bikes"
ADVICE = "press Download Sections and Cities... on Vemtrix Settings"


class RunsThatCouldHang(FaultsCase):
    """Runs that once could wait for ever end, each job with its reason:
    requests that cannot be made (a city or section of the layout not read)
    fail before anything is asked, and a site that keeps asking for time
    is given up instead of waited out without end."""
    CATALOG_FILES = {
        "CLcitylist.csv": '"Region","CountryCode","CountryName","CityName","CityURL"\r\n'
                          '"North America","US","United States","Wait","http://search-429ever.craigslist.org/"\r\n'
                          '"North America","US","United States","Later","http://search-429long.craigslist.org/"\r\n',
        "CLsectlist.csv": '"MasterSectionCode","SectionCode","SectionName"\r\n"sss","fuo","furniture - by owner"\r\n',
        "KJcitylist.csv": '"Country","State","City","URL"\r\n"Canada","Ontario","Toronto","%s"\r\n'
                          '"Canada","Ontario","City of Toronto","%s"\r\n' % (OLD_CITY, NEW_CITY),
        "KJsectlist.csv": '"MasterSectionName","SectionID","SectionDir","SectionName"\r\n'
                          '"Buy and Sell","27","b-furniture","Furniture"\r\n"Buy and Sell","644","bikes","Bikes"\r\n',
    }

    def requests(self):
        return len(json.loads(self.control("/__sim/log")))

    def test_a_request_that_cannot_be_made_fails_before_anything_is_asked(self):
        cases = [  # city, section, layout, the reason
            (OLD_CITY, OLD_SECTION, "2026", "this city's address is from the site of 2009: " + ADVICE),
            (NEW_CITY, NEW_SECTION, "2009", "this city's address is from the site of today: " + ADVICE),
            (NEW_CITY, OLD_SECTION, "2026", "this section is from the site of 2009: " + ADVICE),
        ]
        for city, section, layout, reason in cases:
            with self.subTest(city=city, section=section, layout=layout):
                before = self.requests()
                proc = subprocess.run([CLI, "search", "--terms", "sofa", "--cities", city, "--sections", section,
                                       "--catalogs", self.tmp.name, "--set", "KJLayout=" + layout,
                                       "--set", "KijijiPaceMs=100", "--connect-to", self.connect_to],
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=20, env=self.env)
                err = proc.stderr.decode("utf-8", "replace")
                self.assertEqual(proc.returncode, GAVE_UP, err)
                self.assertIn(": " + reason, err)
                self.assertNotIn("trouble", err)
                self.assertEqual(self.requests(), before)

    def test_a_site_that_keeps_asking_for_time_is_given_up(self):
        # Five waits of a second are waited out, the sixth 429 gives the
        # search up; a wait of an hour is not waited at all.
        cells = {"429ever": ("mode=429", 6, "the site keeps asking us to wait (429)"),
                 "429long": ("mode=429&secs=3600", 1, "the site asked us to wait 3600 s")}
        for name, (rule, attempts, reason) in cells.items():
            with self.subTest(cell=name):
                self.control("/__sim/fault?%s&match=search-%s" % (rule, name))
                self.control("/__sim/fault?%s&match=deep-%s" % (rule, name))
                (search, host, rows), (deep, deep_host) = self.search(name), self.deep(name, "/fuo/1.html")
                err = search.stderr.decode("latin-1")
                self.assertEqual(search.returncode, GAVE_UP, err[-800:])
                self.assertEqual(rows, [])
                self.assertIn(": " + reason, err)
                self.assertEqual(self.attempts(host, search_path(name)), attempts)
                # The deep scan gives the ad up at once, with its message.
                self.assertEqual(deep.returncode, GAVE_UP)
                self.assertEqual(self.attempts(deep_host, "/fuo/1.html"), attempts)


if __name__ == "__main__":
    unittest.main()
