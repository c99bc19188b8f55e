"""Tests of the simulator's Craigslist as it is today (--world 2026): what the
site refuses, where a moved search goes, that every listed ad has its page
in both link forms, and the text of today's sites (UTF-8) beside 2009's."""

import datetime
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ads  # noqa: E402
import sitesim  # noqa: E402
import today_craigslist  # noqa: E402

TODAY = sitesim.world_sites("2026", "craigslist")
DATE = datetime.date(2026, 12, 13)


def page(host, target):
    return sitesim.build_page(host, target, today=TODAY)


def split(link):
    host, path = link[len("https://"):].split("/", 1)
    return host, "/" + path


class TodayCraigslist(unittest.TestCase):
    def test_the_feed_is_refused_everywhere(self):
        for host, target in [("seattle.craigslist.org", "/search/fuo?query=lamp&format=rss"),
                             ("vancouver.craigslist.org", "/search/sss?format=rss&query=x"),
                             ("www.craigslist.org", "/search/area/vancouver?cat=fuo&query=x&format=rss")]:
            answer = page(host, target)
            self.assertEqual(answer.status, 403, target)
            self.assertIn(today_craigslist.BLOCKED, answer.body)
        # The 2009 world still serves it.
        self.assertEqual(sitesim.build_page("seattle.craigslist.org", "/search/fuo?query=lamp&format=rss").status, 200)

    def test_a_moved_search_goes_to_the_main_host_with_its_options(self):
        answer = page("vancouver.craigslist.org", "/search/fuo?query=o%27neil+%26+co&srchType=T&hasPic=1")
        self.assertEqual(answer.status, 301)
        location = dict(h.split(": ", 1) for h in answer.headers)["Location"]
        self.assertEqual(location, "https://www.craigslist.org/search/area/vancouver"
                                   "?cat=fuo&query=o%27neil+%26+co&srchType=T&hasPic=1")
        moved = page(*split(location))
        self.assertEqual(moved.status, 200)
        self.assertEqual(answer.expect({}, DATE), moved.expect({}, DATE))
        # Only cities on craigslist.org move.
        self.assertFalse(today_craigslist.moved("toronto.craigslist.ca"))

    def test_text_in_every_language_in_utf8_declared_as_the_sites_do_and_latin1_in_2009(self):
        # Today: a term read in UTF-8, titles in French, Chinese and with an
        # emoji, the charset in the header and in the page.
        both, seen = sitesim.world_sites("2026"), set()
        for host, target in [("seattle.craigslist.org", "/search/fuo?query=zzzmany+caf%C3%A9"),
                             ("www.kijiji.ca", "/b-bikes/grand-montreal/zzzmany+caf%C3%A9/k0c644l80002")]:
            answer = sitesim.build_page(host, target, today=both)
            self.assertEqual((answer.status, answer.ctype), (200, "text/html; charset=utf-8"), host)
            self.assertIn('<meta charset="utf-8"', answer.body.lower())
            text = answer.raw().split(b"\r\n\r\n", 1)[1].decode("utf-8")
            self.assertIn("zzzmany caf\u00e9", text)
            shown = {title for title in ads.TODAY_TITLES if title in text}
            self.assertTrue(shown & {ads.TODAY_TITLES[1], ads.TODAY_TITLES[3]}, host)  # Chinese
            seen |= shown
        self.assertIn(ads.TODAY_TITLES[2], seen)  # the emoji's
        # A moved city's redirect carries the query's bytes as they came.
        moved = page("vancouver.craigslist.org", "/search/fuo?query=caf%C3%A9")
        self.assertTrue(dict(h.split(": ", 1) for h in moved.headers)["Location"].endswith("&query=caf%C3%A9"))
        # 2009: Latin-1 as it always was, the term read in it.
        answer = sitesim.build_page("seattle.craigslist.org", "/search/fuo?query=zzzmany+caf%E9&format=rss")
        self.assertEqual(answer.ctype, "application/rss+xml; charset=iso-8859-1")
        self.assertIn(b"zzzmany caf\xe9", answer.raw())
        self.assertFalse(any(title in answer.body for title in ads.TODAY_TITLES))

    def test_every_listed_ad_has_its_page(self):
        kinds = set()
        for host in ("seattle.craigslist.org", "vancouver.craigslist.org"):
            listing = page(host, "/search/sss?query=zzzmany")
            rows = listing.expect({}, DATE)
            self.assertEqual(len(rows), sitesim.MANY_COUNT)
            # Some ads without a price show "$0", which is no price.
            if listing.status == 200:
                self.assertIn('<div class="price">$0</div>', listing.body)
            self.assertFalse(any(row["description"].startswith("$0") for row in rows))
            for row in rows:
                ad = page(*split(row["link"]))
                kinds.add((split(row["link"])[0], ad.kind))
                if ad.kind == "removed":
                    self.assertEqual(ad.status, 404)
                    self.assertTrue(any(s in ad.body for s in today_craigslist.REMOVALS), row["link"])
                    self.assertTrue(ad.ad["expired"])
                else:
                    self.assertEqual(ad.status, 200)
                    self.assertIn('<section id="postingbody">', ad.body)
                    self.assertIn(ad.ad["text"], ad.body)
                    self.assertIn('datetime="%s' % ad.ad["date"], ad.body)
        self.assertEqual(kinds, {("seattle.craigslist.org", "posting"), ("seattle.craigslist.org", "removed"),
                                 ("www.craigslist.org", "posting"), ("www.craigslist.org", "removed")})
        # A link that names no ad is no page.
        self.assertEqual(page("www.craigslist.org", "/view/d/x/v00n1").status, 404)
        self.assertEqual(page("seattle.craigslist.org", "/sss/d/x/1.html").status, 404)


if __name__ == "__main__":
    unittest.main()
