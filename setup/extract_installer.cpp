#include "setup/extract_installer.h"

#include <windows.h>

#include <string>

namespace vemtrix::setup {

namespace {

void ErrorBox(const char* text) {
  MessageBoxA(nullptr, text, "Error", MB_OK | MB_ICONSTOP | MB_SYSTEMMODAL);
}

// The path (UTF-8, as all the program's paths) for the wide file functions.
// This file is built into small probes without the platform layer, so it
// asks the system for the conversion.
std::wstring WidePath(const std::string& path) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0) MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), wide.data(), length);
  return wide;
}

bool FileExists(const std::string& path) {
  DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Writes all of bytes to a new file beside path and moves it over path,
// flushed first: a short write is a failure, its file is removed, and any
// installer already at path stays whole, so a truncated one is never started.
bool WriteBytes(const std::string& path, const void* bytes, DWORD size) {
  const std::wstring wide = WidePath(path);
  const std::wstring temporary = wide + L".tmp";
  HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool complete = WriteFile(file, bytes, size, &written, nullptr) && written == size && FlushFileBuffers(file);
  complete = CloseHandle(file) && complete;
  complete = complete && MoveFileExW(temporary.c_str(), wide.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!complete) DeleteFileW(temporary.c_str());
  return complete;
}

}  // namespace

int ExtractInstaller(const std::string& targetPath) {
  HRSRC found = FindResourceA(nullptr, "VEMTRIXEXEINSTALLER", MAKEINTRESOURCEA(10));
  if (!found) {
    ErrorBox("Could not find and create installer. Application may be damaged.");
    return 0;
  }
  HGLOBAL loaded = LoadResource(nullptr, found);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (!bytes) {
    ErrorBox("Could not load and create installer. Application may be damaged.");
    return 0;
  }
  bool written = WriteBytes(targetPath, bytes, SizeofResource(nullptr, found));
  if (!written || !FileExists(targetPath)) {
    ErrorBox("Could not create installer. Directory may be damaged or invalid.");
    return 0;
  }
  return 1;
}

}  // namespace vemtrix::setup
