#!/usr/bin/env python3
"""Text in every language, end to end: one saved search run over Kijiji as it
is today (UTF-8, French, Chinese and emoji titles, a city named "Greater
Montréal") and Craigslist of 2009 (Latin-1, "café" titles), then its .vem,
its CSV (read by Python's csv) and its HTML page (read in a real browser):
every text whole. Results that fit Windows-1252 are written in it, byte for
byte as before; the others in UTF-8 after a byte-order mark.
"""
import csv
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cli_search_test import CLI, SimulatedSitesCase  # noqa: E402
from html_browser_test import CHROMIUM, DRIVER  # noqa: E402
from selenium import webdriver  # noqa: E402
from selenium.webdriver.chrome.service import Service  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402

MONTREAL = "https://www.kijiji.ca/b-grand-montreal/l80002"
SEATTLE = "http://seattle.craigslist.org/"
CATALOGS = {
    "KJcitylist.csv": '"Country","State","City","URL"\r\n'
                      '"Canada","Qu\u00e9bec","Greater Montr\u00e9al","%s"\r\n' % MONTREAL,
    "KJsectlist.csv": '"MasterSectionName","SectionID","SectionDir","SectionName"\r\n'
                      '"Buy & Sell","644","bikes","Bikes"\r\n',
    "CLcitylist.csv": '"Region","CountryCode","CountryName","CityName","CityURL"\r\n'
                      '"North America","US","United States","Seattle","%s"\r\n' % SEATTLE,
    "CLsectlist.csv": '"MasterSectionCode","SectionCode","SectionName"\r\n"sss","fuo","furniture - by owner"\r\n',
}
CHINESE = "\u4e8c\u624b\u81ea\u884c\u8f66 \u4e5d\u6210\u65b0"
EMOJI = "V\u00e9lo de ville \u00e0 Montr\u00e9al \U0001f6b2"
CAFE = "caf\u00e9 chairs"
SETTINGS = ["--set", "KJLayout=2026", "--set", "KijijiPaceMs=20", "--set", "MaxThreads=1",
            "--set", "DiscardSearches=0"]


def saved_search(cities, sections, terms):
    """A saved search as the program writes it (Windows-1252, no byte-order mark)."""
    return ("Vemtrix Saved Search\r\nCurrentSearchname: caf\u00e9 et v\u00e9los\r\nSearchTerms: " + terms + "\r\n"
            "CLcityList: %s\r\nKJcityList: %s\r\nBPcityList: \r\nDAcityList: \r\n"
            "CLsectionList: %s\r\nKJsectionList: %s\r\nBPsectionList: \r\nDAsectionList: \r\n"
            % (cities.get("CL", ""), cities.get("KJ", ""), sections.get("CL", ""), sections.get("KJ", ""))
            ).encode("cp1252")


