// Kijiji: its search requests, its result pages and its ad pages, in every
// layout the site has had (the Canadian RSS site and the US HTML site of
// 2009, and the one site of today, www.kijiji.ca, with its listing cards,
// shown as a list or as a grid).
#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "core/price.h"
#include "core/text.h"
#include "core/web_address.h"
#include "sites/kijiji/kijiji.h"
#include "sites/page_scan.h"

namespace vemtrix {

using namespace scan;

namespace {

// Today's pages: the markers of a search page's listing cards and of an ad
// page, and the page data's listing entries.
constexpr std::string_view kCard = "data-testid=\"listing-card\"";
constexpr std::string_view kNoResults = "data-testid=\"zero-results-page\"";
constexpr std::string_view kCardEnd = "</section>";
constexpr std::string_view kListingId = "data-listingid=\"";
constexpr std::string_view kCardLink = "data-testid=\"listing-link\"";
constexpr std::string_view kCardPrice = "data-testid=\"listing-price\"";
// Cars, trucks and RVs show their price here instead.
constexpr std::string_view kCardAutosPrice = "data-testid=\"autos-listing-price\"";
constexpr std::string_view kCardLocation = "data-testid=\"listing-location\"";
constexpr std::string_view kCardText = "data-testid=\"listing-description\"";
// The grid of the same search (another view of the same ads): each card an
// <article>, its link rich-card-link, its id the link's last segment (no
// data-listingid), its text only in the picture's overlay; price and place
// under the list's marks.
constexpr std::string_view kRichCard = "data-testid=\"rich-card\"";
constexpr std::string_view kRichCardEnd = "</article>";
constexpr std::string_view kRichCardLink = "data-testid=\"rich-card-link\"";
constexpr std::string_view kRichCardOverlay = "data-testid=\"rich-card-image-overlay\"";
constexpr std::string_view kDataListing = "Listing:";
constexpr std::string_view kDataEntryOpen = "\":{";
constexpr std::string_view kActivationDate = "\"activationDate\":\"";
constexpr std::string_view kSortingDate = "\"sortingDate\":\"";
// An ad page's data names its own listing: "listing({...})":{"__ref":"TYPE:ID"}.
constexpr std::string_view kAdListingQuery = "\"listing({";
constexpr std::string_view kRef = "\"__ref\":\"";
constexpr std::string_view kAdDescription = "data-testid=\"vip-description-wrapper\"";
// Where a removed ad's page sends its reader.
constexpr std::string_view kAdRemoved = "adRemoved=";

}  // namespace

// ---------------------------------------------------------------- requests

namespace {

// Whether an address's host is on the Canadian domain ("kijiji.ca" or under it).
bool OnCanadaDomain(const WebAddress& address) {
  constexpr std::string_view kCanadaDomain = "kijiji.ca";
  const std::string name = ToLower(address.host);
  if (name.size() < kCanadaDomain.size() || name.substr(name.size() - kCanadaDomain.size()) != kCanadaDomain) {
    return false;
  }
  return name.size() == kCanadaDomain.size() || name[name.size() - kCanadaDomain.size() - 1] == '.';
}

}  // namespace

bool IsKijijiCanadaHost(std::string_view host) {
  WebAddress address;
  return ParseHostText(host, address) && OnCanadaDomain(address);
}

int KijijiRequestPaceMs(const WebAddress& host, int layout, int paceSettingMs) {
  if (layout != kLayout2026 || ToLower(host.host) != kKijijiTodayHost) {
    return kUnpaced;
  }
  return std::max(paceSettingMs, 0);
}

bool KijijiCityLocation(const WebAddress& city, std::string& slug, std::string& id) {
  // "https://www.kijiji.ca/b-city-of-toronto/l1700273"
  std::string_view path = city.path;
  if (path.substr(0, 3) != "/b-") return false;
  path.remove_prefix(3);
  const std::size_t slash = path.find('/');
  if (slash == npos || slash == 0 || path.substr(slash + 1, 1) != "l") return false;
  const std::string_view number = path.substr(slash + 2);
  if (number.empty() || number.find_first_not_of("0123456789") != npos) return false;
  slug = std::string(path.substr(0, slash));
  id = std::string(number);
  return true;
}

WebAddress KijijiRequestHost(const WebAddress& city, const QueryOptions& options) {
  if (options.KJLayout == kLayout2026) return SecurePage(kKijijiTodayHost, "");
  return AtPath(city, "");
}

std::string KijijiRequestFault(const WebAddress& city, std::string_view sectionCode, const QueryOptions& options) {
  std::string slug;
  std::string id;
  const bool cityOfToday = KijijiCityLocation(city, slug, id);
  // The sections of 2009 name the folders of the site of then ("b-furniture",
  // "f-furniture"); today's are plain slugs ("bikes"), "b-" being added to
  // the path.
  const std::string_view folder = SplitPart(sectionCode, '\\', 2);
  const bool sectionOf2009 = folder.size() > 2 && (folder.substr(0, 2) == "b-" || folder.substr(0, 2) == "f-");
  const std::string advice(kDownloadCatalogsAdvice);
  if (options.KJLayout == kLayout2026) {
    if (!cityOfToday) return "this city's address is from the site of 2009: " + advice;
    if (sectionOf2009) return "this section is from the site of 2009: " + advice;
    return {};
  }
  if (cityOfToday) return "this city's address is from the site of today: " + advice;
  return {};
}

std::string KijijiRequestPath(std::string_view term, const WebAddress& city, std::string_view sectionCode,
                              const QueryOptions& options) {
  const auto part = [&](int k) { return std::string(SplitPart(sectionCode, '\\', k)); };
  if (options.KJLayout == kLayout2026) {
    // Today: /b-SECTIONDIR/SLUG/TERM/k0cSECTIONIDlLOCATIONID, the city's
    // slug and location id read from its address; a section without a
    // folder (every category) has neither the section's part nor its "c".
    std::string slug;
    std::string id;
    if (!KijijiCityLocation(city, slug, id)) return {};
    if (part(2).empty()) return "/b-" + slug + "/" + UrlEncodeTerm(term) + "/k0l" + id;
    return "/b-" + part(2) + "/" + slug + "/" + UrlEncodeTerm(term) + "/k0c" + part(1) + "l" + id;
  }
  if (OnCanadaDomain(city)) {
    return "/f-SearchAdRss?catId=" + part(1) + "&Keyword=" + UrlEncodeTerm(term);
  }
  return "/" + part(2) + "/?q=" + UrlEncodeTerm(term) + "&catId=" + part(1);
}

// ---------------------------------------------------------------- result pages

// 2009, Canada: the RSS feed.
int ParseKijijiRss(std::string_view page, std::string_view term, const QueryOptions& options,
                   AdLists& out) {
  const std::string key = MatchKey(term);
  const std::size_t before = out.Count();
  ForEachRssItem(page, "</image>", [&](MarkerFinder& finder, std::size_t rest) {
    if (out.Full()) return false;
    const std::string_view title = UnwrapCdata(finder.Between(rest, "<title>", "</title>"));
    if (options.SearchTitles != 0 && !TitleMatches(title, key)) return true;
    // "Sat, 03 Mar 2012 10:15:00 EST": day, month name and year are words 2 to 4.
    const std::string_view published = finder.Between(rest, "<pubDate>", "</pubDate>");
    const std::string date =
        FormatScanDate(ClampToInt(LeadingNumber(SplitPart(published, ' ', 4))),
                       MonthNumber(SplitPart(published, ' ', 3)),
                       ClampToInt(LeadingNumber(SplitPart(published, ' ', 2))));
    const std::string_view description =
        UnwrapCdata(finder.Between(rest, "<description>", "</description>"));
    const std::string_view link = finder.Between(rest, "<link>", "</link>");
    return out.Add(title, link, date, description, PriceOfAd(title, description));
  });
  return static_cast<int>(out.Count() - before);
}

// 2009, United States: the HTML result page.
int ParseKijijiHtml(std::string_view page, std::string_view term, const QueryOptions& options,
                    const ScanDate& today, AdLists& out) {
  if (Contains(page, "Sorry, but no ads matched your search")) return 0;
  // The count of items on the page: "Showing 1-25 of 300" gives 25 (two
  // characters, so at most 99).
  const std::string_view countArea = CutFrom(page, "<div id=\"ui-search-result-count\">");
  const std::int64_t claimed = LeadingNumber(CutAfter(countArea, "Showing 1-").substr(0, 2));
  if (claimed <= 0) return 0;

  const std::string key = MatchKey(term);
  std::string_view rest = CutFrom(page, "<ol class=\"search-results\">");
  const std::size_t before = out.Count();
  for (std::int64_t i = 0; i < claimed && !out.Full(); ++i) {
    const std::size_t open = rest.find("<li>");
    if (open == npos) break;  // the page holds no further items
    rest.remove_prefix(open + 4);
    std::string_view item = rest.substr(0, rest.find("</li>"));

    // Only ads with a picture are kept when pictures are asked for.
    if (options.HasPictures != 0 && !Contains(item, ".jpg") && !Contains(item, ".jpeg")) continue;

    item = CutAfter(item, "</span>");
    const std::string_view link = TextBetween(item, "href=\"", "\"");
    const std::string_view title = TextBetween(item, "\">", "</a>");
    if (options.SearchTitles != 0 && !TitleMatches(title, key)) continue;

    std::string_view description;
    if (const std::size_t dollar = item.find('$'); dollar != npos) {
      description = item.substr(dollar);
      description = description.substr(0, description.find(' '));
    }
    const int month = MonthNumber(TextBetween(item, "</em> - ", " "));
    const int day =
        ClampToInt(LeadingNumber(item.substr(item.size() - std::min<std::size_t>(2, item.size()))));
    // The description is the item's price as shown ("$450").
    if (!out.Add(title, link, DateWithoutYear(month, day, today), description, PriceOfAd(title, description))) {
      break;
    }
  }
  return static_cast<int>(out.Count() - before);
}

namespace {

// The end of the JSON object whose "{" is at open: just past its "}", or the
// text's end when it is not closed. Braces inside strings do not count.
std::size_t ObjectEnd(std::string_view text, std::size_t open) {
  int depth = 0;
  for (std::size_t i = open; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      for (++i; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] == '\\') ++i;
      }
    } else if (c == '{') {
      ++depth;
    } else if (c == '}' && --depth == 0) {
      return i + 1;
    }
  }
  return text.size();
}

