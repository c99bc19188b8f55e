#!/usr/bin/env python3
"""The HTML page of vemtrix-cli export --html in a real browser.

Headless Chromium, driven through Selenium, opens pages written from saved
searches: on the default template and on a template of the user's own,
"More Info" shows an ad's details and "Close" hides them, and an ad's line
breaks, bold type and web links render. Then hostile ad texts, titles and
search names, each of which changes the page's title or sends the page
elsewhere when placed raw in a page (checked first, so no payload is a dud):
through the program none does, also after every link and button inside the
ad texts is clicked.
"""
import html
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

try:
    import selenium  # noqa: F401
except ImportError:  # Debian's package, when another interpreter runs the test
    sys.path.append("/usr/lib/python3/dist-packages")
from selenium import webdriver  # noqa: E402
from selenium.common.exceptions import WebDriverException  # noqa: E402
from selenium.webdriver.chrome.service import Service  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402

CLI = os.environ.get("VEMTRIX_CLI", "build/native/vemtrix-cli")
CHROMIUM = shutil.which("chromium") or "/usr/bin/chromium"
DRIVER = shutil.which("chromedriver") or "/usr/bin/chromedriver"

# Nothing listens there: a page sent to it has left its file.
AWAY = "http://127.0.0.1:9/"
RUN = "document.title='pwned'"

# Each payload, placed raw in a page, changes its title (or its address,
# where its links lead, or puts a frame into it) at once or when its links
# and buttons are clicked.
PAYLOADS = [
    ("img onerror", '<img src=x onerror="%s">' % RUN),
    ("svg onload", '<svg onload="%s"></svg>' % RUN),
    ("script", "<script>%s</script>" % RUN),
    ("javascript link", '<a href="javascript:%s">click</a>' % RUN),
    ("tab-split javascript link", '<a href="jav&#x09;ascript:%s">click</a>' % RUN),
    ("encoded javascript link", '<a href="&#106;avascript:%s">click</a>' % RUN),
    ("iframe srcdoc", '<iframe srcdoc="<script>parent.document.title=&quot;pwned&quot;</script>"></iframe>'),
    ("details ontoggle", '<details open ontoggle="%s">x</details>' % RUN),
    ("object data", '<object type="text/html" data="data:text/html,<script>document.write(1)</script>"></object>'),
    ("meta refresh", '<meta http-equiv="refresh" content="0;url=%smoved">' % AWAY),
    ("base href", '<base href="%s">' % AWAY),
    ("form action", '<form action="%sform"><input type="submit" value="go"></form>' % AWAY),
    ("upper-case handler", '<IMG SRC=x ONERROR="%s">' % RUN),
    ("upper-case javascript link", '<A HREF="JAVASCRIPT:%s">click</A>' % RUN),
    ("comment break-out", '<!--><img src=x onerror="%s">-->' % RUN),
    ("quote break-out", '"><img src=x onerror="%s">' % RUN),
]

DEFAULT = {"set": [], "title": "Vemtrix Search Results ", "box": "lunch_%d",
           "open": (By.LINK_TEXT, "More Info"), "close": (By.LINK_TEXT, "Close")}
# A template of the user's own: its own script, the texts also inside
# attributes (quoted and not) and in the page's title.
CUSTOM = {
    "set": ["HTMLheader=<html><head><title>Custom **NAME**</title><script>\\n"
            "function show(n, on) { document.getElementById('ad' + n).style.display = on ? 'block' : 'none'; }\\n"
            "</script></head><body><h1 title=\"**NAME**\">**NAME**</h1>\\n**ITEM**</body></html>",
            "HTMLitem=<p><a href=\"**ITEMLINK**\" title='**ITEMTITLE**'>**ITEMTITLE**</a>"
            " <button onclick=\"show(**COUNTER**, true)\">More Info</button>"
            " <button onclick=\"show(**COUNTER**, false)\">Close</button></p>\\n"
            "<div id=\"ad**COUNTER**\" data-city=**ITEMCITY** title=\"**DESCRIPTION**\" style=\"display:none\">"
            "<i>**ITEMDATE**</i> **DESCRIPTION**</div>\\n"],
    "title": "Custom ", "box": "ad%d",
    "open": (By.XPATH, "//button[text()='More Info']"), "close": (By.XPATH, "//button[text()='Close']")}


def vem_field(text):
    return '"%s"' % text.replace("\\", "\\\\").replace('"', '\\"').replace("\r\n", "\\n").replace("\n", "\\n")


def write_vem(path, name, ads):
    """ads: (title, link, text) tuples."""
    lines = ["Vemtrix Saved Search", "CurrentSearchname: " + name, "SearchTerms: lamp",
             "CLcityList: ", "KJcityList: ", "BPcityList: ", "DAcityList: ",
             "CLsectionList: ", "KJsectionList: ", "BPsectionList: ", "DAsectionList: "]
    for title, link, text in ads:
        lines.append("Result: " + ",".join(vem_field(f) for f in
                                           ("2026-03-01", title, "Toronto", "bikes", link, text)))
    with open(path, "w", newline="", encoding="latin-1") as f:
        f.write("\r\n".join(lines) + "\r\n")


