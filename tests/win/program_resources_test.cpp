// The resources both programs carry, read from the built files as the system
// reads them: icons and picture by name, the embedded installer, the version
// block and the common-controls manifest.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "win/test_files.h"

namespace vemtrix::uitest {
namespace {

// A built program loaded for its resources only.
class ResourceFile {
 public:
  // The file is mapped with LOAD_LIBRARY_AS_DATAFILE, so its resources can be looked up without
  // running any of its code. When the file cannot be loaded, module_ stays null, which each test
  // checks through module() before reading anything.
  explicit ResourceFile(const std::string& path)
      : module_(LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE)) {}
  // Only a module that actually loaded is freed, so a failed load is destroyed without error.
  ~ResourceFile() {
    if (module_) FreeLibrary(module_);
  }
  HMODULE module() const { return module_; }

  // Returns the raw bytes of one resource, including any zero bytes, with the length taken from
  // SizeofResource. Instead of a null pointer it returns the marker "<missing>" or "<unreadable>",
  // so a failed comparison prints a readable value.
  std::string Bytes(const char* name, LPCSTR type) const {
    HRSRC found = FindResourceA(module_, name, type);
    if (!found) return "<missing>";
    HGLOBAL loaded = LoadResource(module_, found);
    const char* bytes = static_cast<const char*>(LockResource(loaded));
    return bytes ? std::string(bytes, SizeofResource(module_, found)) : "<unreadable>";
  }

  // Loads the icon at one size; false when it is missing or broken.
  bool IconLoads(const std::string& name, int size) const {
    // Asks for a size by size icon. The handle is destroyed at once, since only whether it loaded
    // matters.
    HANDLE icon = LoadImageA(module_, name.c_str(), IMAGE_ICON, size, size, 0);
    if (icon) DestroyIcon(static_cast<HICON>(icon));
    return icon != nullptr;
  }

 private:
  HMODULE module_;
};

std::string FileVersion(const std::string& path) {
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
  // A size of zero means the file has no version block at all, which is reported differently from
  // a block that cannot be read.
  if (size == 0) return "<none>";
  std::string block(size, '\0');
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (!GetFileVersionInfoA(path.c_str(), 0, size, block.data()) ||
      !VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length) || !fixed)
    return "<unreadable>";
  return std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." + std::to_string(LOWORD(fixed->dwFileVersionMS)) +
         "." + std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." + std::to_string(LOWORD(fixed->dwFileVersionLS));
}

void ExpectCommonControlsManifest(const ResourceFile& file) {
  // Type 24 is RT_MANIFEST and id 1 is the manifest the loader applies to the program. The test
  // looks for a dependency on version 6 of the common controls.
  std::string manifest = file.Bytes(MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
  EXPECT_NE(manifest.find("Microsoft.Windows.Common-Controls"), std::string::npos) << manifest;
  EXPECT_NE(manifest.find("version=\"6.0.0.0\""), std::string::npos) << manifest;
}

std::vector<std::string> MainProgramIconNames() {
  // The static names come first, then the numbered frame sets. That gives 10 + 7 + 4 × 12 + 24 =
  // 89 names in all.
  std::vector<std::string> names = {"0L",         "ICONDULL", "ICONGREEN", "ICONRED", "HARDLYTHERE",
                                    "CRAIGSLIST", "KIJIJI",   "BACKPAGE",  "DAYPE",   "CONTEXTHELP"};
  for (int i = 1; i <= 7; ++i) names.push_back("CONTEXTHELPGLOW" + std::to_string(i));
  for (const char* site : {"ICONCRAIGSLISTMAG", "ICONKIJIJIMAG", "ICONBACKPAGEMAG", "ICONDAYPEMAG"})
    for (int i = 0; i < 12; ++i) names.push_back(site + std::string(i < 10 ? "0" : "") + std::to_string(i));
  for (int i = 1; i <= 24; ++i) names.push_back("VEMTRIXRADAR" + std::to_string(i));
  return names;
}

TEST(ProgramResources, MainProgramCarriesInstallerIconsPictureVersionAndManifest) {
  const std::string path = HostPath(VEMTRIX_PROGRAM_EXE);
  ResourceFile program(path);
  ASSERT_NE(program.module(), nullptr);

  // Type 10 is RT_RCDATA. The carried installer must match the built installer file byte for byte.
  EXPECT_TRUE(program.Bytes("VEMTRIXEXEINSTALLER", MAKEINTRESOURCEA(10)) ==
              ReadBytes(HostPath(VEMTRIX_INSTALLER_EXE)))
      << "the carried installer is not the built one";
  // Every icon must load at both 16 and 32 pixels.
  for (const std::string& name : MainProgramIconNames()) {
    EXPECT_TRUE(program.IconLoads(name, 16)) << name;
    EXPECT_TRUE(program.IconLoads(name, 32)) << name;
  }
  // Sizes of 0 by 0 load the bitmap at its own dimensions, so the measured size is the stored one.
  HANDLE picture = LoadImageA(program.module(), "ABOUTPICTURE", IMAGE_BITMAP, 0, 0, 0);
  ASSERT_NE(picture, nullptr);
  BITMAP size{};
  // The size is read into the BITMAP before the handle is deleted.
  GetObjectA(picture, sizeof size, &size);
  DeleteObject(picture);
  // The About box is 232 x 227 dialog units: about 348 x 368 pixels.
  EXPECT_NEAR(size.bmWidth, 348, 10);
  EXPECT_NEAR(size.bmHeight, 368, 10);

  // Both built files carry the same pinned file version.
  EXPECT_EQ(FileVersion(path), "2.10.0.0");
  ExpectCommonControlsManifest(program);
}

TEST(ProgramResources, InstallerCarriesItsIconDialogVersionAndManifest) {
  const std::string path = HostPath(VEMTRIX_INSTALLER_EXE);
  ResourceFile installer(path);
  ASSERT_NE(installer.module(), nullptr);
  EXPECT_TRUE(installer.IconLoads("0L", 16));
  EXPECT_TRUE(installer.IconLoads("0L", 32));
  EXPECT_EQ(FileVersion(path), "2.10.0.0");
  ExpectCommonControlsManifest(installer);
}

}  // namespace
}  // namespace vemtrix::uitest
