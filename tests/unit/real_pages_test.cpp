// Every page of the shared folder of real pages, each read as the table
// below says: its site, what kind of page it is, and what must come of it
// (the number of ads or rows, and for a few ads the fields as a person reads
// them on the page). A page in the folder but not in the table fails, and so
// does a row whose page is missing: a new real page is one more row.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "catalogs/harvest_steps.h"
#include "core/result_store.h"
#include "harvest/ad_text.h"
#include "core/text_encoding.h"
#include "harvest/http_get.h"
#include "harvest/query_site.h"
#include "support/real_pages.h"
#include "support/recording_frontend.h"
#include "support/site_domains.h"
#include "sites/craigslist/craigslist.h"

#ifndef VEMTRIX_REALPAGES_DIR
// Without a folder given at build time the path is empty, and each folder test below sends an
// empty path to REAL_PAGES_MISSING before it iterates any directory.
#define VEMTRIX_REALPAGES_DIR ""
#endif

namespace vemtrix {
namespace {

// The kind decides which check a row goes through in the main test: CheckList, CheckAd,
// CheckNotRecognised or CatalogRows. It also picks the UTF-8 conversion: SearchResponseInUtf8 with
// the row's host for a List, and ResponseInUtf8 for every other kind. Only List rows feed the
// repost test.
enum class Kind { List, Ad, CatalogData, NotRecognised };
// The reader CatalogRows calls for a CatalogData row. None falls through to an empty result, so a
// CatalogData row left at None can only match an empty firstRow.
enum class Catalog { None, Geography, CraigslistCategories, CraigslistAreas };

// An ad of a list. A null field is not checked; kRunDate stands for the date
// of the run (a list that shows no dates).
constexpr const char* kRunDate = "(the run's date)";
// One ad of a list that the table spot-checks field by field. index points into the parsed
// AdLists, and a null field is skipped by CheckList's check lambda. The date is compared with
// kRunDate by pointer, so a row must use the constant itself; an equal string in another buffer
// would be taken as a literal date.
struct Listed {
  // Must be below the number of ads the page parses to, else ASSERT_LT ends that row's spot
  // checks.
  std::size_t index;
  const char* date;
  const char* title;
  const char* link;
  const char* description;
};

// A row of the table, written with designated initializers so each row names only the fields its
// kind uses. The remaining fields keep the defaults below, and the checks for other kinds never
// read them.
struct RealPage {
  const char* name;
  // Builds the SearchRequest for lists and recognition, and is the host ExtractAdText is given for
  // ad pages and unrecognised pages.
  const char* host;  // the site's host the page is read for
  Kind kind;
  // Lists are parsed and recognised at this layout. For every kind, UndeclaredCharsetOf(layout)
  // also chooses how bytes without a declared charset are read, so an ad or catalog row still
  // depends on it. Rows of old pages set kLayout2009.
  int layout = kLayout2026;  // List: the layout that must recognise it
  // For a List this must equal both ParseResponse's return and out.Count(). A zero count with no
  // ads, as on the no-results page, still requires SearchPageRecognised to say yes, which tells it
  // apart from a NotRecognised page.
  std::size_t count = 0;     // List: ads; CatalogData: rows
  // Checked after the per-ad invariants hold for every ad of the list. An empty vector leaves only
  // the count and those invariants.
  std::vector<Listed> ads = {};
  // Ad: the date, how the text begins and ends, whether it says the posting is gone.
  const char* date = "";
  // Compared with starts_with and textEnd with ends_with on ExtractAdText's text. Only the ends
  // are pinned, so the middle of the text may change without failing the row.
  const char* textStart = "";
  const char* textEnd = "";
  // Compared with SaysPostingGone in both directions: a live ad must also not be read as gone.
  bool gone = false;
  // CatalogData: the reader, and its first row as fields.
  Catalog catalog = Catalog::None;
  // Compared as a whole vector with what CatalogRows returns, so the field count of the first row
  // matters too. For example, the areas row has six fields and the categories row three.
  std::vector<std::string> firstRow = {};
};

// Built once as a function-local static and shared by the main test and the repost test. Names
// must be unique and each must be a file of the folder; both are checked in the main test.
const std::vector<RealPage>& Table() {
  // Grouped by site and era; the order of rows plays no part in any check.
  static const std::vector<RealPage> table = {
      // ---------------------------------------------------------------- Craigslist, 2008-2017
      {.name = "craigslist_sites_www-home_2008.html", .host = "www.craigslist.org", .kind = Kind::NotRecognised},
      {.name = "craigslist_geo_us-pa_2008.html", .host = "geo.craigslist.org", .kind = Kind::CatalogData,
       .count = 13, .catalog = Catalog::Geography, .firstRow = {"http://altoona.craigslist.org/", "Altoona-johnstown"}},
      {.name = "craigslist_cityhome_philadelphia_2008.html", .host = "philadelphia.craigslist.org",
       .kind = Kind::NotRecognised},
      {.name = "craigslist_rss_sfbay-ccc_2011_trimmed.xml", .host = "sfbay.craigslist.org", .kind = Kind::List,
       .layout = kLayout2009, .count = 2,
       .ads = {{0, "2011-11-04", " Music Equipment Repair and Consignment ",
                "\nhttp://sfbay.craigslist.org/sby/muc/2681301534.html\n", nullptr},
               {1, "2011-11-04", "\nRide Offered - Oakland/BART to LA/SFV - TODAY 3PM 11/04 (oakland north / temescal)\n",
                "\nhttp://sfbay.craigslist.org/eby/rid/2685010755.html\n", nullptr}}},
      {.name = "craigslist_rss_seattle-act_2015.rss", .host = "seattle.craigslist.org", .kind = Kind::List,
       .layout = kLayout2009, .count = 25,
       .ads = {{0, "2015-12-19", "Nude art photography", "http://seattle.craigslist.org/see/act/5366924388.html", nullptr},
               {24, "2015-12-17", "Self Defense Classes", "http://seattle.craigslist.org/oly/act/5355137642.html",
                nullptr}}},
      {.name = "craigslist_rss_sfbay-apa_2017.rss", .host = "sfbay.craigslist.org", .kind = Kind::List,
       .layout = kLayout2009, .count = 25,
       .ads = {{0, "2017-06-21",
                "Bright, Spacious Beautiful Victorian (oakland north / temescal) &#x0024;4300 3bd 1930ft<sup>2</sup>",
                "http://sfbay.craigslist.org/eby/apa/6186664607.html", nullptr},
               {24, "2017-06-21",
                "1BD/1BA, Top floor,Private Bal.,Hardwood,Dishwasher,Parking,Laundry (oakland lake merritt / grand) "
                "&#x0024;1950 1bd 625ft<sup>2</sup>",
                "http://sfbay.craigslist.org/eby/apa/6170845890.html", nullptr}}},
      // A search page of 2012 (rows of <p class="row">): never a layout the program read.
      {.name = "craigslist_search_sfbay-sss_2012_http-headers.html", .host = "sfbay.craigslist.org",
       .kind = Kind::NotRecognised},
      {.name = "craigslist_ad_toronto-apa_2012_userbody.html", .host = "toronto.en.craigslist.ca", .kind = Kind::Ad,
       .date = "", .textStart = "<a href=\"mailto:qkgxj-2877696803@hous.craigslist.org?subject=",
       .textEnd = "alt=\"image 3\"></td>\n\t\t\t</tr>\n\t\t</table>\n\n"},
      {.name = "craigslist_ad_toronto-apa_2012_deleted.html", .host = "toronto.en.craigslist.ca", .kind = Kind::Ad,
       .date = "", .textStart = "<!DOCTYPE html", .textEnd = "</html>\n\n", .gone = true},
      {.name = "craigslist_ad_sfbay-eby-apa_2013_postingbody.html", .host = "sfbay.craigslist.org", .kind = Kind::Ad,
       .date = "2013-01-27", .textStart = "<table width=\"180\" border=\"0\"",
       .textEnd = "</td></tr> </table></font></div>"},
      {.name = "craigslist_ad_sfbay-eby-apa_2015.html", .host = "sfbay.craigslist.org", .kind = Kind::Ad,
       .date = "2015-12-17", .textStart = "<p><b><u>Contact info:</u></b><br><b>Justin | OneRent |",
       .textEnd = "show contact info</a>\n<br></b></p>"},
      // ---------------------------------------------------------------- Craigslist today
      {.name = "craigslist_cityhome_canberra_2024.html", .host = "canberra.craigslist.org",
       .kind = Kind::NotRecognised},
      {.name = "craigslist_reference-areas_2023.json", .host = "reference.craigslist.org", .kind = Kind::CatalogData,
       .count = 707, .catalog = Catalog::CraigslistAreas,
       .firstRow = {"Asia", "AE", "United Arab Emirates", "", "united arab emirates", "https://dubai.craigslist.org/"}},
      {.name = "craigslist_reference-categories_2026_reemitted.json", .host = "reference.craigslist.org",
       .kind = Kind::CatalogData, .count = 186, .catalog = Catalog::CraigslistCategories,
       .firstRow = {"ccc", "ccc", "Community (All)"}},
      {.name = "craigslist_search_vancouver-apa_2026.html", .host = "vancouver.craigslist.org", .kind = Kind::List,
       .count = 354,
       .ads = {{0, kRunDate, "41 Ave &amp; Commercial St Suite",
                "https://vancouver.craigslist.org/van/apa/d/vancouver-41-ave-commercial-st-suite/7933639776.html",
                "$1,470 (Van)"},
               {3, kRunDate, "1Bedroom/1Bath",
                "https://vancouver.craigslist.org/pml/apa/d/coquitlam-1bedroom-1bath/7938223007.html",
                "$1,895 (Coquitlam Ranch Park)"},
               {353, kRunDate, "The Hyland: Modern Apartments in the Heart of Vancouver",
                "https://vancouver.craigslist.org/van/apa/d/vancouver-the-hyland-modern-apartments/7938169769.html",
                "$2,485 (Kensington-Cedar Cottage)"}}},
      {.name = "craigslist_search_www-subarea-mnh-apa_2026.html", .host = "www.craigslist.org", .kind = Kind::List,
       .count = 153,
       .ads = {{0, kRunDate, "REAL __B_E_A_U_T_Y___.SEE 5:15PM_____3RD ST___2nd Ave_",
                "https://www.craigslist.org/view/d/new-york-real-beautysee-515pm3rd-st2nd/mfYChGx8GdfQTDbasSzkQq",
                "$3,499 (East Village)"},
               {152, kRunDate, "Seeking Upper West Side 1BR apts?",
                "https://www.craigslist.org/view/d/new-york-seeking-upper-west-side-1br/gYSn5HfcsYKoirLz52Teh5",
                "$2,800 (Upper West Side)"}}},
      {.name = "craigslist_search_newyork-mnh-apa_2026_trimmed.html", .host = "newyork.craigslist.org",
       .kind = Kind::List, .count = 6,
       .ads = {{2, kRunDate, "NICE STUDIO W PRIVATE OUTDOOR SPACE_W46 &amp; 9_NO FEE",
                "https://newyork.craigslist.org/mnh/apa/d/new-york-nice-studio-private-outdoor/7942593984.html",
                "$3,795 (Midtown West)"},
               {5, kRunDate, "FANTASTIC JR ONE BEDROOM APARTMENT AVAILABLE",
                "https://newyork.craigslist.org/mnh/apa/d/new-york-fantastic-jr-one-bedroom/7942590473.html",
                "$1,475 (Inwood / Wash Hts)"}}},
      {.name = "craigslist_search_milwaukee-apa_2026.html", .host = "milwaukee.craigslist.org", .kind = Kind::List,
       .count = 37,
       .ads = {{0, kRunDate, "Wauwatosa 2 Bdrm, 1 Bath Near MCW",
                "https://milwaukee.craigslist.org/apa/d/milwaukee-wauwatosa-bdrm-bath-near-mcw/7936415355.html",
                "$1,325 (Wauwatosa)"},
               {36, kRunDate, "Charming 1 bed/1 bath, cat friendly, Avail. 06/17!",
                "https://milwaukee.craigslist.org/apa/d/milwaukee-charming-bed-bath-cat/7928419584.html",
                "$949 (Wauwatosa)"}}},
      {.name = "craigslist_search_sfbay-sss_2025_prettified.html", .host = "sfbay.craigslist.org", .kind = Kind::List,
       .count = 65,
       .ads = {{0, kRunDate, "6’2 Bushwacker surfboard 37.6L",
                "https://sfbay.craigslist.org/sfc/spo/d/san-francisco-62-bushwacker-surfboard/7888520643.html",
                "$400 (richmond / seacliff)"},
               {64, kRunDate, "SURFBOARD Roberts Jackal 5'6\" - 30.5L",
                "https://sfbay.craigslist.org/eby/spo/d/albany-surfboard-roberts-jackal/7881465229.html",
                "$300 (albany / el cerrito)"}}},
      // Jobs and gigs show "$0" where no price was given: no price.
      {.name = "craigslist_search_phoenix-sof_2025.html", .host = "phoenix.craigslist.org", .kind = Kind::List,
       .count = 2,
       .ads = {{0, kRunDate, "Co-Founder / Founding Engineer — AI Startup with Global Impact",
                "https://phoenix.craigslist.org/evl/sof/d/tempe-co-founder-founding-engineer-ai/7896115661.html",
                "(Chandler, AZ)"},
               {1, kRunDate, "Launch Your Software Development Career 🧑‍💻",
                "https://phoenix.craigslist.org/cph/sof/d/phoenix-launch-your-software/7894083922.html",
                "(central/south phx)"}}},
      {.name = "craigslist_search_lasvegas-ggg_2025.html", .host = "lasvegas.craigslist.org", .kind = Kind::List,
       .count = 304,
       .ads = {{0, kRunDate, "Pedicab riders needed.  $400+ per day",
                "https://lasvegas.craigslist.org/lbg/d/las-vegas-pedicab-riders-needed-400-per/7866034261.html",
                "(Las Vegas)"},
               {1, kRunDate, "General Labor Help – $50/hr – Work at Your Own Pace!",
                "https://lasvegas.craigslist.org/lbg/d/las-vegas-general-labor-help-50-hr-work/7866027441.html", ""},
               {303, kRunDate, "Online Research Work - Get Paid Fast",
                "https://lasvegas.craigslist.org/dmg/d/las-vegas-online-research-work-get-paid/7862186412.html", ""}}},
      // What a browser shows after its scripts ran: the static list emptied.
      {.name = "craigslist_search_lasvegas-ggg_2025_browser.html", .host = "lasvegas.craigslist.org",
       .kind = Kind::NotRecognised},
      {.name = "craigslist_ad_boston-mcy_2023_updated_browser.html", .host = "boston.craigslist.org", .kind = Kind::Ad,
       .date = "2023-07-16",  // posted, not updated
       .textStart = "2 24” LG Monitors in Excellent Condition.", .textEnd = "$90 ea. or $170 for both.<br>"},
      {.name = "craigslist_ad_boston-mcd_2023_no-price.html", .host = "boston.craigslist.org", .kind = Kind::Ad,
       .date = "2023-07-25", .textStart = "<big><big><b>Nault's Windham Motorcycles</b></big></big><br>",
       .textEnd = "37195221 11410054<br><br>"},
      {.name = "craigslist_ad_newyork-mnh-apa_2026.html", .host = "newyork.craigslist.org", .kind = Kind::Ad,
       .date = "2026-06-22", .textStart = "NO FEE<br>\n<br>\nLOCATION LOCATION LOCATION",
       .textEnd = "Columbus Circle, Whole Foods, Equinox and more!<br>"},
      {.name = "craigslist_ad_milwaukee-apa_2026.html", .host = "milwaukee.craigslist.org", .kind = Kind::Ad,
       .date = "2026-05-24", .textStart = "Beautifully updated, clean, quiet 2 bedroom, 1 bath apartment",
       .textEnd = "Available 6/1/26. <br>\n<br>\n<br>\n<br>\n<br>"},
      {.name = "craigslist_ad_portland_view-d_2026.html", .host = "www.craigslist.org", .kind = Kind::Ad,
       .date = "2026-09-26", .textStart = "This is a 2 Bedroom, 2 Bath, Approximately 961 Sq. Ft. <br>",
       .textEnd = "Housing Opportunity<p><br><br>YzO23qrn37c\n</p></p>"},
      {.name = "craigslist_ad_flagged-removed_2026_reemitted.html", .host = "sfbay.craigslist.org", .kind = Kind::Ad,
       .date = "", .textStart = "<!DOCTYPE html>", .textEnd = "</body>\n</html>\n", .gone = true},
      // ---------------------------------------------------------------- Kijiji, 2012
      {.name = "kijiji_search_toronto-bachelor_2012.html", .host = "toronto.kijiji.ca", .kind = Kind::NotRecognised},
      {.name = "kijiji_ad_toronto-bachelor_2012.html", .host = "toronto.kijiji.ca", .kind = Kind::NotRecognised},
      // ---------------------------------------------------------------- Kijiji today
      {.name = "kijiji_locations_mobile-api_2020.xml", .host = "www.kijiji.ca", .kind = Kind::NotRecognised},
      {.name = "kijiji_categories_mobile-api_2020.xml", .host = "www.kijiji.ca", .kind = Kind::NotRecognised},
      // Page data without its page: no cards to read, no filters.
      {.name = "kijiji_search-data_toronto-apartments_2026_trimmed.json", .host = "www.kijiji.ca",
       .kind = Kind::NotRecognised},
      {.name = "kijiji_ad-data_toronto_2026_trimmed.json", .host = "www.kijiji.ca", .kind = Kind::NotRecognised},
      {.name = "kijiji_search_no-results_2026.html", .host = "www.kijiji.ca", .kind = Kind::List, .count = 0},
      // 46 cards: 6 top ads, then 40, three of which repeat top ads.
      {.name = "kijiji_search_greater-vancouver-apartments_2026.html", .host = "www.kijiji.ca", .kind = Kind::List,
       .count = 43,
       .ads = {{0, "2026-06-01", "$1,800 / 1br - 510ft2 - ✨ Brand New 1 Bed Condo in Langley",
                "https://www.kijiji.ca/v-apartments-condos/delta-surrey-langley/"
                "1-800-1br-510ft2-brand-new-1-bed-condo-in-langley/1738530983",
                "$1,800.00 (Douglas, Langley) Brand New Pet-Friendly 1 Bed + Flex Condo at Unity South Langley "
                "$1,800/month | 1-Year Lease | Pet Friendly Be the first to live in this beautiful brand-new 1 bedroom "
                "+ flex condo at Unity South ..."},
               {6, "2026-06-02", "Langley 2 bed 2 bath + den available July 1",
                "https://www.kijiji.ca/v-apartments-condos/delta-surrey-langley/"
                "langley-2-bed-2-bath-den-available-july-1/1738551203",
                "$2,450.00 (Willoughby, Langley) **2 Bed, 2 Bath +Den Condo for Rent in Langley | 980 Sq. Ft. | "
                "Available July 1** Enjoy modern living in this bright and spacious **980 sq. ft. condo** featuring "
                "**2 bedrooms, 2 full bathrooms plus ..."},
               {42, "2026-06-01", "Fraser Landing Apartments - 2 Bedroom Apartment for Rent Surrey",
                "https://www.kijiji.ca/v-apartments-condos/delta-surrey-langley/"
                "fraser-landing-apartments-2-bedroom-apartment-for-rent-surrey/1737185366",
                "$2,415.00 (Surrey) **Ask about our 1 FULL Month&#x27;s Free rent! Apply Today. **40% off Telus "
                "Products and Services ** 6 months FREE Parking. ** We are offering flexible lease terms for a limited "
                "time. **Ask us about our ..."}}},
      // Cars: the price in autos-listing-price; most entries without an
      // activationDate, each dated by its own sortingDate.
      {.name = "kijiji_search_montreal-cars_2026.html", .host = "www.kijiji.ca", .kind = Kind::List, .count = 46,
       .ads = {{0, "2026-06-09", "2015 Kia Rio ECONO GARANTIE 1 ANS",
                "https://www.kijiji.ca/v-cars-trucks/ville-de-montreal/2015-kia-rio-econo-garantie-1-ans/1736738634",
                "$2,399 (City of Montréal) GARANTIE 1 ANS CREDIT DIRECT EN LIGNE AU WWW.AUTO-INTERNET.CA WOW 2015 KIA "
                "RIO TOUT EQUIPE GROUPE ELEC AIR CLIM ECONO 4 CYL MANUEL GARANTIE 1 ANS AU CANADA,USA, 1 IERE ,2 IEME "
                "CHANCE AU CREDIT ..."},
               {2, "2026-06-10", "2023 Nissan Rogue SV Midnight Edition | Awd | Toit Pano | Cuir A",
                "https://www.kijiji.ca/v-cars-trucks/ville-de-montreal/"
                "2023-nissan-rogue-sv-midnight-edition-awd-toit-pano-cuir-a/1737156854",
                "$22,995 (City of Montréal) | Awd | Toit Ouvrant Panormique | Apple CarPlay | Caméra de Recul | "
                "Sièges Chauffants | Surveillance des Angles Morts | Bluetooth | Volant Chauffant | Avertisseur de "
                "Sortie de Voie | Régulateur de ..."},
               {45, "2026-06-13", "2027 Chevrolet Bolt LT",
                "https://www.kijiji.ca/v-cars-trucks/ville-de-montreal/2027-chevrolet-bolt-lt/1739104120",
                "$33,044 (City of Montréal) BOLT LT Engine: Moteur aucun L/100Km City: 1.8 L/100Km Hwy: 2.2"}}},
      // The searched words highlighted with <strong> in titles and descriptions.
      {.name = "kijiji_search_canada-datsun620_2026.html", .host = "www.kijiji.ca", .kind = Kind::List, .count = 37,
       .ads = {{2, "2026-07-11", "Hot Wheels Premium Diorama set",
                "https://www.kijiji.ca/v-toys-games/kitchener-waterloo/hot-wheels-premium-diorama-set/1729677792",
                "$25.00 (Kitchener) BRE Datsun 620 BRE Datsun 510 Wagon 1991 BRE Nissan Sentra SE-R BRE Sakura "
                "Sprinter"},
               {3, "2026-07-10", "Datsun 620 2014 Hot Wheels Hot Trucks",
                "https://www.kijiji.ca/v-toys-games/guelph/datsun-620-2014-hot-wheels-hot-trucks/1734376235",
                "$8.00 (Guelph) - Datsun 620 - 2014 Hot Wheels Hot Trucks - 1/64 scale diecast truck - $8 each - "
                "Multiples available"},
               {36, "2026-05-20", "Hot wheels Datsun 620 Pickup Truck Orange JDM",
                "https://www.kijiji.ca/v-art-collectibles/markham-york-region/"
                "hot-wheels-datsun-620-pickup-truck-orange-jdm/1737908540",
                "$5.00 (Markham / York Region) Mint card, may consider trades. 620 truck release JDM."}}},
      // An RV among the tools: its price in autos-listing-price.
      {.name = "kijiji_search_calgary-drill_2026.html", .host = "www.kijiji.ca", .kind = Kind::List, .count = 40,
       .ads = {{0, "2026-03-09", "Ryobi cordless drills",
                "https://www.kijiji.ca/v-power-tool/calgary/ryobi-cordless-drills/1734205656",
                "Please Contact (Calgary) Open to fair offers Cleaning up unused items in garage. Airdrie"},
               {8, "2026-03-06", "RV metal wheel chocks/stabilizers",
                "https://www.kijiji.ca/v-rv-motorhome/calgary/rv-metal-wheel-chocks-stabilizers/1734058784",
                "$100 (Calgary) Like new condition wheel chocks/ stabilizers for motorhomes or 5th wheels with larger "
                "tires. Not cheap plastic ones but solid metal with nut to uses cordless drill on to open/close within "
                "seconds. ..."},
               {39, "2026-02-22", "Ridgid Cordless Tools, Chargers and Batteries for sale as kit.",
                "https://www.kijiji.ca/v-power-tool/calgary/"
                "ridgid-cordless-tools-chargers-and-batteries-for-sale-as-kit/1733531802",
                "$350.00 (Calgary) Selling my Ridgid cordless tools as I&#x27;m switching over to Milwaukee to match "
                "my work brand of tools. Included is the following (all cordless 18V, fully functioning, hold charge "
                "etc.): Sawzall (full ..."}}},
      // Ad 1714267157 was first posted on 2025-04-01 and bumped on 2025-07-30 ("3 wk" on its card).
      {.name = "kijiji_search_saskatoon-apartments-p1-day1_2025_browser.html", .host = "www.kijiji.ca",
       .kind = Kind::List, .count = 46,
       .ads = {{0, "2025-07-30", "1 bedroom apartment rentals in Nutana-Call Today!",
                "https://www.kijiji.ca/v-apartments-condos/saskatoon/"
                "1-bedroom-apartment-rentals-in-nutana-call-today/1714267157",
                "$1,600.00 (Saskatoon) Stunning 1 bedroom apartment for rent at Victoria Place Apartments-Call Today! "
                "Current Mature Adult Incentives: 1/2 off Security Deposit for Mature Adults* This lovely character "
                "property has stunning ..."},
               {45, "2025-08-20", "1 Bed x 1 Bath Apartment for Rent on Kingsmere Blvd | $1350.00",
                "https://www.kijiji.ca/v-apartments-condos/saskatoon/"
                "1-bed-x-1-bath-apartment-for-rent-on-kingsmere-blvd-1350-00/1722904361",
                "$1,350.00 (Lakeview, Saskatoon) Find your perfect apartment at Kingsmere Apartment Homes in "
                "Saskatoon, SK. Live in a spacious one or two-bedroom suite with modern kitchens, large pantries, "
                "updated appliances, and a dedicated dining ..."}}},
      {.name = "kijiji_search_saskatoon-apartments-p1_2025_browser.html", .host = "www.kijiji.ca", .kind = Kind::List,
       .count = 46,
       .ads = {{0, "2025-08-08", "Kindersley-ClarkPlace 1286SF Townhouse for Rent Sept 1st",
                "https://www.kijiji.ca/v-apartments-condos/saskatoon/"
                "kindersley-clarkplace-1286sf-townhouse-for-rent-sept-1st/1722448203",
                "$1,950.00 (Kindersley No. 290, Kindersley) Kindersley Townhouse Large 2BR Condo for Rent - September "
                "1st, 2025 Brookhollow Estate's newest sub-division. This unit comprises 1286 SF with attached garage "
                "and unfinished basement for extra ..."}}},
      {.name = "kijiji_search_saskatoon-apartments-p2_2025_browser.html", .host = "www.kijiji.ca", .kind = Kind::List,
       .count = 44,
       .ads = {{0, "2025-08-20", "City Park Apartment For Rent | Mainstreet Court",
                "https://www.kijiji.ca/v-apartments-condos/saskatoon/city-park-apartment-for-rent-mainstreet-court/"
                "1708208217",
                "$1,324.00 (Saskatoon) Mainstreet Court is professionally managed by Mainstreet Equity Build Your "
                "Credit | Split Your Rent Simplify your rent payments with Zenbase: Split your rent into two parts "
                "while enhancing your ..."},
               {43, "2025-08-20", "3 BR in Willowgrove – Ideal for Students &amp; New Professionals",
                "https://www.kijiji.ca/v-apartments-condos/saskatoon/"
                "3-br-in-willowgrove-ideal-for-students-new-professionals/1723131252",
                "$2,195.00 (Sutherland, Saskatoon) Description Description Looking for a stylish, spacious place to "
                "call home in one of Saskatoon's most vibrant neighborhoods? This 3-bedroom, 3-bathroom main-floor "
                "suite in Willowgrove is ideal for ..."}}},
      // Ad pages: the date their own listing shows (its latest posting).
      {.name = "kijiji_ad_montreal-cars_2026.html", .host = "www.kijiji.ca", .kind = Kind::Ad, .date = "2026-06-09",
       .textStart = "GARANTIE 1 ANS \nCREDIT DIRECT EN LIGNE AU WWW.AUTO-INTERNET.CA<br><br>",
       .textEnd = "Engine: Moteur \xC3\xA0 4 cylindres 1.6L<br>L/100Km City: 8.8<br>L/100Km Hwy: 6.4"},
      {.name = "kijiji_ad_saskatoon-apartment_2025_browser.html", .host = "www.kijiji.ca", .kind = Kind::Ad,
       .date = "2025-07-25", .textStart = "LEGAL 3 bedroom bright and clean basement suite with separate entrance",
       .textEnd = "Rent $1300 plus utilities."},
      {.name = "kijiji_ad_saskatoon-townhouse_2025_browser.html", .host = "www.kijiji.ca", .kind = Kind::Ad,
       .date = "2025-08-08", .textStart = "Kindersley Townhouse Large 2BR Condo for Rent - September 1st, 2025",
       .textEnd = "You may also email: wynn@marathonprop.com"},
      {.name = "kijiji_ad_saskatoon-apartment-1714267157_2025_browser.html", .host = "www.kijiji.ca", .kind = Kind::Ad,
       .date = "2025-07-30", .textStart = "<b><b><strong><strong><strong>Stunning 1 bedroom apartment for rent at",
       .textEnd = "E. &amp; O.E.</p><p><br></p><p><br><b></b></p>"},
      // ---------------------------------------------------------------- Backpage, 2014
      // The date headers carry attributes ("<div class=\"date\" >"), so the
      // exact header marker never occurs and every ad keeps the run's date.
      {.name = "backpage_list_phoenix-electronics_2014.html", .host = "phoenix.backpage.com", .kind = Kind::List,
       .layout = kLayout2009, .count = 100,
       .ads = {{0, kRunDate,
                "$89.99, Mitsubishi 915B403001 WD65737 WD73737 DLP TV Lamp new part original bulb OEM  warranty "
                "Phoenix AZ",
                "http://phoenix.backpage.com/ElectronicsForSale/8999-mitsubishi-915b403001-wd65737-wd73737-dlp-tv-lamp-"
                "new-part-original-bulb-oem-warranty-phoenix-az/19641552",
                ""},
               {1, kRunDate, "$1,000, Selling Brand New 21.5\" iMac Computer",
                "http://phoenix.backpage.com/ElectronicsForSale/1000-selling-brand-new-215-imac-computer/30249224", ""},
               {99, kRunDate, "$550, NEW Samsung Galaxy S5 SM-G900H 16GB Factory Unlocked SMARTPHONE",
                "http://phoenix.backpage.com/ElectronicsForSale/"
                "550-new-samsung-galaxy-s5-sm-g900h-16gb-factory-unlocked-smartphone/29591620",
                ""}}},
  };
  // The same vector on every call, so the repost test sees exactly the rows the main test checked.
  return table;
}

// Sets the Craigslist and Kijiji layouts to the same value, so a single int chooses the layout
// whichever site the host belongs to.
QueryOptions AtLayout(int layout) {
  QueryOptions options;
  options.CLLayout = layout;
  options.KJLayout = layout;
  return options;
}

// Returns the first row the catalog reader produces and reports the number of rows through count.
// On a failed scan the Categories and Areas readers return an empty row and leave count as the
// caller set it; the main test starts it at 0.
std::vector<std::string> CatalogRows(Catalog catalog, const std::string& page, std::size_t& count) {
  switch (catalog) {
    case Catalog::Geography: {
      // The saved page holds only a body, so a bare status line and an empty header block are put
      // in front to give ReadGeographyPage the shape of a whole response.
      const catalogs::GeographyPage geo = catalogs::ReadGeographyPage("HTTP/1.0 200 OK\r\n\r\n" + page);
      count = geo.links.size();
      // Here count is already set, to 0, before the empty return.
      if (geo.links.empty()) return {};
      return {geo.links[0].first, geo.links[0].second};
    }
    case Catalog::CraigslistCategories: {
      catalogs::PageScan scan;
      // A scan that fails and a scan that finds nothing both give an empty row, and count keeps
      // the caller's value.
      if (!catalogs::ScanCraigslistCategories(page, scan) || scan.rows.empty()) return {};
      count = scan.rows.size();
      // Returned as the scanner laid it out, for example {"ccc", "ccc", "Community (All)"} for the
      // categories file.
      return scan.rows[0];
    }
    case Catalog::CraigslistAreas: {
      catalogs::AreaScan scan;
      if (!catalogs::ScanCraigslistAreas(page, scan) || scan.cities.empty()) return {};
      count = scan.cities.size();
      // The cities hold the area rows, such as the six fields of the first area in the 2023 file.
      return scan.cities[0];
    }
    // Only a row whose kind is CatalogData reaches this function, so None appears only in a
    // mis-set table row.
    case Catalog::None: break;
  }
  return {};
}

// Parses a list as a search run would, then applies the same invariants to every ad. After that it
// compares the row's listed ads field by field.
void CheckList(const RealPage& row, const std::string& page) {
  AdLists out(100000);
  // The count is checked here against the return value, and on the next line against the lists
  // themselves. ASSERT is used there because the loops below index into out.
  const int count = ParseResponse(page, "x", SearchRequestAtHost(row.host, AtLayout(row.layout)), out);
  EXPECT_EQ(count, static_cast<int>(row.count));
  ASSERT_EQ(out.Count(), row.count);
  // Recognition is required even for a list with no ads. A page with no results is then a page the
  // program reads, not one it ignores.
  EXPECT_TRUE(SearchPageRecognised(page, SearchRequestAtHost(row.host, AtLayout(row.layout))));
  // Lists that show no dates give each ad the day of the run, so the expected date is formed the
  // same way at test time.
  const ScanDate today = TodayForScanning();
  const std::string runDate = FormatScanDate(today.year, today.month, today.day);
  for (std::size_t i = 0; i < out.Count(); ++i) {
    // Every ad has its link, its title as text, and a day.
    EXPECT_FALSE(out.links[i].empty()) << i;
    EXPECT_FALSE(out.titles[i].empty()) << i;
    // The searched words highlighted with <strong>, as on the Datsun search, must leave no tag
    // behind in titles or descriptions.
    EXPECT_EQ(out.titles[i].find("<strong"), std::string::npos) << i << ": " << out.titles[i];
    EXPECT_EQ(out.descriptions[i].find("<strong"), std::string::npos) << i << ": " << out.descriptions[i];
    // Read in the page's own charset: no character lost, none read twice
    // ("\xC3\x83" is the UTF-8 of "\xC3" read as Windows-1252: "é" gives "Ã©").
    for (const std::string* field : {&out.titles[i], &out.descriptions[i]}) {
      // U+FFFD marks bytes that failed to decode. The second check catches UTF-8 that was decoded
      // as Windows-1252 a second time.
      EXPECT_EQ(field->find("\xEF\xBF\xBD"), std::string::npos) << i << ": " << *field;
      EXPECT_EQ(field->find("\xC3\x83"), std::string::npos) << i << ": " << *field;
    }
    // Ten characters, matching the YYYY-MM-DD form of the table's dates such as "2026-06-01".
    EXPECT_EQ(out.dates[i].size(), 10u) << i;
    // The price the list gives (its price field's, where it has one) is the
    // one a saved row's title and text give back when the search is loaded.
    EXPECT_EQ(out.prices[i], PriceOfAd(out.titles[i], out.descriptions[i])) << i << ": " << out.descriptions[i];
  }
  for (const Listed& ad : row.ads) {
    ASSERT_LT(ad.index, out.Count());
    SCOPED_TRACE("ad " + std::to_string(ad.index));
    // A null expected field skips the comparison; any other field must match exactly.
    const auto check = [](const char* expected, const std::string& read) {
      if (expected != nullptr) {
        EXPECT_EQ(read, expected);
      }
    };
    // The pointer comparison swaps in today's formatted date only for the kRunDate marker.
    check(ad.date == kRunDate ? runDate.c_str() : ad.date, out.dates[ad.index]);
    check(ad.title, out.titles[ad.index]);
    check(ad.link, out.links[ad.index]);
    check(ad.description, out.descriptions[ad.index]);
  }
}

// Extracts an ad page's text and date for the row's host, then checks them against the row.
void CheckAd(const RealPage& row, const std::string& page) {
  const AdText ad = ExtractAdText(row.host, page);
  EXPECT_EQ(ad.date, row.date);
  // On failure the message shows at most the first 200 bytes of the text.
  EXPECT_TRUE(ad.text.starts_with(row.textStart)) << ad.text.substr(0, 200);
  // The min keeps the start of substr inside the text. For a 50-byte text the start is 50 - 50 =
  // 0, where a fixed 200 would go past the beginning.
  EXPECT_TRUE(ad.text.ends_with(row.textEnd)) << ad.text.substr(ad.text.size() - std::min<std::size_t>(200, ad.text.size()));
  EXPECT_EQ(SaysPostingGone(ad.text), row.gone);
  // Read in the page's own charset, as the lists are.
  EXPECT_EQ(ad.text.find("\xEF\xBF\xBD"), std::string::npos);
  EXPECT_EQ(ad.text.find("\xC3\x83"), std::string::npos);
}

// A page the program does not read: no ads at either layout, not a search
// page of today, no date as an ad page.
void CheckNotRecognised(const RealPage& row, const std::string& page) {
  // Both layouts must find zero ads, so a page that changes layout cannot start yielding ads from
  // an ignored page.
  for (const int layout : {kLayout2009, kLayout2026}) {
    AdLists out(100000);
    EXPECT_EQ(ParseResponse(page, "x", SearchRequestAtHost(row.host, AtLayout(layout)), out), 0) << "layout " << layout;
  }
  // Recognition is asked only at kLayout2026, matching the comment above about today's search
  // pages.
  EXPECT_FALSE(SearchPageRecognised(page, SearchRequestAtHost(row.host, AtLayout(kLayout2026))));
  // An empty date means the extractor did not take the page for an ad page.
  EXPECT_EQ(ExtractAdText(row.host, page).date, "");
}

// Walks every table row through the check for its kind, then requires every file of the folder to
// have a row.
TEST(RealPages, EveryPageOfTheFolderReadsAsTheTableSays) {
  // Toronto's pages are on craigslist.ca, a site's domain while the catalogs list it.
  vemtrix::testing::ListTheSitesOtherDomains();
  const std::filesystem::path folder = VEMTRIX_REALPAGES_DIR;
  std::error_code error;
  // The error_code overload of is_directory reports a bad path without throwing, so an unreadable
  // folder ends as REAL_PAGES_MISSING.
  if (folder.empty() || !std::filesystem::is_directory(folder, error)) {
    REAL_PAGES_MISSING("the folder " + folder.string());
  }
  std::set<std::string> inFolder;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    // SOURCES.md and anything that is not a regular file are left out of the folder's list, so
    // they need no table row.
    if (entry.is_regular_file() && name != "SOURCES.md") inFolder.insert(name);
  }
  std::set<std::string> inTable;
  for (const RealPage& row : Table()) {
    SCOPED_TRACE(row.name);
    // insert().second is false for a name already present, which flags a duplicate row.
    EXPECT_TRUE(inTable.insert(row.name).second) << "twice in the table";
    std::string bytes;
    // A row whose file cannot be read fails, and continue stops the checks for its kind from
    // running on empty bytes.
    if (!ReadRealPage(row.name, bytes)) {
      ADD_FAILURE() << "in the table but not in the folder";
      continue;
    }
    // Each page read into the program's UTF-8 as a download of it is.
    const std::string page = row.kind == Kind::List
                                 ? SearchResponseInUtf8(bytes, SearchRequestAtHost(row.host, AtLayout(row.layout)))
                                 : ResponseInUtf8(bytes, UndeclaredCharsetOf(row.layout));
    // Every conversion must produce valid UTF-8, whatever kind the page is.
    EXPECT_TRUE(IsValidUtf8(page));
    switch (row.kind) {
      case Kind::List: CheckList(row, page); break;
      case Kind::Ad: CheckAd(row, page); break;
      case Kind::NotRecognised: CheckNotRecognised(row, page); break;
      case Kind::CatalogData: {
        std::size_t count = 0;
        // count starts at 0 so a failed scan of Categories or Areas is compared with the row's
        // count as zero.
        EXPECT_EQ(CatalogRows(row.catalog, page, count), row.firstRow);
        EXPECT_EQ(count, row.count);
        break;
      }
    }
  }
  // The reverse direction: a file present in the folder but missing from the table fails here.
  for (const std::string& name : inFolder) EXPECT_EQ(inTable.count(name), 1u) << name << " is not in the table";
}

// Read as a download of it is at either layout, whether the page declares
// its charset or not (the New York list was saved without its head): every
// character whole, none read twice ("\xC3\xA2\xE2\x82\xAC" is "â€", how the
// first bytes of "’" or "‼" read in Windows-1252).
TEST(RealPages, EveryPageReadsWholeAtBothLayouts) {
  // Same folder guard as the main test.
  const std::filesystem::path folder = VEMTRIX_REALPAGES_DIR;
  std::error_code error;
  if (folder.empty() || !std::filesystem::is_directory(folder, error)) {
    REAL_PAGES_MISSING("the folder " + folder.string());
  }
  // The layout is the outer loop, so each file is converted once per layout and failures name the
  // layout in the trace.
  for (const int layout : {kLayout2009, kLayout2026}) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      std::string bytes;
      // Files that cannot be read are skipped here; the main test already reports them when the
      // table names them.
      if (!entry.is_regular_file() || name == "SOURCES.md" || !ReadRealPage(name, bytes)) continue;
      SCOPED_TRACE(name + " at " + std::to_string(layout));
      // Uses ResponseInUtf8 for every file, lists included, so the charset for undeclared pages is
      // tested apart from the search request.
      const std::string page = ResponseInUtf8(bytes, UndeclaredCharsetOf(layout));
      EXPECT_EQ(page.find("\xEF\xBF\xBD"), std::string::npos);
      EXPECT_EQ(page.find("\xC3\x83"), std::string::npos);
      // The third check catches UTF-8 for a punctuation mark re-read as Windows-1252.
      EXPECT_EQ(page.find("\xC3\xA2\xE2\x82\xAC"), std::string::npos);
      // The New York list was saved without its head, so its bytes are already UTF-8. At both
      // layouts the conversion must return them unchanged, byte for byte.
      if (name == "craigslist_search_newyork-mnh-apa_2026_trimmed.html") {
        EXPECT_EQ(page, bytes);
        // The title's leading symbol and the apostrophe in "Hell's Kitchen" must survive as their
        // multi-byte UTF-8 sequences.
        EXPECT_NE(page.find("title=\"\xE2\x80\xBC\xEF\xB8\x8FNO FEE"), std::string::npos);
        EXPECT_NE(page.find("Hell\xE2\x80\x99s Kitchen"), std::string::npos);
      }
    }
  }
}

}  // namespace
}  // namespace vemtrix

