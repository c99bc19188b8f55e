// The installer's steps, in order, from the command line to the optional
// start of the installed program.
#include "installer.h"

#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstdio>
#include <string>

#include "installer_ids.h"

namespace vemtrix::installer {

int CreateProgramsLink = 0;
int CreateDesktopLink = 0;
int RunNow = 0;

namespace {

constexpr char kErrorCaption[] = "Install Error";
constexpr char kMutexName[] = "Vemtrix";
constexpr char kProgramName[] = "Vemtrix.exe";
constexpr char kSettingsName[] = "Vemtrix.ini";
constexpr char kSettingsText[] = "CurrentSearchName: default\r\n";
constexpr char kLinkName[] = "Vemtrix.lnk";
constexpr char kLinkDescription[] = "Run the Quillfen Classified Listing Harvester";
constexpr int kWaitAttempts = 60;  // one a second

void ErrorBox(const std::string& text) {
  MessageBoxA(nullptr, text.c_str(), kErrorCaption, MB_OK | MB_ICONSTOP | MB_SYSTEMMODAL);
}

bool FileExists(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The same start as the main program's: the extended initialiser when the
// library has it, with every class the program uses; the old one otherwise.
void InitialiseCommonControls() {
  HMODULE library = LoadLibraryA("COMCTL32.DLL");
  if (!library) return;
  using InitialiseEx = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
  auto initialiseEx = reinterpret_cast<InitialiseEx>(
      reinterpret_cast<void*>(GetProcAddress(library, "InitCommonControlsEx")));
  if (initialiseEx) {
    INITCOMMONCONTROLSEX classes{sizeof(INITCOMMONCONTROLSEX), 0x9FF};
    initialiseEx(&classes);
  } else {
    InitCommonControls();
  }
  FreeLibrary(library);
}

// Folder of the running installer, ending in "\".
std::string InstallerFolder() {
  std::string path(32768, '\0');
  DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
  path.resize(length);
  return path.substr(0, path.find_last_of('\\') + 1);
}

// The link's working folder: the installer folder without its "\" (a drive's
// root keeps it).
std::string WorkingFolder(const std::string& folder) {
  if (folder.size() > 3 && folder.back() == '\\') return folder.substr(0, folder.size() - 1);
  return folder;
}

// Waits, one second per attempt, until the main program's mutex is gone.
bool WaitForMainProgramToClose() {
  for (int attempts = 0;;) {
    Sleep(1000);
    HANDLE mutex = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, kMutexName);
    if (!mutex) return true;
    CloseHandle(mutex);
    if (++attempts >= kWaitAttempts) return false;
  }
}

// Moves a finished temporary file over path (flushed through), so path is
// either the old file or the new one, never half of either.
bool MoveOver(const std::string& temporary, const std::string& path) {
  if (MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
  const DWORD error = GetLastError();
  DeleteFileA(temporary.c_str());
  SetLastError(error);
  return false;
}

// Creates (or replaces) the settings file, through a new file moved over it.
bool WriteSettingsFile(const std::string& path) {
  const std::string temporary = path + ".tmp";
  HANDLE file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const DWORD size = static_cast<DWORD>(sizeof kSettingsText - 1);
  DWORD written = 0;
  bool ok = WriteFile(file, kSettingsText, size, &written, nullptr) && written == size && FlushFileBuffers(file);
  ok = CloseHandle(file) && ok;
  if (!ok) {
    DeleteFileA(temporary.c_str());
    return false;
  }
  return MoveOver(temporary, path);
}

// Copies the program to target through a new file moved over the old one.
// False (GetLastError says why) when the copy or the move failed: the old
// program, still running or held by another program, stays as it was.
bool CopyProgram(const std::string& source, const std::string& target) {
  const std::string temporary = target + ".tmp";
  if (!CopyFileA(source.c_str(), temporary.c_str(), FALSE)) {
    const DWORD error = GetLastError();
    DeleteFileA(temporary.c_str());
    SetLastError(error);
    return false;
  }
  return MoveOver(temporary, target);
}

// Why a copy failed, in words.
std::string CopyProblemText(DWORD error) {
  switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return "the program there is in use (still running, or held by another program), or this user may not "
             "write there";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return "the disk is full";
    case ERROR_PATH_NOT_FOUND: return "the folder does not exist";
    default: return "error " + std::to_string(error);
  }
}

}  // namespace

void InstallerMain(const char* commandLine) {
  InitialiseCommonControls();

  std::string source = commandLine ? commandLine : "";
  if (!source.empty() && source.front() == '"') source.erase(0, 1);
  if (!source.empty() && source.back() == '"') source.pop_back();
  if (source.empty()) {
    ErrorBox("Installer can't run because it hasn't been told what to do. If you're trying to run it "
             "manually, don't.");
    return;
  }
  if (!FileExists(source)) {
    ErrorBox("Could not find main executable at \"" + source +
             "\", so I can't do the install. This is worrying.");
    return;
  }

  if (!WaitForMainProgramToClose()) {
    ErrorBox("Waiting for executable to close, but it's not closing. It may have crashed, but either "
             "way, the file is locked and I can't install.");
    return;
  }

  const std::string folder = InstallerFolder();
  const std::string target = folder + kProgramName;
  // Judged by the copy's own result: an old program left in place is no
  // installation.
  while (!CopyProgram(source, target)) {
    if (!FileExists(target)) {
      ErrorBox("Could not copy the main executable to \"" + folder + kProgramName +
               "\", so I can't do the install. Perhaps the directory is invalid?");
      return;
    }
    const std::string problem = CopyProblemText(GetLastError());
    const int answer = MessageBoxA(nullptr,
                                   ("Could not copy the main executable over the one in \"" + target +
                                    "\": " + problem +
                                    ". Nothing was installed. Close Vemtrix if it is running, then try again.")
                                       .c_str(),
                                   kErrorCaption, MB_RETRYCANCEL | MB_ICONSTOP | MB_SYSTEMMODAL);
    if (answer != IDRETRY) return;
  }
  if (!WriteSettingsFile(folder + kSettingsName)) {
    ErrorBox("Vemtrix was copied to \"" + folder + "\", but its settings file \"" + kSettingsName +
             "\" could not be written there. Vemtrix will offer the installation again when it starts.");
  }

  DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_INSTALLER), nullptr,
                  InstallerDialogProc, reinterpret_cast<LPARAM>(&target));

  if (CreateProgramsLink)
    CreateShortcut(CSIDL_PROGRAMS, kLinkName, target, WorkingFolder(folder), kLinkDescription);
  if (CreateDesktopLink)
    CreateShortcut(CSIDL_DESKTOP, kLinkName, target, WorkingFolder(folder), kLinkDescription);

  if (RunNow) {
    ShellExecuteA(GetDesktopWindow(), "open", target.c_str(), nullptr, folder.c_str(), SW_SHOWDEFAULT);
    return;
  }
  MessageBoxA(nullptr,
              "Vemtrix has been successfully installed. I hope it performs to your expectations.",
              "Install complete", MB_OK);
}

}  // namespace vemtrix::installer

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
  vemtrix::installer::InstallerMain(commandLine);
  return 0;
}
