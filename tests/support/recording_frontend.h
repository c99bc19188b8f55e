// A Frontend that records what the engine asked it to show, for tests, and
// answers questions with a scripted answer.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/frontend.h"

namespace vemtrix::testing {

// One call to ShowWorkerRow, kept with its arguments exactly as they were passed.
struct RecordedWorkerRow {
  WorkerBlock block;
  int slot;
  std::string text;
  WorkerLight light;
  SiteId site;
};

// The arguments of one ShowMessage call; the answer it gave back is not stored here.
struct RecordedMessage {
  std::string caption;
  std::string text;
  MessageIcon icon;
  MessageButtons buttons;
  MessageModality modality;
};

// Every override records or counts under lock_, so engine threads may call it while the test
// reads, and each reader returns a copy taken under that lock. The object built last is the
// frontend in use, and destroying any instance leaves no frontend installed.
class RecordingFrontend : public Frontend {
 public:
  RecordingFrontend() { SetFrontend(this); }
  ~RecordingFrontend() override { SetFrontend(nullptr); }

  void ShowRequestLine(const std::string& text) override {
    std::lock_guard<std::mutex> guard(lock_);
    requestLines_.push_back(text);
  }
  void ShowBytesDownloaded(std::uint32_t bytes) override {
    std::lock_guard<std::mutex> guard(lock_);
    bytesShown_.push_back(bytes);
  }
  // Each call adds one pair in the order (newThisRun, total).
  void ShowResultCounters(std::int32_t newThisRun, std::int32_t total) override {
    std::lock_guard<std::mutex> guard(lock_);
    counters_.emplace_back(newThisRun, total);
  }
  void ResultAddedAtTop(std::int32_t row) override {
    std::lock_guard<std::mutex> guard(lock_);
    rowsAdded_.push_back(row);
  }
  void ResultChanged(std::int32_t row) override {
    std::lock_guard<std::mutex> guard(lock_);
    rowsChanged_.push_back(row);
  }
  void ResultListRebuilt() override {
    std::lock_guard<std::mutex> guard(lock_);
    ++rebuilds_;
  }
  void ShowWorkerRow(WorkerBlock block, int slot, const std::string& text, WorkerLight light,
                     SiteId site) override {
    std::lock_guard<std::mutex> guard(lock_);
    workerRows_.push_back({block, slot, text, light, site});
  }
  // Each call is kept, so a test can check both the order of the values and how many there were.
  void ShowProgress(int permille) override {
    std::lock_guard<std::mutex> guard(lock_);
    progress_.push_back(permille);
  }
  void SearchRunEnded() override {
    std::lock_guard<std::mutex> guard(lock_);
    ++runsEnded_;
  }
  void ShowRunSummary(const RunSummary& summary) override {
    std::lock_guard<std::mutex> guard(lock_);
    summaries_.push_back(summary);
  }
  void WatchedSaveEnded() override {
    std::lock_guard<std::mutex> guard(lock_);
    ++watchedSavesEnded_;
  }
  void ShowDeepScanRows() override {
    std::lock_guard<std::mutex> guard(lock_);
    ++deepScanRowsShown_;
  }
  void DeepScanStateChanged(bool running) override {
    std::lock_guard<std::mutex> guard(lock_);
    deepScanStates_.push_back(running);
  }
  // The record is made, and the callback and answer are copied, under the lock. The callback then
  // runs after the lock is released, so it may call this object's own methods without a deadlock
  // on the mutex, which is not recursive. A box with only an Ok button always answers Ok, and any
  // other box gets the scripted answer_.
  MessageAnswer ShowMessage(const std::string& caption, const std::string& text, MessageIcon icon,
                            MessageButtons buttons, MessageModality modality) override {
    std::function<void()> whileShown;
    MessageAnswer answer;
    {
      std::lock_guard<std::mutex> guard(lock_);
      messages_.push_back({caption, text, icon, buttons, modality});
      whileShown = whileShown_;
      answer = buttons == MessageButtons::Ok ? MessageAnswer::Ok : answer_;
    }
    // A modal box stays up while the user reads it.
    if (whileShown) whileShown();
    return answer;
  }
  // Each file dialog takes the next scripted answer (none left: cancelled).
  std::optional<std::string> ChooseFile(const FileDialogRequest& request) override {
    std::lock_guard<std::mutex> guard(lock_);
    dialogs_.push_back(request);
    // The request is recorded even when no answer is queued. With "a.csv" and then std::nullopt
    // queued, the first dialog gets "a.csv", the second is cancelled, and the third is also
    // cancelled because the queue is empty.
    if (fileAnswers_.empty()) return std::nullopt;
    std::optional<std::string> answer = fileAnswers_.front();
    fileAnswers_.pop_front();
    return answer;
  }
  void CurrentSearchChanged() override {
    std::lock_guard<std::mutex> guard(lock_);
    ++currentSearchChanges_;
  }
  void CatalogMarksChanged() override {
    std::lock_guard<std::mutex> guard(lock_);
    ++catalogMarkChanges_;
  }
  // The target is recorded whether or not the open is reported as failed.
  bool OpenInBrowser(const std::string& target) override {
    std::lock_guard<std::mutex> guard(lock_);
    opened_.push_back(target);
    return !openFails_;
  }
  // The system has no program for what is opened.
  void SetOpenFails(bool fails) {
    std::lock_guard<std::mutex> guard(lock_);
    openFails_ = fails;
  }
  void Speak(const std::string& text) override {
    std::lock_guard<std::mutex> guard(lock_);
    spoken_.push_back(text);
  }

