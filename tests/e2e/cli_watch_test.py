#!/usr/bin/env python3
"""Watching a saved search from the command line: --new-only and --repeat
against the site simulator, which publishes new ads between two runs.

A minute of --repeat lasts VEMTRIX_CLI_MINUTE_MS here, so a repeat takes
seconds.
"""
import os
import re
import signal
import subprocess
import sys
import threading
import time
import unittest
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cli_search_test as search  # noqa: E402  (catalogs and the simulator)

CLI = search.CLI

SAVED = ("Vemtrix Saved Search\r\n"
         "CurrentSearchname: watched\r\n"
         "SearchTerms: lamp,desk\r\n"
         "CLcityList: http://seattle.craigslist.org/,http://boston.craigslist.org/\r\n"
         "KJcityList: http://toronto.kijiji.ca/\r\n"
         "BPcityList: \r\nDAcityList: \r\n"
         "CLsectionList: bik\r\n"
         "KJsectionList: 27\\b-furniture\r\n"
         "BPsectionList: \r\nDAsectionList: \r\n")
JOBS = 6  # two terms in two Craigslist cities and one Kijiji city, one section each


class StandardError:
    """A process's standard error, read line by line on a thread of its own."""

    def __init__(self, proc):
        self._lines, self._summary = [], threading.Event()
        self._thread = threading.Thread(target=self._read, args=(proc.stderr,), daemon=True)
        self._thread.start()

    def _read(self, stream):
        for line in stream:
            self._lines.append(line.decode("latin-1"))
            if line.startswith(b"Search "):
                self._summary.set()

    def first_summary(self):
        """The first run's summary line, once it has come."""
        assert self._summary.wait(120), "".join(self._lines)
        return next(l for l in self._lines if l.startswith("Search "))

    def lines(self):
        """Every line, once the stream has ended."""
        self._thread.join(120)
        return list(self._lines)


