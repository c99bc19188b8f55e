// The catalog harvest's text helpers (each site's page scanners are tested
// in its folder).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogs/catalog_files.h"
#include "catalogs/catalog_harvest.h"
#include "catalogs/harvest_steps.h"
#include "catalogs/state_codes.h"
#include "core/json_reader.h"
#include "core/text.h"
#include "platform/platform.h"
#include "support/test_folder.h"
#include "support/real_pages.h"
#include "sites/kijiji/kijiji.h"

#ifndef VEMTRIX_REALPAGES_DIR
#define VEMTRIX_REALPAGES_DIR ""
#endif

using namespace vemtrix;
using catalogs::Row;

TEST(HarvestText, ProperCaseFoldAccentsAndRows) {
  // The first letter of each word, even behind punctuation; words split at blanks.
  EXPECT_EQ(ProperCase("LOCAL news &amp; views (all)\tsf-BAY", WordBreak::Blank), "Local News &Amp; Views (All)\tSf-bay");

  EXPECT_EQ(FoldAccents("Qu\xC3\xA9" "bec"), "Quebec");
  const std::string all =
      "\xC3\x80\xC3\xA0\xC3\x82\xC3\xA2\xC3\x87\xC3\xA7\xC3\x89\xC3\xA9\xC3\x88\xC3\xA8\xC3\x8A\xC3\xAA"
      "\xC3\x8B\xC3\xAB\xC3\x8E\xC3\xAE\xC3\x8F\xC3\xAF\xC3\x94\xC3\xB4\xC5\x92\xC5\x93\xC3\x99\xC3\xB9"
      "\xC3\x9B\xC3\xBB\xC3\x9C\xC3\xBC\xC5\xB8\xC3\xBF";
  EXPECT_EQ(FoldAccents(all), "AaAaCcEeEeEeEeIiIiOoOEoeUuUuUuYy");
  // Latin-1 letters, other UTF-8 letters and a cut-off sequence stay as they are.
  EXPECT_EQ(FoldAccents("Caf\xE9 \xC3\xB1 \xC3"), "Caf\xE9 \xC3\xB1 \xC3");

  // A stray quote or line break on a page cannot break a catalog row apart.
  EXPECT_EQ(catalogs::CsvRow({"a\"b", "c\r\nd", ""}), "\"a'b\",\"c  d\",\"\"\r\n");
}

TEST(HarvestText, CountryCodeListIsIsoAlpha2Of2009InCodeOrder) {
  EXPECT_EQ(std::string(CountryCodeList[0]), "AD Andorra");
  EXPECT_EQ(std::string(CountryCodeList[kCountryCodeCount - 1]), "ZW Zimbabwe");
  bool antilles = false;
  for (int i = 0; i < kCountryCodeCount; ++i) {
    const std::string entry = CountryCodeList[i];
    ASSERT_GE(entry.size(), 4u) << i;
    EXPECT_TRUE(entry[0] >= 'A' && entry[0] <= 'Z' && entry[1] >= 'A' && entry[1] <= 'Z' && entry[2] == ' ')
        << entry;
    if (i > 0) {
      EXPECT_LT(std::string(CountryCodeList[i - 1]).substr(0, 2), entry.substr(0, 2)) << entry;
    }
    if (entry == "AN Netherlands Antilles") antilles = true;
    // Codes that came after 2009 are not in the list.
    for (const char* later : {"SS ", "CW ", "SX ", "BQ "}) {
      EXPECT_NE(entry.substr(0, 3), later);
    }
  }
  EXPECT_TRUE(antilles);
}

TEST(JsonReader, ReadsValuesAndRefusesWhatIsNotJson) {
  JsonValue value;
  ASSERT_TRUE(ReadJson("\xEF\xBB\xBF [ {\"a\": \"x\\\"y\\u00e9\\ud83d\\ude00\\/\", \"n\": -1.5e3, \"b\": [true, false, null]} ]\n",
                       value));
  ASSERT_EQ(value.kind, JsonValue::Array);
  ASSERT_EQ(value.items.size(), 1u);
  const JsonValue& object = value.items[0];
  EXPECT_EQ(object.MemberText("a"), "x\"y\xC3\xA9\xF0\x9F\x98\x80/");
  EXPECT_EQ(object.MemberText("n"), "-1.5e3");
  EXPECT_EQ(object.MemberText("b"), "");
  EXPECT_EQ(object.Member("b")->items.size(), 3u);
  EXPECT_EQ(object.Member("missing"), nullptr);
  // A lone surrogate half becomes the replacement character.
  ASSERT_TRUE(ReadJson("\"\\ud800x\"", value));
  EXPECT_EQ(value.text, "\xEF\xBF\xBDx");

  const char* const broken[] = {"", "[", "[1,]", "{\"a\" 1}", "{\"a\":1,}", "\"open", "\"bad \\q\"", "\"\\u12\"",
                                "\"raw\nline\"", "01x", "-", "1.", "1e", "tru", "[1] 2", "{1:2}", "nul"};
  for (const char* text : broken) {
    EXPECT_FALSE(ReadJson(text, value)) << text;
    EXPECT_EQ(value.kind, JsonValue::Null) << text;
  }
  // Nesting past the bound is refused, not followed down the stack.
  EXPECT_FALSE(ReadJson(std::string(200000, '['), value));
  EXPECT_TRUE(ReadJson(std::string(kJsonMaxDepth, '[') + std::string(kJsonMaxDepth, ']'), value));
}