// The date a listing's entry shows: its sortingDate (the latest posting or
// bump, which the card's "3 days ago" counts from), else its activationDate
// (the first posting); empty when it has neither.
std::string_view EntryDate(std::string_view entry) {
  for (const std::string_view mark : {kSortingDate, kActivationDate}) {
    if (const std::size_t at = entry.find(mark); at != npos) {
      if (const std::string_view day = IsoDay(entry.substr(at + mark.size())); !day.empty()) return day;
    }
  }
  return {};
}

// Calls entry(id, text) for each listing entry of the page data
// ("TYPEListing:ID":{...}, the object whole), in page order. An entry ends
// with its own object, so no value of another listing is ever read as its;
// the search for the next one goes on after it, which keeps the walk linear.
template <typename Entry>
void ForEachListingEntry(std::string_view page, Entry entry) {
  for (std::size_t at = page.find(kDataListing); at != npos; at = page.find(kDataListing, at)) {
    // An id holds no double quote (it comes from an attribute), so the
    // entry's id runs up to the next one.
    const std::size_t idStart = at + kDataListing.size();
    const std::size_t idEnd = page.find('"', idStart);
    if (idEnd == npos) return;
    at = idStart;
    if (page.substr(idEnd, kDataEntryOpen.size()) != kDataEntryOpen) continue;
    const std::size_t open = idEnd + kDataEntryOpen.size() - 1;
    const std::size_t close = ObjectEnd(page, open);
    entry(page.substr(idStart, idEnd - idStart), page.substr(open, close - open));
    at = close;
  }
}

