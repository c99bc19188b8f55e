/*
 * Runs the window's output commands: choosing how many records to include, choosing a file through
 * a save dialog, writing CSV or HTML, and opening what was written. ChooseOutputFile and
 * OutputDialogRequest share a per-session map from extension to last folder, so each kind of
 * output reopens where it was last saved. The quick-filter commands skip the scope question and
 * write the rows a filter text and price range admit; RefillQuickFilterList gathers the same
 * matches for the on-screen list. Links are handed to the browser only after IsWebLink accepts
 * them.
 */
#include "commands/output_commands.h"

#include <map>
#include <optional>

#include "core/character_references.h"
#include "core/current_search.h"
#include "core/text.h"
#include "core/text_encoding.h"
#include "core/web_address.h"
#include "output/html_output.h"
#include "platform/platform.h"

namespace vemtrix {
namespace {

// A cancelled dialog (no value) and a name of only blanks are treated alike.
bool ChosenNameIsEmpty(const std::optional<std::string>& chosen) {
  return !chosen || Trim(*chosen).empty();
}

// The folder each kind of output (by extension) was last written to in this
// session.
std::map<std::string, std::string>& LastOutputFolders() {
  // Created on first use and kept for the session until ForgetOutputFolders clears it; keys are
  // the default extensions, "csv" or "html".
  static std::map<std::string, std::string> folders;
  return folders;
}

// The output's save dialog; the folder of a file chosen is where that kind
// of output starts next time.
std::optional<std::string> ChooseOutputFile(const FileDialogRequest& request) {
  std::optional<std::string> chosen = WindowUI().ChooseFile(request);
  if (chosen) {
    const std::string path(Trim(*chosen));
    // The folder keeps its trailing separator, e.g. "C:\Out\a.csv" stores "C:\Out\"; a name with
    // no separator leaves the map as it was. The untrimmed choice is returned, so callers trim it
    // themselves.
    const std::size_t slash = path.find_last_of("\\/");
    if (slash != std::string::npos) LastOutputFolders()[request.defaultExtension] = path.substr(0, slash + 1);
  }
  return chosen;
}

void ShowSaveCancelled() {
  UI().ShowMessage("Aborted", "Save cancelled. CSV file has NOT been saved.", MessageIcon::Error,
                   MessageButtons::Ok);
}

}  // namespace

FileDialogRequest OutputDialogRequest(const std::string& title, const std::string& kind,
                                      const std::string& extension) {
  FileDialogRequest request;
  request.save = true;
  request.title = title;
  request.filterName = "All " + kind + " files (*." + extension + ")";
  request.pattern = "*." + extension;
  // Never the program's folder, where the catalog files are one click from
  // being written over.
  const auto last = LastOutputFolders().find(extension);
  // Falls back to the documents folder until a file of this extension has been chosen this
  // session.
  request.initialFolder = last != LastOutputFolders().end() ? last->second : platform::DocumentsFolder();
  // A search named "Bikes" proposes "Bikes.csv" or "Bikes.html".
  request.proposedName = CurrentSearch().name + "." + extension;
  request.defaultExtension = extension;
  return request;
}

FileDialogRequest CsvDialogRequest() { return OutputDialogRequest("Please select a CSV file", "CSV", "csv"); }

void ForgetOutputFolders() { LastOutputFolders().clear(); }

FileDialogRequest HtmlDialogRequest() { return OutputDialogRequest("Please select an HTML file", "HTML", "html"); }

OutputScope ChooseOutputScope(const std::vector<std::int32_t>& selectedRows, const std::string& verb,
                              const std::string& includedIn) {
  // More than one selected row means those rows, with no question; a single selected row falls
  // through to the counts.
  if (selectedRows.size() > 1) {
    SelectRowsForOutput(selectedRows);
    return OutputScope::Selected;
  }
  const auto [fresh, old] = CountNewAndOld();
  if (fresh == 0 && old == 0) {
    UI().ShowMessage("Aborted",
                     "There are no records to " + verb + ". I can not count your chickens before they've hatched.",
                     MessageIcon::Error, MessageButtons::Ok);
    // Cancelled here has already shown its message, which ExportCsvCommand relies on to avoid a
    // second one.
    return OutputScope::Cancelled;
  }
  // When every record is new, or every one is old, there is nothing to choose.
  if (fresh == 0 || old == 0) return OutputScope::All;
  // "save" is worded "output"; with fresh = 3 the question reads "only the 3 new records?", with
  // fresh = 1 "only the 1 new record?".
  const MessageAnswer answer = UI().ShowMessage(
      "Select Scope",
      "Would you like to " + (verb == "save" ? std::string("output") : verb) + " only the " + FormatCount(fresh) +
          " new record" + (fresh > 1 ? "s" : "") + "? (If not, everything will be included in " + includedIn + ").",
      MessageIcon::Question, MessageButtons::YesNoCancel);
  // Yes limits the output to new records, No includes all, and Cancel or a closed box gives
  // Cancelled.
  if (answer == MessageAnswer::Yes) return OutputScope::NewOnly;
  if (answer == MessageAnswer::No) return OutputScope::All;
  return OutputScope::Cancelled;
}

bool ExportCsvCommand(const std::vector<std::int32_t>& selectedRows, const Settings& settings) {
  const OutputScope scope = ChooseOutputScope(selectedRows, "save", "the CSV file");
  if (scope == OutputScope::Cancelled) {
    // A cancelled question says so; having no records was already said.
    const NewAndOldCounts counts = CountNewAndOld();
    if (counts.fresh + counts.old > 0) ShowSaveCancelled();
    return false;
  }

  const std::optional<std::string> chosen = ChooseOutputFile(CsvDialogRequest());
  if (ChosenNameIsEmpty(chosen)) {
    ShowSaveCancelled();
    return false;
  }
  // The trimmed path is written; the result is ExportCsv's own success.
  return ExportCsv(std::string(Trim(*chosen)), scope, settings);
}

namespace {

std::string NotOpenedText(const std::string& what, const std::string& path, const std::string& openWith) {
  return "The " + what + " was saved to \"" + path + "\", but Windows found no program to open it with. Open that " +
         "file in your " + openWith + ".";
}

// Opens a file just written; when the system cannot, a box says where it is
// (written all the same, the user can open it by hand).
void OpenWritten(const std::string& path, const std::string& notOpened) {
  // The file stays written when no program opens it; only the warning tells the user where it is.
  if (!UI().OpenInBrowser(path)) UI().ShowMessage("Warning", notOpened, MessageIcon::Warning, MessageButtons::Ok);
}

}  // namespace

std::string PageNotOpenedText(const std::string& path) { return NotOpenedText("page", path, "web browser"); }

std::string CsvNotOpenedText(const std::string& path) { return NotOpenedText("file", path, "spreadsheet program"); }

// Unlike ExportCsvCommand, a cancelled dialog returns false with no message, and the written file
// is opened only when the export succeeded.
bool QuickFilterCsvCommand(const std::string& fieldText, const PriceRange& prices, const Settings& settings) {
  const std::optional<std::string> chosen = ChooseOutputFile(CsvDialogRequest());
  if (ChosenNameIsEmpty(chosen)) return false;
  const std::string path(Trim(*chosen));
  if (!ExportCsv(path, {OutputScope::QuickFilter, fieldText, prices}, settings)) return false;
  OpenWritten(path, CsvNotOpenedText(path));
  return true;
}

bool QuickFilterCsvCommand(const std::string& fieldText, const Settings& settings) {
  return QuickFilterCsvCommand(fieldText, PriceRange(), settings);
}

// Each box is parsed on its own: one that does not parse gets kNoPrice while the other keeps its
// parsed value.
PriceRange PriceRangeFromBoxes(std::string_view fromText, std::string_view toText) {
  PriceRange prices;
  if (!ParsePriceBound(fromText, prices.from)) prices.from = kNoPrice;
  if (!ParsePriceBound(toText, prices.to)) prices.to = kNoPrice;
  return prices;
}

namespace {

// The dialog, then the page, then the browser; a cancelled dialog does nothing.
bool WriteChosenHtmlAndOpen(const OutputRecords& records, const Settings& settings) {
  const std::optional<std::string> chosen = ChooseOutputFile(HtmlDialogRequest());
  if (!chosen) return false;
  const std::string path(Trim(*chosen));
  // A path of only blanks ends the command like a cancel, without a message.
  if (path.empty() || !WriteHtml(path, records, settings)) return false;
  OpenWritten(path, PageNotOpenedText(path));
  return true;
}

}  // namespace

bool ViewHtmlCommand(const std::vector<std::int32_t>& selectedRows, const Settings& settings) {
  const OutputScope scope = ChooseOutputScope(selectedRows, "view", "the file");
  if (scope == OutputScope::Cancelled) return false;
  return WriteChosenHtmlAndOpen(scope, settings);
}

bool QuickFilterHtmlCommand(const std::string& fieldText, const PriceRange& prices, const Settings& settings) {
  return WriteChosenHtmlAndOpen({OutputScope::QuickFilter, fieldText, prices}, settings);
}

bool QuickFilterHtmlCommand(const std::string& fieldText, const Settings& settings) {
  return QuickFilterHtmlCommand(fieldText, PriceRange(), settings);
}

std::vector<QuickFilterListRow> RefillQuickFilterList(const std::string& filter, const PriceRange& prices,
                                                      const std::function<bool()>& stillWanted) {
  // Parsed once, then matched against every row.
  const QuickFilterRule rule = ParseQuickFilter(filter);
  std::vector<QuickFilterListRow> rows;
  bool wanted = true;
  std::string text;
  // The records are read in place, a batch at a time under the store's lock.
  Results().ForEachRow([&](std::int32_t row, const std::string_view* fields, std::int32_t price) {
    if (!wanted) return;
    // stillWanted is asked only on rows whose number is a multiple of 1024; once it says no, the
    // remaining rows are skipped and the matches gathered so far are returned.
    if (stillWanted && row % 1024 == 0 && !stillWanted()) {
      wanted = false;
      return;
    }
    // The price test comes first, so rows outside the range never have their text folded.
    if (!prices.Admits(price)) return;
    // Title and full text are joined with no separator and case-folded before matching; text is
    // reused across rows so it keeps its capacity.
    text.assign(fields[kFieldTitle]);
    text.append(fields[kFieldFullText]);
    // The list shows the title with character references decoded and keeps the store's row number
    // to find the record again.
    if (RuleMatchesLower(rule, FoldCase(text))) rows.push_back({DecodeCharacterReferences(fields[kFieldTitle]), row});
  });
  return rows;
}

std::vector<QuickFilterListRow> RefillQuickFilterList(const std::string& filter,
                                                      const std::function<bool()>& stillWanted) {
  return RefillQuickFilterList(filter, PriceRange(), stillWanted);
}

bool OpenAdLink(const std::string& link) {
  // The shell runs whatever it is given: a "file:" link would start a program.
  if (!IsWebLink(link)) {
    UI().ShowMessage("Warning", kLinkNotWebAddress, MessageIcon::Warning, MessageButtons::Ok);
    return false;
  }
  // The browser's own success is not checked here; true means the link passed the web-link test.
  UI().OpenInBrowser(link);
  return true;
}

bool OpenResultInBrowser(std::int32_t row, bool confirmSpawn) {
  const SearchResult result = Results().Row(row);
  // An empty link is how a missing row shows up, so nothing is opened.
  if (Trim(result.link).empty()) return false;  // no such row: nothing to open
  // A link that is not a web address goes straight to OpenAdLink's warning, with no confirmation
  // asked.
  if (!IsWebLink(result.link)) return OpenAdLink(result.link);
  if (confirmSpawn) {
    const MessageAnswer answer =
        UI().ShowMessage("View it?", "View this " + result.city + " ad in your browser?\r\n\r\n" + result.title,
                         MessageIcon::Question, MessageButtons::YesNo);
    if (answer != MessageAnswer::Yes) return false;
  }
  return OpenAdLink(result.link);
}

}  // namespace vemtrix
