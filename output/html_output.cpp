#include "output/html_output.h"

#include <cstdio>

#include "core/current_search.h"
#include "core/text.h"
#include "core/web_address.h"

namespace vemtrix {
namespace {

// The mark the deep scan gives an expired posting.
constexpr std::string_view kExpiredDate = "0000-00-00";
// The item macro of the ad's price (digits, empty for none).
constexpr std::string_view kPriceMacro = "**ITEMPRICE**";
// Forbids every script in the page: the ad texts are meant to render, but
// nothing in them (a script, an event handler, a javascript: link) may run.
constexpr std::string_view kNoScripts = "<meta http-equiv=\"Content-Security-Policy\" content=\"script-src 'none'\">";

// The header with kNoScripts right after its <head> tag (any letter case,
// attributes allowed), or in front of it when it has none.
std::string WithNoScripts(const std::string& header) {
  const std::string lower = ToLower(header);
  for (std::size_t at = lower.find("<head"); at != std::string::npos; at = lower.find("<head", at + 1)) {
    const std::size_t after = at + 5;
    if (after < lower.size() && std::string_view(">/ \t\r\n").find(lower[after]) == std::string_view::npos) continue;
    const std::size_t close = lower.find('>', after);
    if (close == std::string::npos) break;
    return header.substr(0, close + 1) + std::string(kNoScripts) + header.substr(close + 1);
  }
  return std::string(kNoScripts) + header;
}

// A page's text as text: its angle brackets as character references, so it
// never becomes markup. "&" stays, so the references the sites send read as
// before.
std::string AsText(std::string_view text) { return ReplaceAll(ReplaceAll(text, "<", "&lt;"), ">", "&gt;"); }

// An ad's link as an attribute may hold it: only a web address, and that
// with its quotes and angle brackets as character references (a browser reads
// the same address); empty for anything else (javascript:, file:, ...).
std::string AsLink(std::string_view link) {
  if (!IsWebLink(link)) return std::string();
  return ReplaceAll(ReplaceAll(AsText(link), "\"", "&quot;"), "'", "&#39;");
}

}  // namespace

std::string HtmlTimestamp(const platform::LocalDateTime& now) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d %02d-%02d-%04d", now.hour, now.minute, now.second, now.month,
                now.day, now.year);
  return text;
}

std::string HtmlPageText(const OutputRecords& records, const Settings& settings) {
  std::string page = WithNoScripts(settings.HTMLheader);
  page = ReplaceAll(page, "**TIMESTAMP**", HtmlTimestamp(platform::LocalNow()));
  page = ReplaceAll(page, "**NAME**", Trim(CurrentSearch().name));

  // Each substitution runs on the text the earlier ones produced, so a value
  // holding a later macro is expanded and one holding an earlier macro is not.
  const std::string& itemTemplate = settings.HTMLitem;
  std::string items;
  // The price goes into the template first, so a record value holding its
  // macro text stays as it is (as it did before the price existed).
  const bool withPrice = Contains(itemTemplate, kPriceMacro);
  ForEachRecordInScope(records, [&](std::int32_t index, const SearchResult& row, std::int32_t price) {
    if (row.date == kExpiredDate) return;
    std::string item = withPrice ? ReplaceAll(itemTemplate, kPriceMacro, PriceText(price)) : itemTemplate;
    item = ReplaceAll(item, "**ITEMLINK**", AsLink(row.link));
    item = ReplaceAll(item, "**ITEMTITLE**", AsText(row.title));
    item = ReplaceAll(item, "**COUNTER**", std::to_string(index));
    item = ReplaceAll(item, "**NEW**", row.newFlag.empty() ? "" : "NEW");
    item = ReplaceAll(item, "**ITEMDATE**", AsText(row.date));
    item = ReplaceAll(item, "**ITEMCITY**", AsText(row.city));
    item = ReplaceAll(item, "**ITEMSECTION**", AsText(row.section));
    item = ReplaceAll(item, "**DESCRIPTION**", row.fullText);
    items += item;
  });
  // Last, so macro texts inside the items are left as they are.
  return ReplaceAll(page, "**ITEM**", items);
}

bool WriteHtml(const std::string& path, const OutputRecords& records, const Settings& settings) {
  if (!platform::WriteWholeFile(path, HtmlPageText(records, settings))) {
    ReportOutputWriteFailure(path);
    return false;
  }
  return true;
}

}  // namespace vemtrix
