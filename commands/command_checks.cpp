/*
 * Each check either returns the message the window must show or nothing when the command may go
 * ahead. Refusals while a search or deep scan runs share one prefix through RefuseWhileActive;
 * questions about unsaved results go through AskWhenUnsaved, which first waits for a pending
 * watched save and then reads the Dirty flag. RunActive combines the search run and the deep-scan
 * counter and is the test behind every refusal here.
 */
#include "commands/command_checks.h"

#include "catalogs/catalog_harvest.h"
#include "commands/search_commands.h"
#include "core/result_store.h"
#include "core/text.h"
#include "harvest/deep_scan.h"
#include "harvest/run_control.h"

namespace vemtrix {
namespace {

// The prefix ends in "before ", so the text given to RefuseWhileActive completes the sentence,
// e.g. "…before sorting the results."
constexpr char kRunActive[] = "A search is currently active. You need to stop the current scan before ";

// systemModal is passed through: Load and New use true, Sort and the catalog download false.
std::optional<CommandMessage> RefuseWhileActive(std::string_view what, bool systemModal) {
  if (!RunActive()) return std::nullopt;
  return CommandMessage{kRunActive + std::string(what), systemModal};
}

// Waiting first means Dirty is read only after a save in flight has settled; a non-zero Dirty
// counts as unsaved. The question keeps the default systemModal of true.
std::optional<CommandMessage> AskWhenUnsaved(const char* question) {
  // A watched search's save still being written may yet fail.
  WaitForWatchedSave();
  if (Dirty.load() == 0) return std::nullopt;
  return CommandMessage{question};
}

}  // namespace

std::optional<std::string> CheckGoWhileSendingAlerts() {
  if (!SearchRunSendingAlerts()) return std::nullopt;
  return std::string(kSendingAlertText) + " Go! can start a search once it has gone.";
}

// A non-zero DeepScanActive counts as active even when no search run is.
bool RunActive() { return SearchIsRunning() || DeepScanActive.load() != 0; }

std::optional<CommandMessage> CheckGoNameAndTerms(std::string_view name, std::string_view terms) {
  // A missing title gives a plain message, while missing terms also ask the window to show the
  // "Search Settings" page.
  if (Trim(name).empty()) return CommandMessage{"You have not set a search title. Please do that first."};
  if (Trim(terms).empty())
    return CommandMessage{"You have not set any search terms. Please do that first.", true, true};
  return std::nullopt;
}

std::optional<CommandMessage> CheckGoSelections(const SearchInputs& inputs) {
  // Cities are checked before sections, so only the first missing one is reported.
  if (inputs.SelectedCities.empty())
    return CommandMessage{"You have not selected any cities or regions to search. Please do that first.", true, true};
  if (inputs.SelectedSections.empty())
    return CommandMessage{"You have not selected any sections to search. Please do that first.", true, true};
  return std::nullopt;
}

std::optional<CommandMessage> CheckLoad() { return RefuseWhileActive("loading an old one.", true); }
std::optional<CommandMessage> CheckNew() { return RefuseWhileActive("starting a new one.", true); }

std::optional<CommandMessage> LoadUnsavedQuestion() {
  return AskWhenUnsaved("You have unsaved search results. Would you like to load anyway and lose these results?");
}

std::optional<CommandMessage> NewUnsavedQuestion() {
  return AskWhenUnsaved(
      "You have unsaved search results. Would you like to start a new search anyway and lose these results?");
}

std::optional<CommandMessage> CheckClear() {
  if (!RunActive()) return std::nullopt;
  return CommandMessage{"If you want to clear the results, please stop the search first.", false};
}

std::optional<CommandMessage> ClearQuestion() {
  // Asks only when the result store holds at least one row; an empty store clears without a
  // question.
  if (Results().Count() == 0) return std::nullopt;
  return CommandMessage{"Are you sure you want to premanently delete your search results?"};
}

std::optional<CommandMessage> CheckSort() { return RefuseWhileActive("sorting the results.", false); }

std::optional<CommandMessage> CheckDownloadCatalogs() {
  // A running search or scan is reported before a download that is still stopping.
  if (auto refused = RefuseWhileActive("downloading the sections and cities again.", false)) return refused;
  if (!HarvestUnderWay()) return std::nullopt;
  return CommandMessage{"The last download of sections and cities is still stopping. Please try again in a moment.",
                        false};
}

}  // namespace vemtrix
