#include "setup/install_offer.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shellapi.h>

#include <string>

#include "core/startup_rules.h"
#include "platform/platform.h"
#include "setup/extract_installer.h"
#include "ui/wide_text.h"

namespace vemtrix::setup {

namespace {

void ErrorBox(const char* text) { MessageBoxA(nullptr, text, "Error", MB_OK | MB_ICONSTOP | MB_SYSTEMMODAL); }

// The shell's folder browser (the path in UTF-8, as every path of the
// program); empty when the user cancels.
std::string BrowseForInstallFolder() {
  // The newer dialog style hosts components of its own.
  HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  wchar_t chosen[MAX_PATH] = {};
  const std::wstring title = ui::Wide(kInstallFolderBrowserTitle);
  BROWSEINFOW browse{};
  browse.hwndOwner = nullptr;
  browse.pszDisplayName = chosen;
  browse.lpszTitle = title.c_str();
  browse.ulFlags = BIF_NEWDIALOGSTYLE | BIF_UAHINT;
  std::string folder;
  if (PIDLIST_ABSOLUTE item = SHBrowseForFolderW(&browse)) {
    wchar_t path[MAX_PATH] = {};
    if (SHGetPathFromIDListW(item, path)) folder = ui::Utf8(path);
    CoTaskMemFree(item);
  }
  if (SUCCEEDED(com)) CoUninitialize();
  return folder;
}

bool FolderExists(const std::string& path) {
  DWORD attributes = GetFileAttributesW(ui::Wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The folder to install into, ending in "\"; empty when cancelled (the box
// saying so has been shown).
std::string ChooseInstallFolder() {
  if (MessageBoxA(nullptr, kInstallPathText, kInstallPathCaption, MB_YESNO | MB_ICONQUESTION) == IDYES) {
    if (!FolderExists(kDefaultInstallFolder)) CreateDirectoryA(kDefaultInstallFolder, nullptr);
    return kDefaultInstallFolder;
  }
  std::string folder = InstallFolderFromChoice(BrowseForInstallFolder());
  if (folder.empty()) ErrorBox(kInstallCancelledText);
  return folder;
}

}  // namespace

InstallOfferOutcome OfferInstallation() {
  int answer = MessageBoxA(nullptr, kWelcomeText, kWelcomeCaption, MB_YESNOCANCEL | MB_ICONQUESTION);
  if (answer == IDNO) return InstallOfferOutcome::RunHere;
  if (answer != IDYES) return InstallOfferOutcome::End;

  std::string folder = ChooseInstallFolder();
  if (folder.empty()) return InstallOfferOutcome::End;
  std::string installer = folder + kInstallerFileName;
  if (ExtractInstaller(installer) != 1) {
    ErrorBox(kInstallFailedText);
    return InstallOfferOutcome::End;
  }
  // The installer waits for this copy to release its mutex, so this copy
  // ends right after starting it; what the shell answers changes nothing.
  std::string parameters = InstallerParameters(platform::ProgramDirectory());
  ShellExecuteW(GetDesktopWindow(), L"open", ui::Wide(installer).c_str(), ui::Wide(parameters).c_str(), nullptr,
                SW_SHOWDEFAULT);
  return InstallOfferOutcome::End;
}

}  // namespace vemtrix::setup
