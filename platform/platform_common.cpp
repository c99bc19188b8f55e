// The parts of the platform layer that are the same everywhere: test hooks
// for the clock, the random source and sleeping, and the program-folder
// override.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <random>
#include <set>
#include <vector>

#include "platform/platform.h"
#include "platform/platform_detail.h"

namespace vemtrix::platform {
namespace {

// One set of test replacements shared by every thread, each empty by default so that the real
// system service is used; the mutex guards every field, which is read only through Copy and
// written only through Store.
struct Hooks {
  std::mutex lock;
  std::function<LocalDateTime()> clock;
  std::function<int(int, int)> random;
  std::function<void(int)> sleeper;
  std::function<FileProblem(FileStep, const std::string&)> fileFault;
  std::string programDirectory;
};

// A function-local static, built on first use, so the hooks exist before any other static's
// constructor can call into this layer.
Hooks& TheHooks() {
  static Hooks hooks;
  return hooks;
}

// Returns a copy of the member taken under the lock, so the caller runs the hook after the lock is
// released and a hook replaced meanwhile stays alive for that call.
template <typename T>
T Copy(T Hooks::*member) {
  std::lock_guard<std::mutex> guard(TheHooks().lock);
  return TheHooks().*member;
}

template <typename T>
void Store(T Hooks::*member, T value) {
  std::lock_guard<std::mutex> guard(TheHooks().lock);
  TheHooks().*member = std::move(value);
}

}  // namespace

// Each setter moves the function in; an empty function brings back the real clock, random source
// or sleep.
void SetClockForTesting(std::function<LocalDateTime()> clock) { Store(&Hooks::clock, std::move(clock)); }
void SetRandomForTesting(std::function<int(int, int)> random) { Store(&Hooks::random, std::move(random)); }
void SetSleepForTesting(std::function<void(int)> sleeper) { Store(&Hooks::sleeper, std::move(sleeper)); }
void SetFileFaultForTesting(std::function<FileProblem(FileStep, const std::string&)> fault) {
  Store(&Hooks::fileFault, std::move(fault));
}

// None when no fault is set, so the read and write steps go ahead.
FileProblem detail::FileFault(FileStep step, const std::string& path) {
  auto fault = Copy(&Hooks::fileFault);
  return fault ? fault(step, path) : FileProblem::None;
}

// Other breaks out to the last return, which also serves any value outside the enum.
std::string FileProblemText(FileProblem problem) {
  switch (problem) {
    case FileProblem::None: return "no problem";
    case FileProblem::Missing: return "the file does not exist";
    case FileProblem::Denied: return "access denied";
    case FileProblem::ReadOnly: return "it is read-only";
    case FileProblem::InUse: return "it is in use by another program";
    case FileProblem::ReadError: return "a read error";
    case FileProblem::DiskFull: return "the disk is full";
    case FileProblem::Other: break;
  }
  return "the system refused it";
}

// The default covers None, ReadError and Other.
std::string WriteProblemText(const std::string& path, FileProblem problem) {
  switch (problem) {
    case FileProblem::InUse: return path + " is in use by another program";
    case FileProblem::ReadOnly: return path + " is read-only";
    case FileProblem::Denied: return "access to " + path + " is denied";
    case FileProblem::DiskFull: return "the disk is full";
    case FileProblem::Missing: return "the folder of " + path + " does not exist";
    default: return path + " could not be written";
  }
}

LocalDateTime LocalNow() {
  auto clock = Copy(&Hooks::clock);
  return clock ? clock() : detail::SystemLocalNow();
}

// For 13:05:07.250 this gives 46800 + 300 + 7 + 0.25 = 47107.25.
double SecondsSinceMidnight() {
  LocalDateTime now = LocalNow();
  return now.hour * 3600.0 + now.minute * 60.0 + now.second + now.millisecond / 1000.0;
}

// An empty range returns low before the hook or the distribution is asked, since
// uniform_int_distribution needs low <= high. The engine is thread_local and seeded once per
// thread, so threads never share its state.
int RandomBetween(int low, int high) {
  if (high < low) return low;
  auto random = Copy(&Hooks::random);
  if (random) return random(low, high);
  thread_local std::mt19937 engine{std::random_device{}()};
  return std::uniform_int_distribution<int>(low, high)(engine);
}

// A hook is called even for zero or negative values; the real sleep is skipped for them.
void SleepMs(int milliseconds) {
  auto sleeper = Copy(&Hooks::sleeper);
  if (sleeper) {
    sleeper(milliseconds);
  } else if (milliseconds > 0) {
    detail::SystemSleepMs(milliseconds);
  }
}

// stop is asked before any sleep. Without a hook, 250 ms sleeps 100, 100 and 50, asking stop after
// each; zero or less returns true at once.
bool SleepMsUnless(int milliseconds, const std::function<bool()>& stop) {
  if (stop()) return false;
  if (auto sleeper = Copy(&Hooks::sleeper)) {
    sleeper(milliseconds);
    return !stop();
  }
  for (int left = milliseconds; left > 0; left -= 100) {
    detail::SystemSleepMs(std::min(left, 100));
    if (stop()) return false;
  }
  return true;
}

// An override of "C:\prog" gives "C:\prog\"; when the override and the system both give nothing,
// the result is the separator alone.
std::string ProgramDirectory() {
  std::string directory = Copy(&Hooks::programDirectory);
  if (directory.empty()) directory = detail::SystemProgramDirectory();
  if (directory.empty() || directory.back() != PathSeparator()) directory += PathSeparator();
  return directory;
}

// ---------------------------------------------------------------- text

void AppendUtf8(std::string& out, std::uint32_t code) {
  // Surrogates and values above U+10FFFF become U+FFFD first. Then 1 to 4 bytes follow; U+00E9
  // gives 0xC3 0xA9.
  if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) code = kReplacementCharacter;
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// at moves past the lead byte first, so a bad lead (0x80..0xC1, 0xF5..0xFF) consumes one byte. A
// bad or missing trail returns without moving past it, so the next call starts there. E0 80 fails
// at 0x80 < 0xA0 after one byte.
std::uint32_t NextCodePoint(std::string_view text, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at++]);
  if (lead < 0x80) return lead;
  int trails = 0;
  std::uint32_t code = 0;
  // The bounds of the first trail byte rule out overlong forms, surrogates
  // and values above U+10FFFF.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  // C0 and C1 are left out because they could only give overlong two-byte forms.
  if (lead >= 0xC2 && lead <= 0xDF) {
    trails = 1;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    trails = 2;
    code = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    trails = 3;
    code = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return kReplacementCharacter;
  }
  for (int i = 0; i < trails; ++i) {
    if (at >= text.size()) return kReplacementCharacter;
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < low || byte > high) return kReplacementCharacter;
    // Only the first trail byte has the narrowed bounds; the rest take the full 0x80..0xBF.
    low = 0x80;
    high = 0xBF;
    code = (code << 6) | (byte & 0x3F);
    ++at;
  }
  return code;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::uint32_t code = NextCodePoint(text, at);
    // Code points above U+FFFF become a surrogate pair: U+1F600 minus 0x10000 is 0xF600, giving
    // D83D then DE00.
    if (code >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(code);
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t code = text[i];
    // Only a high surrogate followed directly by a low one is joined; either one alone goes to
    // AppendUtf8 as it is.
    if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    AppendUtf8(out, code);  // a lone surrogate becomes U+FFFD there
  }
  return out;
}