class TextInEveryLanguage(SimulatedSitesCase):
    HTTPS_ONLY = True
    SIM_ARGS = ("--world", "2026", "--world-sites", "kijiji")
    CATALOG_FILES = CATALOGS

    def cli(self, *args):
        proc = subprocess.run([CLI] + list(args) + ["--catalogs", self.tmp.name] + SETTINGS,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600, env=self.env)
        self.assertEqual(proc.returncode, 0, proc.stderr.decode("utf-8", "replace")[-800:])
        return proc

    def search(self, name, cities, sections, terms="zzzmany", *settings):
        vem = os.path.join(self.tmp.name, name + ".vem")
        with open(vem, "wb") as f:
            f.write(saved_search(cities, sections, terms))
        proc = self.cli("search", "--vem", vem, "--connect-to", self.connect_to, "--time-cap", "20", *settings)
        return vem, [line.split("\t") for line in proc.stdout.decode("utf-8").split("\n")[:-2]]

    def test_a_search_of_both_worlds_is_whole_in_the_vem_the_csv_and_the_browser(self):
        vem, printed = self.search("both", {"KJ": MONTREAL, "CL": SEATTLE}, {"KJ": "644\\bikes", "CL": "fuo"})
        titles = {row[1] for row in printed}
        self.assertIn(CHINESE, titles)
        self.assertIn(EMOJI, titles)
        self.assertTrue(any(CAFE in row[1] and "//seattle.craigslist.org/" in row[4]
                            for row in printed), "no caf\u00e9 from the Latin-1 site")
        self.assertIn("Greater Montr\u00e9al", {row[2] for row in printed})

        # The saved search holds characters beyond Windows-1252: UTF-8 after a byte-order mark.
        with open(vem, "rb") as f:
            saved = f.read()
        self.assertTrue(saved.startswith(b"\xef\xbb\xbfVemtrix Saved Search\r\n"), saved[:40])
        text = saved.decode("utf-8-sig")
        self.assertIn("CurrentSearchname: caf\u00e9 et v\u00e9los\r\n", text)
        for whole in (CHINESE, EMOJI, CAFE, '"Greater Montr\u00e9al"'):
            self.assertIn(whole, text)
        self.assertEqual(text.count("\r\nResult: "), len(printed))

        # The CSV, read by Python's csv as a spreadsheet would.
        out = os.path.join(self.tmp.name, "both.csv")
        self.cli("export", "--vem", vem, "--csv", out)
        with open(out, "rb") as f:
            self.assertTrue(f.read().startswith(b"\xef\xbb\xbf\"Date\",\"Title\""))
        with open(out, newline="", encoding="utf-8-sig") as f:
            rows = list(csv.reader(f))
        self.assertEqual(rows[0][:3], ["Date", "Title", "City"])
        self.assertEqual(len(rows) - 1, len(printed))
        self.assertIn(CHINESE, {row[1] for row in rows})
        self.assertTrue(any(CAFE in row[1] for row in rows))
        self.assertIn("Greater Montr\u00e9al", {row[2] for row in rows})

        # The HTML page says its charset right after <head>, and the browser shows every text whole.
        page = os.path.join(self.tmp.name, "both.html")
        self.cli("export", "--vem", vem, "--html", page)
        with open(page, "rb") as f:
            raw = f.read()
        self.assertTrue(raw.startswith(b"\xef\xbb\xbf"))
        self.assertIn(b'<head><meta charset="utf-8">', raw.replace(b"<HEAD>", b"<head>"))
        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        for arg in ("--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                    "--disable-background-networking", "--user-data-dir=" + os.path.join(self.tmp.name, "profile")):
            options.add_argument(arg)
        browser = webdriver.Chrome(service=Service(DRIVER), options=options)
        try:
            browser.get("file://" + page)
            shown = browser.find_element(By.TAG_NAME, "body").text
        finally:
            browser.quit()
        for whole in (CHINESE, EMOJI, CAFE):
            self.assertIn(whole, shown)
        self.assertNotIn("\u00c3", shown)  # no UTF-8 read as Windows-1252
        self.assertNotIn("\ufffd", shown)

    def test_a_term_with_accents_is_asked_for_in_each_sites_charset_and_found_in_the_titles(self):
        # The site of 2009 gets "caf%E9", today's "caf%C3%A9": each answers
        # with titles holding the term, which the title search then finds.
        term = "zzzmany caf\u00e9"
        _, printed = self.search("accents", {"KJ": MONTREAL, "CL": SEATTLE}, {"KJ": "644\\bikes", "CL": "fuo"},
                                 term, "--set", "SearchTitles=1")
        sites = {"//seattle.craigslist.org/": 0, "//www.kijiji.ca/": 0}
        for row in printed:
            self.assertIn(term, row[1].lower())
            for site in sites:
                sites[site] += site in row[4]
        self.assertTrue(all(sites.values()), sites)

    def test_a_search_of_the_latin1_site_alone_writes_its_files_as_before(self):
        vem, printed = self.search("latin", {"CL": SEATTLE}, {"CL": "fuo"})
        self.assertTrue(any(CAFE in row[1] for row in printed))
        with open(vem, "rb") as f:
            saved = f.read()
        # Every character fits Windows-1252: no mark, one byte per accented letter.
        self.assertTrue(saved.startswith(b"Vemtrix Saved Search\r\nCurrentSearchname: caf\xe9 et v\xe9los\r\n"))
        self.assertIn(b"caf\xe9 chairs", saved)
        out = os.path.join(self.tmp.name, "latin.csv")
        self.cli("export", "--vem", vem, "--csv", out)
        with open(out, "rb") as f:
            raw = f.read()
        self.assertTrue(raw.startswith(b'"Date","Title"'))
        self.assertIn(b"caf\xe9 chairs", raw)
        page = os.path.join(self.tmp.name, "latin.html")
        self.cli("export", "--vem", vem, "--html", page)
        with open(page, "rb") as f:
            raw = f.read()
        self.assertNotIn(b"charset", raw)
        self.assertIn(b"caf\xe9 chairs", raw)


if __name__ == "__main__":
    unittest.main()