class CliWatch(search.SimulatedSitesCase):
    CATALOG_FILES = search.CATALOGS
    CATALOG_FOLDER = "catalogs"

    def setUp(self):
        self.control("/__sim/reset")
        self.vem = os.path.join(self.tmp.name, "watched.vem")
        with open(self.vem, "w", newline="") as f:
            f.write(SAVED)

    def control(self, target):
        with urllib.request.urlopen("http://127.0.0.1:%d%s" % (self.port, target), timeout=30) as answer:
            return answer.read()

    def args(self, *extra):
        return [CLI, "search", "--vem", self.vem, "--catalogs", self.catalogs, "--connect-to",
                "127.0.0.1:%d" % self.port, "--set", "DiscardSearches=0", "--no-retry-wait"] + list(extra)

    def start(self, args, env=None):
        """Starts the tool; its standard error is read as it comes."""
        proc = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
        return proc, StandardError(proc)

    def saved_links(self):
        with open(self.vem, "rb") as f:
            rows = [l for l in f.read().decode("latin-1").split("\r\n") if l.startswith("Result: ")]
        return [row.split('","')[4] for row in rows]

    def test_new_only_prints_just_what_the_run_added_and_saves_everything(self):
        first = subprocess.run(self.args(), capture_output=True, timeout=120)
        self.assertEqual(first.returncode, 0, first.stderr)
        before = first.stdout.decode("latin-1").split("\n")[:-2]
        self.assertGreater(len(before), 0)
        self.assertIn(b"Search complete: %d results, %d new\n" % (len(before), len(before)), first.stderr)

        self.control("/__sim/publish?match=seattle")  # one ad on each Seattle list
        second = subprocess.run(self.args("--new-only"), capture_output=True, timeout=120)
        self.assertEqual(second.returncode, 0, second.stderr)
        new = second.stdout.decode("latin-1").split("\n")
        self.assertEqual(new.pop(), "")  # ads only, no count line
        self.assertEqual(len(new), 2)
        for line in new:
            fields = line.split("\t")
            self.assertEqual((fields[2], fields[3], fields[6]), ("Seattle", "bicycles", "Yes"))
            self.assertNotIn(line, before)
        self.assertIn(b"Search complete: %d results, 2 new\n" % (len(before) + 2), second.stderr)
        self.assertEqual(len(self.saved_links()), len(before) + 2)

    def test_repeat_saves_and_prints_each_runs_new_ads_and_gives_the_last_runs_status(self):
        # Boston fails the first run (two jobs, five attempts each) and answers the second.
        self.control("/__sim/fault?mode=500&match=boston&count=10")
        env = dict(os.environ, VEMTRIX_CLI_MINUTE_MS="2500")
        proc, err = self.start(self.args("--repeat", "1", "--runs", "2"), env)
        first = re.fullmatch(r"Search complete: (\d+) results, (\d+) new; 2 of %d searches failed\n" % JOBS,
                             err.first_summary())
        self.assertIsNotNone(first)
        self.assertEqual(first.group(1), first.group(2))  # a first run finds only new ads
        self.control("/__sim/publish?match=toronto")  # during the wait
        out = proc.stdout.read()  # standard error is the reader thread's alone
        proc.wait(timeout=120)
        err = err.lines()
        self.assertEqual(proc.returncode, 0, "".join(err))  # the last run lost nothing

        failed = [l.strip() for l in err if l.startswith("  failed: ")]
        self.assertEqual(sorted(failed), ["failed: desk in bicycles in United States: server error 500",
                                          "failed: lamp in bicycles in United States: server error 500"])
        summaries = [l for l in err if l.startswith("Search ")]
        self.assertEqual(len(summaries), 2)

        printed = out.decode("latin-1").split("\n")[:-1]
        links = [line.split("\t")[4] for line in printed]
        second = printed[int(first.group(1)):]
        self.assertEqual(summaries[1], "Search complete: %d results, %d new\n" % (len(printed), len(second)))
        self.assertEqual(sum(1 for line in second if line.split("\t")[2] == "Toronto"), 2)
        self.assertTrue(all(line.split("\t")[2] in ("Toronto", "United States") for line in second))
        self.assertEqual(self.saved_links(), links)  # saved after each run, nothing printed twice

    def test_ctrl_c_during_the_wait_ends_the_watch_with_the_file_saved(self):
        proc, err = self.start(self.args("--repeat", "1440"))
        err.first_summary()
        proc.send_signal(signal.SIGINT)
        out = proc.stdout.read()
        proc.wait(timeout=30)
        self.assertEqual(proc.returncode, 0)
        self.assertEqual(len(self.saved_links()), out.count(b"\n"))
        self.assertGreater(len(self.saved_links()), 0)

    def test_ads_a_load_left_out_as_old_are_no_news_when_found_again(self):
        first = subprocess.run(self.args(), capture_output=True, timeout=120)
        self.assertEqual(first.returncode, 0, first.stderr)
        # Two of the saved ads (at least) are older than two months: a load
        # leaves them out, the next run finds them again on the sites.
        with open(self.vem, "rb") as f:
            lines = f.read().split(b"\r\n")
        results = [i for i, line in enumerate(lines) if line.startswith(b"Result: ")]
        for i in results[:2]:
            lines[i] = b'Result: "2001-01-01"' + lines[i][len(b'Result: "2001-01-01"'):]
        with open(self.vem, "wb") as f:
            f.write(b"\r\n".join(lines))

        args = [a for a in self.args("--new-only") if a != "DiscardSearches=0"]
        args.remove("--set")
        again = subprocess.run(args, capture_output=True, timeout=120)
        self.assertEqual(again.returncode, 0, again.stderr)
        loaded = re.search(rb"Loaded (\d+) results; (\d+) older than two months were left out.\n", again.stderr)
        self.assertIsNotNone(loaded, again.stderr)
        self.assertGreaterEqual(int(loaded.group(2)), 2)
        self.assertEqual(int(loaded.group(1)) + int(loaded.group(2)), len(results))
        self.assertEqual(again.stdout, b"")  # nothing new was published
        self.assertIn(b"Search complete: %d results, 0 new\n" % len(results), again.stderr)
        self.assertEqual(len(self.saved_links()), len(results))

    def removed_line(self):
        with open(self.vem, "rb") as f:
            found = re.search(rb"\r\nRemovedAds: ([^\r\n]*)\r\n", f.read())
        return found.group(1) if found else None

    def test_ads_a_watchs_deep_scan_found_removed_are_no_news_to_a_later_run(self):
        # Seattle's sofas in furniture: two of the ads the list shows are gone.
        with open(self.vem, "w", newline="") as f:
            f.write(SAVED.replace("lamp,desk", "sofa").replace(",http://boston.craigslist.org/", "")
                    .replace("CLsectionList: bik", "CLsectionList: fuo").replace("http://toronto.kijiji.ca/", "")
                    .replace("27\\b-furniture", ""))
        # Not watched, a deep scan's removed ads leave the file as it always was.
        plain = subprocess.run(self.args("--deep"), capture_output=True, timeout=300)
        self.assertEqual(plain.returncode, 0, plain.stderr)
        self.assertIsNone(self.removed_line())

        watch = subprocess.run(self.args("--repeat", "1", "--runs", "1", "--deep"), capture_output=True, timeout=300)
        self.assertEqual(watch.returncode, 0, watch.stderr)
        line = self.removed_line()
        self.assertIsNotNone(line, "the watch did not keep the removed ads")
        # Each link with the day it was found removed.
        fields = [field.decode("latin-1") for field in re.findall(rb'"([^"]+)"', line)]
        removed = fields[0::2]
        self.assertTrue(all(re.fullmatch(r"\d{4}-\d\d-\d\d", day) for day in fields[1::2]), line)
        self.assertEqual(len(removed), 2, line)
        self.assertFalse(set(removed) & set(self.saved_links()))  # still no results

        # The lists still show them: a later run takes none for new, and keeps them in the file.
        again = subprocess.run(self.args("--new-only"), capture_output=True, timeout=120)
        self.assertEqual(again.returncode, 0, again.stderr)
        self.assertEqual(again.stdout, b"")
        self.assertIn(b", 0 new\n", again.stderr)
        self.assertEqual(self.removed_line(), line)

    def test_a_saved_search_another_program_holds_is_neither_run_nor_written(self):
        import fcntl
        with open(self.vem, "a", newline="") as f:
            f.write('Result: "2026-12-01","Desk","Seattle","bicycles","http://seattle.craigslist.org/bik/1.html",""\r\n')
        with open(self.vem, "rb") as f:
            before = f.read()
        with open(self.vem, "rb") as held:
            fcntl.flock(held, fcntl.LOCK_EX)  # as a sync client or a virus scanner holds it
            proc = subprocess.run(self.args(), capture_output=True, timeout=120)
        self.assertEqual(proc.returncode, 1, proc.stderr)
        self.assertIn(b"Could not read " + self.vem.encode() + b": it is in use by another program", proc.stderr)
        self.assertNotIn(b"Search complete", proc.stderr)
        with open(self.vem, "rb") as f:
            self.assertEqual(f.read(), before)
        # Free again: it runs and is saved back with what it held.
        proc = subprocess.run(self.args(), capture_output=True, timeout=120)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertIn("http://seattle.craigslist.org/bik/1.html", self.saved_links())

    def test_the_unit_file_starts_the_watch_and_a_second_watch_of_the_file_is_refused(self):
        import shlex
        import shutil
        home = os.path.join(self.tmp.name, "home")
        folder = os.path.join(home, "Vemtrix")
        os.makedirs(folder, exist_ok=True)
        shutil.copy(os.path.abspath(CLI), os.path.join(folder, "vemtrix-cli"))
        for name in os.listdir(self.catalogs):
            shutil.copy(os.path.join(self.catalogs, name), folder)
        name = "weekly lamps"
        with open(os.path.join(folder, name + ".vem"), "w", newline="") as f:
            f.write(SAVED)
        with open("setup/watch/vemtrix-watch@.service") as f:
            unit = f.read()

        # systemd reads the unit without a word of complaint (no user manager
        # runs here, so it is checked, not started, by systemd).
        runtime = os.path.join(self.tmp.name, "runtime")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        instance = os.path.join(self.tmp.name, "vemtrix-watch@weekly\\x20lamps.service")
        with open(instance, "w") as f:
            f.write(unit)
        verify = subprocess.run(["systemd-analyze", "verify", "--user", instance], capture_output=True,
                                env=dict(os.environ, HOME=home, XDG_RUNTIME_DIR=runtime), timeout=120)
        self.assertEqual((verify.returncode, verify.stderr, verify.stdout), (0, b"", b""))

        # Its command, as systemd gives it (%h the home folder, %I the name),
        # output appended to the log it names, watches the search.
        def specifiers(text):
            return text.replace("%h", home).replace("%I", name)
        service = dict(line.split("=", 1) for line in unit.splitlines() if "=" in line and not line.startswith("#"))
        command = shlex.split(specifiers(service["ExecStart"])) + [
            "--connect-to", "127.0.0.1:%d" % self.port, "--no-retry-wait"]
        log = specifiers(service["StandardOutput"]).split(":", 1)[1]
        env = dict(os.environ, VEMTRIX_CLI_MINUTE_MS="600000")
        with open(log, "ab") as out:
            watch = subprocess.Popen(command, stdout=out, stderr=out, cwd=specifiers(service["WorkingDirectory"]),
                                     env=env)
        try:
            deadline = time.time() + 120
            while time.time() < deadline and b"Search complete" not in open(log, "rb").read():
                time.sleep(0.2)
            self.assertIn(b"Search complete", open(log, "rb").read())
            # A second watch of the same file is refused; the first goes on.
            second = subprocess.run(command, capture_output=True, env=env, timeout=120)
            self.assertEqual(second.returncode, 1, second.stderr)
            self.assertIn(("%s is watched by another Vemtrix" % os.path.join(folder, name + ".vem")).encode(),
                          second.stderr)
            self.assertIsNone(watch.poll())
            # systemd stops it with the unit's KillSignal: an exit it counts as success.
            watch.send_signal(getattr(signal, service["KillSignal"]))
            status = watch.wait(timeout=60)
        finally:
            if watch.poll() is None:
                watch.kill()
        self.assertIn(str(status), service["SuccessExitStatus"].split() + ["0"])
        self.assertFalse(os.path.exists(os.path.join(folder, name + ".vem.lock")))
        self.assertNotEqual(self.saved_links_of(os.path.join(folder, name + ".vem")), [])

    def saved_links_of(self, path):
        with open(path, "rb") as f:
            return [l for l in f.read().split(b"\r\n") if l.startswith(b"Result: ")]

    def test_a_search_is_saved_back_to_its_own_file_whatever_it_calls_itself(self):
        folder = os.path.dirname(self.vem)
        other = os.path.join(folder, "watched twin.vem")
        os.rename(self.vem, other)  # still "CurrentSearchname: watched" inside
        unrelated = "Vemtrix Saved Search\r\nCurrentSearchname: watched\r\nSearchTerms: sofa\r\n"
        with open(self.vem, "w", newline="") as f:
            f.write(unrelated)
        args = self.args()
        args[args.index(self.vem)] = other
        proc = subprocess.run(args, capture_output=True, timeout=120)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        with open(self.vem, newline="") as f:
            self.assertEqual(f.read(), unrelated)
        with open(other, "rb") as f:
            written = f.read()
        self.assertTrue(written.startswith(b"Vemtrix Saved Search\r\nCurrentSearchname: watched\r\n"))
        self.assertEqual(written.count(b"\r\nResult: "), proc.stdout.count(b"\n") - 1)

        # A file refused as no saved search leaves the folder as it was.
        refused = os.path.join(folder, "junk.vem")
        with open(refused, "wb") as f:
            f.write(b"watched\r\n\0binary\r\n")
        before = sorted(os.listdir(folder))
        args[args.index(other)] = refused
        proc = subprocess.run(args, capture_output=True, timeout=120)
        self.assertEqual(proc.returncode, 1)
        self.assertEqual(sorted(os.listdir(folder)), before)
        with open(self.vem, newline="") as f:
            self.assertEqual(f.read(), unrelated)

    def test_ctrl_c_during_a_run_saves_what_it_found_and_exits_130(self):
        self.control("/__sim/fault?mode=hang&match=boston")
        proc, err = self.start(self.args())
        # Seattle and Toronto answer; Boston's first job hangs.
        while not any("Seattle" in l for l in err._lines) or not any("United States" in l for l in err._lines):
            self.assertIsNone(proc.poll(), "".join(err._lines))
            time.sleep(0.1)
        time.sleep(1)
        proc.send_signal(signal.SIGINT)
        out = proc.stdout.read()
        proc.wait(timeout=30)
        lines = err.lines()
        self.assertEqual(proc.returncode, 130, "".join(lines))
        self.assertTrue(any(l.startswith("Search aborted: ") for l in lines), "".join(lines))
        self.assertEqual(len(self.saved_links()), out.count(b"\n") - 1)
        for line in lines:  # one whole line at a time
            self.assertRegex(line, r"^(\[search \d+\] |Get: |Search |  failed: )", line)

    def test_wrong_repeat_options_are_usage_errors(self):
        for extra in (["--runs", "2"], ["--repeat", "0"], ["--repeat", "1441"], ["--repeat", "5", "--runs", "x"]):
            proc = subprocess.run(self.args(*extra), capture_output=True, timeout=30)
            self.assertEqual(proc.returncode, 2, extra)
            self.assertIn(b"usage:", proc.stderr)


if __name__ == "__main__":
    unittest.main()
