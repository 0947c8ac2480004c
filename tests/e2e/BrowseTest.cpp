// The two "Browse" commands through the system's real Open and Save As dialogs: filters, the ".bmp"
// rule for target names, the overwrite question, cancelling, conversions of the chosen files, and
// names in scripts no ANSI code page holds.
#include "Session.h"

#include "Fixtures.h"
#include "res/resource.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

using e2e::MessageBoxInfo;
using e2e::Session;

namespace {

// Control ids the system's file dialogs use for the file name and the file type list.
constexpr int kFileNameCombo = 0x47C; // cmb13
constexpr int kFileNameEdit = 0x480;  // edt1, in dialogs without the combo box
constexpr int kFileTypeCombo = 0x470; // cmb1

bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

struct EditSearch {
    HWND found = nullptr;
};

// The edit field where a person types the file name.
HWND FileNameField(HWND fileDialog)
{
    EditSearch search;
    EnumChildWindows(
        fileDialog,
        [](HWND child, LPARAM param) -> BOOL {
            char name[32] = "";
            GetClassNameA(child, name, sizeof name);
            if (lstrcmpiA(name, "Edit") != 0 || !IsWindowVisible(child))
                return TRUE;
            for (HWND at = child; at && at != GetAncestor(child, GA_ROOT); at = GetParent(at)) {
                int id = GetDlgCtrlID(at);
                if (id == kFileNameCombo || id == kFileNameEdit) {
                    reinterpret_cast<EditSearch*>(param)->found = child;
                    return FALSE;
                }
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The descriptions in the "Files of type" list.
std::vector<std::string> FileTypes(const Session& s, HWND fileDialog)
{
    return s.ComboItems(GetDlgItem(fileDialog, kFileTypeCombo));
}

// Presses a Browse button and returns the file dialog it opens, checking its title.
HWND OpenFileDialog(const Session& s, int browseButton, const char* title)
{
    s.Click(browseButton);
    HWND fileDialog = s.WaitForOwnedDialog(s.Dialog());
    EXPECT_EQ(s.Text(fileDialog), title);
    return fileDialog;
}

// Types a name and presses the dialog's default button ("Open" or "Save").
void TypeName(const Session& s, HWND fileDialog, const std::string& name)
{
    HWND field = FileNameField(fileDialog);
    ASSERT_NE(field, nullptr) << "the file dialog has no file name field";
    s.SetText(field, name);
    s.Click(GetDlgItem(fileDialog, IDOK));
}

// ---- Browse target: the ".bmp" rule and the overwrite question ------------------------------

struct TargetCase {
    const char* name;
    const char* typed;                     // inside the test's folder
    std::vector<const char*> existing;     // files there before
    const char* field;                     // the target path field afterwards, inside the folder
    bool asked;                            // the Save As dialog asks before replacing
};

void PrintTo(const TargetCase& param, std::ostream* out)
{
    *out << param.name;
}

class BrowseTarget : public testing::TestWithParam<TargetCase> {};

TEST_P(BrowseTarget, GivesTheNameTheBmpExtension)
{
    const TargetCase& param = GetParam();
    fixtures::TempDir start, folder;
    CreateDirectoryA(folder.File("my.dir").c_str(), nullptr);
    for (const char* name : param.existing)
        fixtures::WriteBytes(folder.File(name), { 1, 2, 3 });
    Session s(start.Path().string());

    HWND saveAs = OpenFileDialog(s, IDC_BROWSE_TARGET, "Save As");
    EXPECT_EQ(FileTypes(s, saveAs), (std::vector<std::string>{ "Bitmap ", "All Files (*.*)" }));
    std::string typed = folder.File(param.typed);
    TypeName(s, saveAs, typed);

    HWND question = s.WaitForOwnedDialogOrClose(saveAs);
    if (param.asked) {
        ASSERT_NE(question, nullptr) << "no overwrite question";
        MessageBoxInfo box = s.ReadMessageBox(question);
        EXPECT_NE(box.text.find("already exists"), std::string::npos) << box.text;
        EXPECT_EQ(box.buttons, (std::vector<std::string>{ "&Yes", "&No" }));
        s.Answer(question, IDYES);
        s.WaitUntilGone(saveAs);
    } else {
        EXPECT_EQ(question, nullptr) << "unexpected question: " << s.ReadMessageBox(question).text;
    }
    s.Sync();
    EXPECT_EQ(s.Text(IDC_TARGET_PATH), folder.File(param.field));
    // Choosing a name touches no file.
    for (const char* name : param.existing)
        EXPECT_EQ(fixtures::ReadBytes(folder.File(name)).size(), 3u);
}

const TargetCase kTargetCases[] = {
    { "NoExtension", "picture", {}, "picture.bmp", false },
    { "UpperCaseBmpKept", "PICTURE.BMP", {}, "PICTURE.BMP", false },
    { "OtherExtensionReplaced", "picture.raw", {}, "picture.bmp", false },
    { "DotOnlyInFolderName", "my.dir\\picture", {}, "my.dir\\picture.bmp", false },
    { "TrailingDot", "picture.", {}, "picture..bmp", false },
    // The question concerns the name as typed, not the name the rule makes of it.
    { "TypedNameMissingWhileBmpExists", "picture", { "picture.bmp" }, "picture.bmp", false },
    { "TypedNameExists", "picture.raw", { "picture.raw" }, "picture.bmp", true },
    { "BmpNameExists", "picture.bmp", { "picture.bmp" }, "picture.bmp", true },
};

INSTANTIATE_TEST_SUITE_P(Browse, BrowseTarget, testing::ValuesIn(kTargetCases),
                         [](const testing::TestParamInfo<TargetCase>& info) { return std::string(info.param.name); });

TEST(Browse, RefusingToReplaceReturnsToSaveAsAndCancelKeepsTheField)
{
    fixtures::TempDir start, folder;
    fixtures::WriteBytes(folder.File("kept.bmp"), { 7 });
    Session s(start.Path().string());

    // A first choice fills the field.
    HWND saveAs = OpenFileDialog(s, IDC_BROWSE_TARGET, "Save As");
    TypeName(s, saveAs, folder.File("first"));
    s.WaitUntilGone(saveAs);
    s.Sync();
    ASSERT_EQ(s.Text(IDC_TARGET_PATH), folder.File("first.bmp"));

    // "No" to the question goes back to the dialog; Cancel there leaves the field as it was.
    saveAs = OpenFileDialog(s, IDC_BROWSE_TARGET, "Save As");
    TypeName(s, saveAs, folder.File("kept.bmp"));
    HWND question = s.WaitForOwnedDialog(saveAs);
    s.Answer(question, IDNO);
    EXPECT_TRUE(IsWindowVisible(saveAs));
    s.Answer(saveAs, IDCANCEL);
    s.Sync();
    EXPECT_EQ(s.Text(IDC_TARGET_PATH), folder.File("first.bmp"));
    EXPECT_EQ(fixtures::ReadBytes(folder.File("kept.bmp")), std::vector<std::uint8_t>{ 7 });
}

// ---- Browse source ------------------------------------------------------------------------

TEST(Browse, SourceNameThatDoesNotExistIsAcceptedAndConvertSaysFileOpenError)
{
    fixtures::TempDir start, folder;
    Session s(start.Path().string());

    HWND open = OpenFileDialog(s, IDC_BROWSE_SOURCE, "Open");
    EXPECT_EQ(FileTypes(s, open), (std::vector<std::string>{ "Supported image formats ", "All Files (*.*)" }));
    TypeName(s, open, folder.File("missing.png"));
    s.WaitUntilGone(open);
    s.Sync();
    EXPECT_EQ(s.Text(IDC_SOURCE_PATH), folder.File("missing.png"));

    // Cancelling a second time keeps the name.
    open = OpenFileDialog(s, IDC_BROWSE_SOURCE, "Open");
    s.Answer(open, IDCANCEL);
    s.Sync();
    EXPECT_EQ(s.Text(IDC_SOURCE_PATH), folder.File("missing.png"));

    s.Fill(IDC_TARGET_PATH, folder.File("target.bmp"));
    s.Click(IDC_CONVERT);
    MessageBoxInfo box = s.WaitForMessageBox();
    EXPECT_EQ(box.text, "File open error!");
    EXPECT_EQ(box.icon, e2e::IconKind::Warning);
    s.Answer(box.hwnd, IDOK);
    EXPECT_FALSE(Exists(folder.File("target.bmp")));
}

TEST(Browse, CancellingTheFirstDialogsLeavesBothFieldsEmpty)
{
    fixtures::TempDir start;
    Session s(start.Path().string());

    s.Answer(OpenFileDialog(s, IDC_BROWSE_SOURCE, "Open"), IDCANCEL);
    s.Answer(OpenFileDialog(s, IDC_BROWSE_TARGET, "Save As"), IDCANCEL);
    s.Sync();
    EXPECT_EQ(s.Text(IDC_SOURCE_PATH), "");
    EXPECT_EQ(s.Text(IDC_TARGET_PATH), "");
}

TEST(Browse, ChosenFilesConvertToTheSameBytesAsTheCommandLine)
{
    fixtures::TempDir start, folder;
    std::string source = folder.File("logo.png");
    ASSERT_TRUE(fixtures::WritePng(source, fixtures::DistinctColours(120, 32)));
    Session s(start.Path().string());

    HWND open = OpenFileDialog(s, IDC_BROWSE_SOURCE, "Open");
    TypeName(s, open, source);
    s.WaitUntilGone(open);
    HWND saveAs = OpenFileDialog(s, IDC_BROWSE_TARGET, "Save As");
    TypeName(s, saveAs, folder.File("logo"));
    s.WaitUntilGone(saveAs);
    s.Click(IDC_FORMAT_18BPP);
    s.Click(IDC_CONVERT);
    MessageBoxInfo box = s.WaitForMessageBox();
    EXPECT_EQ(box.text, "Whole process finished successfully.");
    s.Answer(box.hwnd, IDOK);

    std::string cli = folder.File("cli.raw");
    ASSERT_EQ(e2e::RunProgram("\"" + e2e::ProgramPath("pelmorin-cli.exe") + "\" -f 18 \"" + source + "\" \"" + cli + "\""), 0);
    std::vector<std::uint8_t> written = fixtures::ReadBytes(folder.File("logo.bmp"));
    EXPECT_EQ(written.size(), 15360u);
    EXPECT_EQ(written, fixtures::ReadBytes(cli));
}

TEST(Browse, TemporaryBitmapStaysInTheStartDirectoryWhenTheFileDialogsMoveTheCurrentDirectory)
{
    fixtures::TempDir start, other;
    fixtures::WriteBmp24(other.File("portrait.bmp"), fixtures::Gradient(32, 120));
    Session s(start.Path().string());

    // Accepting names in the other folder makes it the program's current directory.
    for (const char* name : { "first", "second" }) {
        HWND saveAs = OpenFileDialog(s, IDC_BROWSE_TARGET, "Save As");
        TypeName(s, saveAs, other.File(name));
        s.WaitUntilGone(saveAs);
    }
    // A relative source name now finds the file in the other folder...
    s.Fill(IDC_SOURCE_PATH, "portrait.bmp");
    s.Click(IDC_CONVERT);
    MessageBoxInfo box = s.WaitForMessageBox();
    ASSERT_EQ(box.text, "Wrong dimensions (not 32x120).") << "the current directory did not move";
    s.Answer(box.hwnd, IDOK);
    // ...but the temporary bitmap is still written where the program started.
    EXPECT_TRUE(Exists(start.File("temporary.bmp")));
    EXPECT_FALSE(Exists(other.File("temporary.bmp")));
}

// ---- names in any script --------------------------------------------------------------------

// A file's bytes by its UTF-8 name; empty when it cannot be read.
std::vector<std::uint8_t> ReadNamed(const std::string& utf8Path)
{
    std::ifstream in(std::filesystem::u8path(utf8Path), std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool ExistsNamed(const std::string& utf8Path)
{
    return GetFileAttributesW(e2e::Wide(utf8Path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Cyrillic and Japanese: no ANSI code page holds both. The fields, the file dialogs, the start
// directory (home of the temporary bitmap) and the files all carry such names.
TEST(Browse, CyrillicAndJapaneseNamesWorkInTheFieldsAndTheFileDialogs)
{
    for (const std::string name : { u8"логотип", u8"ロゴ画像" }) {
        SCOPED_TRACE(name);
        fixtures::TempDir root;
        const std::string start = root.Path().string() + "\\" + name + u8" начало";
        const std::string folder = root.Path().string() + "\\" + name + u8" файлы";
        ASSERT_TRUE(CreateDirectoryW(e2e::Wide(start).c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryW(e2e::Wide(folder).c_str(), nullptr));
        const std::string source = folder + "\\" + name + ".png", portrait = folder + "\\" + name + "-portrait.bmp";
        ASSERT_TRUE(fixtures::WritePng(root.File("source.png"), fixtures::DistinctColours(120, 32)));
        ASSERT_TRUE(fixtures::WriteBmp24(root.File("portrait.bmp"), fixtures::Gradient(32, 120)));
        ASSERT_TRUE(MoveFileW(e2e::Wide(root.File("source.png")).c_str(), e2e::Wide(source).c_str()));
        ASSERT_TRUE(MoveFileW(e2e::Wide(root.File("portrait.bmp")).c_str(), e2e::Wide(portrait).c_str()));
        const std::string cli = e2e::ProgramPath("pelmorin-cli.exe");
        ASSERT_EQ(e2e::RunProgram("\"" + cli + "\" \"" + source + "\" \"" + root.File("16.raw") + "\""), 0);
        ASSERT_EQ(e2e::RunProgram("\"" + cli + "\" -f 18 \"" + source + "\" \"" + root.File("18.raw") + "\""), 0);
        Session s(start);

        // Typed into the fields.
        const std::string typed = folder + "\\" + name + ".raw";
        s.Fill(IDC_SOURCE_PATH, source);
        s.Fill(IDC_TARGET_PATH, typed);
        s.Click(IDC_CONVERT);
        MessageBoxInfo box = s.WaitForMessageBox();
        EXPECT_EQ(box.text, "Whole process finished successfully.");
        s.Answer(box.hwnd, IDOK);
        EXPECT_EQ(ReadNamed(typed), fixtures::ReadBytes(root.File("16.raw")));

        // Chosen in the file dialogs; Save As gives the name its ".bmp".
        s.Fill(IDC_SOURCE_PATH, "");
        HWND open = OpenFileDialog(s, IDC_BROWSE_SOURCE, "Open");
        TypeName(s, open, source);
        s.WaitUntilGone(open);
        HWND saveAs = OpenFileDialog(s, IDC_BROWSE_TARGET, "Save As");
        TypeName(s, saveAs, folder + "\\" + name);
        s.WaitUntilGone(saveAs);
        s.Sync();
        EXPECT_EQ(s.Text(IDC_SOURCE_PATH), source);
        EXPECT_EQ(s.Text(IDC_TARGET_PATH), folder + "\\" + name + ".bmp");
        s.Click(IDC_FORMAT_18BPP);
        s.Click(IDC_CONVERT);
        box = s.WaitForMessageBox();
        EXPECT_EQ(box.text, "Whole process finished successfully.");
        s.Answer(box.hwnd, IDOK);
        EXPECT_EQ(ReadNamed(folder + "\\" + name + ".bmp"), fixtures::ReadBytes(root.File("18.raw")));
        EXPECT_FALSE(ExistsNamed(start + "\\temporary.bmp"));

        // A size refusal leaves the temporary bitmap where the program started.
        s.Fill(IDC_SOURCE_PATH, portrait);
        s.Click(IDC_CONVERT);
        box = s.WaitForMessageBox();
        EXPECT_EQ(box.text, "Wrong dimensions (not 32x120).");
        s.Answer(box.hwnd, IDOK);
        EXPECT_TRUE(ExistsNamed(start + "\\temporary.bmp"));
    }
}

} // namespace
