/*
 * Turns a Failure into the words the user reads. Each kind has one fixed phrase, except three that
 * add their number (ServerError, AskedToWait, UnwantedStatus) and two that are built from their
 * detail (CannotAsk, RefusedThisRun).
 */
#include "core/failure.h"

namespace vemtrix {

std::string FailureText(const Failure& failure) {
  switch (failure.kind) {
    case FailureKind::None: return std::string();
    case FailureKind::CertificateNotTrusted: return "certificate not trusted";
    case FailureKind::CertificateExpired: return "certificate expired";
    case FailureKind::CertificateForAnotherHost: return "certificate for another host";
    case FailureKind::NoSecureConnection: return "no secure connection";
    case FailureKind::NoAnswer: return "no answer";
    case FailureKind::HostNotFound: return "host not found";
    case FailureKind::TooLarge: return "too large";
    case FailureKind::TookTooLong: return "took too long";
    case FailureKind::Stopped: return "stopped";
    // Number 503 gives "server error 503".
    case FailureKind::ServerError: return "server error " + std::to_string(failure.number);
    case FailureKind::Blocked: return "blocked by the site (403)";
    case FailureKind::KeepsAskingToWait: return "the site keeps asking us to wait (429)";
    // Number 30 gives "the site asked us to wait 30 s".
    case FailureKind::AskedToWait: return "the site asked us to wait " + std::to_string(failure.number) + " s";
    case FailureKind::TooManyRequests: return "too many requests (429)";
    case FailureKind::RedirectLeftOver: return "redirect left over";
    case FailureKind::CutShort: return "page cut short";
    case FailureKind::NotRecognised: return "page not recognised (the site may have changed)";
    case FailureKind::NoStatus: return "no HTTP status";
    case FailureKind::UnwantedStatus: return "status " + std::to_string(failure.number);
    case FailureKind::TooLittleText: return "less than 50 characters of text";
    // The detail is the whole text, so a CannotAsk with an empty detail reads as empty, like None.
    case FailureKind::CannotAsk: return failure.detail;
    case FailureKind::RefusedThisRun: return failure.detail + " refused this run (403)";
    case FailureKind::NoWorker: return "no worker could be started";
  }
  // Reached only by a value outside the listed kinds (one cast from a number, say), and it reads
  // as empty, like None.
  return std::string();
}

}  // namespace vemtrix