std::wstring Utf8ToWide(std::string_view text) {
  // The branch is chosen at compile time; with 32-bit wchar_t each code point is one unit.
  if constexpr (sizeof(wchar_t) == 2) {
    const std::u16string wide = Utf8ToUtf16(text);
    return std::wstring(wide.begin(), wide.end());
  } else {
    std::wstring out;
    for (std::size_t at = 0; at < text.size();) out += static_cast<wchar_t>(NextCodePoint(text, at));
    return out;
  }
}

std::string WideToUtf8(std::wstring_view text) {
  if constexpr (sizeof(wchar_t) == 2) {
    return Utf16ToUtf8(std::u16string(text.begin(), text.end()));
  } else {
    std::string out;
    // A surrogate, a value above U+10FFFF or a negative wchar_t, which converts to a large value,
    // comes out as U+FFFD.
    for (wchar_t c : text) AppendUtf8(out, static_cast<std::uint32_t>(c));
    return out;
  }
}

// ---------------------------------------------------------------- files

void SetProgramDirectory(const std::string& directory) { Store(&Hooks::programDirectory, directory); }

namespace {

// The targets being written in this process: a second write of the same
// file waits for the first, since both would use the same temporary file.
struct Writes {
  std::mutex lock;
  std::condition_variable done;
  std::set<std::string> targets;
};

// The object is made with new and never destroyed, so writes that run during static destruction
// still find it.
Writes& TheWrites() {
  static Writes& writes = *new Writes;
  return writes;
}

}  // namespace

