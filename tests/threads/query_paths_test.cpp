// Host handling, the table of sites, a request path for a host of no site,
// and QuerySite end to end against an in-process server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogs/catalog_files.h"
#include "core/text.h"
#include "harvest/http_get.h"
#include "harvest/query_site.h"
#include "harvest/sites.h"
#include "support/loopback_server.h"
#include "support/recording_frontend.h"
#include "support/scan_pages.h"
#include "support/site_domains.h"
#include "sites/kijiji/kijiji.h"
#include "sites/daype/daype.h"

namespace vemtrix {
namespace {

using testing::Options;

TEST(UrlEncodeTerm, EncodesAllButLettersDigitsDotAndHyphen) {
  EXPECT_EQ(UrlEncodeTerm(""), "+");
  EXPECT_EQ(UrlEncodeTerm(" "), "+");
  EXPECT_EQ(UrlEncodeTerm("R2-D2 v1.0 Zz"), "R2-D2+v1.0+Zz");
  EXPECT_EQ(UrlEncodeTerm("it's"), "it%27s");
  EXPECT_EQ(UrlEncodeTerm("a&b=c?"), "a%26b%3Dc%3F");
  EXPECT_EQ(UrlEncodeTerm("\"x\"_~/%"), "%22x%22%5F%7E%2F%25");
  EXPECT_EQ(UrlEncodeTerm("caf\xE9\x01"), "caf%E9%01");
}

TEST(Sites, Table) {
  ASSERT_EQ(kSiteCount, 4);
  const SiteInfo* const* sites = AllSites();
  EXPECT_STREQ(sites[0]->code, "CL");
  EXPECT_STREQ(sites[1]->code, "KJ");
  EXPECT_STREQ(sites[2]->code, "BP");
  EXPECT_STREQ(sites[3]->code, "DA");
  // Every row fills what the engine calls without asking (the optional
  // rules may be null), and a site read in two layouts names both settings.
  for (int n = 0; n < kSiteCount; ++n) {
    const SiteInfo& site = *sites[n];
    SCOPED_TRACE(site.name);
    EXPECT_EQ(&Site(site.id), &site);
    ASSERT_TRUE(site.search && site.catalogs);
    const SiteSearching& search = *site.search;
    const SiteCatalogs& catalogs = *site.catalogs;
    EXPECT_TRUE(search.isDomainSuffix && search.requestPath && search.parsePage &&
                search.adText && catalogs.catalogSteps && catalogs.sectionName);
    EXPECT_TRUE(catalogs.cities && catalogs.sections && catalogs.cities->site == site.id &&
                catalogs.sections->site == site.id);
    EXPECT_TRUE(catalogs.trees.sectionRow != nullptr || catalogs.trees.sectionRunColumn >= 0);
    EXPECT_EQ(search.layoutSetting == nullptr, search.layoutOption == nullptr);
    EXPECT_EQ(search.layoutSetting == nullptr, catalogs.foundLayout == nullptr);
  }
  EXPECT_EQ(Site(SiteId::Backpage).id, SiteId::Backpage);
  EXPECT_STREQ(Site(SiteId::Daype).webName, "daype.com");
  EXPECT_EQ(Site(SiteId::None).id, SiteId::None);
}

// A host is a site's only on the site's own domains: its first, the others
// of its family that the loaded catalogs list a city on (Craigslist's only
// among the country domains it really runs, whatever a catalog lists), none
// of a site that is gone; on the web's ports or a test's; by the name in any
// case.
TEST(Sites, AHostIsASitesOnlyOnItsOwnDomainsAndPorts) {
  LoadCatalogText(CityCatalog(SiteId::Craigslist),
                  "\"Region\",\"CountryCode\",\"CountryName\",\"CityName\",\"CityURL\"\r\n"
                  "\"North America\",\"CA\",\"Canada\",\"Toronto\",\"http://Toronto.Craigslist.CA/\"\r\n"
                  "\"Asia\",\"TK\",\"Tokelau\",\"Planted\",\"http://planted.craigslist.tk/\"\r\n");
  LoadCatalogText(CityCatalog(SiteId::Kijiji),
                  "\"Country\",\"State\",\"City\",\"URL\"\r\n"
                  "\"United States\",\"California\",\"Los Angeles\",\"http://losangeles.kijiji.com/\"\r\n");
  SetGoneSites("bp");
  SetHttpConnectTo("127.0.0.1", 8080, 8443);
  const std::pair<const char*, SiteId> cases[] = {
      {"sfbay.craigslist.org", SiteId::Craigslist},
      {"https://SFBAY.Craigslist.ORG/fuo/1.html", SiteId::Craigslist},
      {"https://seattle.craigslist.org/see/bik/d/some-title/7812345678.html", SiteId::Craigslist},
      {"https://www.craigslist.org/view/d/SLUG/TOKEN", SiteId::Craigslist},
      {"craigslist.org", SiteId::Craigslist},
      {"montreal.craigslist.ca", SiteId::Craigslist},  // listed through Toronto
      {"daype.backpage.kijiji.craigslist.org", SiteId::Craigslist},
      {"toronto.kijiji.ca", SiteId::Kijiji},
      {"https://www.kijiji.ca/v-bikes/calgary/title/1700123456", SiteId::Kijiji},
      {"sandiego.KIJIJI.com", SiteId::Kijiji},
      {"backpage.kijiji.com", SiteId::Kijiji},
      {"losangeles.daype.com", SiteId::Daype},
      {"http://seattle.craigslist.org:80/x", SiteId::Craigslist},
      {"https://seattle.craigslist.org:443/x", SiteId::Craigslist},
      {"https://toronto.kijiji.ca:8443/path", SiteId::Kijiji},  // the test's own port
      // Only looking like a site's.
      {"router.craigslist.tk", SiteId::None},
      {"planted.craigslist.tk", SiteId::None},  // listed, but no domain Craigslist runs
      {"x.craigslist.zz", SiteId::None},
      {"london.craigslist.co.uk", SiteId::None},
      {"x.craigslist.com.au", SiteId::None},
      {"seattle.craigslist.org.attacker.example", SiteId::None},
      {"evilcraigslist.org", SiteId::None},
      {"gone.craigslist.invalid", SiteId::None},
      {"kijiji.cat", SiteId::None},
      {"phoenix.backpage.com", SiteId::None},  // gone
      {"https://seattle.craigslist.org:8081/x", SiteId::None},
      {"127.0.0.1", SiteId::None},
      {"www.example.com", SiteId::None},
      {"", SiteId::None},
  };
  for (const auto& [host, site] : cases) EXPECT_EQ(SiteOfHost(host), site) << host;

  // The catalogs and the settings as they change: Kijiji's other domain goes
  // with its last city; a site that comes back is its own again.
  ClearCatalog(CityCatalog(SiteId::Kijiji));
  EXPECT_EQ(SiteOfHost("losangeles.kijiji.com"), SiteId::None);
  EXPECT_EQ(SiteFamilyOfHost("losangeles.kijiji.com"), SiteId::Kijiji);  // the catalog download's cities
  SetGoneSites("");
  EXPECT_EQ(SiteOfHost("phoenix.backpage.com"), SiteId::Backpage);
  SetHttpConnectTo("", 0);
  EXPECT_EQ(SiteOfHost("https://toronto.kijiji.ca:8443/path"), SiteId::None);
  ClearCatalog(CityCatalog(SiteId::Craigslist));
  EXPECT_EQ(SiteOfHost("montreal.craigslist.ca"), SiteId::None);
  EXPECT_FALSE(IsKijijiCanadaHost("www.kijiji.ca.example"));
  EXPECT_TRUE(IsKijijiCanadaHost("toronto.kijiji.ca"));
  EXPECT_FALSE(IsKijijiCanadaHost("losangeles.kijiji.com"));
}

TEST(Sites, NormaliseHostKeepsTheHostAlone) {
  EXPECT_EQ(NormaliseHost("http://sfbay.craigslist.org/"), "sfbay.craigslist.org");
  EXPECT_EQ(NormaliseHost("sfbay.craigslist.org"), "sfbay.craigslist.org");
  EXPECT_EQ(NormaliseHost("sfbay.craigslist.org//"), "sfbay.craigslist.org");
  // A city whose address goes on to a page of its own.
  EXPECT_EQ(NormaliseHost("http://quebec.kijiji.ca/ville-de-qu\xc3\xa9" "bec"), "quebec.kijiji.ca");
  EXPECT_EQ(NormaliseHost("http://quebec.kijiji.ca/ville-de-quebec/"), "quebec.kijiji.ca");
  EXPECT_EQ(NormaliseHost("http:///"), "");
  EXPECT_EQ(NormaliseHost(""), "");
}

TEST(RequestPath, UnknownHostGivesNoPath) {
  EXPECT_EQ(RequestPath("x", "www.example.com", "sss", Options(0, 0, 0)), "");
}

class QuerySiteTest : public ::testing::Test {
 protected:
  void TearDown() override { SetHttpConnectTo("", 0); }
};

TEST_F(QuerySiteTest, RequestsTheNormalisedHostAndParsesTheFeed) {
  const std::string feed =
      "HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\n\r\n"
      "<rdf:RDF><channel><title>feed</title></channel>"
      "<item><title>Red sofa</title><link>http://sfbay.craigslist.org/fua/1.html</link>"
      "<description>d</description><dc:date>2015-12-19T06:01:00-08:00</dc:date></item>"
      "</rdf:RDF>";
  testing::LoopbackServer server(testing::LoopbackServer::Answer(feed));
  ASSERT_TRUE(server.Listening());
  SetHttpConnectTo("127.0.0.1", server.Port());
  testing::RecordingFrontend frontend;

  AdLists out(10);
  EXPECT_EQ(QuerySite("red sofa", "http://sfbay.craigslist.org/", "fua", Options(0, 1, 0), out), 1);

  const std::vector<std::string> requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const std::string& request = requests[0];
  EXPECT_EQ(request.substr(0, request.find("\r\n")),
            "GET /search/fua?query=red+sofa&format=rss&hasPic=1 HTTP/1.0");
  EXPECT_NE(request.find("\r\nHost: sfbay.craigslist.org\r\n"), std::string::npos);
  ASSERT_EQ(out.Count(), 1u);
  EXPECT_EQ(out.titles[0], "Red sofa");
  EXPECT_EQ(out.dates[0], "2015-12-19");
}

TEST_F(QuerySiteTest, EmptyDownloadAndUnknownSiteGiveMinusOne) {
  // The server closes without a byte.
  testing::LoopbackServer server(testing::LoopbackServer::Answer(""));
  ASSERT_TRUE(server.Listening());
  SetHttpConnectTo("127.0.0.1", server.Port());
  testing::RecordingFrontend frontend;

  AdLists out(10);
  EXPECT_EQ(
      QuerySite("tv", "phoenix.backpage.com", "4378\\0\\ElectronicsForSale", Options(0, 0, 0), out),
      -1);
  // No site: nothing is sent anywhere.
  EXPECT_EQ(QuerySite("tv", "http://www.example.com/", "sss", Options(0, 0, 0), out), -1);
  EXPECT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(out.Count(), 0u);
}

TEST_F(QuerySiteTest, PageWithoutAdsGivesZero) {
  testing::LoopbackServer server(
      testing::LoopbackServer::Answer("HTTP/1.0 200 OK\r\n\r\n<html>nothing here</html>"));
  ASSERT_TRUE(server.Listening());
  SetHttpConnectTo("127.0.0.1", server.Port());
  testing::RecordingFrontend frontend;

  AdLists out(10);
  EXPECT_EQ(
      QuerySite("tv", "phoenix.backpage.com", "4378\\0\\ElectronicsForSale", Options(0, 0, 0), out),
      0);

  // An error page is a page without ads even when it looks like a feed.
  testing::LoopbackServer gone(testing::LoopbackServer::Answer(
      "HTTP/1.0 410 Gone\r\n\r\n<rdf:RDF><channel><title>feed</title></channel><item><title>Old sofa</title>"
      "<link>http://sfbay.craigslist.org/fua/1.html</link><dc:date>2015-12-19</dc:date></item></rdf:RDF>"));
  SetHttpConnectTo("127.0.0.1", gone.Port());
  HttpOutcome outcome;
  EXPECT_EQ(QuerySite("sofa", "sfbay.craigslist.org", "fua", Options(0, 0, 0), out, &outcome), 0);
  EXPECT_EQ(outcome.status, 410);
  EXPECT_EQ(out.Count(), 0u);
}

}  // namespace
}  // namespace vemtrix
