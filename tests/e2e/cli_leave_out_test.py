#!/usr/bin/env python3
"""A watched search of Kijiji as it is today (the simulator's --world 2026,
over https) with words that leave ads out, from the command line: between
two runs the site publishes a new ad, an ad with a word in its title, one
with the word only on its page, and two ads put up again under new links,
one at the same price and one cheaper. The second run tells exactly the new
ad and the cheaper one; the file keeps the words and the reposts.
"""
import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cli_day_of_watching_test as watching  # noqa: E402
from cli_kijiji_today_test import CATALOGS, WORLD  # noqa: E402
from cli_search_test import SimulatedSitesCase  # noqa: E402

WORDS = "Broken, RUSTY"


class LeaveOutAndReposts(SimulatedSitesCase):
    HTTPS_ONLY = True
    SIM_ARGS = WORLD
    CATALOG_FILES = CATALOGS
    # The day of watching's own steps (its tests are its own).
    setUp = watching.DayOfWatching.setUp
    write_vem = watching.DayOfWatching.write_vem
    control = watching.DayOfWatching.control
    run_cli = watching.DayOfWatching.run_cli
    summary = watching.DayOfWatching.summary
    posts = watching.DayOfWatching.posts

    def run_watched(self, *extra):
        # A watched search (RepeatSearch) keeps the ads found removed in its
        # file; the automatic deep scan ends before the news is told.
        return self.run_cli("--set", "RepeatSearch=1", "--set", "AutoDeepScan=1", "--new-only", *watching.ALERTS, *extra)

    def saved(self):
        with open(self.vem, "rb") as f:
            data = f.read()
        # Windows-1252 where the text fits it, else UTF-8 after a byte-order mark.
        return data[3:].decode("utf-8") if data.startswith(b"\xef\xbb\xbf") else data.decode("cp1252")

    def rows(self, text):
        return {m.group(2): m.group(1) for m in re.finditer(r'\r\nResult: "([^"]*)","[^\r]*?","Calgary","[^"]*","([^"]*)"',
                                                               text)}

    def test_words_leave_ads_out_and_reposts_are_no_news(self):
        out, err = self.run_watched("--leave-out", WORDS)
        held = self.rows(self.saved())
        self.assertGreaterEqual(len(held), 4)
        self.assertIn("\r\nLeaveOut: %s\r\n" % WORDS, self.saved())
        self.assertEqual(self.posts(), [])  # the first run of a search without rows tells nothing

        self.control("/__sim/publish?count=1")
        self.control("/__sim/publish?count=1&title=broken")
        self.control("/__sim/publish?count=1&page=rusty")
        self.control("/__sim/repost?count=1")
        self.control("/__sim/repost?count=1&percent=10")
        out, err = self.run_watched()
        self.assertIn(", 1 new, 1 cheaper, 1 reposted, 1 left out by your words", self.summary(err))
        printed = [line.split("\t") for line in out.split("\n") if line]
        self.assertEqual(len(printed), 2, out)
        new, cheaper = printed
        self.assertEqual(len(new), 7)
        self.assertRegex(cheaper[7], r"^cheaper \(was [0-9,]+\)$")

        posts = self.posts()
        self.assertEqual(len(posts), 1)
        self.assertTrue(posts[0].startswith('Vemtrix: "watched": 1 new, 1 cheaper\n'), posts[0])
        told = [block.split("\n")[-1] for block in posts[0].split("\n\n")[1:]]
        self.assertEqual(told, [new[4], cheaper[4]])

        text = self.saved()
        rows = self.rows(text)
        self.assertIn("\r\nLeaveOut: %s\r\n" % WORDS, text)
        # The repost took its old row's place: the old links are gone, the
        # new ones are held, and the file names them as reposts.
        reposts = re.search(r"\r\nReposts: ([^\r]*)\r\n", text)
        self.assertIsNotNone(reposts, text[:2000])
        links = re.findall(r'"([^"]*)"', reposts.group(1))
        self.assertEqual(len(links), 2)
        self.assertIn(cheaper[4], links)
        for link in links:
            self.assertIn(link, rows)
        self.assertEqual(len([link for link in held if link not in rows]), 2)
        self.assertEqual(len(rows), len(held) + 2)  # the new ad and the one whose page holds a word
        self.assertNotIn("broken", text.lower().split("\r\nresult: ", 1)[1].replace("rusty", ""))
        rusty = [link for link in rows if link not in held and link not in links and link != new[4]]
        self.assertEqual(len(rusty), 1)
        self.assertIn("Rusty in places", text)

        # A load shows it all again: nothing new, the reposts found again
        # are no reposts, the ad with the word in its title still left out.
        out, err = self.run_watched()
        self.assertEqual(out, "")
        self.assertRegex(self.summary(err), r", 0 new, 1 left out by your words$")
        again = self.saved()
        self.assertEqual(self.rows(again), rows)
        self.assertIn(reposts.group(0), again)
        self.assertEqual(len(self.posts()), 1)

    def test_counting_reposts_as_new_brings_back_the_old_behaviour(self):
        self.run_watched()
        self.control("/__sim/repost?count=1")
        out, err = self.run_watched("--set", "CountRepostsAsNew=1")
        self.assertRegex(self.summary(err), r", 1 new$")
        self.assertEqual(len([line for line in out.split("\n") if line]), 1)
        self.assertNotIn("\r\nReposts: ", self.saved())
        self.assertNotIn("\r\nLeaveOut: ", self.saved())


if __name__ == "__main__":
    unittest.main()
