"""The ads every site lists: made deterministically from the query (its
host, scope and term), with a city's recurring ads among them, and the query
token an ad's link carries so that its page can be found again."""

import dataclasses
import datetime
import functools

from simtext import Rng, ascii_lower, ascii_title, ascii_upper, slug

# Ads are dated within 300 days before this moment; pages do not depend on
# the real clock.
SITE_NOW = datetime.datetime(2026, 11, 30, 22, 45, 0)
POOL_SIZE = 8          # per-city ads that recur across queries
NOTHING_TERM = "zzznothing"
MANY_TERM = "zzzmany"
MANY_COUNT = 60

ADJECTIVES = ["Excellent", "Like new", "Barely used", "Vintage", "Great", "Clean",
              "Rare", "Cheap", "Solid", "Beautiful", "Used", "Brand new"]
OTHER_ITEMS = ["oak dining table", "mountain bike", "leather sofa", "camera lens",
               "winter tires", "guitar amp", "baby stroller", "bookshelf",
               "microwave", "snowblower", "espresso machine", "drum kit",
               "caf\xe9 chairs"]
TITLES_WITH_TERM = ["{T} - {adj} condition", "{Adj} {T} for sale", "Selling my {T}",
                    "{T} (must go this week)", "WANTED: {T}", "{T} & {item}",
                    "{Adj} {T}, best offer", "Bargain: {T}"]
TITLES_WITHOUT_TERM = ["{Adj} {item}", "{Adj} {item} - must sell", "{item} & more",
                       "Selling {item} and other things"]
SENTENCES = ["Pick up only & cash please.", "Located near downtown.",
             "Serious buyers only.", "Comes with the original box & manual.",
             "Price is firm.", "Call or text after 5pm.", "Smoke-free, pet-free home.",
             "Livraison possible \xe0 Montr\xe9al.", "<b>Must go this week!</b>",
             "First come, first served.", "Can deliver for a small fee.",
             "Open to trades.", "Sizes 3 < 5 > 2, ask for details."]
TERM_SENTENCES = ["Also selling {T} in great shape.", "Ask me about the {T}.",
                  "Includes a {T} at no extra cost."]
POOL_TITLES = ["Moving sale - everything must go", "Estate sale this weekend",
               "Garage sale: tools, toys & furniture", "Downsizing - lots of items",
               "Storage unit clear-out", "Huge yard sale Saturday",
               "Basement clean-out, make an offer", "Liquidation: home & office"]
POOL_SECTIONS = ["fuo", "bik", "ele", "hsh", "tls", "msg"]


# Titles only the sites of today carry (they serve UTF-8): French, Chinese
# and an emoji, none holding a searched word.
TODAY_TITLES = ["Chaises de caf\u00e9 en tr\u00e8s bon \u00e9tat", "\u4e8c\u624b\u81ea\u884c\u8f66 \u4e5d\u6210\u65b0",
                "V\u00e9lo de ville \u00e0 Montr\u00e9al \U0001f6b2", "\u5168\u65b0\u6c99\u53d1 / Canap\u00e9 neuf",
                "Table en ch\u00eane et \u00e9tag\u00e8re \u2013 \u00e0 donner"]


