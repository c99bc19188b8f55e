// Vemtrix.exe started as a user starts it, and watched from outside: the
// one-copy rule, the command line's boxes, the road a start takes (main
// window, download dialog, installation offer) and the install hand-over.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <cctype>
#include <memory>

#include "resources/version.h"
#include "win/sample_catalogs.h"
#include "win/test_files.h"
#include "win/ui_driver.h"

namespace vemtrix::uitest {
namespace {

// The main window is found by this exact title, which includes the built version text.
const std::string kMainTitle = std::string("Vemtrix v") + VEMTRIX_VERSION_TEXT;
const char kDownloadCaption[] = "Download Sections and Cities";

// Compared with the box text character for character, so the wording must match exactly.
const char kWelcomeText[] =
    "This seems to be the first time you've run this program. Would you like to install it properly? Select "
    "'Yes' for a true install (recommended), or 'no' to run it from the current location. You can also select "
    "cancel to quite for now and make this decision another time.";

// Each character is cast to unsigned char before tolower, which keeps negative char values
// defined. Paths are compared after this, since Windows paths ignore case.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A visible window of the process that is not a message box (a folder
// browser, say); nullptr when there is none.
HWND WindowThatIsNotABox(DWORD processId) {
  // The pair carries the process id into the callback and the found window out of it.
  std::pair<DWORD, HWND> query{processId, nullptr};
  EnumWindows(
      [](HWND window, LPARAM parameter) -> BOOL {
        auto* q = reinterpret_cast<std::pair<DWORD, HWND>*>(parameter);
        // Returning TRUE moves on to the next top-level window, skipping hidden windows and those
        // of other processes.
        if (!IsWindowVisible(window) || ProcessOfWindow(window) != q->first) return TRUE;
        // A window with a child whose id is 0xFFFF is taken to be a message box and skipped.
        if (GetDlgItem(window, 0xFFFF) != nullptr) return TRUE;
        q->second = window;
        // Returning FALSE stops the enumeration at the first match.
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&query));
  return query.second;
}

// A missing control counts as disabled.
bool IsEnabled(HWND window, int id) {
  HWND control = FindControl(window, id);
  return control != nullptr && IsWindowEnabled(control);
}

class ProgramStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets its own folder, named after the test, so no test sees another's files. The
    // program lives in a subfolder so that root_ can serve as a different working folder.
    root_ = FreshTempFolder(std::string("start_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    folder_ = root_ + "program\\";
    ASSERT_TRUE(CreateDirectoryA(folder_.c_str(), nullptr));
    ASSERT_TRUE(CopyFileA(HostPath(VEMTRIX_PROGRAM_EXE).c_str(), (folder_ + "Vemtrix.exe").c_str(), FALSE));
  }

  void TearDown() override {
    // This has to happen before RemoveTree, so that no copy is still running out of the folder
    // being deleted.
    copies_.clear();  // kills what is still running
    RemoveTree(root_);
  }

  // A settings file that never reaches for the network.
  void WriteSettings(const std::string& more = "") {
    // The extra settings in more are appended after the two fixed lines.
    ASSERT_TRUE(WriteBytes(folder_ + "vemtrix.ini", "CurrentSearchName: default\r\nCheckForUpdates: 0\r\n" + more));
  }

  // leftEmpty names a catalog file to leave empty, for example "DAsectlist.csv".
  void WriteCatalogs(const std::string& leftEmpty = "") {
    ASSERT_TRUE(WriteSampleCatalogs(folder_, leftEmpty));
  }

  // Starts a copy from another folder, so that a search file named on its
  // command line is found only in the program's folder.
  ChildProcess& StartCopy(const std::string& arguments = "") {
    // Each copy is held by unique_ptr, so the returned reference stays valid when the vector
    // grows.
    copies_.push_back(std::make_unique<ChildProcess>());
    // The quoted program path is the command line, and root_ is the working folder.
    std::string line = "\"" + folder_ + "Vemtrix.exe\"" + (arguments.empty() ? "" : " " + arguments);
    EXPECT_TRUE(copies_.back()->Start(line, root_));
    return *copies_.back();
  }

  HWND WaitForMainWindow(ChildProcess& copy) { return WaitForWindow(kMainTitle, copy.Id(), 30000); }

  // Closes the main window; the copy must end.
  void CloseMainWindow(ChildProcess& copy, HWND window) {
    ASSERT_TRUE(CloseWithCloseBox(window));
    EXPECT_TRUE(copy.WaitForExit(15000));
  }

  // The copy's next box must have this caption and text; it is answered.
  MessageBoxInfo ExpectBox(ChildProcess& copy, const std::string& caption, const std::string& text, int answer) {
    // Waits with WaitForMessageBox's default timeout.
    HWND box = WaitForMessageBox(caption, copy.Id());
    EXPECT_NE(box, nullptr) << "no \"" << caption << "\" box";
    // An empty info is returned when no box appears, so the caller's checks on its fields fail
    // rather than crash.
    if (box == nullptr) return {};
    MessageBoxInfo info = ReadMessageBox(box);
    EXPECT_EQ(info.text, text);
    EXPECT_TRUE(info.hasIcon);
    AnswerMessageBox(box, answer);
    // Waiting for the box to disappear keeps the next lookup from finding this same box again.
    WaitForWindowGone(box);
    return info;
  }

  std::string root_, folder_;
  // Owns every copy started in the test; clearing it in TearDown ends them.
  std::vector<std::unique_ptr<ChildProcess>> copies_;
};

TEST_F(ProgramStartTest, ASecondCopyIsRefusedUnlessItNamesASearchFile) {
  // The settings forbid a second copy.
  WriteSettings("AllowMultipleInstances: 0\r\n");
  WriteCatalogs();
  // The file exists only in the program folder, while copies run from root_.
  ASSERT_TRUE(WriteBytes(folder_ + "other.vem", "Vemtrix Saved Search\r\nCurrentSearchname: other\r\n"));
  ChildProcess& first = StartCopy();
  HWND window = WaitForMainWindow(first);
  ASSERT_NE(window, nullptr);

  // A copy started with no arguments must be refused.
  ChildProcess& second = StartCopy();
  MessageBoxInfo refused = ExpectBox(second, "Already Running",
                                     "Another copy of Vemtrix was already running. If you want to allow multiple "
                                     "copies to run at once, please edit the settings to reflect your wishes.",
                                     IDOK);
  EXPECT_EQ(refused.buttons, std::vector<std::string>{"OK"});
  // The refusal box is not topmost, unlike the command-line error boxes.
  EXPECT_FALSE(refused.topmost);
  EXPECT_TRUE(second.WaitForExit(10000)) << "the refused copy goes on";

  // A search file found in the program folder lets a copy run beside the first.
  ChildProcess& third = StartCopy("other.vem");
  // The third copy runs beside the first because it names a search file.
  HWND thirdWindow = WaitForMainWindow(third);
  ASSERT_NE(thirdWindow, nullptr);
  EXPECT_EQ(FindAnyMessageBox(third.Id()), nullptr);
  // The named file lets it run; it opens the settings' current search.
  EXPECT_EQ(ControlText(thirdWindow, kIdName), "default");
  CloseMainWindow(third, thirdWindow);

  // The first copy still holds the mutex after the third one ended, and a
  // copy that may run beside it says nothing.
  ChildProcess& refusedAgain = StartCopy();
  // The first copy's lock still refuses a copy started without arguments.
  ExpectBox(refusedAgain, "Already Running",
            "Another copy of Vemtrix was already running. If you want to allow multiple copies to run at once, "
            "please edit the settings to reflect your wishes.",
            IDOK);
  EXPECT_TRUE(refusedAgain.WaitForExit(10000));
  CloseMainWindow(first, window);
}

TEST_F(ProgramStartTest, MultipleCopiesAllowedByTheSettings) {
  WriteSettings("AllowMultipleInstances: 1\r\n");
  WriteCatalogs();
  ChildProcess& first = StartCopy();
  HWND window = WaitForMainWindow(first);
  ASSERT_NE(window, nullptr);
  ChildProcess& second = StartCopy();
  HWND secondWindow = WaitForMainWindow(second);
  ASSERT_NE(secondWindow, nullptr);
  // With copies allowed, the second copy opens its window without any box.
  EXPECT_EQ(FindAnyMessageBox(second.Id()), nullptr);
  CloseMainWindow(second, secondWindow);
  CloseMainWindow(first, window);
}

TEST_F(ProgramStartTest, CommandLineBoxesThenTheWindowOpensAnyway) {
  WriteSettings();
  WriteCatalogs();
  {
    SCOPED_TRACE("a lone character is ignored");
    // A one-character argument produces no box.
    ChildProcess& copy = StartCopy("x");
    HWND window = WaitForMainWindow(copy);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(FindAnyMessageBox(copy.Id()), nullptr);
    CloseMainWindow(copy, window);
  }
  {
    SCOPED_TRACE("options are skipped, each missing file gets its box");
    // A 10000-character name checks that a very long name is still quoted whole in the box text.
    const std::string longName(10000, 'n');
    // The two dash options produce no box. The unclosed quote takes "left open" up to the end of
    // the line as one name. The four boxes are expected in argument order.
    ChildProcess& copy = StartCopy("-CSV -whatever missing.vem \"a<b.vem\" " + longName + " \"left open");
    for (const std::string& name : {std::string("missing.vem"), std::string("a<b.vem"), longName,
                                     std::string("left open")}) {
      MessageBoxInfo box = ExpectBox(copy, "Error",
                                     "Error: I could not load the search titled '" + name +
                                         "' because it does not seem to exist.",
                                     IDOK);
      // Each error box is topmost, as a system-modal box is.
      EXPECT_TRUE(box.topmost) << "system-modal";
    }
    HWND window = WaitForMainWindow(copy);
    ASSERT_NE(window, nullptr);
    CloseMainWindow(copy, window);
  }
}

TEST_F(ProgramStartTest, AnEmptyCatalogOpensTheDownloadDialogWhichCancelEnds) {
  WriteSettings();
  // The empty DA section catalog is enough to open the download dialog instead of the main window.
  WriteCatalogs("DAsectlist.csv");
  ASSERT_TRUE(WriteBytes(folder_ + "InstallVemtrix.exe", "left over"));
  ChildProcess& copy = StartCopy();
  HWND dialog = WaitForWindow(kDownloadCaption, copy.Id(), 30000);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(FindAnyMessageBox(copy.Id()), nullptr) << "no installation offer with a settings file present";
  EXPECT_FALSE(FileExists(folder_ + "InstallVemtrix.exe")) << "a left-over installer is deleted at start";

  EXPECT_EQ(ControlText(dialog, kIdHarvestLog),
            "Warning:\r\nI couldn't find a current list of cities and sections for searching. Please click the "
            "button below to attempt to download them from Craigslist, Kijiji, and other sites now. You will only "
            "need to do this once and the files will be saved in the same directory as the program is running "
            "from.");
  EXPECT_EQ(ControlText(dialog, kIdBeginDownload), "Begin Download");
  EXPECT_EQ(ControlText(dialog, kIdHarvestCancel), "Cancel");
  EXPECT_TRUE(IsEnabled(dialog, kIdBeginDownload));
  EXPECT_TRUE(IsEnabled(dialog, kIdHarvestCancel));
  // STM_GETICON returns a non-null icon while no download is running.
  EXPECT_NE(SendMessageA(FindControl(dialog, kIdHarvestPicture), STM_GETICON, 0, 0), 0) << "the idle picture";

  ASSERT_TRUE(PressButton(dialog, kIdHarvestCancel));
  // Cancel must end the process without ever showing the main window.
  EXPECT_TRUE(copy.WaitForExit(5000)) << "Cancel ends the program at once";
  EXPECT_EQ(WaitForWindow(kMainTitle, copy.Id(), 0), nullptr);

  // The close box ends it the same way.
  ChildProcess& again = StartCopy();
  // The second copy is checked to end the same way when the dialog's close box is used.
  dialog = WaitForWindow(kDownloadCaption, again.Id(), 30000);
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(CloseWithCloseBox(dialog));
  EXPECT_TRUE(again.WaitForExit(5000));
}

TEST_F(ProgramStartTest, TheInstallationOfferCanBeDeclinedOrCancelled) {
  const std::string welcome = kWelcomeText;
  {
    SCOPED_TRACE("Cancel ends the program");
    ChildProcess& copy = StartCopy();
    MessageBoxInfo offer = ExpectBox(copy, "Welcome to Vemtrix", welcome, IDCANCEL);
    // The offer box has three buttons.
    EXPECT_EQ(offer.buttons, (std::vector<std::string>{"Yes", "No", "Cancel"}));
    EXPECT_TRUE(copy.WaitForExit(10000));
  }
  {
    SCOPED_TRACE("a folder browser closed without a choice cancels the installation");
    ChildProcess& copy = StartCopy();
    // Yes to the offer and then No to the recommended path leads to a folder browser.
    ExpectBox(copy, "Welcome to Vemtrix", welcome, IDYES);
    MessageBoxInfo path = ExpectBox(copy, "Installing Vemtrix",
                                    "Recommended install path is C:\\Vemtrix\\\r\nIs this acceptable to you?", IDNO);
    EXPECT_EQ(path.buttons, (std::vector<std::string>{"Yes", "No"}));
    HWND browser = nullptr;
    // Polls every 100 ms, for up to kWindowWaitMs, for a visible window of the copy that is not a
    // box.
    for (int waited = 0; browser == nullptr && waited < kWindowWaitMs; waited += 100) {
      Sleep(100);
      browser = WindowThatIsNotABox(copy.Id());
    }
    ASSERT_NE(browser, nullptr) << "no folder browser";
    // Posting IDCANCEL closes the browser without a choice of folder.
    PostMessageA(browser, WM_COMMAND, IDCANCEL, 0);
    MessageBoxInfo cancelled =
        ExpectBox(copy, "Error", "Installation has been cancelled at your request.", IDOK);
    EXPECT_TRUE(cancelled.topmost);
    EXPECT_TRUE(copy.WaitForExit(10000));
  }
  // Neither road writes a settings file into the program folder.
  EXPECT_FALSE(FileExists(folder_ + "vemtrix.ini"));
}

// Yes, Yes: the installer is written to C:\Vemtrix\ and started with the
// quoted path of this copy; it copies the program there, and the installed
// copy, started from the installer, deletes the installer and asks to
// download the catalogs.
TEST_F(ProgramStartTest, TheInstallRoadHandsOverToTheInstaller) {
  // The install folder is removed first, so what is found there comes only from this run.
  const std::string install = "C:\\Vemtrix\\";
  RemoveTree(install);
  // These are where the Start menu's Programs folder and the desktop would hold a Vemtrix.lnk.
  const std::string programsLink = SpecialFolder(CSIDL_PROGRAMS) + "\\Vemtrix.lnk";
  const std::string desktopLink = SpecialFolder(CSIDL_DESKTOP) + "\\Vemtrix.lnk";

  ChildProcess& copy = StartCopy();
  ExpectBox(copy, "Welcome to Vemtrix", kWelcomeText, IDYES);
  ExpectBox(copy, "Installing Vemtrix", "Recommended install path is C:\\Vemtrix\\\r\nIs this acceptable to you?",
            IDYES);
  // The copy ends on its own after starting the installer.
  EXPECT_TRUE(copy.WaitForExit(10000)) << "the copy ends once the installer is started";

  // A process id of 0 accepts any process, since the installer runs as a new process rather than
  // as a started copy.
  HWND installer = WaitForWindow("Vemtrix Installer", 0, 30000);
  ASSERT_NE(installer, nullptr);
  DWORD installerProcess = ProcessOfWindow(installer);
  EXPECT_EQ(Lower(ProcessImagePath(installerProcess)), Lower(install + "InstallVemtrix.exe"));
  // The installed program must be a byte-for-byte copy of the one that started the installation.
  EXPECT_EQ(ReadBytes(install + "Vemtrix.exe"), ReadBytes(folder_ + "Vemtrix.exe"));
  ASSERT_TRUE(SetChecked(installer, 1003, false));
  ASSERT_TRUE(SetChecked(installer, 1004, false));
  ASSERT_TRUE(PressButton(installer, 1006));  // "Run Vemtrix now" stays ticked

  // The installed copy is also a new process, so it too is looked for by caption alone.
  HWND dialog = WaitForWindow(kDownloadCaption, 0, 30000);
  ASSERT_NE(dialog, nullptr) << "the installed copy did not start";
  DWORD installed = ProcessOfWindow(dialog);
  EXPECT_EQ(Lower(ProcessImagePath(installed)), Lower(install + "Vemtrix.exe"));
  EXPECT_FALSE(FileExists(install + "InstallVemtrix.exe")) << "the installed copy deletes the installer";
  // The installed copy writes a settings file holding only the current search name.
  EXPECT_EQ(ReadBytes(install + "Vemtrix.ini"), "CurrentSearchName: default\r\n");
  EXPECT_FALSE(FileExists(programsLink));
  EXPECT_FALSE(FileExists(desktopLink));
  CloseWithCloseBox(dialog);
  EXPECT_TRUE(WaitForWindowGone(dialog));
  // Both processes are ended before the install folder is removed.
  EndProcess(installed);
  EndProcess(installerProcess);
  RemoveTree(install);
}

}  // namespace
}  // namespace vemtrix::uitest
