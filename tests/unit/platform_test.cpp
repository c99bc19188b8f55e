// The platform layer, run natively and under Wine (its sockets: sockets_test.cpp).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include "platform/platform.h"
#include "support/test_folder.h"

using namespace vemtrix::platform;

namespace {

std::string TempFolder(const std::string& name) { return vemtrix::TestFolder(name); }

// Touches about 700 KB of stack: fails on a thread with a much smaller one.
int DeepStackUse(int depth) {
  volatile char block[64 * 1024];
  std::memset(const_cast<char*>(block), depth, sizeof block);
  if (depth == 0) return block[100];
  return DeepStackUse(depth - 1) + block[200];
}

}  // namespace

TEST(PlatformFiles, WriteReadCopyDeleteRoundTrip) {
  std::string dir = TempFolder("files");
  std::string path = dir + "a.txt";
  DeleteFileAt(path);
  EXPECT_FALSE(FileExists(path));

  std::string bytes("line one\r\nzero\0byte\r\n\xff\xfe", 24);
  ASSERT_TRUE(WriteWholeFile(path, bytes));
  EXPECT_TRUE(FileExists(path));
  std::string read;
  ASSERT_TRUE(ReadWholeFile(path, read));
  EXPECT_EQ(read, bytes);

  // Writing again replaces the whole file, even with shorter contents.
  ASSERT_TRUE(WriteWholeFile(path, "short"));
  ASSERT_TRUE(ReadWholeFile(path, read));
  EXPECT_EQ(read, "short");

  ASSERT_TRUE(CopyFileTo(path, dir + "b.txt"));
  ASSERT_TRUE(ReadWholeFile(dir + "b.txt", read));
  EXPECT_EQ(read, "short");

  EXPECT_TRUE(DeleteFileAt(path));
  EXPECT_TRUE(DeleteFileAt(dir + "b.txt"));
  EXPECT_FALSE(FileExists(path));
  EXPECT_FALSE(ReadWholeFile(path, read));
  EXPECT_TRUE(read.empty());
}

