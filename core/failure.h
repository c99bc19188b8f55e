// Why a download or a search job failed, as a value; its words are made in
// one place (FailureText), and code that must tell one failure from another
// compares kinds, never words.
#pragma once

#include <string>
#include <utility>

namespace vemtrix {

enum class FailureKind {
  None,  // nothing failed: the response may be read
  // The secure channel did not begin.
  CertificateNotTrusted,
  CertificateExpired,
  CertificateForAnotherHost,
  NoSecureConnection,
  // The read of the response.
  NoAnswer,
  HostNotFound,
  TooLarge,
  TookTooLong,
  Stopped,
  // What came back.
  ServerError,  // number: the status
  Blocked,      // 403
  KeepsAskingToWait,
  AskedToWait,  // number: the seconds asked for
  TooManyRequests,
  RedirectLeftOver,
  CutShort,
  NotRecognised,
  // An ad's page the deep scan cannot use.
  NoStatus,
  UnwantedStatus,  // number: the status
  TooLittleText,
  // A search job that asked nothing.
  CannotAsk,       // detail: why its request cannot be made
  RefusedThisRun,  // detail: the name of the site that refused the run's other searches
  NoWorker,
};

struct Failure {
  Failure() = default;
  Failure(FailureKind failureKind, int failureNumber = 0, std::string failureDetail = std::string())  // NOLINT
      : kind(failureKind), number(failureNumber), detail(std::move(failureDetail)) {}

  FailureKind kind = FailureKind::None;
  int number = 0;
  std::string detail;

  bool operator==(const Failure&) const = default;
};

// The words the user reads in a run's list of failed searches and in the
// logs: "no answer", "server error 503", "blocked by the site (403)", ...;
// empty for None.
std::string FailureText(const Failure& failure);

}  // namespace vemtrix
