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


def alert_args(kind, url=None):
    """(the options, the environment's additions) that send alerts to the
    address of kind (the address itself goes in VEMTRIX_ALERT_URL)."""
    extra = ["--alert-kind", kind] + (["--alert-chat", "-42"] if kind == "telegram" else [])
    return extra, {"VEMTRIX_ALERT_URL": url or KINDS[kind][0]}


def shown_text(kind, post):
    """The text the receiver of kind shows of a recorded POST: Slack's
    entities and Discord's backslash escapes read back."""
    if kind == "ntfy":
        return post["body"]
    body = json.loads(post["body"])
    text = body["content" if kind == "discord" else "text"]
    if kind == "slack":
        return text.replace("&lt;", "<").replace("&gt;", ">").replace("&amp;", "&")
    if kind == "discord":
        return re.sub(r"\\([!-/:-@\[-`{-~])", r"\1", text)
    return text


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
                extra, env = alert_args(kind)
                env = dict(self.env, **env)
                self.run_cli(*extra, env=env)  # the first run of a search without rows: nothing is sent
                self.assertEqual(self.control("/__sim/posts"), [])
                self.control("/__sim/publish?match=seattle")
                self.control("/__sim/cut?match=boston&percent=10")
                out, err = self.run_cli("--new-only", *extra, env=env)
                self.assertNotIn("alert not sent", err)
                posts = self.control("/__sim/posts")
                self.assertEqual(len(posts), 1, posts)
                post = posts[0]
                self.assertEqual((post["host"], post["path"], post["content_type"], post["tls"]),
                                 (url.split("/")[2], path, content_type, True))
                if kind != "ntfy":
                    body = json.loads(post["body"])
                    expected_keys = {"discord": {"content", "allowed_mentions"}, "slack": {"text", "mrkdwn"},
                                     "telegram": {"chat_id", "text"}}[kind]
                    self.assertEqual(set(body), expected_keys)
                    if kind == "telegram":
                        self.assertEqual(body["chat_id"], "-42")
                    if kind == "discord":
                        self.assertEqual(body["allowed_mentions"], {"parse": []})
                    if kind == "slack":
                        self.assertIs(body["mrkdwn"], False)
                text = shown_text(kind, post)
                cheaper = len(out.split("\n")) - 3
                self.assertTrue(text.startswith('Vemtrix: "watched": 2 new, %d cheaper\n\n' % cheaper), text)
                printed = [line.split("\t") for line in out.split("\n")[:-1]]
                for fields in printed[:10]:
                    self.assertIn("\n" + fields[4], text)  # every ad listed has its link
                if len(printed) > 10:
                    self.assertTrue(text.endswith("\n\nand %d more" % (len(printed) - 10)), text)
                self.assertIn(" (was ", text)

    def test_hostile_titles_reach_each_kind_as_words_and_links_off_the_sites_not_at_all(self):
        """A feed whose new ads' titles speak a chat's markup (a mention of
        everyone, links whose text is a Craigslist address) and whose first
        ad links off the sites: each kind's receiver shows the titles' words,
        reads no mention, link or formatting in them, and gets no link off
        the sites."""
        sys.path.insert(0, os.path.dirname(os.path.abspath(search.SIM)))
        from faults import MARKUP_TITLE, OFFSITE_LINK
        for kind in KINDS:
            with self.subTest(kind=kind):
                self.setUp()
                extra, env = alert_args(kind)
                env = dict(self.env, **env)
                self.run_cli(*extra, env=env)
                self.control("/__sim/publish?match=seattle")
                self.control("/__sim/publish?match=boston")
                self.control("/__sim/fault?mode=markup-title&match=seattle")
                self.control("/__sim/fault?mode=offsite-link&match=boston")
                out, err = self.run_cli("--new-only", *extra, env=env)
                self.assertNotIn("alert not sent", err)
                self.assertIn(OFFSITE_LINK, out)  # the ad is kept, its link as the site gave it
                posts = self.control("/__sim/posts")
                self.assertEqual(len(posts), 1, posts)
                text = shown_text(kind, posts[0])
                self.assertIn("\n\n" + MARKUP_TITLE, text)
                self.assertIn("\n(link not from the site)", text)
                self.assertNotIn("evil.example/phish.html", text)
                raw = posts[0]["body"] if kind == "ntfy" else json.loads(posts[0]["body"])[
                    "content" if kind == "discord" else "text"]
                if kind == "slack":
                    # Slack's mentions and links are "<...>": none is left.
                    self.assertNotIn("<", raw)
                    self.assertNotIn(">", raw)
                    self.assertIn("&lt;!channel&gt; @everyone", raw)
                if kind == "discord":
                    # Every Markdown and mention character is escaped.
                    unescaped = re.sub(r"\\[!-/:-@\[-`{-~]", "", raw)
                    for line in unescaped.split("\n"):
                        if not line.startswith("http://") and line != "(link not from the site)":
                            self.assertEqual(re.findall(r"[*_~`|<>\[\]()@#]", line), [], line)

    def test_a_refusing_server_leaves_the_watch_running_and_is_tried_once_more(self):
        url, _, _ = KINDS["ntfy"]
        self.control("/__sim/fault?mode=500&match=ntfy.sh")
        self.run_cli()
        self.control("/__sim/publish?match=seattle")  # news for the first run of the watch
        env = dict(self.env, VEMTRIX_CLI_MINUTE_MS="1000", VEMTRIX_ALERT_URL=url)
        out, err = self.run_cli("--alert-kind", "ntfy", "--repeat", "1", "--runs", "3", env=env)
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
        out, err = self.run_cli("--alert-kind", "slack", env=dict(env, VEMTRIX_ALERT_URL=url))
        self.assertIn("; alert not sent: certificate not trusted", self.summary(err))
        self.assertEqual(self.control("/__sim/posts"), [])

    def test_wrong_alert_options_are_usage_errors(self):
        """The address is taken from the environment only, never from the
        command line (where the process list shows it)."""
        env = {k: v for k, v in self.env.items() if k != "VEMTRIX_ALERT_URL"}
        for url, extra in ((None, ["--alert-kind", "ntfy"]), ("https://ntfy.sh/x", ["--alert-chat", "5"]),
                           ("https://ntfy.sh/x", ["--alert-url", "https://ntfy.sh/x", "--alert-kind", "ntfy"]),
                           ("ntfy.sh/x", ["--alert-kind", "ntfy"]),
                           ("https://ntfy.sh/x", ["--alert-kind", "pager"]),
                           ("https://api.telegram.org/bot1:a", ["--alert-kind", "telegram"])):
            run_env = dict(env, VEMTRIX_ALERT_URL=url) if url else env
            proc = subprocess.run([CLI, "search", "--vem", self.vem] + extra, capture_output=True, timeout=30,
                                  env=run_env)
            self.assertEqual(proc.returncode, 2, extra)
            self.assertIn(b"usage:", proc.stderr)


if __name__ == "__main__":
    unittest.main()
