// Win32 implementation of the platform layer (the Windows programs).
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <wincrypt.h>
#include <shlobj.h>
#include <fcntl.h>
#include <io.h>
#include <process.h>

#include <cstdio>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>

#include "platform/platform.h"
#include "platform/platform_detail.h"

namespace vemtrix::platform {

// ---------------------------------------------------------------- sockets

namespace {

// call_once starts Winsock a single time even when several threads connect at once. The socket
// calls below need it to have run.
void StartWinsock() {
  static std::once_flag once;
  std::call_once(once, [] {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
  });
}

SOCKET Sock(std::intptr_t handle) { return static_cast<SOCKET>(handle); }

// On Windows these options take a DWORD count of milliseconds, not a timeval.
void SetTimeouts(SOCKET s, int timeoutMs) {
  DWORD value = static_cast<DWORD>(timeoutMs);
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&value), sizeof value);
  setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&value), sizeof value);
}

// Waits until s is ready, timeoutMs passes (Silence) or the limit ends the
// wait; the limit's stop is asked at least every 100 ms.
ReceiveEnd WaitForSocket(SOCKET s, bool forWriting, int timeoutMs, const WaitLimit& limit) {
  using Clock = std::chrono::steady_clock;
  // The silence deadline is fixed once, so repeated select calls cannot stretch the total wait.
  const Clock::time_point silenceAt = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    ReceiveEnd end = ReceiveEnd::Data;
    long long ms = 0;
    if (detail::WaitStepEnded(silenceAt, limit, end, ms)) return end;
    // select overwrites its sets and leaves only the ready sockets, so the sets are built again on
    // every loop. On Windows a failed non-blocking connect is reported through the exception set.
    fd_set ready, failed;
    FD_ZERO(&ready);
    FD_ZERO(&failed);
    FD_SET(s, &ready);
    FD_SET(s, &failed);
    // For example, a 250 ms slice becomes tv {0 s, 250000 us}.
    timeval tv{static_cast<long>(ms / 1000), static_cast<long>(ms % 1000) * 1000};
    // Windows ignores the first argument of select. A timeout returns 0 and loops back to
    // WaitStepEnded.
    const int rc = forWriting ? select(0, nullptr, &ready, &failed, &tv) : select(0, &ready, nullptr, &failed, &tv);
    if (rc == SOCKET_ERROR) return ReceiveEnd::Failed;
    // For writing, a socket found only in the failed set is a refused or failed connect. For
    // reading, the recv that follows reports the state.
    if (rc > 0) return forWriting && !FD_ISSET(s, &ready) ? ReceiveEnd::Failed : ReceiveEnd::Data;
  }
}

// WSAEWOULDBLOCK means the handshake is in progress. WaitForSocket returns Data only once the
// socket is writable, so no separate error query is made. The socket is then put back into
// blocking mode for the SO_RCVTIMEO and SO_SNDTIMEO bounded calls.
bool ConnectWithin(SOCKET s, const sockaddr* address, int length, int timeoutMs, const WaitLimit& limit) {
  u_long nonBlocking = 1;
  ioctlsocket(s, FIONBIO, &nonBlocking);
  if (connect(s, address, length) != 0) {
    if (WSAGetLastError() != WSAEWOULDBLOCK) return false;
    if (WaitForSocket(s, true, timeoutMs, limit) != ReceiveEnd::Data) return false;
  }
  nonBlocking = 0;
  ioctlsocket(s, FIONBIO, &nonBlocking);
  return true;
}

}  // namespace

// Close runs first so no previous socket is left open. Winsock must be started before getaddrinfo.
// hostNotFound_ is set only when resolution fails.
bool TcpConnection::Connect(const std::string& host, int port, int timeoutMs, const WaitLimit& limit) {
  Close();
  hostNotFound_ = false;
  StartWinsock();
  if (host.empty()) return false;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* found = nullptr;
  std::string service = std::to_string(port);
  if (getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || found == nullptr) {
    hostNotFound_ = true;
    return false;
  }
  std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> list(found, &freeaddrinfo);
  // Addresses are tried in order, each with the full timeout. The first that connects is kept, and
  // each failed socket is closed.
  for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
    SOCKET s = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
    if (s == INVALID_SOCKET) continue;
    if (ConnectWithin(s, a->ai_addr, static_cast<int>(a->ai_addrlen), timeoutMs, limit)) {
      SetTimeouts(s, timeoutMs);
      timeoutMs_ = timeoutMs;
      BOOL one = TRUE;
      // Turns off Nagle's delay so small messages go out at once.
      setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
      handle_ = static_cast<std::intptr_t>(s);
      return true;
    }
    closesocket(s);
  }
  return false;
}

