#!/usr/bin/env python3
"""Price drops and alerts from the command line: a saved search run twice
against the site simulator, which publishes new ads and lowers prices between
the runs and takes the alerts over https (certificates of a CA made for the
test), recording each POST so its shape can be checked.
"""
import json
import os
import re
import subprocess
import sys
import unittest
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cli_search_test as search  # noqa: E402  (catalogs, the tool and the simulator)
import cli_watch_test as watch  # noqa: E402  (the saved search)

CLI = search.CLI
KINDS = {
    "ntfy": ("https://ntfy.sh/vemtrix-watch", "/vemtrix-watch", "text/plain; charset=utf-8"),
    "discord": ("https://discord.com/api/webhooks/1/abc", "/api/webhooks/1/abc", "application/json"),
    "slack": ("https://hooks.slack.com/services/T1/B2/c3", "/services/T1/B2/c3", "application/json"),
    "telegram": ("https://api.telegram.org/bot123:abc", "/bot123:abc/sendMessage", "application/json"),
}


class WatchedSearch(search.SimulatedSitesCase):
    """A simulator serving the sites over http and taking alerts over https,
    and a saved search to run against it."""
    CATALOG_FILES = search.CATALOGS
    CATALOG_FOLDER = "catalogs"
    TLS = True

    def setUp(self):
        self.control("/__sim/reset")
        self.vem = os.path.join(self.tmp.name, "watched.vem")
        with open(self.vem, "w", newline="") as f:
            f.write(watch.SAVED)

    def control(self, target):
        with urllib.request.urlopen("http://127.0.0.1:%d%s" % (self.port, target), timeout=30) as answer:
            return json.loads(answer.read())

    def run_cli(self, *extra, env=None):
        args = [CLI, "search", "--vem", self.vem, "--catalogs", self.catalogs, "--connect-to", self.connect_to,
                "--set", "DiscardSearches=0", "--no-retry-wait"] + list(extra)
        proc = subprocess.run(args, capture_output=True, timeout=120, env=env or self.env)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        return proc.stdout.decode("latin-1"), proc.stderr.decode("latin-1")

    def summary(self, err):
        return next(line for line in err.split("\n") if line.startswith("Search "))

    def second_run(self, *extra, env=None):
        """A first run, two new ads in Seattle and Boston's prices lowered, then
        the second run with --new-only: (printed lines, summary, cheaper count)."""
        self.run_cli(env=env)
        self.control("/__sim/publish?match=seattle")
        self.control("/__sim/cut?match=boston&percent=10")
        out, err = self.run_cli("--new-only", *extra, env=env)
        summary = self.summary(err)
        counts = re.match(r"Search complete: \d+ results, 2 new, (\d+) cheaper", summary)
        self.assertIsNotNone(counts, summary)
        return out.split("\n")[:-1], summary, int(counts.group(1))


