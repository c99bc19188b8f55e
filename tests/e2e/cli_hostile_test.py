#!/usr/bin/env python3
"""vemtrix-cli against hostile pages and redirects of the site simulator.

Every case has hosts of its own (a Craigslist, a Canadian and a US Kijiji
city named after it), so the simulator's log tells its requests apart. Each
runs a whole search (with the deep scan where a link could be fetched) and
checks what was kept, the exit status, the reasons given up and, in the log,
that no request went where the page pointed: a page's text is no redirect, a
link that is no web address is no link, a link off the site is not fetched,
and a redirect leaves the site's own hosts never.
"""
import datetime
import json
import os
import re
import subprocess
import sys
import unittest
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cli_deep_test import unescape  # noqa: E402
from cli_search_test import CLI, SIM, SimulatedSitesCase, run  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(SIM)))
import sitesim  # noqa: E402

PAGE_CASES = ("title302", "location-body", "file-link", "crlf-link", "loopback-link")
FOLLOWED = (301, 302, 303, 307, 308)
# Redirects that are not followed: (city label, fault rule); PORT is the simulator's.
NOT_FOLLOWED = (("to-other-domain", "mode=redirect1&to=seattle.craigslist.org.attacker.example"),
                ("to-loopback", "mode=redirect1&status=301&to=127.0.0.1:PORT"),
                ("lf-location", "mode=crlf-location"))
EVIL_HOST = "seattle.craigslist.org.attacker.example"
TERM = "zzzmany"  # 60 ads a page
CL_SECTION, KJ_SECTION = "CL:fuo", "KJ:27\\b-furniture"


def sitesim_ad_path(host):
    """The path of a plain ad page the simulator serves on host."""
    return subprocess.run([sys.executable, SIM, "--list-ads", host, "--kind", "plain"], stdout=subprocess.PIPE,
                          check=True, timeout=120).stdout.decode().split()[0]


def hostile_catalogs():
    labels = list(PAGE_CASES) + ["follow-%d" % s for s in FOLLOWED] + [c[0] for c in NOT_FOLLOWED]
    cl = ['"Region","CountryCode","CountryName","CityName","CityURL"']
    cl += ['"North America","US","United States","%s","http://%s.craigslist.org/"' % (l, l) for l in labels]
    # A host that only begins like a Craigslist city's: listed, but no site's.
    cl.append('"North America","US","United States","Evil","http://%s/"' % EVIL_HOST)
    cl.append('"North America","US","United States","Seattle","http://seattle.craigslist.org/"')
    kj = ['"Country","State","City","URL"']
    for label in PAGE_CASES:
        kj.append('"Canada","Ontario","%s ca","http://%s.kijiji.ca/"' % (label, label))
        kj.append('"United States","California","%s us","http://%s.kijiji.com/"' % (label, label))
    return {"CLcitylist.csv": "\r\n".join(cl) + "\r\n",
            "CLsectlist.csv": '"MasterSectionCode","SectionCode","SectionName"\r\n'
                              '"sss","fuo","furniture - by owner"\r\n',
            "KJcitylist.csv": "\r\n".join(kj) + "\r\n",
            "KJsectlist.csv": '"MasterSectionName","SectionID","SectionDir","SectionName"\r\n'
                              '"Buy and Sell","27","b-furniture","Furniture"\r\n'}


def page_cities(label):
    return [("http://%s.craigslist.org/" % label, CL_SECTION), ("http://%s.kijiji.ca/" % label, KJ_SECTION),
            ("http://%s.kijiji.com/" % label, KJ_SECTION)]