bool TcpConnection::Send(std::string_view data) {
  if (!IsOpen()) return false;
  while (!data.empty()) {
    // send takes an int length, so each call gets at most 1 GiB (1 << 30). The loop carries on
    // with whatever part send accepted.
    int chunk = data.size() > 1u << 30 ? 1 << 30 : static_cast<int>(data.size());
    int sent = ::send(Sock(handle_), data.data(), chunk, 0);
    if (sent <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

ReceiveEnd TcpConnection::WaitReady(bool forWriting, const WaitLimit& limit) const {
  return WaitForSocket(Sock(handle_), forWriting, timeoutMs_, limit);
}

// Returns the byte count, 0 when no data came or the peer closed, and -1 on failure. The reason
// goes to *end, or to a local when end is null.
int TcpConnection::Receive(char* buffer, int size, ReceiveEnd* end, const WaitLimit& limit) {
  ReceiveEnd unused;
  ReceiveEnd& why = end != nullptr ? *end : unused;
  why = ReceiveEnd::Failed;
  if (!IsOpen()) return -1;
  why = WaitReady(false, limit);
  if (why != ReceiveEnd::Data) return why == ReceiveEnd::Failed ? -1 : 0;
  int got = ::recv(Sock(handle_), buffer, size, 0);
  if (got >= 0) {
    why = got > 0 ? ReceiveEnd::Data : ReceiveEnd::Closed;
    return got;
  }
  // WSAETIMEDOUT comes from SO_RCVTIMEO running out during the blocking recv, and is reported as
  // Silence. Every other error counts as Failed.
  why = WSAGetLastError() == WSAETIMEDOUT ? ReceiveEnd::Silence : ReceiveEnd::Failed;
  return why == ReceiveEnd::Silence ? 0 : -1;
}

void TcpConnection::Close() {
  if (handle_ != kInvalid) {
    closesocket(Sock(handle_));
    handle_ = kInvalid;
  }
}

// ---------------------------------------------------------------- threads

namespace {

// __stdcall is the convention _beginthreadex requires. The heap copy of the body is freed once the
// body returns.
unsigned __stdcall ThreadEntry(void* argument) {
  std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(argument));
  (*body)();
  return 0;
}

}  // namespace

// Detaching only closes the handle; the thread itself runs on.
Thread::~Thread() { Detach(); }

Thread::Thread(Thread&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }

Thread& Thread::operator=(Thread&& other) noexcept {
  if (this != &other) {
    Detach();
    handle_ = other.handle_;
    other.handle_ = nullptr;
  }
  return *this;
}

// The thread receives the heap copy of the body. The stack size is reserved rather than committed.
// _beginthreadex returns 0 on failure, and then the copy is freed here because ThreadEntry never
// runs.
bool Thread::Start(std::function<void()> body) {
  Detach();
  auto* argument = new std::function<void()>(std::move(body));
  uintptr_t handle = _beginthreadex(nullptr, static_cast<unsigned>(kThreadStackBytes), &ThreadEntry,
                                    argument, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (handle == 0) {
    delete argument;
    return false;
  }
  handle_ = reinterpret_cast<void*>(handle);
  return true;
}

// Waits without a time limit for the thread to finish, then releases its handle.
void Thread::Join() {
  if (handle_ == nullptr) return;
  WaitForSingleObject(static_cast<HANDLE>(handle_), INFINITE);
  CloseHandle(static_cast<HANDLE>(handle_));
  handle_ = nullptr;
}

void Thread::Detach() {
  if (handle_ == nullptr) return;
  CloseHandle(static_cast<HANDLE>(handle_));
  handle_ = nullptr;
}

// ---------------------------------------------------------------- text, files

// Paths are UTF-8 inside the program and go to the wide file functions, so
// a name in any language opens whatever the system's code page.
char PathSeparator() { return '\\'; }

std::string detail::SystemProgramDirectory() {
  wchar_t buffer[MAX_PATH * 4];
  // The buffer size is given in wide characters, not bytes.
  DWORD length = GetModuleFileNameW(nullptr, buffer, sizeof buffer / sizeof buffer[0]);
  // A length equal to the buffer size means the name was cut short, so ".\\" is used instead, as
  // it is on failure.
  if (length == 0 || length >= sizeof buffer / sizeof buffer[0]) return ".\\";
  std::string path = WideToUtf8(std::wstring_view(buffer, length));
  // Both separators are accepted. For example, "C:\\Tools\\run.exe" gives "C:\\Tools\\".
  std::size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? ".\\" : path.substr(0, slash + 1);
}

std::string DocumentsFolder() {
  wchar_t buffer[MAX_PATH];
  // CSIDL_PERSONAL is the user's Documents folder. An empty string tells the caller it was not
  // found.
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, buffer))) return std::string();
  std::string folder = WideToUtf8(buffer);
  if (folder.empty()) return folder;
  if (folder.back() != '\\') folder += '\\';
  return folder;
}