// The page data's date of each listing, by id (the first entry of an id).
std::unordered_map<std::string_view, std::string_view> ListingDates(std::string_view page) {
  std::unordered_map<std::string_view, std::string_view> dates;
  ForEachListingEntry(page, [&dates](std::string_view id, std::string_view entry) {
    dates.emplace(id, EntryDate(entry));
  });
  return dates;
}

// TextBetween(item, start, end) on the item page[from, to), with the page's
// finder: empty when start is not in the item, up to the item's end when end
// is not.
std::string_view ItemBetween(MarkerFinder& finder, std::size_t from, std::size_t to, std::string_view start,
                             std::string_view end) {
  std::size_t begin = finder.Find(start, from);
  if (begin == npos || begin + start.size() > to) return {};
  begin += start.size();
  std::size_t stop = finder.Find(end, begin);
  if (stop == npos || stop + end.size() > to) stop = to;
  return finder.Page().substr(begin, stop - begin);
}

// The name of the element whose opening tag's "<" is at tag ("p", "a"): up
// to the first blank, at most up to limit (where its attribute was found).
std::string_view TagName(std::string_view page, std::size_t tag, std::size_t limit) {
  std::size_t nameEnd = tag + 1;
  while (nameEnd < limit && page[nameEnd] != ' ' && page[nameEnd] != '\t' && page[nameEnd] != '\n') ++nameEnd;
  return page.substr(tag + 1, nameEnd - tag - 1);
}

