"""Text, date and number helpers every simulated page shares: ASCII-only
case changes as the client makes them, URL decoding, HTML and XML escaping,
dates as the sites wrote them, and deterministic numbers from a key."""

import hashlib
import re

_ASCII_UPPER = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
_ASCII_LOWER = "abcdefghijklmnopqrstuvwxyz"
_TO_LOWER = str.maketrans(_ASCII_UPPER, _ASCII_LOWER)
_TO_UPPER = str.maketrans(_ASCII_LOWER, _ASCII_UPPER)


def ascii_lower(text):
    """Lower-cases A-Z only, as the client does; 8-bit letters stay."""
    return text.translate(_TO_LOWER)


def ascii_upper(text):
    return text.translate(_TO_UPPER)


def ascii_title(text):
    return " ".join(ascii_upper(w[:1]) + w[1:] for w in text.split(" "))


def url_decode(text):
    """'+' is a space, %XX a byte; every byte maps to one code point."""
    out = []
    i = 0
    while i < len(text):
        c = text[i]
        if c == "+":
            out.append(" ")
        elif c == "%" and re.fullmatch(r"[0-9A-Fa-f]{2}", text[i + 1:i + 3]):
            out.append(chr(int(text[i + 1:i + 3], 16)))
            i += 2
        else:
            out.append(c)
        i += 1
    return "".join(out)


def parse_query(query):
    """Query string to {key: decoded value}; the first of repeated keys wins."""
    values = {}
    for part in query.split("&"):
        if not part:
            continue
        key, _, value = part.partition("=")
        values.setdefault(url_decode(key), url_decode(value))
    return values


def xml_text(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def html_text(text):
    return xml_text(text).replace('"', "&quot;")


def no_angles(text):
    """For CDATA content: no '<' or '>' means no marker and no ']]>' inside."""
    return text.replace("<", "&lt;").replace(">", "&gt;")


def collapse_whitespace(text):
    """Line breaks, tabs, form feeds and NULs to spaces, then runs of spaces to one."""
    for c in "\n\r\t\f\0":
        text = text.replace(c, " ")
    while "  " in text:
        text = text.replace("  ", " ")
    return text


def slug(text, limit=40):
    s = re.sub(r"[^A-Za-z0-9]+", "-", text).strip("-")
    return (s[:limit].strip("-")) or "ad"


def city_name(host):
    label = host.split(".")[0]
    return "Online" if label in ("www", "") else label.capitalize()


WEEKDAYS = ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"]
MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]
MONTHS_FULL = ["January", "February", "March", "April", "May", "June", "July",
               "August", "September", "October", "November", "December"]


def rfc822(when):
    return "%s, %02d %s %04d %02d:%02d:%02d GMT" % (
        WEEKDAYS[when.weekday()], when.day, MONTHS[when.month - 1], when.year,
        when.hour, when.minute, when.second)


def date_without_year(month, day, today):
    """This year, or last year when the month lies after the current month."""
    year = today.year - (1 if today.month < month else 0)
    return "%04d-%02d-%02d" % (year, month, day)


class Rng:
    """Deterministic numbers from a key (SHA-256 in counter mode), stable
    across Python versions, so a request always yields the same page."""

    def __init__(self, *key):
        self.key = "\x1f".join(str(k) for k in key).encode("utf-8", "surrogatepass")
        self.counter = 0

    def next(self):
        digest = hashlib.sha256(self.key + self.counter.to_bytes(8, "big")).digest()
        self.counter += 1
        return int.from_bytes(digest[:8], "big")

    def below(self, n):
        return self.next() % n

    def pick(self, seq):
        return seq[self.below(len(seq))]


def utf8(text):
    """text as its UTF-8 bytes, one code point per byte (how a page of the
    world of today carries it: pages are byte strings held as Latin-1)."""
    return text.encode("utf-8").decode("latin-1")


def from_utf8(text):
    """The text whose UTF-8 bytes text holds one per code point (a query as
    url_decode gives it): the sites of today read their queries in UTF-8;
    bytes that are no UTF-8 give U+FFFD."""
    return text.encode("latin-1", "replace").decode("utf-8", "replace")