class HtmlInBrowser(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        for arg in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                    "--disable-background-networking", "--disable-component-update", "--disable-sync",
                    "--user-data-dir=" + os.path.join(cls.tmp.name, "profile")):
            options.add_argument(arg)
        cls.browser = webdriver.Chrome(service=Service(DRIVER), options=options)
        cls.browser.set_page_load_timeout(30)

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        cls.tmp.cleanup()

    def page(self, name, ads, template, search_name="weekly lamps"):
        """Writes the ads as a saved search, exports it and opens the page."""
        vem = os.path.join(self.tmp.name, name + ".vem")
        out = os.path.join(self.tmp.name, name + ".html")
        write_vem(vem, search_name, ads)
        args = [CLI, "export", "--vem", vem, "--catalogs", self.tmp.name, "--html", out,
                "--set", "DiscardSearches=0"]
        for setting in template["set"]:
            args += ["--set", setting]
        proc = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        return self.open("file://" + out)

    def open(self, url):
        self.browser.get(url)
        return url

    def settled(self, url, title_start):
        """Whether, after a moment for handlers to fire, the page is still
        the one opened, with its own title and base address and no frame."""
        time.sleep(0.3)
        b = self.browser
        try:
            return (b.current_url == url and b.title.startswith(title_start) and b.title != "pwned"
                    and b.execute_script("return document.baseURI === arguments[0] && window.length === 0", url))
        except WebDriverException:
            return False

    def click_everything_in(self, box):
        for element in box.find_elements(By.CSS_SELECTOR, "a, input, button, summary"):
            try:
                element.click()
            except WebDriverException:
                pass  # hidden or gone: nothing for the user to click either

    def shown(self, box, wanted):
        """Whether the box comes to be shown (or hidden) soon after a click: a
        "javascript:" link runs its script as a task of its own, later than
        the click returns on a busy machine."""
        deadline = time.monotonic() + 10
        while box.is_displayed() != wanted and time.monotonic() < deadline:
            time.sleep(0.05)
        return box.is_displayed() == wanted

    def test_details_open_and_close_and_formatting_renders(self):
        text = ("<!--RSS-->First line<br>second <b>bold part</b><br />"
                '<a href="http://127.0.0.1:9/more?a=1&amp;b=2" onclick="x()">the shop</a>')
        for template in (DEFAULT, CUSTOM):
            with self.subTest(template=template["title"]):
                self.page("plain", [("Red bike", "http://toronto.craigslist.ca/bik/1.html", text),
                                    ("Blue bike", "http://toronto.craigslist.ca/bik/2.html", "other")], template)
                box = self.browser.find_element(By.ID, template["box"] % 2)
                self.assertFalse(box.is_displayed())
                self.browser.find_elements(*template["open"])[1].click()
                self.assertTrue(self.shown(box, True))
                self.assertIn("other", box.text)
                self.assertFalse(self.browser.find_element(By.ID, template["box"] % 1).is_displayed())
                self.browser.find_elements(*template["close"])[1].click()
                self.assertTrue(self.shown(box, False))

                self.browser.find_elements(*template["open"])[0].click()
                box = self.browser.find_element(By.ID, template["box"] % 1)
                self.assertTrue(self.shown(box, True))
                box.find_element(By.XPATH, ".//b[text()='bold part']")
                self.assertIn("First line\nsecond bold part\nthe shop", box.text)
                self.assertNotIn("RSS", box.text)
                link = box.find_element(By.LINK_TEXT, "the shop")
                self.assertEqual(link.get_attribute("href"), "http://127.0.0.1:9/more?a=1&b=2")
                self.assertIsNone(link.get_attribute("onclick"))

    def test_payloads_run_when_raw(self):
        for label, payload in PAYLOADS:
            with self.subTest(payload=label):
                path = os.path.join(self.tmp.name, "raw.html")
                with open(path, "w") as f:
                    f.write("<html><head><title>raw</title></head><body><p title=\"\">%s</p></body></html>"
                            % payload)
                url = self.open("file://" + path)
                if self.settled(url, "raw"):
                    self.click_everything_in(self.browser.find_element(By.TAG_NAME, "body"))
                self.assertFalse(self.settled(url, "raw"), "the payload did nothing even raw")

    def test_hostile_texts_run_nothing(self):
        for template in (DEFAULT, CUSTOM):
            for label, payload in PAYLOADS:
                with self.subTest(template=template["title"], payload=label):
                    ads = [("Title " + payload, "javascript:" + RUN, "<!--RSS-->before " + payload + " after"),
                           ("second", "http://toronto.craigslist.ca/bik/2.html", "<b>" + payload)]
                    url = self.page("hostile", ads, template, "name " + payload)
                    self.assertTrue(self.settled(url, template["title"]), self.browser.title)
                    for n, opener in enumerate(self.browser.find_elements(*template["open"]), 1):
                        opener.click()
                        box = self.browser.find_element(By.ID, template["box"] % n)
                        self.assertTrue(box.is_displayed())
                        self.click_everything_in(box)
                        self.assertTrue(self.settled(url, template["title"]),
                                        (self.browser.current_url, self.browser.title))
                    # The search name shows as the text it is.
                    heading = self.browser.find_element(By.TAG_NAME, "h1" if template is CUSTOM else "h3").text
                    self.assertIn(" ".join(html.unescape("name " + payload).split()), " ".join(heading.split()))


if __name__ == "__main__":
    unittest.main()