// A card's field: the text of the element whose opening tag holds mark (in
// the card page[from, to)), up to that element's own end tag, its inline
// markup removed (the searched words' highlight among it); empty when the
// mark is not in the card.
std::string CardField(MarkerFinder& finder, std::size_t from, std::size_t to, std::string_view mark) {
  const std::size_t at = finder.Find(mark, from);
  if (at == npos || at + mark.size() > to) return {};
  const std::string_view page = finder.Page();
  // The element's name, from its opening tag's "<".
  const std::size_t tag = page.rfind('<', at);
  if (tag == npos || tag < from) return {};
  const std::string close = "</" + std::string(TagName(page, tag, at)) + ">";
  const std::string_view card = page.substr(0, to);
  std::size_t begin = card.find('>', at + mark.size());
  if (begin == npos) return {};
  ++begin;
  std::size_t end = card.find(close, begin);
  if (end == npos) end = to;
  return ElementText(card.substr(begin, end - begin));
}

// The next opening tag "<NAME" (NAME whole: "<p" is not "<path") at or after
// from in text; npos when none.
std::size_t FindOpeningTag(std::string_view text, std::string_view open, std::size_t from) {
  for (std::size_t at = text.find(open, from); at != npos; at = text.find(open, at + 1)) {
    const std::size_t next = at + open.size();
    if (next < text.size() && std::string_view(" \t\r\n/>").find(text[next]) != npos) return at;
  }
  return npos;
}

// Where the element named name whose content begins at inside ends: at its
// own end tag, elements of the same name inside it counted; the text's end
// when it is not closed. One pass over the text.
std::size_t ElementEnd(std::string_view text, std::size_t inside, std::string_view name) {
  const std::string open = "<" + std::string(name);
  const std::string close = "</" + std::string(name) + ">";
  int depth = 1;
  std::size_t nextOpen = FindOpeningTag(text, open, inside);
  for (std::size_t at = inside;;) {
    const std::size_t nextClose = text.find(close, at);
    if (nextClose == npos) return text.size();
    for (; nextOpen != npos && nextOpen < nextClose; nextOpen = FindOpeningTag(text, open, nextOpen + open.size())) {
      ++depth;
    }
    if (--depth == 0) return nextClose;
    at = nextClose + close.size();
  }
}

