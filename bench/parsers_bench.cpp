// Each feed and result-page parser on synthetic pages of 1 and 4 MB, built
// from repeated items of the parser's own shape (and Craigslist's static list
// at the length the site shows).
#include <benchmark/benchmark.h>

#include <cstddef>
#include <functional>
#include <string>

#include "bench/short_form.h"
#include "harvest/query_site.h"
#include "sites/craigslist/craigslist.h"
#include "sites/kijiji/kijiji.h"
#include "sites/backpage/backpage.h"
#include "sites/daype/daype.h"

namespace vemtrix {
namespace {

// Each parse starts with a fresh AdLists of this capacity, which stays above the item count any 1
// or 4 MB page here yields.
constexpr std::size_t kCapacity = 1000000;
// The scan date given to every parser that takes one: the static list, Kijiji's HTML and cards,
// Backpage and Daype.
const ScanDate kToday{2014, 6, 15};

// head + repeated items (numbered) + tail, grown to at least megabytes MB.
std::string BuildPage(const std::string& head, const std::function<std::string(int)>& item,
                      const std::string& tail, int megabytes) {
  // The size in bytes, for example 4 MB gives 4,194,304.
  const std::size_t target = static_cast<std::size_t>(megabytes) * 1024 * 1024;
  // Each page begins with an HTTP/1.0 status line and headers, so every parser is given headers as
  // well as a body.
  std::string page = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n" + head;
  // The loop stops only once the size reaches the target, so the page can end up one item past it;
  // the extra 4096 bytes leave room for that last item.
  page.reserve(target + 4096);
  // Items are numbered from 0, so every item's links and titles differ from the others'.
  for (int i = 0; page.size() < target; ++i) page += item(i);
  // The returned page is the target size, plus at most part of one item, plus the tail.
  return page + tail;
}

std::string CraigslistPage(int megabytes) {
  return BuildPage(
      "<rdf:RDF>\n<channel>\n<title>craigslist | search</title>\n</channel>\n",
      [](int i) {
        // The same link fills both the item's rdf:about attribute and its <link> element.
        const std::string link =
            "http://sfbay.craigslist.org/eby/fua/" + std::to_string(i) + ".html";
        return "<item rdf:about=\"" + link + "\">\n<title><![CDATA[Red sofa number " +
               std::to_string(i) + "]]></title>\n<link>" + link +
               "</link>\n<description><![CDATA[A fine sofa &amp; two chairs, barely used, "
               "pick up only. [...]]]></description>\n<dc:date>2015-12-19T06:01:00-08:00"
               "</dc:date>\n<dc:language>en-us</dc:language>\n</item>\n";
      },
      "</rdf:RDF>\n", megabytes);
}

// Today's static list: 0 gives the longest list the site shows (350 items),
// other values a page of that many MB. Some items lack a price or a location,
// so the scanner's search for them must not run on to the page's end.
std::string CraigslistStaticPage(int megabytes) {
  const auto item = [](int i) {
    const std::string n = std::to_string(i);
    return "        <li class=\"cl-static-search-result\" title=\"Bright studio &amp; den " + n +
           "\">\n            <a href=\"https://vancouver.craigslist.org/van/apa/d/bright-studio-den/79" + n +
           ".html\">\n                <div class=\"title\">Bright studio &amp; den " + n +
           "</div>\n\n                <div class=\"details\">\n" +
           (i % 11 == 0 ? "" : "                    <div class=\"price\">$1,4" + n.substr(n.size() - 1) + "0</div>\n") +
           (i % 7 == 0 ? ""
                       : "                    <div class=\"location\">\n                        Kitsilano\n"
                         "                    </div>\n") +
           "                </div>\n            </a>\n        </li>\n";
  };
  const std::string head = "<ol class=\"cl-static-search-results\">\n";
  // Any positive size goes through BuildPage. Zero builds the fixed 350-item list below, with the
  // same status line and headers written out by hand.
  if (megabytes > 0) return BuildPage(head, item, "</ol>\n", megabytes);
  std::string page = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n" + head;
  for (int i = 0; i < 350; ++i) page += item(i);
  return page + "</ol>\n";
}

// A hostile static list: items that never end, each field running on to the
// page's end.
std::string CraigslistUnclosedPage(int megabytes) {
  return BuildPage(
      "<ol class=\"cl-static-search-results\">\n",
      [](int i) {
        // No item closes its link, title or location, and the tail is empty, so nothing on the
        // page is ever closed.
        return "<li class=\"cl-static-search-result\" title=\"t" + std::to_string(i) +
               "\"><a href=\"https://x.craigslist.org/" + std::to_string(i) +
               ".html\"><div class=\"location\">  far  away ";
      },
      "", megabytes);
}

std::string KijijiFeedPage(int megabytes) {
  return BuildPage(
      "<rss><channel><title>Kijiji</title><image><title>Kijiji</title></image>\n",
      [](int i) {
        // The channel's own <title> and the image's <title> come before the first item.
        return "<item>\n<title><![CDATA[Bachelor apartment " + std::to_string(i) +
               "]]></title>\n<link>http://toronto.kijiji.ca/c-ad-" + std::to_string(i) +
               "</link>\n<description><![CDATA[Bright bachelor near the subway, all "
               "inclusive.]]></description>\n<pubDate>Sat, 03 Mar 2012 10:15:00 EST</pubDate>\n"
               "</item>\n";
      },
      "</channel></rss>", megabytes);
}

// Result pages show at most 99 items, however long the page.
std::string KijijiResultPage(int megabytes) {
  return BuildPage(
      "<div id=\"ui-search-result-count\">Showing 1-99 of 5000</div>\n"
      "<ol class=\"search-results\">\n",
      [](int i) {
        // Every item carries a thumbnail image, which BM_KijijiHtml pairs with HasPictures set to
        // 1.
        return "<li><span class=\"thumb\"><img src=\"/p/" + std::to_string(i) +
               ".jpg\"></span><a href=\"http://losangeles.kijiji.com/ad" + std::to_string(i) +
               "\">Sofa for sale</a> $450 nice <em>Los Angeles</em> - Mar 12</li>\n";
      },
      "</ol>", megabytes);
}

// Today's Kijiji: listing cards, or the grid's rich cards (every tenth
// repeats the one before, every seventh has no text in its overlay), then
// the page's data with each listing's date, the two halves of equal size.
std::string KijijiCards(int megabytes, bool grid) {
  // Each half's share: 1 MB gives 524,288 bytes of cards and 524,288 bytes of data.
  const std::size_t half = static_cast<std::size_t>(megabytes) * 512 * 1024;
  std::string cards;
  std::string data = "<script id=\"__NEXT_DATA__\" type=\"application/json\">{\"props\":{";
  // The loop runs while either half is short, so the half whose items are longer overshoots its
  // share.
  for (int i = 0; cards.size() < half || data.size() < half; ++i) {
    // When i % 10 is 9 the id is one less, so item 9 gets 1700000008, the same id as item 8. Its
    // card and its data entry both repeat the one before.
    const std::string id = std::to_string(1700000000 + i - (i % 10 == 9 ? 1 : 0));
    const std::string link = "https://www.kijiji.ca/v-apartments-condos/vancouver/suite/" + id;
    if (grid) {
      // When i % 7 is 0 the overlay's innermost div is left empty.
      cards += "<li data-testid=\"rich-card-list-item-" + std::to_string(i) + "\"><article data-testid=\"rich-card\">"
               "<div><img src=\"/i.jpg\"/><span>1 / 5</span><button><svg><path d=\"M1\"/></svg></button>"
               "<div data-testid=\"rich-card-image-overlay\"><div><div>" +
               std::string(i % 7 == 0 ? "" : "<p>Close to transit, laundry in suite.</p>") +
               "</div><span>View more</span></div></div></div><h3 data-testid=\"listing-title\"><a "
               "data-testid=\"rich-card-link\" href=\"" + link + "\">Bright suite " + id + "</a></h3>"
               "<p data-testid=\"listing-price\">$1,800.00</p><p data-testid=\"listing-location\">Vancouver</p>"
               "<div><span>5.0</span></div></article></li>\n";
    } else {
      cards += "<li><section data-testid=\"listing-card\" data-listingid=\"" + id +
               "\" class=\"c\"><p data-testid=\"listing-price\" class=\"p\">$1,800.00</p><h3><a "
               "data-testid=\"listing-link\" href=\"" + link + "\" class=\"l\">Bright suite " + id +
               "</a></h3><p data-testid=\"listing-location\" class=\"o\">Vancouver</p><p "
               "data-testid=\"listing-description\" class=\"d\">Close to transit, laundry in suite.</p></section></li>\n";
    }
    // Each entry ends with a comma. The "x":1 added at the end closes the list, so the text stays
    // valid JSON.
    data += "\"RealEstateListing:" + id + "\":{\"__typename\":\"RealEstateListing\",\"id\":\"" + id +
            "\",\"activationDate\":\"2026-06-01T19:45:00.000Z\",\"location\":{\"name\":\"Vancouver\"}},";
  }
  // The two closing braces end "props" and the outer object, after every card.
  return "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html><body><ul>" + cards + "</ul>" + data +
         "\"x\":1}}</script></body></html>";
}

// Thin wrappers, so that each builder fits RunParser's std::string(*)(int) parameter.
std::string KijijiCardPage(int megabytes) { return KijijiCards(megabytes, false); }
std::string KijijiGridPage(int megabytes) { return KijijiCards(megabytes, true); }

std::string BackpagePage(int megabytes) {
  return BuildPage(
      "<html>\n",
      [](int i) {
        std::string item;
        // A date header comes before item 0 and every fiftieth item after it, so the first ad
        // always has a date above it.
        if (i % 50 == 0) item = "<div class=\"date\">Fri. Oct. 31</div>\n";
        return item + "<div class=\"cat\">\n  <a href=\"http://phoenix.backpage.com/Electronics/" +
               std::to_string(i) +
               "\">$100, wii system with a ton of games</a>\n"
               "  <span class=\"resultsRegionLabel\">(peoria)</span>\n</div>\n";
      },
      "</html>", megabytes);
}

std::string DaypeResultPage(int megabytes) {
  return BuildPage(
      "<table>\n",
      [](int i) {
        const std::string link =
            "http://losangeles.daype.com/classifieds/details/" + std::to_string(i);
        // The same link wraps the image and the title. The title's text holds a CR LF and runs of
        // spaces.
        return "<tr><td><a href=\"" + link + "\"><img src=\"http://img.daype.net/" +
               std::to_string(i) + ".jpg\"></a></td><td><a href=\"" + link +
               "\">  Red\r\n bike </a><br />  Nice bike,\n cheap <br /></td></tr>\n";
      },
      "</table>", megabytes);
}

std::string DaypeFeedPage(int megabytes) {
  return BuildPage(
      "<rss><channel><title>Daype</title>\n",
      [](int i) {
        // The description holds HTML written as escaped entities.
        return "<item>\n<title>Red bike " + std::to_string(i) +
               "</title>\n<link>http://losangeles.daype.com/classifieds/details/" +
               std::to_string(i) +
               "</link>\n<description>&lt;b&gt;Nice bike &amp; helmet&lt;/b&gt;</description>\n"
               "</item>\n";
      },
      "</channel></rss>", megabytes);
}

template <typename Parse>
void RunParser(benchmark::State& state, std::string (*build)(int), Parse parse) {
  // The page is built once, before the timed loop, so building it is never timed.
  const std::string page = build(static_cast<int>(state.range(0)));
  std::size_t stored = 0;
  for (auto _ : state) {
    // A new store each iteration, so every parse starts from empty.
    AdLists out(kCapacity);
    // DoNotOptimize keeps the parser's return value alive, so the call is not optimised away.
    benchmark::DoNotOptimize(parse(page, out));
    // Overwritten each time, so the items counter reports the last iteration's store.
    stored = out.Count();
  }
  // The bytes include the status line and headers, so the reported rate is over the whole page.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(page.size()));
  state.counters["items"] = static_cast<double>(stored);
}

void BM_CraigslistRss(benchmark::State& state) {
  RunParser(state, CraigslistPage,
            [](const std::string& page, AdLists& out) { return ParseCraigslistRss(page, out); });
}

void BM_CraigslistStaticList(benchmark::State& state) {
  RunParser(state, CraigslistStaticPage, [](const std::string& page, AdLists& out) {
    return ParseCraigslistStaticList(page, kToday, out);
  });
}

// The same parser as the plain static list, here run on the page whose items never close.
void BM_CraigslistStaticListUnclosed(benchmark::State& state) {
  RunParser(state, CraigslistUnclosedPage, [](const std::string& page, AdLists& out) {
    return ParseCraigslistStaticList(page, kToday, out);
  });
}

void BM_KijijiRss(benchmark::State& state) {
  QueryOptions options;
  // The term "bachelor" appears in every item's title, where it is written "Bachelor".
  options.SearchTitles = 1;
  RunParser(state, KijijiFeedPage, [&](const std::string& page, AdLists& out) {
    return ParseKijijiRss(page, "bachelor", options, out);
  });
}

void BM_KijijiHtml(benchmark::State& state) {
  QueryOptions options;
  // Every item on this page has a thumbnail, so none is kept out for lacking a picture.
  options.HasPictures = 1;
  RunParser(state, KijijiResultPage, [&](const std::string& page, AdLists& out) {
    return ParseKijijiHtml(page, "sofa", options, kToday, out);
  });
}

void BM_KijijiCards(benchmark::State& state) {
  QueryOptions options;
  // Every card's title reads "Bright suite <id>", so each title contains the term.
  options.SearchTitles = 1;
  RunParser(state, KijijiCardPage, [&](const std::string& page, AdLists& out) {
    return ParseKijijiCards(page, "suite", options, kToday, out);
  });
}

void BM_KijijiGrid(benchmark::State& state) {
  QueryOptions options;
  options.SearchTitles = 1;
  RunParser(state, KijijiGridPage, [&](const std::string& page, AdLists& out) {
    // The same parser as BM_KijijiCards, here given the grid's rich cards.
    return ParseKijijiCards(page, "suite", options, kToday, out);
  });
}

void BM_BackpageHtml(benchmark::State& state) {
  RunParser(state, BackpagePage, [](const std::string& page, AdLists& out) {
    return ParseBackpageHtml(page, kToday, out);
  });
}

void BM_DaypeHtml(benchmark::State& state) {
  RunParser(state, DaypeResultPage, [](const std::string& page, AdLists& out) {
    return ParseDaypeHtml(page, kToday, out);
  });
}

void BM_DaypeRss(benchmark::State& state) {
  RunParser(state, DaypeFeedPage,
            [](const std::string& page, AdLists& out) { return ParseDaypeRss(page, kToday, out); });
}

// Pages of 1 and 4 MB; the short form: a page of 1 MB, parsed once.
void OneAndFourMegabytes(benchmark::internal::Benchmark* b) {
  // Every benchmark gets the 1 MB size. The 4 MB size is added only outside the short form.
  b->Arg(1)->Unit(benchmark::kMillisecond);
  if (bench::ShortForm()) {
    // A single iteration on the single size.
    b->Iterations(1);
  } else {
    b->Arg(4);
  }
}

BENCHMARK(BM_CraigslistRss)->Apply(OneAndFourMegabytes);
// 0: a list of 350 items (about 150 KB), the longest the site shows.
BENCHMARK(BM_CraigslistStaticList)->Arg(0)->Apply(OneAndFourMegabytes);
// The hostile page at 1 and 4 MB shows whether scan time grows with page size and nothing more.
BENCHMARK(BM_CraigslistStaticListUnclosed)->Apply(OneAndFourMegabytes);
BENCHMARK(BM_KijijiRss)->Apply(OneAndFourMegabytes);
BENCHMARK(BM_KijijiHtml)->Apply(OneAndFourMegabytes);
BENCHMARK(BM_KijijiCards)->Apply(OneAndFourMegabytes);
BENCHMARK(BM_KijijiGrid)->Apply(OneAndFourMegabytes);
BENCHMARK(BM_BackpageHtml)->Apply(OneAndFourMegabytes);
BENCHMARK(BM_DaypeHtml)->Apply(OneAndFourMegabytes);
BENCHMARK(BM_DaypeRss)->Apply(OneAndFourMegabytes);

}  // namespace
}  // namespace vemtrix

// Supplies main, which runs every benchmark registered in this file.
BENCHMARK_MAIN();
