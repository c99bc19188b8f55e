// The operating-system services the engine needs, behind one small header.
// Implemented twice: platform_posix.cpp (native builds and tests) and
// platform_win32.cpp (the Windows programs). No business logic lives here.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vemtrix::platform {

// ---------------------------------------------------------------- sockets

// What bounds the waits of one download beside a connection's own time-out:
// a moment by which every wait ends, and a request to stop, asked at least
// every 100 ms while a wait lasts. The default bounds nothing.
struct WaitLimit {
  std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
  std::function<bool()> stop;
};

// How a receive (or a connect, or a handshake's wait) ended.
enum class ReceiveEnd {
  Data,      // bytes arrived (a wait: the connection is ready)
  Closed,    // the peer closed the connection; over TLS, with its close_notify
  Cut,       // over TLS: the connection ended without close_notify
  Broken,    // over TLS: a record failed its check or broke the protocol
  Silence,   // the connection's time-out passed without data
  Deadline,  // the limit's deadline passed
  Stopped,   // the limit's stop asked to stop
  Failed,    // any other error (a reset connection, ...)
};

// One TCP connection (client side). Closed when destroyed.
class TcpConnection {
 public:
  TcpConnection() = default;
  ~TcpConnection();
  TcpConnection(const TcpConnection&) = delete;
  TcpConnection& operator=(const TcpConnection&) = delete;
  TcpConnection(TcpConnection&& other) noexcept;
  TcpConnection& operator=(TcpConnection&& other) noexcept;

  // Resolves host (a name or a dotted address) and connects to port, within
  // timeoutMs and the limit. timeoutMs bounds every later send and every
  // receive's wait on the connection.
  bool Connect(const std::string& host, int port, int timeoutMs, const WaitLimit& limit = WaitLimit());
  // Whether the last Connect failed because the name did not resolve.
  bool HostNotFound() const { return hostNotFound_; }
  // Sends all of data; false when the connection failed.
  bool Send(std::string_view data);
  // Receives up to size bytes. Returns the count, 0 when the peer closed the
  // connection or a wait ran out (the time-out or the limit), -1 on any other
  // error; end (when given) says which.
  int Receive(char* buffer, int size, ReceiveEnd* end = nullptr, const WaitLimit& limit = WaitLimit());
  void Close();
  bool IsOpen() const { return handle_ != kInvalid; }

 private:
  // The tests' loopback listener (tests/support/tcp_listener.h) hands an
  // accepted socket over.
  friend class TcpListener;
  friend class TlsConnection;
  // Waits until the connection can be read (or written), the time-out
  // passes or the limit ends the wait: Data when it is ready.
  ReceiveEnd WaitReady(bool forWriting, const WaitLimit& limit) const;
  static constexpr std::intptr_t kInvalid = -1;
  std::intptr_t handle_ = kInvalid;
  int timeoutMs_ = 0;
  bool hostNotFound_ = false;
};

// ---------------------------------------------------------------- TLS

// How a TLS handshake ended. The server's certificate is always checked
// against the system's trusted roots and the server name; nothing turns that
// off.
enum class TlsCheck {
  Ok,
  HandshakeFailed,  // no secure channel: the server left, went silent or spoke no TLS
  NotTrusted,       // no chain to a trusted root (self-signed, unknown issuer, ...)
  Expired,          // the certificate's validity has ended
  OtherHost,        // the certificate names other hosts only
};

// One TLS client connection over a connected TcpConnection, which it takes
// over. Send and Receive behave as TcpConnection's do, on the plain text
// inside the channel; Receive's end tells a close with close_notify (Closed)
// from one without (Cut) and a broken record (Broken, -1). Closed when
// destroyed. Native builds use OpenSSL (the SSL_CERT_FILE variable names the
// roots, as OpenSSL's default paths do); Windows uses Schannel with the
// system's roots, offering TLS 1.3 where the system has it and 1.2.
class TlsConnection {
 public:
  TlsConnection() = default;
  ~TlsConnection();
  TlsConnection(const TlsConnection&) = delete;
  TlsConnection& operator=(const TlsConnection&) = delete;

  // Runs the handshake, sending serverName for SNI (unless it is an
  // address) and checking the certificate against it. The connection's
  // time-out bounds every wait of the handshake, and the limit all of it
  // (HandshakeFailed when it ended it).
  TlsCheck Start(TcpConnection&& connection, const std::string& serverName, const WaitLimit& limit = WaitLimit());
  bool Send(std::string_view data);
  int Receive(char* buffer, int size, ReceiveEnd* end = nullptr, const WaitLimit& limit = WaitLimit());
  void Close();
  bool IsOpen() const { return state_ != nullptr; }

  struct State;  // each implementation's own

 private:
  State* state_ = nullptr;
};

// ---------------------------------------------------------------- threads

// A thread started with a 1 MB stack. Join() waits for it; a Thread that is
// destroyed without Join() is detached (it keeps running).
class Thread {
 public:
  Thread() = default;
  ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  Thread(Thread&& other) noexcept;
  Thread& operator=(Thread&& other) noexcept;

  bool Start(std::function<void()> body);
  void Join();
  void Detach();
  bool Joinable() const { return handle_ != nullptr; }

 private:
  void* handle_ = nullptr;
};

// Starts body on a detached thread with a 1 MB stack; false when the system
// could not create it.
bool StartDetachedThread(std::function<void()> body);

// ---------------------------------------------------------------- secrets

// A secret (a mail password) protected so that only the user who protected
// it can read it back, on this computer: the system's data protection on
// Windows. False where the system has none (the secret is then never kept).
bool ProtectForUser(std::string_view secret, std::string& blob);
// The secret back from ProtectForUser's blob; false when it cannot be read
// (another user's, damaged, or no protection here).
bool UnprotectForUser(std::string_view blob, std::string& secret);

