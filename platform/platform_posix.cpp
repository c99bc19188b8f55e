// POSIX implementation of the platform layer (native builds and tests).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/file.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "platform/platform.h"
#include "platform/platform_detail.h"

namespace vemtrix::platform {

// ---------------------------------------------------------------- sockets

namespace {

// Recovers the descriptor from the handle stored in TcpConnection. On POSIX the handle holds the
// descriptor value itself, so the cast loses nothing.
int Fd(std::intptr_t handle) { return static_cast<int>(handle); }

// Sets the same limit on both the receive and send directions of a blocking socket. For example,
// timeoutMs 2500 becomes tv_sec 2 and tv_usec 500000. When a blocking recv runs past this limit it
// fails with EAGAIN, and Receive reports that as Silence.
void SetTimeouts(int fd, int timeoutMs) {
  timeval tv{};
  tv.tv_sec = timeoutMs / 1000;
  tv.tv_usec = (timeoutMs % 1000) * 1000;
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// Waits until fd is ready, timeoutMs passes (Silence) or the limit ends the
// wait; the limit's stop is asked at least every 100 ms.
ReceiveEnd WaitForFd(int fd, bool forWriting, int timeoutMs, const WaitLimit& limit) {
  using Clock = std::chrono::steady_clock;
  // The silence deadline is fixed once before the loop. Polls that wake early, or that are
  // interrupted, therefore do not extend the total wait.
  const Clock::time_point silenceAt = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    ReceiveEnd end = ReceiveEnd::Data;
    long long ms = 0;
    // WaitStepEnded decides when to give up: on a stop, the limit's deadline or silenceAt.
    // Otherwise it gives a poll slice of at most 100 ms, so a stop is noticed within about that
    // time.
    if (detail::WaitStepEnded(silenceAt, limit, end, ms)) return end;
    pollfd pfd{fd, static_cast<short>(forWriting ? POLLOUT : POLLIN), 0};
    const int rc = poll(&pfd, 1, static_cast<int>(ms));
    // POLLERR and POLLHUP also make rc positive, so a closed or failed socket is reported as Data.
    // The recv or getsockopt that follows then sees the real state.
    if (rc > 0) return ReceiveEnd::Data;  // ready, or closed or failed: the call that follows says
    // A timeout (rc 0) or EINTR just loops back, and WaitStepEnded judges the time again.
    if (rc < 0 && errno != EINTR) return ReceiveEnd::Failed;
  }
}

// Connects with a bounded wait (non-blocking connect, then poll).
bool ConnectWithin(int fd, const sockaddr* address, socklen_t length, int timeoutMs, const WaitLimit& limit) {
  // The original flags are kept so the socket can be put back into blocking mode once connected.
  // Send and Receive rely on blocking calls bounded by SO_RCVTIMEO and SO_SNDTIMEO.
  int flags = fcntl(fd, F_GETFL, 0);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  int rc = connect(fd, address, length);
  // EINPROGRESS only means the handshake has started, so any other error ends this address at
  // once.
  if (rc != 0 && errno != EINPROGRESS) return false;
  if (rc != 0) {
    // Writability means the handshake has finished, whether it succeeded or failed. SO_ERROR then
    // tells which: 0 means the connection is up.
    if (WaitForFd(fd, true, timeoutMs, limit) != ReceiveEnd::Data) return false;
    int error = 0;
    socklen_t size = sizeof error;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) return false;
  }
  fcntl(fd, F_SETFL, flags);
  return true;
}

}  // namespace

// Close runs first so a previous socket is not left open. hostNotFound_ is set only when name
// resolution fails, which lets a caller tell an unknown host from an unreachable one.
bool TcpConnection::Connect(const std::string& host, int port, int timeoutMs, const WaitLimit& limit) {
  Close();
  hostNotFound_ = false;
  if (host.empty()) return false;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  std::string service = std::to_string(port);
  if (getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || found == nullptr) {
    hostNotFound_ = true;
    return false;
  }
  std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> list(found, &freeaddrinfo);
  // Each resolved address (IPv4 or IPv6) is tried in order, each with its own full timeout. The
  // first one that connects wins, and a failed socket is closed before the next attempt.
  for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
    // SOCK_CLOEXEC keeps the socket from being inherited by programs this process executes.
    int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    if (ConnectWithin(fd, a->ai_addr, a->ai_addrlen, timeoutMs, limit)) {
      SetTimeouts(fd, timeoutMs);
      // Stored for WaitReady, which uses it as the silence limit of every later wait.
      timeoutMs_ = timeoutMs;
      int one = 1;
      // Turns off Nagle's delay so small messages are sent at once instead of being held back to
      // be combined.
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      handle_ = fd;
      return true;
    }
    ::close(fd);
  }
  return false;
}