  // Runs while a message is "on screen" (on the thread that showed it).
  void WhileMessageShown(std::function<void()> action) {
    std::lock_guard<std::mutex> guard(lock_);
    whileShown_ = std::move(action);
  }

  // The next file dialog returns path (std::nullopt: the user cancels).
  void AnswerNextFileDialogWith(std::optional<std::string> path) {
    std::lock_guard<std::mutex> guard(lock_);
    fileAnswers_.push_back(std::move(path));
  }

  // The answer given to every question.
  void AnswerQuestionsWith(MessageAnswer answer) {
    std::lock_guard<std::mutex> guard(lock_);
    answer_ = answer;
  }

  // Copies one recorded member while holding the lock. The test therefore holds a snapshot that
  // later engine calls cannot change, and each reader below can be written in one line.
  template <typename T>
  T Get(const T RecordingFrontend::*member) {
    std::lock_guard<std::mutex> guard(lock_);
    return this->*member;
  }
  std::vector<std::string> RequestLines() { return Get(&RecordingFrontend::requestLines_); }
  std::vector<std::uint32_t> BytesShown() { return Get(&RecordingFrontend::bytesShown_); }
  std::vector<std::pair<std::int32_t, std::int32_t>> Counters() { return Get(&RecordingFrontend::counters_); }
  std::vector<std::int32_t> RowsAdded() { return Get(&RecordingFrontend::rowsAdded_); }
  std::vector<std::int32_t> RowsChanged() { return Get(&RecordingFrontend::rowsChanged_); }
  int Rebuilds() { return Get(&RecordingFrontend::rebuilds_); }
  std::vector<RecordedMessage> Messages() { return Get(&RecordingFrontend::messages_); }
  std::vector<std::string> Spoken() { return Get(&RecordingFrontend::spoken_); }
  std::vector<RecordedWorkerRow> WorkerRows() { return Get(&RecordingFrontend::workerRows_); }
  std::vector<int> Progress() { return Get(&RecordingFrontend::progress_); }
  int RunsEnded() { return Get(&RecordingFrontend::runsEnded_); }
  std::vector<RunSummary> Summaries() { return Get(&RecordingFrontend::summaries_); }
  int WatchedSavesEnded() { return Get(&RecordingFrontend::watchedSavesEnded_); }
  int DeepScanRowsShown() { return Get(&RecordingFrontend::deepScanRowsShown_); }
  // The Deep Scan button's states: true when a scan started, false when it ended.
  std::vector<bool> DeepScanStates() { return Get(&RecordingFrontend::deepScanStates_); }
  int CurrentSearchChanges() { return Get(&RecordingFrontend::currentSearchChanges_); }
  int CatalogMarkChanges() { return Get(&RecordingFrontend::catalogMarkChanges_); }
  std::vector<FileDialogRequest> Dialogs() { return Get(&RecordingFrontend::dialogs_); }
  std::vector<std::string> Opened() { return Get(&RecordingFrontend::opened_); }

 private:
  std::mutex lock_;
  // A question with no scripted answer is answered No.
  MessageAnswer answer_ = MessageAnswer::No;
  std::vector<std::string> requestLines_;
  std::vector<std::uint32_t> bytesShown_;
  std::vector<std::pair<std::int32_t, std::int32_t>> counters_;
  std::vector<std::int32_t> rowsAdded_;
  std::vector<std::int32_t> rowsChanged_;
  int rebuilds_ = 0;
  std::vector<RecordedMessage> messages_;
  std::vector<std::string> spoken_;
  std::vector<RecordedWorkerRow> workerRows_;
  std::vector<int> progress_;
  int runsEnded_ = 0;
  std::vector<RunSummary> summaries_;
  int watchedSavesEnded_ = 0;
  int deepScanRowsShown_ = 0;
  std::vector<bool> deepScanStates_;
  int currentSearchChanges_ = 0;
  int catalogMarkChanges_ = 0;
  // When this is empty, a message box returns at once.
  std::function<void()> whileShown_;
  // Answers are taken from the front in the order they were queued, and std::nullopt stands for a
  // cancel.
  std::deque<std::optional<std::string>> fileAnswers_;
  std::vector<FileDialogRequest> dialogs_;
  std::vector<std::string> opened_;
  // When set, OpenInBrowser returns false but still records the target.
  bool openFails_ = false;
};

}  // namespace vemtrix::testing