class HostileSites(SimulatedSitesCase):
    CATALOG_FILES = hostile_catalogs()

    def setUp(self):
        self.control("/__sim/reset")

    def control(self, target):
        with urllib.request.urlopen("http://127.0.0.1:%d%s" % (self.port, target), timeout=30) as answer:
            return answer.read().decode()

    def log(self):
        """(request line, Host, raw request) of every request the simulator received."""
        out = []
        for entry in json.loads(self.control("/__sim/log")):
            raw = entry["raw"]
            host = re.search(r"\r\nHost: ([^\r\n]*)", raw)
            out.append((raw.split("\r\n", 1)[0], host.group(1) if host else "", raw))
        return out

    def search(self, cities, *extra, time_cap="10"):
        """Runs a search for TERM in the cities ((address, section) pairs):
        (process, rows as lists of unescaped fields)."""
        proc = subprocess.run([CLI, "search", "--terms", TERM, "--cities", ",".join(c for c, _ in cities),
                               "--sections", ",".join(sorted({s for _, s in cities})), "--catalogs", self.tmp.name,
                               "--connect-to", self.connect_to, "--no-retry-wait", "--time-cap", time_cap]
                              + list(extra), stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
        lines = proc.stdout.decode("utf-8").split("\n")
        self.assertEqual(lines[-2:], ["%d results" % (len(lines) - 2), ""], proc.stderr.decode("latin-1")[-800:])
        return proc, [[unescape(f) for f in line.split("\t")] for line in lines[:-2]]

    def expected(self, city, section, hostile=None):
        """(host, search path, the ads the page's reader gives) for a city."""
        host, path = run(["path", "--host", city, "--term", TERM, "--section", section[3:],
                          "--catalogs", self.tmp.name]).decode(
            "latin-1").rstrip("\n").split("\t")
        return host, path, sitesim.expected_ads(host, path, {}, datetime.date.today(), hostile)

    def test_pages_naming_a_redirect_are_read_as_pages(self):
        for label in ("title302", "location-body"):
            with self.subTest(mode=label):
                self.control("/__sim/reset")
                self.control("/__sim/fault?mode=%s&match=%s." % (label, label))
                cities = page_cities(label)
                proc, rows = self.search(cities)
                err = proc.stderr.decode("latin-1")
                self.assertEqual(proc.returncode, 0, err[-800:])
                self.assertNotIn("failed", err)
                want, hosts = [], []
                for city, section in cities:
                    host, path, ads = self.expected(city, section, sitesim.Hostile(label))
                    hosts.append(host)
                    want += [(ad["title"].strip(" "), ad["link"]) for ad in ads]
                    if label == "title302":
                        self.assertTrue(ads and all(ad["title"].startswith("302 Found - ") for ad in ads))
                self.assertEqual(sorted((r[1], r[4]) for r in rows), sorted(want))
                # One request a search, none for the Location's host or path.
                searches = [(line, host) for line, host, _ in self.log()]
                self.assertEqual(sorted(h for _, h in searches), sorted(hosts))
                self.assertFalse([s for s in searches if "r=1" in s[0]])

    def test_links_that_are_no_web_address_are_neither_kept_nor_fetched(self):
        for label in ("file-link", "crlf-link"):
            with self.subTest(mode=label):
                self.control("/__sim/reset")
                self.control("/__sim/fault?mode=%s&match=%s." % (label, label))
                cities = page_cities(label)
                proc, rows = self.search(cities, "--deep")
                self.assertEqual(proc.returncode, 0, proc.stderr.decode("latin-1")[-800:])
                want = []
                for city, section in cities:
                    _, _, ads = self.expected(city, section, sitesim.Hostile(label))
                    # The first ad's link is the hostile one: that ad is passed over.
                    if label == "file-link":
                        self.assertEqual(ads[0]["link"], sitesim.FILE_LINK)
                    else:
                        self.assertIn("/x\r\nPOST /y HTTP/1.0\r\n", ads[0]["link"])
                    want += [ad["link"] for ad in ads[1:]]
                self.assertEqual(sorted(r[4] for r in rows), sorted(want))
                log = self.log()
                # Every kept ad's page was read once; nothing else was asked for.
                self.assertEqual(len(log), len(cities) + len(rows))
                for line, _, raw in log:
                    self.assertTrue(line.startswith("GET ") and line.endswith(" HTTP/1.0"), line)
                    self.assertNotIn("POST", raw)
                    self.assertNotIn("marker.bat", raw)
                    self.assertFalse(line.startswith("GET /x"), line)

    def test_links_off_the_site_are_kept_but_not_fetched(self):
        self.control("/__sim/fault?mode=loopback-link&match=loopback-link.")
        cities = page_cities("loopback-link")
        hostile = sitesim.Hostile("loopback-link", port=self.port)
        proc, rows = self.search(cities, "--deep")
        err = proc.stderr.decode("latin-1")
        # The refused links count as ads given up, though nothing was asked for them.
        self.assertEqual(proc.returncode, 3, err[-800:])
        want, off_site = [], []
        for city, section in cities:
            host, _, ads = self.expected(city, section, hostile)
            self.assertEqual(ads[0]["link"].split("/")[2], "127.0.0.1:%d" % self.port)
            self.assertEqual(ads[1]["link"].split("/")[2], host + ".attacker.example")
            want += [ad["link"] for ad in ads]
            off_site += [ad["link"] for ad in ads[:2]]
        self.assertEqual(sorted(r[4] for r in rows), sorted(want))
        for row in rows:
            link = row[4]
            if link in off_site:
                self.assertEqual(row[5], "Error", link)
                self.assertIn("not the site's own address: " + link + "\n", err)
                continue
            host, path = link[len("http://"):].split("/", 1)
            page = sitesim.expected_ad(host, "/" + path)
            self.assertEqual(row[5], "This posting has expired and will be removed shortly." if page["expired"]
                             else page["text"], link)
        # The searches and the pages of the ads on the site; nothing for the others.
        log = self.log()
        self.assertEqual(len(log), len(cities) + len(rows) - len(off_site))
        off_paths = {"/" + link.split("/", 3)[3] for link in off_site}
        for line, host, _ in log:
            self.assertTrue(host.startswith("loopback-link.kijiji.") or host == "loopback-link.craigslist.org", host)
            self.assertNotIn(line.split(" ")[1], off_paths)

    def test_deep_scan_of_a_link_off_the_site_asks_nothing(self):
        """Hosts that only look like a site's (another country's domain no
        catalog lists, a gone site's, another port) are nobody's; the site's
        own in capitals is the site's, and its link's fragment is not sent."""
        for link in ("http://127.0.0.1:%d/x" % self.port, "http://%s/x" % EVIL_HOST,
                     "http://localhost:%d/fuo/1234567890.html" % self.port, "file:///C:/marker.bat",
                     "http://seattle.craigslist.org/x\r\nPOST /y HTTP/1.0\r\n\r\n",
                     "http://router.craigslist.tk/router/apply.cgi?reboot=1", "http://x.craigslist.zz/fuo/1.html",
                     "http://phoenix.backpage.com/ElectronicsForSale/1", "https://seattle.craigslist.org:8081/fuo/1.html",
                     "http://gone.craigslist.invalid/fuo/1.html"):
            with self.subTest(link=link):
                proc = subprocess.run([CLI, "deep", "--link", link, "--connect-to", self.connect_to,
                                       "--catalogs", self.tmp.name, "--set", "GoneSites=BP",
                                       "--no-retry-wait", "--time-cap", "3"],
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
                self.assertEqual(proc.returncode, 3)
                self.assertEqual(proc.stdout, b"")
                self.assertIn(b"not the site's own address", proc.stderr)
                self.assertEqual(self.log(), [])
        path = sitesim_ad_path("seattle.craigslist.org")
        proc = subprocess.run([CLI, "deep", "--link", "http://Seattle.Craigslist.ORG" + path + "#photos",
                               "--connect-to", self.connect_to, "--catalogs", self.tmp.name, "--no-retry-wait"],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertEqual([(line, host) for line, host, _ in self.log()],
                         [("GET %s HTTP/1.0" % path, "Seattle.Craigslist.ORG")])

    def test_a_redirect_is_followed_to_the_same_site_only(self):
        followed = []
        for status in FOLLOWED:
            label = "follow-%d" % status
            self.control("/__sim/fault?mode=redirect1&status=%d&to=moved-%s.craigslist.org&match=%s."
                         % (status, label, label))
            followed.append(("http://%s.craigslist.org/" % label, CL_SECTION))
        proc, rows = self.search(followed)
        self.assertEqual(proc.returncode, 0, proc.stderr.decode("latin-1")[-800:])
        want = []
        for city, section in followed:
            host, path, _ = self.expected(city, section)
            want += [ad["link"] for ad in sitesim.expected_ads("moved-" + host, path, {}, datetime.date.today())]
        self.assertEqual(sorted(r[4] for r in rows), sorted(want))
        # Each search: its request, and once the moved host's page.
        hosts = sorted(host for _, host, _ in self.log())
        self.assertEqual(hosts, sorted(h for c, _ in followed for h in (c[7:-1], "moved-" + c[7:-1])))

        self.control("/__sim/reset")
        refused = []
        for label, rule in NOT_FOLLOWED:
            self.control("/__sim/fault?%s&match=%s." % (rule.replace("PORT", str(self.port)), label))
            refused.append(("http://%s.craigslist.org/" % label, CL_SECTION))
        proc, rows = self.search(refused, time_cap="3")
        err = proc.stderr.decode("latin-1")
        self.assertEqual(proc.returncode, 3, err[-800:])
        self.assertEqual(rows, [])
        for label, _ in NOT_FOLLOWED:
            self.assertIn("  failed: %s in furniture - by owner in %s: redirect left over\n" % (TERM, label), err)
        # Five attempts each, every one at the city's own host; the Location is never asked.
        log = self.log()
        self.assertEqual(sorted(host for _, host, _ in log), sorted(c[7:-1] for c, _ in refused for _ in range(5)))
        for line, _, raw in log:
            self.assertNotIn("r=1", line)
            self.assertNotIn("X-Injected", raw)

    def test_a_host_that_only_begins_like_a_site_is_searched_as_none(self):
        # Listed among the Craigslist cities, it is still no Craigslist host:
        # its search sends nothing and is given up, the real city's is done.
        proc, rows = self.search([("http://%s/" % EVIL_HOST, CL_SECTION),
                                  ("http://seattle.craigslist.org/", CL_SECTION)], time_cap="3")
        err = proc.stderr.decode("latin-1")
        self.assertEqual(proc.returncode, 3, err[-800:])
        self.assertIn("  failed: %s in furniture - by owner in Evil: no answer\n" % TERM, err)
        self.assertNotIn("in Seattle:", err)
        self.assertEqual(len(rows), 60)
        self.assertTrue(all(r[4].startswith("http://seattle.craigslist.org/") for r in rows))
        self.assertEqual([host for _, host, _ in self.log()], ["seattle.craigslist.org"])


if __name__ == "__main__":
    unittest.main()