bool FileExists(const std::string& path) {
  DWORD attributes = GetFileAttributesW(Utf8ToWide(path).c_str());
  // Only non-directories count as existing files.
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

namespace {

// The Windows errors are sorted into the same FileProblem groups as the POSIX errno mapping.
// Sharing and lock violations map to InUse.
FileProblem ProblemOfError(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME: return FileProblem::Missing;
    case ERROR_ACCESS_DENIED: return FileProblem::Denied;
    case ERROR_WRITE_PROTECT: return FileProblem::ReadOnly;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE: return FileProblem::InUse;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return FileProblem::DiskFull;
    case ERROR_READ_FAULT:
    case ERROR_CRC:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_IO_DEVICE:
    case ERROR_HANDLE_EOF: return FileProblem::ReadError;
    default: return FileProblem::Other;
  }
}

// A missing path and a directory both give false. Only an existing file with the read-only
// attribute counts.
bool IsReadOnlyFile(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
         !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

// FileFault lets a test inject a failure before the open and before each read. Every failure goes
// through fail, which empties contents and frees its memory.
bool ReadWholeFile(const std::string& path, std::string& contents, FileProblem* problem) {
  contents.clear();
  auto fail = [&](FileProblem reason) {
    contents.clear();
    contents.shrink_to_fit();
    if (problem != nullptr) *problem = reason;
    return false;
  };
  FileProblem why = detail::FileFault(FileStep::Open, path);
  if (why != FileProblem::None) return fail(why);
  // Shared for reading only: a file another program has open for writing
  // is in use (a sharing violation), never read halfway through its write.
  // Shared for deleting, so a save of the program's own can move over it.
  HANDLE file = CreateFileW(Utf8ToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // A sharing violation here means another program has the file open for writing, and it maps to
  // InUse.
  if (file == INVALID_HANDLE_VALUE) return fail(ProblemOfError(GetLastError()));
  LARGE_INTEGER size{};
  // If the size cannot be read it is treated as 0. Then there is no reservation and no short-file
  // check.
  if (!GetFileSizeEx(file, &size)) size.QuadPart = 0;
  if (size.QuadPart > 0) contents.reserve(static_cast<std::size_t>(size.QuadPart));
  char buffer[65536];
  for (;;) {
    why = detail::FileFault(FileStep::Read, path);
    if (why != FileProblem::None) break;
    DWORD got = 0;
    if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
      why = ProblemOfError(GetLastError());
      // Read failures that map to no better group, or to Missing, are reported as ReadError. A
      // file that is already open cannot be "missing".
      if (why == FileProblem::Other || why == FileProblem::Missing) why = FileProblem::ReadError;
      break;
    }
    if (got == 0) break;
    contents.append(buffer, got);
  }
  CloseHandle(file);
  // A file that ends before the size it had is cut (or being cut): not read.
  if (why == FileProblem::None && contents.size() < static_cast<std::size_t>(size.QuadPart)) {
    why = FileProblem::ReadError;
  }
  if (why != FileProblem::None) return fail(why);
  if (problem != nullptr) *problem = FileProblem::None;
  return true;
}

bool detail::SystemReplaceFile(const std::string& path, const std::string& temporary, std::string_view contents,
                               FileProblem& problem) {
  const std::wstring widePath = Utf8ToWide(path);
  // A file the user made read-only stays as it is.
  if (IsReadOnlyFile(widePath)) {
    problem = FileProblem::ReadOnly;
    return false;
  }
  problem = FileFault(FileStep::Open, path);
  if (problem != FileProblem::None) return false;
  // Opened without sharing: a second writer of the same target fails here
  // instead of mixing two files in one.
  const std::wstring wideTemporary = Utf8ToWide(temporary);
  // CREATE_ALWAYS creates temporary or empties an existing one.
  HANDLE file = CreateFileW(wideTemporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    problem = ProblemOfError(GetLastError());
    return false;
  }
  auto failed = [&](FileProblem reason) {
    problem = reason;
    return false;
  };
  bool ok = true;
  const FileProblem writeFault = FileFault(FileStep::Write, path);
  if (writeFault != FileProblem::None) ok = failed(writeFault);
  std::string_view rest = contents;
  while (ok && !rest.empty()) {
    // WriteFile takes a DWORD length, so each call writes at most 1 GiB. A write that reports 0
    // bytes counts as failure so the loop cannot spin.
    DWORD chunk = rest.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(rest.size());
    DWORD written = 0;
    ok = (WriteFile(file, rest.data(), chunk, &written, nullptr) && written > 0) || failed(ProblemOfError(GetLastError()));
    if (ok) rest.remove_prefix(written);
  }
  // The flush makes the data durable before the move, so path never names a partly written file
  // after a crash.
  ok = ok && (FlushFileBuffers(file) || failed(ProblemOfError(GetLastError())));
  // The handle is closed even when an earlier step failed, so it is never left open. It must be
  // closed before the move, because a file opened without sharing cannot be moved.
  ok = (CloseHandle(file) || failed(ProblemOfError(GetLastError()))) && ok;
  if (ok) {
    const FileProblem moveFault = FileFault(FileStep::Move, path);
    ok = moveFault == FileProblem::None || failed(moveFault);
  }
  if (ok) {
    // Another program (a virus scanner, an editor) may hold the target for a
    // moment: retry a few times before giving up.
    ok = false;
    // Only access-denied and sharing errors are retried, with 100 ms between attempts, for at most
    // 5 attempts. Any other error stops the loop at once.
    for (int attempt = 0; attempt < 5 && !ok; ++attempt) {
      ok = MoveFileExW(wideTemporary.c_str(), widePath.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
      const DWORD error = ok ? 0 : GetLastError();
      // Access denied on a target that has become read-only is reported as ReadOnly rather than
      // Denied.
      if (!ok) problem = error == ERROR_ACCESS_DENIED && IsReadOnlyFile(widePath) ? FileProblem::ReadOnly
                                                                                   : ProblemOfError(error);
      if (!ok && error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) break;
      if (!ok) Sleep(100);
    }
    // A target held open without sharing refuses the move as access denied.
    if (!ok && problem == FileProblem::Denied && FileExists(path)) {
      // Opening the target with full sharing fails with a sharing violation only if another
      // program holds it without sharing. In that case the Denied from the move is reported as
      // InUse instead.
      HANDLE probe = CreateFileW(widePath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (probe == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION) problem = FileProblem::InUse;
      if (probe != INVALID_HANDLE_VALUE) CloseHandle(probe);
    }
  }
  // After a failed move temporary still exists, so it is removed.
  if (!ok) DeleteFileW(wideTemporary.c_str());
  // An earlier failed attempt in the retry loop may have set problem, so a final success clears it
  // here.
  if (ok) problem = FileProblem::None;
  return ok;
}

FileLock::~FileLock() { Release(); }

// Sharing mode 0 makes a second Acquire on the same path fail while this handle is open.
// OPEN_ALWAYS creates the file on first use.
bool FileLock::Acquire(const std::string& path) {
  Release();
  // Opened without sharing and removed on close: the lock ends with the
  // handle, even when the process does.
  HANDLE file = CreateFileW(Utf8ToWide(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  handle_ = reinterpret_cast<std::intptr_t>(file);
  path_ = path;
  return true;
}

// Closing the last handle deletes the file through FILE_FLAG_DELETE_ON_CLOSE, so no separate
// delete is needed.
void FileLock::Release() {
  if (handle_ == -1) return;
  CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = -1;
}

bool DeleteFileAt(const std::string& path) { return DeleteFileW(Utf8ToWide(path).c_str()) != 0; }

bool CreateFolder(const std::string& path) {
  if (path.empty()) return false;
  // Each prefix ending before either separator is created in turn, and so is the whole path. For
  // example, "C:\\a\\b" skips "C:" and creates "C:\\a" and then "C:\\a\\b".
  for (std::size_t i = 1; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '\\' || path[i] == '/') {
      std::string part = path.substr(0, i);
      if (part.size() == 2 && part[1] == ':') continue;  // drive letter
      // Errors are ignored because existing folders also make this fail. The attribute check below
      // decides the result.
      CreateDirectoryW(Utf8ToWide(part).c_str(), nullptr);
    }
  }
  DWORD attributes = GetFileAttributesW(Utf8ToWide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void UseBinaryStandardStreams() {
  // The program's text is UTF-8: a console shows it as such.
  SetConsoleOutputCP(CP_UTF8);
  // Binary mode stops the runtime from turning "\n" into "\r\n", so bytes are written exactly as
  // given.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

// ---------------------------------------------------------------- clock, sleep

LocalDateTime detail::SystemLocalNow() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  LocalDateTime now;
  now.year = t.wYear;
  now.month = t.wMonth;
  now.day = t.wDay;
  now.hour = t.wHour;
  now.minute = t.wMinute;
  now.second = t.wSecond;
  now.millisecond = t.wMilliseconds;
  // Bias is UTC minus local time in minutes, before daylight saving.
  TIME_ZONE_INFORMATION zone;
  // The offset is the negation of Bias plus the bias for the current season. For example, Bias -60
  // with DaylightBias -60 gives -120, which is reported as +120 minutes. An unknown zone id adds
  // nothing. An invalid result leaves utcOffsetMinutes as it was.
  DWORD which = GetTimeZoneInformation(&zone);
  LONG bias = zone.Bias;
  if (which == TIME_ZONE_ID_DAYLIGHT) bias += zone.DaylightBias;
  else if (which == TIME_ZONE_ID_STANDARD) bias += zone.StandardBias;
  if (which != TIME_ZONE_ID_INVALID) now.utcOffsetMinutes = static_cast<int>(-bias);
  return now;
}

void detail::SystemSleepMs(int milliseconds) { Sleep(static_cast<DWORD>(milliseconds)); }

// The data protection API encrypts the secret so that only the same user account can decrypt it.
// UI_FORBIDDEN makes the call fail rather than show a prompt. The output buffer belongs to the
// system and is freed with LocalFree after it is copied.
bool ProtectForUser(std::string_view secret, std::string& blob) {
  DATA_BLOB in{static_cast<DWORD>(secret.size()), reinterpret_cast<BYTE*>(const_cast<char*>(secret.data()))};
  DATA_BLOB out{};
  if (!CryptProtectData(&in, L"Vemtrix", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) return false;
  blob.assign(reinterpret_cast<const char*>(out.pbData), out.cbData);
  LocalFree(out.pbData);
  return true;
}

// After the decrypted bytes are copied into secret, the system's copy is zeroed before it is
// freed. That leaves secret as the only plaintext copy.
bool UnprotectForUser(std::string_view blob, std::string& secret) {
  DATA_BLOB in{static_cast<DWORD>(blob.size()), reinterpret_cast<BYTE*>(const_cast<char*>(blob.data()))};
  DATA_BLOB out{};
  if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) return false;
  secret.assign(reinterpret_cast<const char*>(out.pbData), out.cbData);
  SecureZeroMemory(out.pbData, out.cbData);
  LocalFree(out.pbData);
  return true;
}

}  // namespace vemtrix::platform