// Loops until every byte is handed to the kernel, because send may accept only part of the buffer.
// MSG_NOSIGNAL turns a peer that has gone into an EPIPE error rather than a SIGPIPE that would end
// the process. A return of 0 counts as failure so the loop cannot spin.
bool TcpConnection::Send(std::string_view data) {
  if (!IsOpen()) return false;
  while (!data.empty()) {
    ssize_t sent = ::send(Fd(handle_), data.data(), data.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

ReceiveEnd TcpConnection::WaitReady(bool forWriting, const WaitLimit& limit) const {
  return WaitForFd(Fd(handle_), forWriting, timeoutMs_, limit);
}

// Returns the byte count, 0 when no data came (Silence, a stop, or an orderly close), or -1 on
// failure. The reason goes to *end, and a local stands in when end is null. Failed is stored
// first, so a closed connection reports Failed.
int TcpConnection::Receive(char* buffer, int size, ReceiveEnd* end, const WaitLimit& limit) {
  ReceiveEnd unused;
  ReceiveEnd& why = end != nullptr ? *end : unused;
  why = ReceiveEnd::Failed;
  if (!IsOpen()) return -1;
  why = WaitReady(false, limit);
  // A wait that ended without data never reaches recv, so a stop or deadline cannot leave the
  // thread blocked inside it.
  if (why != ReceiveEnd::Data) return why == ReceiveEnd::Failed ? -1 : 0;
  for (;;) {
    ssize_t got = ::recv(Fd(handle_), buffer, static_cast<std::size_t>(size), 0);
    if (got >= 0) {
      why = got > 0 ? ReceiveEnd::Data : ReceiveEnd::Closed;
      return static_cast<int>(got);
    }
    if (errno == EINTR) continue;
    // EAGAIN here means SO_RCVTIMEO ran out while recv blocked, which is reported as Silence, the
    // same as a silent wait.
    why = errno == EAGAIN || errno == EWOULDBLOCK ? ReceiveEnd::Silence : ReceiveEnd::Failed;
    return why == ReceiveEnd::Silence ? 0 : -1;
  }
}

void TcpConnection::Close() {
  if (handle_ != kInvalid) {
    ::close(Fd(handle_));
    handle_ = kInvalid;
  }
}

// ---------------------------------------------------------------- threads

namespace {

// Takes ownership of the heap copy of the body that Start made, and frees it once the body
// returns.
void* ThreadEntry(void* argument) {
  std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(argument));
  (*body)();
  return nullptr;
}

}  // namespace

// Destruction detaches rather than joins, so the thread keeps running on its own; call Join first
// to wait for it.
Thread::~Thread() { Detach(); }

// The moved-from object is left empty, so its destructor detaches nothing.
Thread::Thread(Thread&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }

Thread& Thread::operator=(Thread&& other) noexcept {
  if (this != &other) {
    Detach();
    handle_ = other.handle_;
    other.handle_ = nullptr;
  }
  return *this;
}

// Any thread this object held is detached first, not joined. handle_ points to a heap pthread_t
// because pthread_t is an opaque type and handle_ is a void pointer. If creation fails, both heap
// objects are freed here, since ThreadEntry never runs to take the body.
bool Thread::Start(std::function<void()> body) {
  Detach();
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kThreadStackBytes);
  auto* argument = new std::function<void()>(std::move(body));
  auto* id = new pthread_t;
  int rc = pthread_create(id, &attributes, &ThreadEntry, argument);
  pthread_attr_destroy(&attributes);
  if (rc != 0) {
    delete argument;
    delete id;
    return false;
  }
  handle_ = id;
  return true;
}

// Waits for the thread to end, then frees the heap id. Calling it again is harmless because
// handle_ becomes null.
void Thread::Join() {
  if (handle_ == nullptr) return;
  auto* id = static_cast<pthread_t*>(handle_);
  pthread_join(*id, nullptr);
  delete id;
  handle_ = nullptr;
}

void Thread::Detach() {
  if (handle_ == nullptr) return;
  auto* id = static_cast<pthread_t*>(handle_);
  pthread_detach(*id);
  delete id;
  handle_ = nullptr;
}

// ---------------------------------------------------------------- files

char PathSeparator() { return '/'; }

std::string detail::SystemProgramDirectory() {
  char buffer[PATH_MAX];
  // readlink does not add a terminating NUL, so only length bytes are used. One byte of room is
  // kept spare.
  ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return "./";
  std::string path(buffer, static_cast<std::size_t>(length));
  std::size_t slash = path.rfind('/');
  // For example, "/opt/tool/bin/run" gives "/opt/tool/bin/". When the link cannot be read, or
  // holds no slash, "./" is returned.
  return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

// With HOME "/home/u", this returns "/home/u/Documents/" when that folder exists and "/home/u/"
// otherwise. It returns an empty string when HOME is unset or empty.
std::string DocumentsFolder() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return std::string();
  std::string folder(home);
  if (folder.back() != '/') folder += '/';
  struct stat info {};
  if (stat((folder + "Documents").c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return folder + "Documents/";
  return folder;
}

bool FileExists(const std::string& path) {
  struct stat info {};
  // Only regular files count, so a directory gives false. stat follows symbolic links.
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

namespace {

FileProblem ProblemOfErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR: return FileProblem::Missing;
    case EACCES:
    case EPERM: return FileProblem::Denied;
    case EROFS: return FileProblem::ReadOnly;
    case EWOULDBLOCK: return FileProblem::InUse;
    case EIO: return FileProblem::ReadError;
    case ENOSPC:
    case EDQUOT: return FileProblem::DiskFull;
    default: return FileProblem::Other;
  }
}

}  // namespace

// FileFault lets a test inject a failure before the open and before each read. Every failure path
// goes through fail, which empties contents, frees its memory and sets *problem.
bool ReadWholeFile(const std::string& path, std::string& contents, FileProblem* problem) {
  contents.clear();
  FileProblem why = detail::FileFault(FileStep::Open, path);
  auto fail = [&](FileProblem reason) {
    contents.clear();
    contents.shrink_to_fit();
    if (problem != nullptr) *problem = reason;
    return false;
  };
  if (why != FileProblem::None) return fail(why);
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(ProblemOfErrno(errno));
  // A program that holds the file locked for itself (as Windows programs
  // hold a file opened without sharing) is writing it: not read halfway.
  if (flock(fd, LOCK_SH | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    // EWOULDBLOCK means another holder has an exclusive flock. SystemReplaceFile keeps its lock on
    // the new file until after the rename, so a file still being saved reads as InUse.
    return fail(error == EWOULDBLOCK ? FileProblem::InUse : ProblemOfErrno(error));
  }
  struct stat info {};
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(fd);
    // info starts zeroed, so when fstat itself fails S_ISDIR is false and the result is ReadError.
    // A directory gives Denied.
    return fail(S_ISDIR(info.st_mode) ? FileProblem::Denied : FileProblem::ReadError);
  }
  // The size is taken once, after the lock. It serves both to reserve memory and as the least
  // length that counts as a whole read.
  const std::size_t size = static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 0);
  contents.reserve(size);
  char buffer[65536];
  for (;;) {
    why = detail::FileFault(FileStep::Read, path);
    if (why != FileProblem::None) break;
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      why = errno == EIO ? FileProblem::ReadError : ProblemOfErrno(errno);
      break;
    }
    if (got == 0) break;
    contents.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  // A file that ends before the size it had is cut (or being cut): not read.
  if (why == FileProblem::None && contents.size() < size) why = FileProblem::ReadError;
  if (why != FileProblem::None) return fail(why);
  if (problem != nullptr) *problem = FileProblem::None;
  return true;
}

namespace {

// Writes in a loop because write may take only part of the data. A return of 0 counts as failure
// so the loop cannot spin.
bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t written = write(fd, data.data(), data.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

bool detail::SystemReplaceFile(const std::string& path, const std::string& temporary, std::string_view contents,
                               FileProblem& problem) {
  // A file the user made read-only is kept as it is, as Windows keeps it.
  struct stat target {};
  // 0222 covers the write bits of owner, group and others. Only when all three are clear does the
  // file count as read-only.
  if (stat(path.c_str(), &target) == 0 && S_ISREG(target.st_mode) && (target.st_mode & 0222) == 0) {
    problem = FileProblem::ReadOnly;
    return false;
  }
  problem = FileFault(FileStep::Open, path);
  if (problem != FileProblem::None) return false;
  // Not truncated before it is locked: another process may be writing it.
  int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    problem = ProblemOfErrno(errno);
    return false;
  }
  // Another process writing the same target holds the lock: this write
  // fails, as it does on Windows, instead of mixing two files in one.
  struct stat opened {};
  struct stat named {};
  // The lock alone is not enough. The descriptor's inode must still be the file named temporary. A
  // writer that held the lock may have renamed this same file over path before releasing it, and
  // then the open here reached the target rather than a fresh temporary.
  bool ok = flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &opened) == 0 &&
            stat(temporary.c_str(), &named) == 0 && opened.st_ino == named.st_ino && opened.st_dev == named.st_dev;
  if (!ok) {
    // Locked by another writer, or that writer moved this very file over
    // the target in the meantime: nothing here is ours to touch.
    ::close(fd);
    problem = FileProblem::InUse;
    return false;
  }
  auto failed = [&](FileProblem reason) {
    problem = reason;
    return false;
  };
  // The (call || failed(...)) form sets problem only on the first failure and turns ok false. Each
  // later step is then skipped.
  ok = ftruncate(fd, 0) == 0 || failed(ProblemOfErrno(errno));
  if (ok) {
    const FileProblem fault = FileFault(FileStep::Write, path);
    // fsync makes the contents durable before rename points path at them. Otherwise a crash could
    // leave path naming an empty or partial file.
    ok = fault == FileProblem::None ? (WriteAll(fd, contents) && fsync(fd) == 0) || failed(ProblemOfErrno(errno))
                                    : failed(fault);
  }
  // Moved while still locked, so no other writer can start on it first.
  if (ok) {
    const FileProblem fault = FileFault(FileStep::Move, path);
    ok = fault == FileProblem::None ? rename(temporary.c_str(), path.c_str()) == 0 || failed(ProblemOfErrno(errno))
                                    : failed(fault);
  }
  // Only on failure does temporary still name this file; after a successful rename the name is
  // gone.
  if (!ok) unlink(temporary.c_str());
  ::close(fd);  // the file was flushed before it was moved
  return ok;
}

FileLock::~FileLock() { Release(); }

// Fails at once, without waiting, when another holder has the lock.
bool FileLock::Acquire(const std::string& path) {
  Release();
  int fd = -1;
  // A holder that released the lock meanwhile removed the file this one
  // opened: then the lock is taken again on the file now at path.
  for (int attempt = 0; attempt < 3 && fd < 0; ++attempt) {
    // O_CREAT makes the lock file on first use. Any open failure ends the attempt rather than
    // being retried.
    fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      return false;
    }
    struct stat opened {};
    struct stat named {};
    // A holder's Release unlinks the file before closing it. A file opened just before that unlink
    // can be locked after the close, and then this descriptor names a file no longer at path. The
    // check catches that, and the loop retries up to 3 times.
    if (fstat(fd, &opened) != 0 || stat(path.c_str(), &named) != 0 || opened.st_ino != named.st_ino ||
        opened.st_dev != named.st_dev) {
      ::close(fd);
      fd = -1;
    }
  }
  if (fd < 0) return false;
  handle_ = fd;
  path_ = path;
  return true;
}