class CliAlerts(WatchedSearch):
    def test_cheaper_ads_are_printed_marked_saved_and_counted(self):
        lines, summary, cheaper = self.second_run()
        self.assertGreater(cheaper, 0)
        self.assertEqual(len(lines), 2 + cheaper)
        new, dropped = lines[:2], lines[2:]
        for line in new:
            self.assertEqual(len(line.split("\t")), 7)
        for line in dropped:
            fields = line.split("\t")
            self.assertEqual(fields[2], "United States")  # Boston
            was = re.fullmatch(r"cheaper \(was (\d+)\)", fields[7])
            self.assertIsNotNone(was, line)
            now = int(re.search(r"\$(\d+)", fields[1]).group(1))
            self.assertEqual(now, int(was.group(1)) * 90 // 100)
        with open(self.vem, "rb") as f:
            saved = f.read().decode("latin-1")
        drops = re.search(r"\r\nPriceDrops: (.*)\r\n", saved)
        self.assertIsNotNone(drops)
        self.assertEqual(drops.group(1).count('","') + 1, 2 * cheaper)
        # The next run finds nothing cheaper: the file keeps the drops, and
        # nothing is printed again.
        out, err = self.run_cli("--new-only")
        self.assertEqual(out, "")
        self.assertRegex(self.summary(err), r"^Search complete: \d+ results, 0 new\n?$")
        with open(self.vem, "rb") as f:
            self.assertIn(drops.group(0).encode("latin-1"), f.read())

    def test_each_kind_of_address_gets_one_message_of_its_shape(self):
        for kind, (url, path, content_type) in KINDS.items():
            with self.subTest(kind=kind):
                self.setUp()
                extra = ["--alert-url", url, "--alert-kind", kind] + (["--alert-chat", "-42"] if kind == "telegram" else [])
                self.run_cli(*extra)  # the first run of a search without rows: nothing is sent
                self.assertEqual(self.control("/__sim/posts"), [])
                self.control("/__sim/publish?match=seattle")
                self.control("/__sim/cut?match=boston&percent=10")
                out, err = self.run_cli("--new-only", *extra)
                self.assertNotIn("alert not sent", err)
                posts = self.control("/__sim/posts")
                self.assertEqual(len(posts), 1, posts)
                post = posts[0]
                self.assertEqual((post["host"], post["path"], post["content_type"], post["tls"]),
                                 (url.split("/")[2], path, content_type, True))
                if kind == "ntfy":
                    text = post["body"]
                else:
                    body = json.loads(post["body"])
                    key = {"discord": "content", "slack": "text", "telegram": "text"}[kind]
                    expected_keys = {key, "chat_id"} if kind == "telegram" else {key}
                    self.assertEqual(set(body), expected_keys)
                    if kind == "telegram":
                        self.assertEqual(body["chat_id"], "-42")
                    text = body[key]
                cheaper = len(out.split("\n")) - 3
                self.assertTrue(text.startswith('Vemtrix: "watched": 2 new, %d cheaper\n\n' % cheaper), text)
                printed = [line.split("\t") for line in out.split("\n")[:-1]]
                for fields in printed[:10]:
                    self.assertIn("\n" + fields[4], text)  # every ad listed has its link
                if len(printed) > 10:
                    self.assertTrue(text.endswith("\n\nand %d more" % (len(printed) - 10)), text)
                self.assertIn(" (was ", text)

    def test_a_refusing_server_leaves_the_watch_running_and_is_tried_once_more(self):
        url, _, _ = KINDS["ntfy"]
        self.control("/__sim/fault?mode=500&match=ntfy.sh")
        self.run_cli()
        self.control("/__sim/publish?match=seattle")  # news for the first run of the watch
        env = dict(self.env, VEMTRIX_CLI_MINUTE_MS="1000")
        out, err = self.run_cli("--alert-url", url, "--alert-kind", "ntfy", "--repeat", "1", "--runs", "3", env=env)
        summaries = [l for l in err.split("\n") if l.startswith("Search ")]
        self.assertEqual(len(summaries), 3, err)
        self.assertEqual(summaries[0].split(": ", 1)[1].split(";")[0].split(", ")[1], "2 new")
        self.assertTrue(summaries[0].endswith("; alert not sent: the server answered 500"), summaries[0])
        self.assertTrue(summaries[1].endswith("; alert not sent: the server answered 500 (given up)"), summaries[1])
        self.assertNotIn("alert", summaries[2])
        posts = self.control("/__sim/posts")
        self.assertEqual([p["status"] for p in posts], [500, 500])  # the message and its one retry
        self.assertEqual(posts[0]["body"], posts[1]["body"])
        self.assertEqual(len(out.split("\n")[:-1]), 2)  # the watch went on and printed its news

    def test_an_untrusted_certificate_is_not_sent_to_and_says_so(self):
        env = {k: v for k, v in self.env.items() if k != "SSL_CERT_FILE"}
        url, _, _ = KINDS["slack"]
        self.run_cli(env=env)
        self.control("/__sim/publish?match=seattle")
        out, err = self.run_cli("--alert-url", url, "--alert-kind", "slack", env=env)
        self.assertIn("; alert not sent: certificate not trusted", self.summary(err))
        self.assertEqual(self.control("/__sim/posts"), [])

    def test_wrong_alert_options_are_usage_errors(self):
        for extra in (["--alert-url", "https://ntfy.sh/x"], ["--alert-kind", "ntfy"],
                      ["--alert-url", "ntfy.sh/x", "--alert-kind", "ntfy"],
                      ["--alert-url", "https://ntfy.sh/x", "--alert-kind", "pager"],
                      ["--alert-url", "https://api.telegram.org/bot1:a", "--alert-kind", "telegram"]):
            proc = subprocess.run([CLI, "search", "--vem", self.vem] + extra, capture_output=True, timeout=30)
            self.assertEqual(proc.returncode, 2, extra)
            self.assertIn(b"usage:", proc.stderr)


if __name__ == "__main__":
    unittest.main()