// A grid card's text: its picture overlay's first paragraph (in the card
// page[from, to)), its inline markup removed; empty when the overlay holds
// none. The search ends with the overlay, so a card without a text never
// gives its price's or place's paragraph for one.
std::string OverlayText(MarkerFinder& finder, std::size_t from, std::size_t to) {
  const std::size_t at = finder.Find(kRichCardOverlay, from);
  if (at == npos || at + kRichCardOverlay.size() > to) return {};
  const std::string_view card = finder.Page().substr(0, to);
  const std::size_t tag = card.rfind('<', at);
  const std::size_t inside = card.find('>', at + kRichCardOverlay.size());
  if (tag == npos || tag < from || inside == npos) return {};
  const std::string_view overlay = card.substr(0, ElementEnd(card, inside + 1, TagName(card, tag, at)));
  const std::size_t paragraph = FindOpeningTag(overlay, "<p", inside + 1);
  if (paragraph == npos) return {};
  const std::size_t begin = overlay.find('>', paragraph);
  if (begin == npos) return {};
  std::size_t end = overlay.find("</p>", begin);
  if (end == npos) end = overlay.size();
  return ElementText(overlay.substr(begin + 1, end - begin - 1));
}

// A grid card's listing id: its link's last segment
// (".../v-toys-games/city-of-toronto/lego-bnib/1742668328").
std::string_view LinkId(std::string_view link) {
  link = link.substr(0, link.find_first_of("?#"));
  const std::size_t slash = link.rfind('/');
  return slash == npos ? std::string_view() : link.substr(slash + 1);
}

// A view of the search's ads: the mark of a card's opening tag, its end tag,
// the mark of its title's link.
struct CardView {
  std::string_view card;
  std::string_view end;
  std::string_view link;
  bool grid;
};
constexpr CardView kListView{kCard, kCardEnd, kCardLink, false};
constexpr CardView kGridView{kRichCard, kRichCardEnd, kRichCardLink, true};

}  // namespace

// Today: the search page's cards, with the dates from its data. A page is
// read in the view it shows: its list cards when it has any, else its grid's
// rich cards, each giving what the same ad's list card gives.
int ParseKijijiCards(std::string_view page, std::string_view term, const QueryOptions& options,
                     const ScanDate& today, AdLists& out) {
  const CardView& view = Contains(page, kCard) ? kListView : kGridView;
  const std::string key = MatchKey(term);
  const std::string todayText = FormatScanDate(today.year, today.month, today.day);
  const auto dates = ListingDates(page);
  std::unordered_set<std::string_view> read;
  MarkerFinder finder(page);
  const std::size_t before = out.Count();
  for (std::size_t card = finder.Find(view.card, 0); card != npos && !out.Full();
       card = finder.Find(view.card, card + view.card.size())) {
    // A card ends with its own element, and never runs into the next card.
    std::size_t end = std::min(finder.Find(view.end, card), finder.Find(view.card, card + view.card.size()));
    if (end == npos) end = page.size();
    const std::size_t from = card + view.card.size();
    // The top ads at the head of the list repeat ads of the list.
    std::string_view id = view.grid ? std::string_view() : ItemBetween(finder, from, end, kListingId, "\"");
    if (!id.empty() && !read.insert(id).second) continue;
    const std::size_t linkAt = finder.Find(view.link, from);
    if (linkAt == npos || linkAt + view.link.size() > end) continue;
    const std::size_t afterLink = linkAt + view.link.size();
    const std::string_view link = ItemBetween(finder, afterLink, end, "href=\"", "\"");
    if (link.empty()) continue;
    if (view.grid) {
      id = LinkId(link);
      if (!id.empty() && !read.insert(id).second) continue;
    }
    const std::string title = CardField(finder, from, end, view.link);
    if (options.SearchTitles != 0 && !TitleMatches(title, key)) continue;

    // "price (location) text", each part only when there.
    std::string description;
    const auto append = [&description](std::string_view part) {
      if (part.empty()) return;
      if (!description.empty()) description += ' ';
      description += part;
    };
    std::string price = CardField(finder, from, end, kCardPrice);
    if (price.empty()) price = CardField(finder, from, end, kCardAutosPrice);
    append(price);
    const std::string location = CardField(finder, from, end, kCardLocation);
    if (!location.empty()) append("(" + location + ")");
    append(view.grid ? OverlayText(finder, from, end) : CardField(finder, from, end, kCardText));
    // The price is the card's own field, not an amount its text names.
    const std::int32_t amount = PriceOfListedAd(title, price, description);

    // The listing's own date; today's when its entry gives none.
    const auto dated = dates.find(id);
    const std::string_view date =
        dated != dates.end() && !dated->second.empty() ? dated->second : std::string_view(todayText);
    if (!out.Add(title, link, date, description, amount)) break;
  }
  return static_cast<int>(out.Count() - before);
}

