#!/usr/bin/env python3
"""vemtrix-cli harvest-catalogs against the site simulator.

A whole harvest of the simulated world writes the nine catalog files byte for
byte as the simulator's own account of its world says (--expect-catalogs),
and the program's loader reads every one of them with rows. A page that keeps
failing ends the run with the step's fatal line and exit status 1; the files
of the steps before it are written, the later ones left as they were.
"""
import json
import os
import re
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request

CLI = os.environ.get("VEMTRIX_CLI", "build/native/vemtrix-cli")
SIM = os.environ.get("VEMTRIX_SITESIM", "tools/sitesim/sitesim.py")

# In the order the harvest writes them.
FILES = ["BPcitylist.csv", "BPsectlist.csv", "DAcitylist.csv", "DAsectlist.csv", "CLsectlist.csv",
         "CLstatelist.csv", "CLcitylist.csv", "KJsectlist.csv", "KJcitylist.csv"]
COMPLETE = (b"\r\n\r\nDownloads complete (scroll up to see them all)! You should be able to start "
            b"the program normally now.\r\n\r\n")


def read(path):
    with open(path, "rb") as f:
        return f.read()


class CliHarvest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.sim = subprocess.Popen([sys.executable, SIM, "--port", "0"], stdout=subprocess.PIPE)
        line = cls.sim.stdout.readline().decode()
        assert line.startswith("sitesim listening on "), line
        cls.port = int(line.split()[-1])
        cls.tmp = tempfile.TemporaryDirectory()
        cls.expected_dir = os.path.join(cls.tmp.name, "expected")
        subprocess.run([sys.executable, SIM, "--expect-catalogs", cls.expected_dir], check=True, timeout=60)
        cls.expected = {name: read(os.path.join(cls.expected_dir, name)) for name in FILES}

    @classmethod
    def tearDownClass(cls):
        cls.sim.terminate()
        cls.sim.wait(timeout=10)
        cls.tmp.cleanup()

    def control(self, path):
        with socket.create_connection(("127.0.0.1", self.port), timeout=10) as s:
            s.sendall(("GET %s HTTP/1.0\r\nHost: control\r\n\r\n" % path).encode())
            data = b""
            while True:
                chunk = s.recv(4096)
                if not chunk:
                    break
                data += chunk
        return data.split(b"\r\n\r\n", 1)[1]

    def setUp(self):
        self.control("/__sim/reset")

    def harvest(self, folder, *extra):
        return subprocess.run([CLI, "harvest-catalogs", "--dir", folder,
                               "--connect-to", "127.0.0.1:%d" % self.port] + list(extra),
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=240)

    def folder(self, name):
        path = os.path.join(self.tmp.name, name)
        os.makedirs(path)
        return path

    def test_whole_harvest_writes_the_simulated_world(self):
        folder = self.folder("whole")
        done = self.harvest(folder)
        self.assertEqual(done.returncode, 0, done.stderr.decode("latin-1"))
        log = done.stdout
        self.assertTrue(log.endswith(COMPLETE), log[-300:])
        for name in FILES:
            with self.subTest(file=name):
                self.assertEqual(read(os.path.join(folder, name)), self.expected[name])
        # Every site read as in 2009: the settings are none of the harvest's business.
        self.assertFalse(os.path.exists(os.path.join(folder, "vemtrix.ini")))

        # The program's loader finds rows in every table.
        listing = subprocess.run([CLI, "catalogs", "--dir", folder], stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, timeout=60, check=True)
        counts = {}
        for line in listing.stdout.decode("latin-1").split("\n"):
            parts = line.split("\t")
            if len(parts) == 2 and parts[0] in FILES:
                counts[parts[0]] = int(parts[1])
        self.assertEqual(sorted(counts), sorted(FILES))
        for name, count in counts.items():
            self.assertGreater(count, 0, name)

        # Progress as the dialog shows it, in step order; redirects logged with
        # a trailing "/", accented provinces folded, counts without separators.
        expected_lines = [
            b"Downloading backpage.com front page for city list\r\n  Found 13 city-specific subsites.\r\n"
            b"City data written to BPcitylist.csv\r\n\r\n",
            b"  Found 4 sections and 5 subsections.\r\nSection data written to BPsectlist.csv\r\n\r\n",
            b"  Found 7 cities in 4 states.\r\nCity data written to DAcitylist.csv\r\n\r\n",
            b"  Found 5 sections in 3 supersections.\r\nSection data written to DAsectlist.csv\r\n\r\n",
            b"Scanning 7/9: Resumes (All)\r\nScanning 8/9: For Sale (All)\r\n  Barter\r\n",
            b"\r\nAttempting to build state to URI table\r\n  Scanning 51 US states\r\n    1/51 Alabama...\r\n"
            b"      Found: http://bham.craigslist.org/ (Birmingham, Al)\r\n",
            b"    2/51 Alaska...\r\n      Alaska is not in use on Craigslist.\r\n",
            b"    8/51 Delaware...\r\n      Default city redirects to http://delaware.craigslist.org/\r\n",
            b"  Scanning 8 Australian states\r\n",
            b"Output written to CLstatelist.csv\r\n\r\n1/246: Andorra...\r\n  Andorra is not in use on Craigslist.\r\n",
            b"   Default city redirects to http://jamaica.craigslist.org/\r\n",
            b"246/246: Zimbabwe...\r\n\r\nDone\r\nOutput written to CLcitylist.csv\r\n",
            b"Buy And Sell (10/buy-and-sell)\r\n  Furniture (27/furniture)\r\n",
            b"Processing Kijiji City Data\r\nCanada\r\n  Ontario\r\n    Toronto (GTA) (http://toronto.kijiji.ca)\r\n",
            b"  Quebec\r\n    Montreal (http://montreal.kijiji.ca)\r\n",
            b"United States (Found 3 states)\r\n  California\r\n",
        ]
        position = 0
        for expected in expected_lines:
            found = log.find(expected)
            self.assertGreaterEqual(found, position, expected)
            position = found

    def test_a_plain_http_answer_cannot_plant_a_city_the_program_then_trusts(self):
        """Anyone on the path of the geography pages (plain http) answers them
        with lookalike cities listed first: the files are the world's own,
        the log names each city left out, and a link on the planted domain
        is refused afterwards."""
        folder = self.folder("planted")
        self.control("/__sim/fault?mode=planted-city&match=geo.craigslist.org")
        done = self.harvest(folder)
        self.assertEqual(done.returncode, 0, done.stderr.decode("latin-1"))
        for name in FILES:
            with self.subTest(file=name):
                self.assertEqual(read(os.path.join(folder, name)), self.expected[name])
                self.assertNotIn(b"planted", read(os.path.join(folder, name)))
        for host in (b"planted.craigslist.tk", b"planted.craigslist.org.attacker.example"):
            self.assertIn(b"   Left out, not on a Craigslist domain: http://" + host + b"/\r\n", done.stdout)
        self.control("/__sim/reset")
        for link in ("http://planted.craigslist.tk/fuo/1234567890.html",
                     "http://planted.craigslist.org.attacker.example/fuo/1234567890.html"):
            proc = subprocess.run([CLI, "deep", "--link", link, "--catalogs", folder,
                                   "--connect-to", "127.0.0.1:%d" % self.port, "--no-retry-wait"],
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
            self.assertEqual(proc.returncode, 3, link)
            self.assertIn(b"not the site's own address", proc.stderr)
        self.assertEqual(json.loads(self.control("/__sim/log")), [])

    def test_a_page_that_keeps_failing_ends_the_run_and_keeps_earlier_files(self):
        folder = self.folder("failing")
        with open(os.path.join(folder, "KJcitylist.csv"), "wb") as f:
            f.write(b'"Country","State","City","URL"\r\n"Canada","Ontario","Old","http://old.kijiji.ca"\r\n')
        self.control("/__sim/fault?mode=500&match=toronto.craigslist.ca")
        done = self.harvest(folder, "--no-retry-wait")
        self.assertEqual(done.returncode, 1)
        self.assertTrue(done.stdout.endswith(
            b"\r\n  Could not download http://toronto.craigslist.ca/ccc/\r\n"
            b"  Fatal Error: Internet connection problems -- aborting.\r\n\r\n"), done.stdout[-300:])
        self.assertIn(b"[Exit (Try Later)]", done.stderr)
        # Six attempts (from the start, beside the other sites' first pages), then
        # nothing of the later steps was asked for.
        log = json.loads(self.control("/__sim/log"))
        targets = [entry["raw"].split(" ")[1] for entry in log]
        self.assertEqual(targets.count("/ccc/"), 6)
        self.assertNotIn("/eee/", targets)
        self.assertEqual([target for target in targets if target.startswith("/iso/")], [])
        for name in FILES[:4]:
            self.assertEqual(read(os.path.join(folder, name)), self.expected[name], name)
        for name in FILES[4:8]:
            self.assertFalse(os.path.exists(os.path.join(folder, name)), name)
        self.assertIn(b"http://old.kijiji.ca", read(os.path.join(folder, "KJcitylist.csv")))

    def test_kijiji_failure_has_its_own_fatal_line(self):
        folder = self.folder("kijiji")
        self.control("/__sim/fault?mode=close&match=www.kijiji.com")
        done = self.harvest(folder, "--no-retry-wait")
        self.assertEqual(done.returncode, 1)
        self.assertTrue(done.stdout.endswith(
            b"United States\r\n\r\n  Could not download http://www.kijiji.com/\r\n"
            b"Fatal Error: Internet connection problems -- aborting.\r\n\r\n"), done.stdout[-300:])
        for name in FILES[:8]:
            self.assertEqual(read(os.path.join(folder, name)), self.expected[name], name)
        self.assertFalse(os.path.exists(os.path.join(folder, "KJcitylist.csv")))

    def test_dir_is_required(self):
        done = subprocess.run([CLI, "harvest-catalogs"], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=60)
        self.assertEqual(done.returncode, 2)
        self.assertEqual(done.stdout, b"")


class TodayWorld(unittest.TestCase):
    """A simulator of the world of today (WORLD) over https with a CA the
    test trusts, the files it says a download gives, and the domains whose
    names do not resolve there."""
    WORLD = []

    @classmethod
    def setUpClass(cls):
        sys.path.insert(0, os.path.dirname(os.path.abspath(SIM)))
        import tls_ca
        cls.tmp = tempfile.TemporaryDirectory()
        ca, cert, key = tls_ca.make_site_world(os.path.join(cls.tmp.name, "tls"))
        cls.env = dict(os.environ, SSL_CERT_FILE=ca)
        world = cls.WORLD
        cls.sim = subprocess.Popen([sys.executable, SIM, "--port", "0", "--tls-port", "0", "--tls-cert", cert,
                                    "--tls-key", key] + world, stdout=subprocess.PIPE)
        cls.port = int(cls.sim.stdout.readline().decode().split()[-1])
        cls.tls_port = int(cls.sim.stdout.readline().decode().split()[-1])
        cls.expected_dir = os.path.join(cls.tmp.name, "expected")
        subprocess.run([sys.executable, SIM, "--expect-catalogs", cls.expected_dir] + world, check=True, timeout=60)
        cls.gone = subprocess.run([sys.executable, SIM, "--gone-domains"] + world, check=True, timeout=60,
                                  stdout=subprocess.PIPE).stdout.decode().strip()

    @classmethod
    def tearDownClass(cls):
        cls.sim.terminate()
        cls.sim.wait(timeout=10)
        cls.tmp.cleanup()

    def control(self, path):
        request = urllib.request.Request("http://127.0.0.1:%d%s" % (self.port, path), headers={"Host": "control"})
        with urllib.request.urlopen(request, timeout=10) as answer:
            return answer.read()


class TodayCraigslistHarvest(TodayWorld):
    """A world where Craigslist is as it is today: its 2009 pages are gone,
    its reference lists answer over https; Backpage and Daype are gone (their
    names do not resolve), Kijiji is as in 2009. The Craigslist files come
    from the lists, the gone sites' hold their header line only, and the
    folder's settings switch Craigslist to 2026 with a browser's user agent
    and name the gone sites, which are no longer searched."""
    WORLD = ["--world", "2026", "--world-sites", "craigslist"]

    def test_craigslist_catalogs_come_from_the_reference_lists(self):
        folder = os.path.join(self.tmp.name, "today")
        done = subprocess.run([CLI, "harvest-catalogs", "--dir", folder, "--no-retry-wait",
                               "--connect-to", "127.0.0.1:%d,%d" % (self.port, self.tls_port), "--unresolved", self.gone],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=240, env=self.env)
        self.assertEqual(done.returncode, 0, done.stdout[-600:] + done.stderr)
        log = done.stdout
        self.assertTrue(log.endswith(COMPLETE), log[-300:])
        for name in FILES:
            with self.subTest(file=name):
                self.assertEqual(read(os.path.join(folder, name)), read(os.path.join(self.expected_dir, name)))
        cities = read(os.path.join(folder, "CLcitylist.csv"))
        self.assertIn(b'"North America","US","United States","CA","SF bay area","https://sfbay.craigslist.org/"\r\n',
                      cities)
        # The list's UTF-8 is read as text; a file whose text fits Windows-1252 is written in it.
        self.assertIn(b'"Europe","CH","Switzerland","","z\xfcrich","https://zurich.craigslist.org/"\r\n', cities)
        self.assertIn(b'"sss","bik","bicycles - by owner"\r\n', read(os.path.join(folder, "CLsectlist.csv")))
        # The log says which source was read.
        for expected in [b"\r\n  Could not download http://toronto.craigslist.ca/ccc/\r\n"
                         b"  Craigslist's 2009 pages do not answer: reading its reference lists instead.\r\n\r\n"
                         b"Reading https://reference.craigslist.org/Categories\r\nScanning 1/9: Community (All)\r\n",
                         b"\r\nReading https://reference.craigslist.org/Areas\r\n",
                         b"  Found 35 areas in 11 countries.\r\nAustralia\r\n   sydney, NSW at https://sydney.craigslist.org/\r\n",
                         b"Output written to CLcitylist.csv\r\nCraigslist will be read as it is today (2026).\r\n"]:
            self.assertIn(expected, log)
        self.assertNotIn(b"Fatal Error", log)
        self.assertEqual(self.gone, "backpage.com,daype.com")
        self.assertEqual(read(os.path.join(folder, "BPcitylist.csv")),
                         b'"Country","StateCode","StateName","CityName","CityURL"\r\n')
        self.assertIn(b"Downloading backpage.com front page for city list\r\n\r\n"
                      b"  Could not download http://www.backpage.com/\r\n"
                      b"backpage.com does not answer any more: its cities and sections are left empty and it will "
                      b"not be searched.\r\n\r\n", log)
        self.assertIn(b"daype.com does not answer any more", log)
        with open(os.path.join(folder, "vemtrix.ini"), "rb") as f:
            settings = f.read()
        self.assertIn(b"\r\nCLLayout: 2026\r\n", settings)
        self.assertIn(b"\r\nSearchBackpage: 0\r\nSearchDaype: 0\r\n", settings)
        self.assertIn(b"\r\nGoneSites: BP,DA\r\n", settings)
        # The program's start-up takes the gone sites' empty files as present.
        listing = subprocess.run([CLI, "catalogs", "--dir", folder], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                 timeout=60, check=True)
        self.assertIn(b"BPcitylist.csv\t0\n", listing.stdout)
        self.assertNotIn(b"KJLayout", settings)
        self.assertIn(b"\r\nUserAgent: Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
                      b"Chrome/146.0.0.0 Safari/537.36\r\n", settings)

        # A second download keeps a user agent the user chose.
        with open(os.path.join(folder, "vemtrix.ini"), "wb") as f:
            f.write(b"UserAgent: MyBrowser/1.0\r\nSearchBackpage: 1\r\n")
        again = subprocess.run([CLI, "harvest-catalogs", "--dir", folder, "--no-retry-wait",
                                "--connect-to", "127.0.0.1:%d,%d" % (self.port, self.tls_port), "--unresolved", self.gone],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=240, env=self.env)
        self.assertEqual(again.returncode, 0)
        with open(os.path.join(folder, "vemtrix.ini"), "rb") as f:
            settings = f.read()
        self.assertIn(b"\r\nCLLayout: 2026\r\n", settings)
        self.assertIn(b"\r\nUserAgent: MyBrowser/1.0\r\n", settings)
        self.assertIn(b"\r\nSearchBackpage: 0\r\n", settings)

    def test_a_site_that_moved_costs_no_retries_of_its_page_of_2009(self):
        """With the retries' waits a new user has: the reference list, asked
        beside the first section page of 2009, answers as the site's, so that
        page is not asked again; the other sites (as in 2009 here) answer at
        once, and the files are those of the world."""
        folder = os.path.join(self.tmp.name, "moved")
        self.control("/__sim/reset")
        started = time.monotonic()
        done = subprocess.run([CLI, "harvest-catalogs", "--dir", folder,
                               "--connect-to", "127.0.0.1:%d,%d" % (self.port, self.tls_port)],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=240, env=self.env)
        took = time.monotonic() - started
        self.assertEqual(done.returncode, 0, done.stdout[-600:] + done.stderr)
        self.assertIn(b"\r\n  Could not download http://toronto.craigslist.ca/ccc/\r\n"
                      b"  Craigslist's 2009 pages do not answer: reading its reference lists instead.\r\n", done.stdout)
        log = json.loads(self.control("/__sim/log"))
        asked = [entry["raw"].split("\r\n", 1)[0] for entry in log
                 if "\r\nHost: toronto.craigslist.ca" in entry["raw"]]
        self.assertLess(len(asked), 2, asked)
        self.assertLess(took, 20, "a page of 2009 waited out its retries (%.1f s)" % took)
        for name in ("CLsectlist.csv", "CLcitylist.csv", "KJcitylist.csv"):
            with self.subTest(file=name):
                self.assertEqual(read(os.path.join(folder, name)), read(os.path.join(self.expected_dir, name)))


class TodayWebHarvest(TodayWorld):
    """The whole web of today: Kijiji too is as it is today, with a tree of
    the real site's size. The download writes files to search with at once
    (Kijiji's top categories and provinces) and goes on walking the filters
    down at the site's default pace, both trees at once; stopped half-way
    and started again, the walk goes on where it stopped, and its files are
    those a whole walk gives."""
    WORLD = ["--world", "2026"]
    # The walk as it was asked one page for every top category, child
    # category, province and region, and the root page: 1 + 8 + 107 + 11 + 110.
    TREE_BY_TREE_PAGES = 237

    def test_kijiji_catalogs_come_from_the_filters_first_the_top_level_then_the_walk(self):
        folder = os.path.join(self.tmp.name, "web")
        command = [CLI, "harvest-catalogs", "--dir", folder, "--no-retry-wait",
                   "--connect-to", "127.0.0.1:%d,%d" % (self.port, self.tls_port), "--unresolved", self.gone]
        started = time.monotonic()
        proc = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=self.env)
        try:
            log = b""
            while not log.endswith(COMPLETE):
                chunk = proc.stdout.read1(65536)
                self.assertTrue(chunk, log[-600:])
                log += chunk
            searchable = time.monotonic() - started
            self.assertLess(searchable, 30, "files to search with after %.1f s" % searchable)
            # What the root page gives: the 8 top categories and the 11 provinces, each by its own address.
            sections = read(os.path.join(folder, "KJsectlist.csv")).split(b"\r\n")[1:-1]
            cities = read(os.path.join(folder, "KJcitylist.csv")).split(b"\r\n")[1:-1]
            self.assertEqual(len(sections), 8)
            self.assertIn(b'"Buy & Sell","10","buy-sell","Buy & Sell"', sections)
            self.assertEqual(len(cities), 11)
            self.assertIn(b'"Canada","Ontario","Ontario","https://www.kijiji.ca/b-ontario/l9004"', cities)
            self.assertIn(b"\r\n  Could not download http://losangeles.kijiji.com/\r\nKijiji's 2009 pages do not answer: "
                          b"reading the filters of its search pages instead.\r\n\r\nReading https://www.kijiji.ca/b-canada/l0\r\n",
                          log)
            # The walk goes on at the default pace (2.5 s a page): a few pages, then the program is closed.
            progress = b""
            while progress.count(b"Kijiji's sections and cities") < 3:
                chunk = proc.stderr.read1(4096)
                self.assertTrue(chunk, progress)
                progress += chunk
            self.assertRegex(progress, rb"Kijiji's sections and cities: 2 of \d+ pages\n")
            with open(os.path.join(folder, "vemtrix.ini"), "rb") as f:
                self.assertIn(b"\r\nCLLayout: 2026\r\nKJLayout: 2026\r\nGoneSites: BP,DA\r\n", f.read())
        finally:
            proc.kill()
            proc.wait(timeout=30)
            proc.stdout.close()
            proc.stderr.close()
        self.assertTrue(os.path.exists(os.path.join(folder, "KJwalk.txt")))
        # Started again (quicker, so the test does not wait the whole walk out), it goes on.
        with open(os.path.join(folder, "vemtrix.ini"), "ab") as f:
            f.write(b"KijijiPaceMs: 5\r\n")
        again = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=240, env=self.env)
        self.assertEqual(again.returncode, 0, again.stderr[-600:])
        lines = again.stderr.decode().splitlines()
        self.assertNotIn("[Grabbing BP Cities]", lines)  # no new download
        self.assertEqual(lines[0], "Going on with the walk of an earlier download")
        first = int(re.match(r"Kijiji's sections and cities: (\d+) of", lines[1]).group(1))
        self.assertGreaterEqual(first, 4)
        last = re.fullmatch(r"Kijiji's sections and cities: (\d+) of (\d+) pages", lines[-1])
        self.assertEqual(last.group(1), last.group(2))
        # The pages both trees at once take: a page for each node of the longer
        # list of first- and second-level nodes (11 + 110), and the root page.
        self.assertEqual(int(last.group(1)), 1 + 11 + 110)
        self.assertLess(int(last.group(1)), self.TREE_BY_TREE_PAGES * 0.52)
        self.assertFalse(os.path.exists(os.path.join(folder, "KJwalk.txt")))
        for name in FILES:
            with self.subTest(file=name):
                self.assertEqual(read(os.path.join(folder, name)), read(os.path.join(self.expected_dir, name)))
        # The names as the site writes them, accents whole (they fit Windows-1252: written in it).
        self.assertIn('"Canada","Qu\u00e9bec",'.encode("cp1252"), read(os.path.join(folder, "KJcitylist.csv")))

        # A search naming a province whose row the walk replaced by the places
        # below it (as a saved search of the first minutes would) searches those places.
        rows = [line[1:-1].split(b'","') for line in read(os.path.join(folder, "KJcitylist.csv")).split(b"\r\n")[1:-1]]
        below = sorted(row[3].decode().rsplit("/l", 1)[1] for row in rows if row[1] == b"Prince Edward Island")
        self.assertGreater(len(below), 1)
        self.control("/__sim/reset")
        search = subprocess.run([CLI, "search", "--terms", "lamp", "--cities", "https://www.kijiji.ca/b-prince-edward-island/l9011",
                                 "--sections", "KJ:10\\buy-sell", "--catalogs", folder,
                                 "--connect-to", "127.0.0.1:%d,%d" % (self.port, self.tls_port)],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120, env=self.env)
        self.assertEqual(search.returncode, 0, search.stderr[-600:])
        asked = sorted(re.search(r"l(\d+)(?:\?| )", entry["raw"]).group(1) for entry in json.loads(self.control("/__sim/log"))
                       if entry.get("tls") and entry["raw"].startswith("GET /b-buy-sell/"))
        self.assertEqual(asked, below)


if __name__ == "__main__":
    unittest.main()