// Each target has one fixed temporary name, which is why two writes of one path in this process
// must not overlap.
std::string TemporaryFileFor(const std::string& path) { return path + ".tmp"; }

bool WriteWholeFile(const std::string& path, std::string_view contents, FileProblem* problem) {
  Writes& writes = TheWrites();
  {
    std::unique_lock<std::mutex> guard(writes.lock);
    // The check matches the exact path string, so two spellings of one file do not wait for each
    // other.
    writes.done.wait(guard, [&] { return writes.targets.count(path) == 0; });
    writes.targets.insert(path);
  }
  FileProblem why = FileProblem::None;
  bool ok = detail::SystemReplaceFile(path, TemporaryFileFor(path), contents, why);
  if (problem != nullptr) *problem = ok ? FileProblem::None : why;
  {
    std::lock_guard<std::mutex> guard(writes.lock);
    writes.targets.erase(path);
  }
  // Notified after the lock is released; every waiter wakes and checks its own path again.
  writes.done.notify_all();
  return ok;
}

// The whole source is held in memory. A failed read skips the write, and problem holds the reason
// of whichever step failed.
bool CopyFileTo(const std::string& from, const std::string& to, FileProblem* problem) {
  std::string contents;
  return ReadWholeFile(from, contents, problem) && WriteWholeFile(to, contents, problem);
}

// Once detached, the local Thread holds no handle, so destroying it leaves the thread running.
bool StartDetachedThread(std::function<void()> body) {
  Thread thread;
  if (!thread.Start(std::move(body))) return false;
  thread.Detach();
  return true;
}

namespace detail {

// Returns true with end set when the wait is over. Otherwise it returns false with waitMs set to
// the next slice to wait. Stop is checked before the deadline, and the deadline before silence.
// With silence 350 ms away, no deadline and a stop set, the slice is 100 ms. The slice is rounded
// up and is at least 1 ms, so 0.3 ms left gives 1, never 0.
bool WaitStepEnded(std::chrono::steady_clock::time_point silenceAt, const WaitLimit& limit, ReceiveEnd& end,
                   long long& waitMs) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point now = Clock::now();
  if (limit.stop && limit.stop()) {
    end = ReceiveEnd::Stopped;
  } else if (now >= limit.deadline) {
    end = ReceiveEnd::Deadline;
  } else if (now >= silenceAt) {
    end = ReceiveEnd::Silence;
  } else {
    Clock::time_point until = (std::min)(silenceAt, limit.deadline);
    if (limit.stop) until = (std::min)(until, now + std::chrono::milliseconds(100));
    waitMs = (std::max<long long>)(1, std::chrono::ceil<std::chrono::milliseconds>(until - now).count());
    return false;
  }
  return true;
}

}  // namespace detail

// ---------------------------------------------------------------- sockets

// The same on both systems: a socket is a handle, Close is each system's.
TcpConnection::~TcpConnection() { Close(); }

// Leaves other's handle invalid, so only this object owns the socket.
TcpConnection::TcpConnection(TcpConnection&& other) noexcept
    : handle_(other.handle_), timeoutMs_(other.timeoutMs_), hostNotFound_(other.hostNotFound_) {
  other.handle_ = kInvalid;
}

// The self-move check keeps Close from closing the socket that is about to be taken over; Close
// first releases the socket this object held.
TcpConnection& TcpConnection::operator=(TcpConnection&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = other.handle_;
    timeoutMs_ = other.timeoutMs_;
    hostNotFound_ = other.hostNotFound_;
    other.handle_ = kInvalid;
  }
  return *this;
}

}  // namespace vemtrix::platform