def today_ads(ads):
    """A result list as the sites of today show it: about one ad of a search
    in five (never a recurring one) titled in TODAY_TITLES instead. A repost
    is titled as the ad it reposts was; an ad published with a word in its
    title keeps it."""
    def renamed(ad):
        num = ad.title_num or ad.num
        return not ad.pool and not ad.worded and num % 5 == 4

    return [dataclasses.replace(ad, title=TODAY_TITLES[(ad.title_num or ad.num) // 5 % len(TODAY_TITLES)],
                                in_title=False)
            if renamed(ad) else ad for ad in ads]


@dataclasses.dataclass
class Ad:
    num: int                  # numeric id in the ad's link
    title: str                # plain text; each page kind escapes it
    desc: str
    price: int                # 0 = no price shown
    pictured: bool
    in_title: bool            # the term occurs in the title (title search finds it)
    when: datetime.datetime
    sub: str                  # section part of a Craigslist link
    pool: bool = False        # one of the city's recurring ads
    gone: bool = False        # published, then taken down: listed still, its page 404 (today's sites)
    page_note: str = ""       # a line its ad page holds that its list does not (today's sites)
    worded: bool = False      # published with a word in its title, which it keeps
    title_num: int = 0        # a repost: the id of the ad it reposts (its title follows that one's)


ID_BASE = {"cl": 1000000000, "kj": 100000000, "bp": 10000000, "da": 1000000}


def _ad_id(rng, site):
    base = ID_BASE[site]
    return base + rng.below(9 * base)


def _when(rng):
    return SITE_NOW - datetime.timedelta(days=rng.below(300), seconds=rng.below(86400))


def _price(rng):
    return 0 if rng.below(100) < 30 else rng.pick([5, 20, 45, 80, 150, 300, 450, 1250, 2400])


def _fill(template, rng, shown):
    adj = rng.pick(ADJECTIVES)
    return template.format(T=shown, adj=ascii_lower(adj), Adj=adj, item=rng.pick(OTHER_ITEMS))


def _description(rng, shown, with_term):
    pool = list(SENTENCES)
    sentences = [pool.pop(rng.below(len(pool))) for _ in range(1 + rng.below(3))]
    if with_term:
        sentences.insert(rng.below(len(sentences) + 1),
                         _fill(rng.pick(TERM_SENTENCES), rng, shown))
    return " ".join(sentences)


def pool_ad(site, host, k):
    """One of a city's recurring ads: the same for every query in that city."""
    rng = Rng("pool", site, host, k)
    return Ad(num=_ad_id(rng, site), title=POOL_TITLES[k % len(POOL_TITLES)],
              desc=_description(rng, "", False) + " Everything must go.",
              price=_price(rng), pictured=rng.below(100) < 60, in_title=False,
              when=_when(rng), sub=rng.pick(POOL_SECTIONS), pool=True)


def query_ad(rng, site, section, term):
    shown = term.replace('"', "").strip() or "misc"
    shown = rng.pick([shown, ascii_title(shown), ascii_upper(shown), ascii_lower(shown)])
    in_title = rng.below(100) < 75
    if in_title:
        title = _fill(rng.pick(TITLES_WITH_TERM), rng, shown)
    else:
        title = _fill(rng.pick(TITLES_WITHOUT_TERM), rng, shown)
    return Ad(num=_ad_id(rng, site), title=title,
              desc=_description(rng, shown, not in_title),
              price=_price(rng), pictured=rng.below(100) < 60, in_title=in_title,
              when=_when(rng), sub=slug(section, 8).lower())


def make_ads(site, host, scope, term, news=()):
    """The unfiltered result list of one query, newest first.

    About a quarter of the slots show one of the city's recurring ads, so the
    same link turns up under different terms and sections of one city. news
    is what /__sim/publish added since the start: (count, match) pairs, each
    putting count fresh ads on top of every list whose host or term contains
    match; what /__sim/cut did: ("cut", percent, match) entries, each
    lowering by percent the price of every priced ad on those lists (the
    ads' links stay the same; /__sim/raise is a cut by a negative percent);
    and what /__sim/withdraw did: ("withdraw", published, match) entries,
    each marking gone the ads the first `published` publications put on
    those lists (they stay listed)."""
    if not isinstance(scope, str):
        scope = "|".join(scope)
    return list(_make_ads(site, host, scope, term, tuple(news)))


@functools.lru_cache(maxsize=512)
def _make_ads(site, host, scope, term, news):
    # Cached: every ad page of a query rebuilds the query's list.
    lowered = ascii_lower(term)
    if NOTHING_TERM in lowered:
        return ()
    ads = tuple(fresh_ads(site, host, scope, term, news)) + _base_ads(site, host, scope, term)
    ads = reposted(site, host, scope, term, ads, news)
    for entry in news:
        if entry[0] == "cut" and (not entry[2] or entry[2] in host or entry[2] in term):
            ads = tuple(dataclasses.replace(ad, price=max(1, ad.price * (100 - entry[1]) // 100)) if ad.price else ad
                        for ad in ads)
    return ads


def is_publication(entry):
    """Whether a news entry is a /__sim/publish: (count, match), or
    ("word", count, match, where, word) for ads holding a word."""
    return len(entry) == 2 or entry[0] == "word"


def reposted(site, host, scope, term, ads, news):
    """The list after /__sim/repost: ("repost", count, percent, match)
    entries, each taking the first `count` ads of the list (never a
    recurring one, nor one reposted before; with a percent, priced ones) off
    it and putting each up again under a new link, at its price less
    percent, on top of the list."""
    entries = [entry for entry in news if entry[0] == "repost"
               and (not entry[3] or entry[3] in host or entry[3] in term)]
    if not entries:
        return ads
    ads, taken = list(ads), set()
    for number, (_, count, percent, _match) in enumerate(entries, 1):
        picked = [ad for ad in ads if not ad.pool and ad.num not in taken and ad.when <= SITE_NOW
                  and (ad.price or not percent)][:count]
        for k, old in enumerate(picked):
            rng = Rng("repost", number, k, site, host, scope, term)
            later = datetime.timedelta(microseconds=500 + number * 1000 + k)
            again = dataclasses.replace(old, num=_ad_id(rng, site), when=SITE_NOW + later,
                                        price=max(1, old.price * (100 - percent) // 100) if old.price else 0,
                                        title_num=old.title_num or old.num)
            ads.remove(old)
            taken.add(again.num)
            ads.append(again)
    ads.sort(key=lambda ad: ad.when, reverse=True)
    return tuple(ads)


def fresh_ads(site, host, scope, term, news):
    """The ads published while the simulator runs, newest (last published) first:
    dated SITE_NOW (a fraction of a second later, in the order published), so
    they head the list. An ad published with a word holds it in its title,
    or (where "page") only on its ad page."""
    ads = []
    published = [entry for entry in news if is_publication(entry)]
    withdrawn = [entry for entry in news if entry[0] == "withdraw"
                 and (not entry[2] or entry[2] in host or entry[2] in term)]
    for number, entry in enumerate(published, 1):
        count, match = entry if len(entry) == 2 else entry[1:3]
        where, word = ("", "") if len(entry) == 2 else entry[3:5]
        if match and match not in host and match not in term:
            continue
        gone = any(number <= entry[1] for entry in withdrawn)
        for k in range(count):
            ad = query_ad(Rng("fresh", number, k, site, host, scope, term), site, scope, term)
            later = datetime.timedelta(microseconds=number * 1000 + k)
            ad = dataclasses.replace(ad, when=SITE_NOW + later, gone=gone)
            if where == "title":
                ad = dataclasses.replace(ad, title=ad.title + " " + word, worded=True)
            elif where == "page":
                ad = dataclasses.replace(ad, page_note=word.capitalize() + " in places, see the pictures.")
            ads.append(ad)
    ads.sort(key=lambda ad: ad.when, reverse=True)
    return ads


@functools.lru_cache(maxsize=512)
def _base_ads(site, host, scope, term):
    lowered = ascii_lower(term)
    rng = Rng("query", site, host, scope, term)
    if MANY_TERM in lowered:
        count = MANY_COUNT
    elif rng.below(100) < 8:
        count = 0
    else:
        count = 1 + rng.below(12)
    ads, used = [], set()
    for _ in range(count):
        if rng.below(100) < 25:
            k = rng.below(POOL_SIZE)
            if k not in used:
                used.add(k)
                ads.append(pool_ad(site, host, k))
                continue
        ads.append(query_ad(rng, site, scope, term))
    ads.sort(key=lambda ad: ad.when, reverse=True)
    return tuple(ads)


# ---------------------------------------------------------------------------
# Ad links
#
# A recurring ad's link is the same in every query of its city. Any other ad
# exists only in its query's result list, so its link carries that query: a
# path segment "q" + the hex of each scope part and of the term (UTF-8),
# joined by "x", placed just before the part that ends in the numeric id. The
# ad page is found again by rebuilding that list.

TOKEN = r"q[0-9a-fx]*"


def scope_parts(scope):
    return [scope] if isinstance(scope, str) else list(scope)


def query_token(scope, term):
    return "q" + "x".join(part.encode("utf-8", "surrogatepass").hex()
                          for part in scope_parts(scope) + [term])


def parse_token(token):
    """(scope, term) of a token; ValueError when it is not one."""
    parts = [bytes.fromhex(h).decode("utf-8", "surrogatepass") for h in token[1:].split("x")]
    if len(parts) < 2:
        raise ValueError("token without a scope")
    scope = parts[0] if len(parts) == 2 else tuple(parts[:-1])
    return scope, parts[-1]

