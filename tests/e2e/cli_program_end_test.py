#!/usr/bin/env python3
"""Ctrl-C ends vemtrix-cli in the middle of every kind of work it does: a
search whose page hangs, a deep scan whose ad pages hang, an alert the server
holds unanswered. Each time the work stops, its threads end before the
program does, the search is saved, and the exit status is 130, within
seconds (each hang would last a minute). VEMTRIX_CLI may name a
sanitizer build of the tool: a report of the sanitizer fails the test.
"""
import json
import os
import signal
import subprocess
import sys
import time
import unittest
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cli_search_test as search  # noqa: E402  (catalogs, the tool and the simulator)
import cli_watch_test as watch  # noqa: E402  (the saved search)

CLI = search.CLI


class CliProgramEnd(search.SimulatedSitesCase):
    CATALOG_FILES = search.CATALOGS

    def setUp(self):
        self.control("/__sim/reset")
        self.vem = os.path.join(self.tmp.name, "ended.vem")
        with open(self.vem, "w", newline="") as f:
            f.write(watch.SAVED)

    def control(self, target):
        with urllib.request.urlopen("http://127.0.0.1:%d%s" % (self.port, target), timeout=30) as answer:
            return json.loads(answer.read())

    def interrupted(self, held, *extra, env=None):
        """Runs the saved search with extra, sends Ctrl-C once held() says a
        request hangs, and returns the tool's standard error."""
        args = [CLI, "search", "--vem", self.vem, "--catalogs", self.catalogs, "--connect-to", self.connect_to,
                "--set", "DiscardSearches=0", "--no-retry-wait"] + list(extra)
        proc = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                env=dict(self.env, **(env or {})))
        try:
            deadline = time.monotonic() + 60
            while not held() and proc.poll() is None and time.monotonic() < deadline:
                time.sleep(0.05)
            self.assertIsNone(proc.poll(), "the tool ended before a request hung")
            self.assertTrue(held(), "no request hung")
            time.sleep(0.3)
            proc.send_signal(signal.SIGINT)
            started = time.monotonic()
            out, err = proc.communicate(timeout=30)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
        err = err.decode("latin-1")
        self.assertNotIn("Sanitizer", err)
        self.assertEqual(proc.returncode, 130, err)
        # Well before the hang (a minute) would have ended on its own.
        self.assertLess(time.monotonic() - started, 20, err)
        with open(self.vem, "rb") as f:
            self.assertTrue(f.read().startswith(b"Vemtrix Saved Search\r\n"))
        return err

    def log_holds(self, text):
        return lambda: any(text in entry["raw"] for entry in self.control("/__sim/log"))

    def test_ctrl_c_during_a_search(self):
        self.control("/__sim/fault?mode=hang&match=boston&secs=60")
        self.interrupted(self.log_holds("Host: boston.craigslist.org"))

    def test_ctrl_c_during_a_deep_scan(self):
        self.control("/__sim/fault?mode=hang&match=.html&secs=60")
        self.interrupted(self.log_holds(".html HTTP/1.0"), "--deep")

    def test_the_automatic_deep_scan_at_the_end(self):
        """With AutoDeepScan on and no --deep, the tool ends while the scan's
        ad pages hang, or Ctrl-C ends it there: either way its threads end
        first."""
        self.control("/__sim/fault?mode=hang&match=.html&secs=60")
        args = [CLI, "search", "--vem", self.vem, "--catalogs", self.catalogs, "--connect-to", self.connect_to,
                "--set", "DiscardSearches=0", "--set", "AutoDeepScan=1", "--no-retry-wait"]
        proc = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=self.env)
        held = self.log_holds(".html HTTP/1.0")
        try:
            deadline = time.monotonic() + 60
            while proc.poll() is None and not held() and time.monotonic() < deadline:
                time.sleep(0.05)
            interrupted = proc.poll() is None
            if interrupted:
                time.sleep(0.3)
                proc.send_signal(signal.SIGINT)
            out, err = proc.communicate(timeout=30)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
        err = err.decode("latin-1")
        self.assertNotIn("Sanitizer", err)
        # The search's summary is out before the scan ends: a Ctrl-C then
        # stops the scan, whether the status tells it or not.
        self.assertIn(proc.returncode, (0, 130) if interrupted else (0,), err)

    def test_ctrl_c_during_an_alert(self):
        self.control("/__sim/fault?mode=hang&match=ntfy.sh&secs=60")
        err = self.interrupted(lambda: len(self.control("/__sim/posts")) > 0,
                               "--alert-kind", "ntfy", "--set", "AlertOnFirstRun=1",
                               env={"VEMTRIX_ALERT_URL": "http://ntfy.sh/ended"})
        self.assertIn("Sending alert...", err)


if __name__ == "__main__":
    unittest.main()