namespace vemtrix {
namespace {

// The ads of a real list page, as a search run reads them.
AdLists ReadRealList(const RealPage& row, const std::string& bytes) {
  // ParseResponse's count is not needed here; only the lists it fills are.
  AdLists out(100000);
  const SearchRequest request = SearchRequestAtHost(row.host, AtLayout(row.layout));
  // Converted and parsed with one request, as the main test does in two steps, so both tests read
  // the same ads.
  ParseResponse(SearchResponseInUtf8(bytes, request), "x", request, out);
  return out;
}

// One run of a watched search over the ads of some real lists: what it
// took for reposts.
std::vector<std::string> RepostsOfRun(ResultStore& store, const std::vector<const AdLists*>& lists) {
  // Reposts are only looked for when findReposts is set.
  AppendOptions options;
  options.findReposts = true;
  // Each run opens with BeginRepostRun, adds its ads, and closes with ResolveReposts, in that
  // order. The store keeps the ads of earlier runs between calls.
  store.BeginRepostRun();
  for (const AdLists* ads : lists) {
    for (std::size_t i = 0; i < ads->Count(); ++i) {
      // City and section are the same for every ad, so only the ads' own fields can set one apart
      // from another.
      store.AddFromSearch(options, ads->dates[i], ads->titles[i], ads->links[i], ads->descriptions[i], ads->prices[i],
                          "City", "Section");
    }
  }
  std::vector<std::string> reposts;
  // The callback answers true for every pair it is given, so it never rules a pair out, and the
  // result depends on the store's own matching. Only the links of outcomes marked as reposts are
  // collected.
  for (const auto& out : store.ResolveReposts(options, [](std::string_view, std::string_view) { return true; }, false)) {
    if (out.repost) reposts.push_back(out.link);
  }
  return reposts;
}

// Landlords list look-alike units side by side, and lists change from one
// day to the next: on the real lists no ad is taken for a repost of another.
// Saskatoon's pages of 2025 are one search on two days; every other list is
// read whole after a run that held its first half (the look-alikes of the
// second half are then listed beside the ads they look like).
TEST(RealPages, NoAdOfARealListIsTakenForARepost) {
  vemtrix::testing::RecordingFrontend ui;
  const std::filesystem::path folder = VEMTRIX_REALPAGES_DIR;
  std::error_code error;
  if (folder.empty() || !std::filesystem::is_directory(folder, error)) {
    REAL_PAGES_MISSING("the folder " + folder.string());
  }
  // Keyed by file name, holding only List rows whose file could be read. A missing Saskatoon page
  // is then caught by the ASSERT below.
  std::map<std::string, AdLists> lists;
  for (const RealPage& row : Table()) {
    std::string bytes;
    if (row.kind == Kind::List && ReadRealPage(row.name, bytes)) lists.emplace(row.name, ReadRealList(row, bytes));
  }
  const std::string day1 = "kijiji_search_saskatoon-apartments-p1-day1_2025_browser.html";
  const std::string day2[] = {"kijiji_search_saskatoon-apartments-p1_2025_browser.html",
                              "kijiji_search_saskatoon-apartments-p2_2025_browser.html"};
  // The Saskatoon check needs all three pages; ASSERT stops the test rather than reading a missing
  // entry through the map.
  ASSERT_TRUE(lists.count(day1) && lists.count(day2[0]) && lists.count(day2[1]));
  ResultStore store;
  store.CreateWithCapacity(1000);
  // The first day's run goes into an empty store, so it has nothing to be a repost of.
  EXPECT_TRUE(RepostsOfRun(store, {&lists[day1]}).empty());
  // Kept so the next check can prove the second day added rows rather than taking every ad for one
  // already held.
  const std::int32_t firstDay = store.Count();
  // Both pages of the second day go into one run. Comparing with an empty vector prints any links
  // taken for reposts when it fails.
  EXPECT_EQ(RepostsOfRun(store, {&lists[day2[0]], &lists[day2[1]]}), std::vector<std::string>());
  EXPECT_GT(store.Count(), firstDay);

  // Every list, the Saskatoon pages included, gets its own fresh store so no list can match
  // another's ads.
  for (const auto& [name, ads] : lists) {
    SCOPED_TRACE(name);
    ResultStore half;
    half.CreateWithCapacity(1000);
    // The first half rounds down. For 46 ads it holds ads 0 to 22; for the two-ad Phoenix list, ad
    // 0 only; for the list with no ads, nothing.
    AdLists first(ads.Count());
    for (std::size_t i = 0; i < ads.Count() / 2; ++i) {
      // Add takes title, link, date, description and price, in an order unlike AddFromSearch's.
      first.Add(ads.titles[i], ads.links[i], ads.dates[i], ads.descriptions[i], ads.prices[i]);
    }
    // The result of the first run is not checked; that run only fills the store.
    RepostsOfRun(half, {&first});
    // The second run sees the first half again under the same links, with the second half beside
    // it. Only ads of the second half could be taken for reposts of look-alikes in the first.
    EXPECT_EQ(RepostsOfRun(half, {&ads}), std::vector<std::string>());
  }
}

}  // namespace
}  // namespace vemtrix