int ParseKijijiPage(std::string_view page, std::string_view term, const SearchRequest& request, AdLists& out) {
  const QueryOptions& options = request.options;
  if (Contains(page, kCard) || Contains(page, kRichCard)) {
    return ParseKijijiCards(page, term, options, TodayForScanning(), out);
  }
  if (OnCanadaDomain(request.host)) return ParseKijijiRss(page, term, options, out);
  return ParseKijijiHtml(page, term, options, TodayForScanning(), out);
}

bool KijijiSearchPageKnown(std::string_view page) {
  return Contains(page, kCard) || Contains(page, kRichCard) || Contains(page, kNoResults);
}

// ---------------------------------------------------------------- ad pages

namespace {

// Today's ad page: the date its own listing's entry shows (the entry the
// page's "listing(...)" names, else the first); empty when it shows none.
std::string_view AdPageDate(std::string_view page) {
  std::string_view own;
  if (const std::size_t query = page.find(kAdListingQuery); query != npos) {
    const std::string_view ref = TextBetween(page.substr(query), kRef, "\"");
    if (const std::size_t colon = ref.find(':'); colon != npos) own = ref.substr(colon + 1);
  }
  std::string_view date;
  bool found = false;
  ForEachListingEntry(page, [&](std::string_view id, std::string_view entry) {
    if (found || (!own.empty() && id != own)) return;
    found = true;
    date = EntryDate(entry);
  });
  return date;
}

// 2009, Canada: the heading, the description and the first picture.
std::string KijijiCanadaText(std::string_view page) {
  std::string_view heading = FromThrough(page, "<h1 id=\"preview-local-title\">", "</h1>");
  if (heading.empty()) return std::string(page);
  std::string_view picture;
  std::size_t zoom = page.find("title='Zoom'>");
  if (zoom != npos) picture = FromThrough(page.substr(zoom + 13), "", "/>");
  std::string_view description = FromThrough(page, "<span id=\"preview-local-desc\">", "</span>");
  return std::string(heading) + std::string(description) + "<br />\r\n" + std::string(picture);
}

// 2009, United States: the heading, the description and the first picture.
std::string KijijiUsText(std::string_view page) {
  std::string_view heading = FromThrough(page, "<h1 id=\"ad-title\">", "</h1>");
  if (heading.empty()) return std::string(page);
  std::string_view picture;
  std::size_t stack = page.find("class=\"imageStack\"");
  if (stack != npos && stack + 19 <= page.size()) {
    picture = FromThrough(page.substr(stack + 19), "", "/>");
  }
  std::string_view description;
  std::size_t h3 = page.find("<span class=\"h3\">");
  if (h3 != npos) description = TextBetween(page.substr(h3), "<p>", "</p>");
  return std::string(heading) + std::string(description) + "<br />\r\n" + std::string(picture);
}

}  // namespace

AdText KijijiAdText(std::string_view host, std::string_view page) {
  AdText ad;
  if (const std::size_t mark = page.find(kAdDescription); mark != npos) {
    // Today's ad page: the text of the first <div> after the mark, the date
    // from the page's data.
    ad.text = std::string(TextBetween(page.substr(mark + kAdDescription.size()), "<div>", "</div>"));
    ad.date = std::string(AdPageDate(page));
    return ad;
  }
  ad.text = IsKijijiCanadaHost(host) ? KijijiCanadaText(page) : KijijiUsText(page);
  return ad;
}

bool KijijiAdRemoved(std::string_view redirectedTo) { return redirectedTo.find(kAdRemoved) != npos; }

}  // namespace vemtrix