namespace {

std::set<std::string> FilesIn(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

// Holds a file open the way another process writing it would.
struct HeldByAnotherWriter {
  explicit HeldByAnotherWriter(const std::string& path) {
#ifdef _WIN32
    handle = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
#else
    fd = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
    if (fd >= 0) flock(fd, LOCK_EX);
#endif
  }
  ~HeldByAnotherWriter() {
#ifdef _WIN32
    CloseHandle(handle);
#else
    close(fd);
#endif
  }
#ifdef _WIN32
  HANDLE handle;
#else
  int fd;
#endif
};

}  // namespace

// A write killed halfway leaves the target's one temporary file, which the
// next write takes over; writers of one target never share it.
TEST(PlatformFiles, OneTemporaryFilePerTarget) {
  std::string dir = TempFolder("temporary");
  for (const std::string& name : FilesIn(dir)) DeleteFileAt(dir + name);
  std::string path = dir + "search.vem";
  EXPECT_EQ(TemporaryFileFor(path), path + ".tmp");
  ASSERT_TRUE(WriteWholeFile(path, "old"));
  ASSERT_TRUE(WriteWholeFile(TemporaryFileFor(path), "half a new fi"));  // what a kill leaves

  ASSERT_TRUE(WriteWholeFile(path, "new"));
  std::string read;
  ASSERT_TRUE(ReadWholeFile(path, read));
  EXPECT_EQ(read, "new");
  EXPECT_EQ(FilesIn(dir), std::set<std::string>{"search.vem"});

  // Threads saving one target one after the other: each file whole.
  std::vector<std::thread> writers;
  for (int i = 0; i < 8; ++i) {
    writers.emplace_back([&path, i] {
      for (int k = 0; k < 20; ++k) EXPECT_TRUE(WriteWholeFile(path, std::string(100000 + i, static_cast<char>('a' + i))));
    });
  }
  for (std::thread& writer : writers) writer.join();
  ASSERT_TRUE(ReadWholeFile(path, read));
  ASSERT_GE(read.size(), 100000u);
  EXPECT_EQ(read, std::string(read.size(), static_cast<char>('a' + (read.size() - 100000))));
  EXPECT_EQ(FilesIn(dir), std::set<std::string>{"search.vem"});

  // Another process in the middle of writing it: this write fails and
  // leaves both files alone.
  {
    HeldByAnotherWriter other(TemporaryFileFor(path));
    EXPECT_FALSE(WriteWholeFile(path, "mine"));
  }
  ASSERT_TRUE(ReadWholeFile(path, read));
  EXPECT_GE(read.size(), 100000u);
  ASSERT_TRUE(WriteWholeFile(path, "after"));
  EXPECT_EQ(FilesIn(dir), std::set<std::string>{"search.vem"});
}

TEST(PlatformFiles, FailedWriteLeavesNothingBehind) {
  std::string dir = TempFolder("nowhere");
  std::string missing = dir + "no-such-folder" + PathSeparator() + "x.txt";
  EXPECT_FALSE(WriteWholeFile(missing, "data"));
  EXPECT_FALSE(FileExists(missing));
  // A folder is not a file.
  EXPECT_FALSE(FileExists(dir));
}

TEST(PlatformFiles, CreateFolderMakesParents) {
  std::string dir = TempFolder("nested");
  std::string deep = dir + "one" + PathSeparator() + "two";
  EXPECT_TRUE(CreateFolder(deep));
  EXPECT_TRUE(CreateFolder(deep));  // again: already there
  EXPECT_TRUE(WriteWholeFile(deep + PathSeparator() + "f", "x"));
  EXPECT_TRUE(FileExists(deep + PathSeparator() + "f"));
}

TEST(PlatformFiles, ProgramDirectoryEndsWithSeparatorAndCanBeOverridden) {
  std::string real = ProgramDirectory();
  ASSERT_FALSE(real.empty());
  EXPECT_EQ(real.back(), PathSeparator());

  SetProgramDirectory(std::string("some") + PathSeparator() + "where");
  EXPECT_EQ(ProgramDirectory(), std::string("some") + PathSeparator() + "where" + PathSeparator());
  SetProgramDirectory("");
  EXPECT_EQ(ProgramDirectory(), real);
}

TEST(PlatformThreads, RunWithAFullMegabyteOfStackAndJoin) {
  std::atomic<int> result{-1};
  Thread thread;
  ASSERT_TRUE(thread.Start([&] { result = DeepStackUse(10) >= 0 ? 1 : 0; }));
  thread.Join();
  EXPECT_EQ(result.load(), 1);
  EXPECT_FALSE(thread.Joinable());

  std::atomic<bool> ran{false};
  ASSERT_TRUE(StartDetachedThread([&] { ran = true; }));
  for (int i = 0; i < 500 && !ran; ++i) SleepMs(10);
  EXPECT_TRUE(ran.load());
}

TEST(PlatformClock, LocalNowIsPlausibleAndReplaceable) {
  LocalDateTime now = LocalNow();
  EXPECT_GE(now.year, 2024);
  EXPECT_GE(now.month, 1);
  EXPECT_LE(now.month, 12);
  EXPECT_GE(now.day, 1);
  EXPECT_LE(now.day, 31);
  EXPECT_LT(now.hour, 24);

  SetClockForTesting([] { return LocalDateTime{2026, 3, 7, 9, 5, 3, 500}; });
  EXPECT_EQ(LocalNow().day, 7);
  EXPECT_DOUBLE_EQ(SecondsSinceMidnight(), 9 * 3600 + 5 * 60 + 3.5);
  SetClockForTesting(nullptr);
  EXPECT_GE(LocalNow().year, 2024);
}

TEST(PlatformRandom, StaysWithinBoundsAndCanBeReplaced) {
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    int value = RandomBetween(25, 35);
    ASSERT_GE(value, 25);
    ASSERT_LE(value, 35);
    seen.insert(value);
  }
  EXPECT_EQ(seen.size(), 11u);  // every value turns up in 2000 draws
  EXPECT_EQ(RandomBetween(4, 4), 4);

  SetRandomForTesting([](int low, int) { return low; });
  EXPECT_EQ(RandomBetween(25, 35), 25);
  SetRandomForTesting(nullptr);
}

TEST(PlatformSleep, ReplacedSleepDoesNotWait) {
  int total = 0;
  SetSleepForTesting([&](int ms) { total += ms; });
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 350; ++i) SleepMs(100);  // 35 "seconds"
  auto spent = std::chrono::steady_clock::now() - start;
  SetSleepForTesting(nullptr);
  EXPECT_EQ(total, 35000);
  EXPECT_LT(spent, std::chrono::seconds(5));

  start = std::chrono::steady_clock::now();
  SleepMs(30);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
}