void FileLock::Release() {
  if (handle_ < 0) return;
  // Removing the file while still holding the lock makes any later Acquire either fail to lock or
  // see the inode mismatch.
  unlink(path_.c_str());  // still locked: no other holder can have it yet
  ::close(static_cast<int>(handle_));
  handle_ = -1;
}

bool DeleteFileAt(const std::string& path) { return unlink(path.c_str()) == 0; }

bool CreateFolder(const std::string& path) {
  if (path.empty()) return false;
  // Each prefix ending before a '/' is made in turn, and so is the whole path. For example,
  // "a/b/c" makes "a", "a/b" and "a/b/c". Starting at 1 skips the lone "/" of an absolute path.
  for (std::size_t i = 1; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      std::string part = path.substr(0, i);
      if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
  }
  struct stat info {};
  // EEXIST is also reported when a prefix is a regular file. This final check is what makes the
  // result true only for a directory.
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// POSIX streams do no newline translation, so there is nothing to switch.
void UseBinaryStandardStreams() {}

// ---------------------------------------------------------------- clock, sleep

LocalDateTime detail::SystemLocalNow() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  time_t seconds = tv.tv_sec;
  tm parts{};
  // localtime_r fills a caller-owned tm and shares no static buffer between threads.
  localtime_r(&seconds, &parts);
  LocalDateTime now;
  now.year = parts.tm_year + 1900;
  now.month = parts.tm_mon + 1;
  now.day = parts.tm_mday;
  now.hour = parts.tm_hour;
  now.minute = parts.tm_min;
  now.second = parts.tm_sec;
  now.millisecond = static_cast<int>(tv.tv_usec / 1000);
  // tm_gmtoff is seconds east of UTC. For example, 3600 becomes 60.
  now.utcOffsetMinutes = static_cast<int>(parts.tm_gmtoff / 60);
  return now;
}

void detail::SystemSleepMs(int milliseconds) {
  // For example, 1500 ms becomes {1 s, 500000000 ns}. A signal makes nanosleep store the time left
  // in duration, and the loop then sleeps that remainder, so the full time passes.
  timespec duration{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  while (nanosleep(&duration, &duration) != 0 && errno == EINTR) {
  }
}

// No per-user protection of secrets here: a password is never kept.
bool ProtectForUser(std::string_view, std::string&) { return false; }
// Both functions report failure, so callers find no protected storage on this platform.
bool UnprotectForUser(std::string_view, std::string&) { return false; }

}  // namespace vemtrix::platform