inline constexpr std::size_t kThreadStackBytes = 1024 * 1024;

// ---------------------------------------------------------------- text

// The program's text is UTF-8; the system's wide calls take UTF-16. Every
// name or path handed to the system goes through these.
inline constexpr std::uint32_t kReplacementCharacter = 0xFFFD;

// Appends the UTF-8 form of codePoint; a surrogate or a value above
// U+10FFFF appends U+FFFD.
void AppendUtf8(std::string& out, std::uint32_t codePoint);
// The code point of the UTF-8 text at `at`, moving `at` past it. A byte
// sequence that is no valid UTF-8 (a stray trail byte, a lead byte without
// its trail bytes, an overlong form, a surrogate, a value above U+10FFFF)
// gives U+FFFD and moves past its longest invalid start (one byte at least).
// at must be below text.size().
std::uint32_t NextCodePoint(std::string_view text, std::size_t& at);
// UTF-8 to the wide text of the system's calls and back: UTF-16 where
// wchar_t has 16 bits (Windows), UTF-32 elsewhere. Invalid input gives
// U+FFFD (an unpaired surrogate among it).
std::wstring Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);
// The same with UTF-16 on every system (the window's text measures).
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

// ---------------------------------------------------------------- files

// The running program's folder, ending in the path separator ("\" on
// Windows, "/" elsewhere). SetProgramDirectory overrides it (tests, tools).
std::string ProgramDirectory();
void SetProgramDirectory(const std::string& directory);
// The user's Documents folder, ending in the path separator (Windows: the
// shell's "Documents"; elsewhere $HOME/Documents, else $HOME); empty when
// the system names none.
std::string DocumentsFolder();

bool FileExists(const std::string& path);

// Why a file could not be read or written.
enum class FileProblem {
  None,
  Missing,    // no such file or folder
  Denied,     // access denied
  ReadOnly,   // the file (or its disk) is read-only
  InUse,      // another program holds it open or locked
  ReadError,  // the read failed partway, or the file ended before its size
  DiskFull,   // no room left for the write
  Other,      // any other failure of the system
};
// The reason in words: "access denied", "in use by another program"...
std::string FileProblemText(FileProblem problem);
// Why a write of path failed, as a sentence's part naming the file: "FILE is
// in use by another program", "FILE is read-only", "the disk is full"...
std::string WriteProblemText(const std::string& path, FileProblem problem);

// Reads the whole file, or fails with contents empty and the reason in
// problem (when given): a read that fails partway, or ends before the size
// the file had when it was opened, is a failure, never a shorter file.
bool ReadWholeFile(const std::string& path, std::string& contents, FileProblem* problem = nullptr);
// Writes to a temporary file in the same folder (TemporaryFileFor), flushes
// it, then moves it over path, so an interrupted write never leaves half a
// file behind, and one killed halfway leaves at most that one stale file,
// which the next write of path replaces. Writes of one target wait for each
// other within the process; another process writing it makes this one fail.
// On failure the target is as it was and problem (when given) says why.
bool WriteWholeFile(const std::string& path, std::string_view contents, FileProblem* problem = nullptr);
// The one temporary file of a target: path + ".tmp".
std::string TemporaryFileFor(const std::string& path);
// Copies a file as WriteWholeFile writes one: the old target stays whole
// until the new one is.
bool CopyFileTo(const std::string& from, const std::string& to, FileProblem* problem = nullptr);
bool DeleteFileAt(const std::string& path);
// Creates the folder (and missing parents); true when it exists afterwards.
bool CreateFolder(const std::string& path);
char PathSeparator();

// Standard output and error pass bytes unchanged (no CR inserted on Windows),
// and a console shows them as UTF-8.
void UseBinaryStandardStreams();

// A lock file held for as long as this object lives (and no longer than the
// process): a second holder, in this process or another, is refused. The
// file is removed when the lock is released.
class FileLock {
 public:
  FileLock() = default;
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  // False when another holds it, or it cannot be created.
  bool Acquire(const std::string& path);
  void Release();

 private:
  std::intptr_t handle_ = -1;
  std::string path_;
};

// ---------------------------------------------------------------- clock

struct LocalDateTime {
  int year = 0;
  int month = 0;   // 1..12
  int day = 0;     // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
  int utcOffsetMinutes = 0;  // local time minus UTC, daylight saving included
};

LocalDateTime LocalNow();
// Seconds since local midnight, with the fraction of a second.
double SecondsSinceMidnight();

// ---------------------------------------------------------------- random, sleep

// A uniformly chosen integer in [low, high].
int RandomBetween(int low, int high);
void SleepMs(int milliseconds);
// Sleeps milliseconds or until stop() is true, asked at least every 100 ms;
// false when stop ended the sleep (or was true before it). A sleep hook set
// for testing takes the whole sleep in one call.
bool SleepMsUnless(int milliseconds, const std::function<bool()>& stop);

// Test hook for files: called at each step of ReadWholeFile and
// WriteWholeFile with the file's path (the target's, for the steps of a
// write); a problem other than None makes that step fail with it. Read is
// asked before every read of a piece, so a fault at the second is a read
// that fails partway. An empty function ends the faults.
enum class FileStep { Open, Read, Write, Move };
void SetFileFaultForTesting(std::function<FileProblem(FileStep step, const std::string& path)> fault);

// Test hooks: replace the clock, the random source and sleeping. An empty
// function restores the real one.
void SetClockForTesting(std::function<LocalDateTime()> clock);
void SetRandomForTesting(std::function<int(int low, int high)> random);
void SetSleepForTesting(std::function<void(int milliseconds)> sleeper);

}  // namespace vemtrix::platform
