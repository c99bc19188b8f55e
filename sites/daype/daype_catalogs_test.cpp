// Daype's catalog page scanners, fed pages directly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogs/catalog_files.h"
#include "catalogs/catalog_harvest.h"
#include "catalogs/state_codes.h"
#include "core/text.h"
#include "platform/platform.h"
#include "support/catalog_rows.h"
#include "support/real_pages.h"
#include "support/test_folder.h"
#include "sites/daype/daype.h"

using namespace vemtrix;
using namespace vemtrix::testing;
using catalogs::Row;

// The city list starts five characters before the first "<span class='head1'>" and ends at the "b"
// of "bg_footer". The stylesheet link before it and the Z link inside the footer therefore give no
// rows.
TEST(DaypeScan, StatesCitiesAndWashingtonDc) {
  const std::string page =
      "<link href=\"http://www.daype.com/s.css\"><td><span class='head1'>Maryland</span><br>"
      "<a href=\"http://baltimore.daype.com/classifieds.html\">Baltimore</a>"
      "<a href='http://dc.daype.com/x'>Washington DC</a>"
      "<a href=\"http://bethesda.daype.com/\">Bethesda</a>"
      "<span class='head1'>Virginia</span><a href=\"http://norfolk.daype.com\">Norfolk</a>"
      "<div class=\"bg_footer\"><a href=\"http://z.daype.com/\">Z</a></div>";
  // Each link is cut to its scheme and host. Baltimore's page path becomes a lone "/", while
  // Norfolk's link, which has no path, gets none.
  catalogs::PageScan scan = catalogs::ScanDaypeCities(page);
  // The DC city keeps its state for the cities after it, up to the next heading.
  EXPECT_EQ(scan.rows,
            (Rows{{"United States", "MD", "Maryland", "Baltimore", "http://baltimore.daype.com/"},
                  {"United States", "DC", "District of Columbia", "Washington", "http://dc.daype.com/"},
                  {"United States", "DC", "District of Columbia", "Bethesda", "http://bethesda.daype.com/"},
                  {"United States", "VA", "Virginia", "Norfolk", "http://norfolk.daype.com"}}));
  // Four links were read and two headings were seen; the District of Columbia switch does not
  // count as a state.
  EXPECT_EQ(scan.log, "  Found 4 cities in 2 states.\r\n");

  // This list starts ten characters before "class=head1". Each heading's name runs from one
  // character past "head1" (the ">") up to the next "<".
  scan = catalogs::ScanDaypeSections(
      "<link href=\"x\"><table><tr><td class=head1>For Sale</td></tr>"
      "<tr><td><a href=\"http://la.daype.com/classifieds/furniture/12/\">home &amp; garden</a></td></tr>"
      "<tr><td class=head1>Jobs</td></tr><a href=\"http://la.daype.com/classifieds/jobs/31/\">jobs</a>"
      "<div class=bg_footer><a href=\"http://la.daype.com/a/b/c/\">x</a>");
  EXPECT_EQ(scan.rows, (Rows{{"For Sale", "12", "home & garden", "furniture"}, {"Jobs", "31", "jobs", "jobs"}}));
  EXPECT_EQ(scan.log, "  Found 2 sections in 2 supersections.\r\n");
}