TEST(PlatformText, Utf8AndUtf16CarryEveryCharacterBothWays) {
  const std::string text = "Montr\xC3\xA9" "al, caf\xC3\xA9, \xE4\xBA\x8C\xE6\x89\x8B\xE8\x87\xAA\xE8\xA1\x8C\xE8\xBD\xA6 "
                           "\xF0\x9F\x9A\xB2";
  const std::u16string wide = u"Montr\u00E9al, caf\u00E9, \u4E8C\u624B\u81EA\u884C\u8F66 \U0001F6B2";
  EXPECT_EQ(Utf8ToUtf16(text), wide);
  EXPECT_EQ(Utf16ToUtf8(wide), text);
  EXPECT_EQ(Utf8ToUtf16(""), u"");
  EXPECT_EQ(Utf16ToUtf8(u""), "");
}

TEST(PlatformText, BrokenSequencesBecomeReplacementCharactersNeverACut) {
  const struct {
    std::string bytes;
    std::u16string wide;
  } cases[] = {
      {"caf\xE9", u"caf\uFFFD"},                          // a Latin-1 byte
      {"\xE9t\xE9 ok", u"\uFFFDt\uFFFD ok"},              // the text after it stays
      {"ab\xE2\x82", u"ab\uFFFD"},                        // cut short at the end: one for the part
      {"\xF0\x9F\x9Ax", u"\uFFFDx"},                      // cut short before ASCII
      {"\xC0\xAF", u"\uFFFD\uFFFD"},                      // overlong
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // an encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\x80\xBF", u"\uFFFD\uFFFD"},                      // stray continuation bytes
      {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToUtf16(c.bytes), c.wide) << c.bytes;
  // A lone surrogate (half of a pair) on the way back.
  EXPECT_EQ(Utf16ToUtf8(u"a\xD83D" "b"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, u'\xDEB2')), "\xEF\xBF\xBD");
}

// Under Wine this reaches the wide file functions: a name outside the
// system's code page opens.
TEST(PlatformFiles, NamesInAnyLanguage) {
  const std::string dir = TempFolder("names") + "donn\xC3\xA9" "es \xE4\xBA\x8C\xE6\x89\x8B";
  ASSERT_TRUE(CreateFolder(dir));
  const std::string path = dir + PathSeparator() + "Montr\xC3\xA9" "al \xF0\x9F\x9A\xB2.vem";
  ASSERT_TRUE(WriteWholeFile(path, "one\r\ntwo\r\n"));
  EXPECT_TRUE(FileExists(path));
  std::string read;
  ASSERT_TRUE(ReadWholeFile(path, read));
  EXPECT_EQ(read, "one\r\ntwo\r\n");
  const std::string copy = dir + PathSeparator() + "caf\xC3\xA9.vem";
  ASSERT_TRUE(CopyFileTo(path, copy));
  EXPECT_TRUE(FileExists(copy));
  EXPECT_TRUE(DeleteFileAt(copy));
  EXPECT_TRUE(DeleteFileAt(path));
  EXPECT_FALSE(FileExists(path));
}

