#!/usr/bin/env python3
"""Alerts by mail from the command line: a saved search run twice against the
site simulator, the second run's news mailed to a real SMTP server on
loopback (Debian's python3-aiosmtpd, mail_server.py) with STARTTLS or TLS and
AUTH, its certificate from a CA made for the test.
"""
import email
import email.policy
import glob
import json
import os
import socket
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cli_alerts_test as alerts  # noqa: E402
import cli_search_test as search  # noqa: E402

SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "mail_server.py")
USER, PASSWORD = "watcher@example.net", "s3cret pass"


def python_with_aiosmtpd():
    for python in (sys.executable, "/usr/bin/python3"):
        if os.path.exists(python) and subprocess.run([python, "-c", "import aiosmtpd"],
                                                     capture_output=True).returncode == 0:
            return python
    return None


def free_port():
    with socket.socket() as sock:
        sock.bind(("127.0.0.1", 0))
        return sock.getsockname()[1]


class CliMail(alerts.WatchedSearch):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.python = python_with_aiosmtpd()
        if cls.python is None:
            raise unittest.SkipTest("python3-aiosmtpd is not installed (scripts/setup.sh installs it)")
        sys.path.insert(0, os.path.dirname(os.path.abspath(search.SIM)))
        import tls_ca
        folder = os.path.join(cls.tmp.name, "tls")
        cls.cert, cls.key = tls_ca.issue(folder, "mail", ["localhost", "127.0.0.1"])
        cls.servers = []

    @classmethod
    def tearDownClass(cls):
        for server in cls.servers:
            server.kill()
            server.wait(timeout=10)
        super().tearDownClass()

    def start_server(self, mode):
        """A mail server ("starttls" or "tls"): (its port, the folder of the mails it gets)."""
        folder = os.path.join(self.tmp.name, "mails-%d" % len(self.servers))
        os.makedirs(folder)
        port = free_port()
        server = subprocess.Popen([self.python, SERVER, mode, str(port), self.cert, self.key, folder, USER,
                                   PASSWORD], stdout=subprocess.PIPE)
        self.servers.append(server)
        self.assertEqual(server.stdout.readline().strip(), b"ready")
        return port, folder

    def mails(self, folder):
        result = []
        for name in sorted(glob.glob(os.path.join(folder, "*.json"))):
            with open(name) as f:
                result.append(json.load(f))
        return result

    def mail_run(self, port, *extra, password=PASSWORD):
        env = dict(self.env, VEMTRIX_SMTP_PASSWORD=password)
        self.run_cli(env=env)
        self.control("/__sim/publish?match=seattle")
        return self.run_cli("--new-only", "--mail-to", "me@example.org", "--smtp", "localhost:%d" % port, "--smtp-user", USER,
                            *extra, env=env)

    def test_starttls_and_auth_deliver_the_message_as_a_mail(self):
        for mode, flag in (("starttls", "--smtp-starttls"), ("tls", "--smtp-tls")):
            with self.subTest(mode=mode):
                self.setUp()
                port, folder = self.start_server(mode)
                out, err = self.mail_run(port, flag)
                self.assertNotIn("alert not sent", err)
                mails = self.mails(folder)
                self.assertEqual(len(mails), 1, err)
                mail = mails[0]
                self.assertEqual((mail["from"], mail["to"]), (USER, ["me@example.org"]))
                if mode == "starttls":  # (a server of TLS from the start takes nothing else)
                    self.assertTrue(mail["tls"])
                self.assertIn('\r\nSubject: Vemtrix: "watched": 2 new\r\n', mail["data"])
                self.assertIn("\r\nContent-Type: text/plain; charset=utf-8\r\n", mail["data"])
                for line in out.split("\n")[:-1]:
                    self.assertIn("\r\n" + line.split("\t")[4] + "\r\n", mail["data"])

    def test_a_link_of_3000_bytes_arrives_whole_through_a_server_that_holds_to_the_line_limit(self):
        """The server refuses a mail with a line over SMTP's 1,000 bytes
        ("500 Line too long"): the body goes quoted-printable and arrives
        whole, the 3,000-byte link in it."""
        port, folder = self.start_server("starttls")
        env = dict(self.env, VEMTRIX_SMTP_PASSWORD=PASSWORD)
        self.run_cli(env=env)
        self.control("/__sim/publish?match=seattle")
        self.control("/__sim/fault?mode=long-link&match=seattle")
        out, err = self.run_cli("--new-only", "--mail-to", "me@example.org", "--smtp", "localhost:%d" % port,
                                "--smtp-user", USER, "--smtp-starttls", env=env)
        self.assertNotIn("alert not sent", err)
        links = [line.split("\t")[4] for line in out.split("\n")[:-1]]
        long_links = [link for link in links if len(link) == 3000]
        self.assertTrue(long_links, links)  # the new ad of each term
        mails = self.mails(folder)
        self.assertEqual(len(mails), 1, err)
        data = mails[0]["data"]
        self.assertTrue(all(len(line) <= 998 for line in data.split("\r\n")))
        message = email.message_from_string(data, policy=email.policy.default)
        self.assertEqual(message["Content-Transfer-Encoding"], "quoted-printable")
        body = message.get_content()
        for link in long_links:
            self.assertIn(link, body.splitlines())
        self.assertTrue(body.startswith('Vemtrix: "watched": '), body[:200])

    def test_a_refused_login_and_a_plain_connection_send_nothing_and_say_why(self):
        port, folder = self.start_server("starttls")
        out, err = self.mail_run(port, "--smtp-starttls", password="wrong")
        self.assertIn("; alert not sent: mail: the server refused the login (535)", err)
        self.setUp()
        out, err = self.mail_run(port)  # no STARTTLS: the password is not sent
        self.assertIn("; alert not sent: mail: no secure connection for the password", err)
        self.assertEqual(self.mails(folder), [])

    def test_wrong_mail_options_are_usage_errors(self):
        env = {k: v for k, v in self.env.items() if k != "VEMTRIX_SMTP_PASSWORD"}
        for extra in (["--smtp", "localhost:25"], ["--mail-to", "me@example.org"],
                      ["--mail-to", "me@example.org", "--smtp", "x:25", "--smtp-tls", "--smtp-starttls"],
                      ["--mail-to", "me@example.org", "--smtp", "x:25", "--smtp-user", "u"]):
            proc = subprocess.run([search.CLI, "search", "--vem", self.vem] + extra, capture_output=True,
                                  timeout=30, env=env)
            self.assertEqual(proc.returncode, 2, extra)
            self.assertIn(b"usage:", proc.stderr)


if __name__ == "__main__":
    unittest.main()