namespace {

// Holds a file the way another program does: opened without sharing on
// Windows, locked for itself elsewhere. Released when destroyed.
class HeldFile {
 public:
  explicit HeldFile(const std::string& path) {
#ifdef _WIN32
    handle_ = CreateFileW(Utf8ToWide(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    held_ = handle_ != INVALID_HANDLE_VALUE;
#else
    fd_ = open(path.c_str(), O_RDWR);
    held_ = fd_ >= 0 && flock(fd_, LOCK_EX | LOCK_NB) == 0;
#endif
  }
  ~HeldFile() {
#ifdef _WIN32
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
#else
    if (fd_ >= 0) close(fd_);
#endif
  }
  bool held() const { return held_; }

 private:
#ifdef _WIN32
  HANDLE handle_ = INVALID_HANDLE_VALUE;
#else
  int fd_ = -1;
#endif
  bool held_ = false;
};

void MakeReadOnly(const std::string& path, bool readOnly) {
#ifdef _WIN32
  SetFileAttributesW(Utf8ToWide(path).c_str(), readOnly ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL);
#else
  std::filesystem::permissions(path, readOnly ? std::filesystem::perms::owner_read | std::filesystem::perms::group_read
                                              : std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
#endif
}

}  // namespace

// Every way a read or a write fails: it says why, a read gives nothing, and
// the file on disk is exactly as it was, with no temporary file left beside it.
TEST(PlatformFiles, AFailedReadOrWriteSaysWhyAndLeavesTheFileAsItWas) {
  const std::string dir = TempFolder("faults");
  const std::string path = dir + "kept.vem";
  const std::string original = "kept\r\n" + std::string(150000, 'k');  // three pieces to read
  ASSERT_TRUE(WriteWholeFile(path, original));
  const std::string replacement = "new\r\n";

  struct Fault {
    const char* what;
    bool write;
    FileStep step;
    int atCall;  // the step's call that fails (1: the first)
    FileProblem problem;
  };
  const Fault faults[] = {
      {"open refused", false, FileStep::Open, 1, FileProblem::Denied},
      {"read error partway", false, FileStep::Read, 2, FileProblem::ReadError},
      {"held at open", false, FileStep::Open, 1, FileProblem::InUse},
      {"no room at the write", true, FileStep::Write, 1, FileProblem::DiskFull},
      {"create refused", true, FileStep::Open, 1, FileProblem::Denied},
      {"rename refused", true, FileStep::Move, 1, FileProblem::InUse},
  };
  for (const Fault& fault : faults) {
    int calls = 0;
    SetFileFaultForTesting([&](FileStep step, const std::string& at) {
      EXPECT_EQ(at, path);
      return step == fault.step && ++calls == fault.atCall ? fault.problem : FileProblem::None;
    });
    FileProblem problem = FileProblem::None;
    if (fault.write) {
      EXPECT_FALSE(WriteWholeFile(path, replacement, &problem)) << fault.what;
    } else {
      std::string contents = "stale";
      EXPECT_FALSE(ReadWholeFile(path, contents, &problem)) << fault.what;
      EXPECT_TRUE(contents.empty()) << fault.what;
    }
    EXPECT_EQ(problem, fault.problem) << fault.what;
    SetFileFaultForTesting({});
    std::string now;
    ASSERT_TRUE(ReadWholeFile(path, now)) << fault.what;
    EXPECT_TRUE(now == original) << fault.what;
    EXPECT_FALSE(FileExists(TemporaryFileFor(path))) << fault.what;
  }

  // The real refusals of the system.
  FileProblem problem = FileProblem::None;
  std::string contents;
  EXPECT_FALSE(ReadWholeFile(dir + "missing.vem", contents, &problem));
  EXPECT_EQ(problem, FileProblem::Missing);
  {
    HeldFile other(path);
    ASSERT_TRUE(other.held());
    EXPECT_FALSE(ReadWholeFile(path, contents, &problem));
    EXPECT_EQ(problem, FileProblem::InUse);
    EXPECT_EQ(FileProblemText(problem), "it is in use by another program");
#ifdef _WIN32
    // Windows refuses to replace a file held open without sharing.
    EXPECT_FALSE(WriteWholeFile(path, replacement, &problem));
    EXPECT_EQ(problem, FileProblem::InUse);
    EXPECT_EQ(WriteProblemText("x.vem", problem), "x.vem is in use by another program");
#endif
  }
  MakeReadOnly(path, true);
  EXPECT_FALSE(WriteWholeFile(path, replacement, &problem));
  EXPECT_EQ(problem, FileProblem::ReadOnly);
  EXPECT_EQ(WriteProblemText("x.vem", problem), "x.vem is read-only");
  MakeReadOnly(path, false);
  ASSERT_TRUE(ReadWholeFile(path, contents));
  EXPECT_TRUE(contents == original);
  EXPECT_FALSE(FileExists(TemporaryFileFor(path)));

#ifndef _WIN32
  // A file cut while it is read (here between its first and second piece)
  // ends before the size it had: a read error, never a shorter file.
  int reads = 0;
  SetFileFaultForTesting([&](FileStep step, const std::string&) {
    if (step == FileStep::Read && ++reads == 2) std::filesystem::resize_file(path, 1000);
    return FileProblem::None;
  });
  EXPECT_FALSE(ReadWholeFile(path, contents, &problem));
  EXPECT_EQ(problem, FileProblem::ReadError);
  SetFileFaultForTesting({});
#endif
}
