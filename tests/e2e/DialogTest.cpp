// The main dialog as a person meets it: start-up state, keyboard, the ways it ends or stays open,
// the system menu and the About box.
#include "Session.h"

#include "Fixtures.h"
#include "res/resource.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

using e2e::Session;

namespace {

// Each test declares its TempDir before its Session: locals are destroyed in reverse order, so the
// Session goes first and the directory it started in outlives it.
std::string StartDir(const fixtures::TempDir& dir)
{
    return dir.Path().string();
}

TEST(MainDialog, StartsWith16BppCheckedEmptyPathsAndFocusOnExit)
{
    fixtures::TempDir start;
    Session s(StartDir(start));

    EXPECT_EQ(s.Text(s.Dialog()), "Pelmorin");
    EXPECT_TRUE(s.IsChecked(IDC_FORMAT_16BPP));
    EXPECT_FALSE(s.IsChecked(IDC_FORMAT_18BPP));
    EXPECT_EQ(s.Text(IDC_SOURCE_PATH), "");
    EXPECT_EQ(s.Text(IDC_TARGET_PATH), "");
    // IDOK is the "Exit" button. Other tests build on this starting focus: the Tab walk counts
    // from it, and Enter without a prior focus change presses it.
    EXPECT_EQ(s.Focus(), s.Control(IDOK));

    // The application icon is the window's big and small icon and the minimised drag icon.
    e2e::Inside inside = s.LookInside();
    // Checked first, because the three comparisons below would also hold if every icon handle were
    // zero.
    EXPECT_NE(inside.applicationIcon, 0u);
    EXPECT_EQ(inside.bigIcon, inside.applicationIcon);
    EXPECT_EQ(inside.smallIcon, inside.applicationIcon);
    EXPECT_EQ(inside.dragIcon, inside.applicationIcon);
}

TEST(MainDialog, TabWalksTheControlsInTemplateOrder)
{
    fixtures::TempDir start;
    Session s(StartDir(start));

    // The checked radio button is the group's tab stop; the others follow the template.
    const int order[] = { IDC_BROWSE_SOURCE, IDC_SOURCE_PATH, IDC_CONVERT, IDC_BROWSE_TARGET,
                          IDC_TARGET_PATH, IDC_FORMAT_16BPP, IDOK };
    // Focus starts on "Exit", so the first Tab wraps round to IDC_BROWSE_SOURCE and the seventh
    // comes back to IDOK, which proves the cycle is complete. The unchecked 18 bpp button must not
    // appear as a stop.
    for (int id : order) {
        s.PressKey(VK_TAB);
        s.Sync();
        EXPECT_EQ(s.Focus(), s.Control(id)) << "expected the focus on control " << id;
    }
}

TEST(MainDialog, RadioButtonsChooseOneFormat)
{
    fixtures::TempDir start;
    Session s(StartDir(start));

    // The 16 bpp button is checked at the start, so choosing 18 first and then 16 makes each click
    // a real change and tests the exclusion in both directions.
    s.Click(IDC_FORMAT_18BPP);
    s.Sync();
    EXPECT_FALSE(s.IsChecked(IDC_FORMAT_16BPP));
    EXPECT_TRUE(s.IsChecked(IDC_FORMAT_18BPP));
    s.Click(IDC_FORMAT_16BPP);
    s.Sync();
    EXPECT_TRUE(s.IsChecked(IDC_FORMAT_16BPP));
    EXPECT_FALSE(s.IsChecked(IDC_FORMAT_18BPP));
}

struct CloseCase {
    const char* name;
    // Only triggers the action, on a fresh session with the focus still on "Exit"; the test body
    // does the waiting and checking.
    std::function<void(const Session&)> act;
    bool ends;
};

void PrintTo(const CloseCase& param, std::ostream* out)
{
    *out << param.name;
}

class Closing : public testing::TestWithParam<CloseCase> {};

TEST_P(Closing, EndsOnlyThroughExitAndTheCloseCommand)
{
    fixtures::TempDir start;
    Session s(StartDir(start));

    GetParam().act(s);
    DWORD exitCode = 0;
    if (GetParam().ends) {
        ASSERT_TRUE(s.WaitForExit(exitCode)) << "the application is still running";
        EXPECT_EQ(exitCode, 0u);
        // The process is gone, so there is no dialog left for the checks below to query.
        return;
    }
    // Lets the dialog handle the action first; without it the checks could pass merely because
    // they ran too early.
    s.Sync();
    EXPECT_TRUE(s.IsRunning());
    EXPECT_TRUE(IsWindowVisible(s.Dialog()));
    EXPECT_TRUE(s.OtherDialogs().empty());
    // Still usable: "Exit" ends it.
    s.Click(IDOK);
    EXPECT_TRUE(s.WaitForExit(exitCode));
}

const CloseCase kCloseCases[] = {
    { "ExitButton", [](const Session& s) { s.Click(IDOK); }, true },
    { "EnterOnExit", [](const Session& s) { s.PressKey(VK_RETURN); }, true },
    { "CloseBox", [](const Session& s) { PostMessageA(s.Dialog(), WM_SYSCOMMAND, SC_CLOSE, 0); }, true },
    { "AltF4", [](const Session& s) { s.PressAltKey(VK_F4); }, true },
    { "Escape", [](const Session& s) { s.PressKey(VK_ESCAPE); }, false },
    { "PlainCloseMessageFromAnotherProgram",
      [](const Session& s) {
          // WM_CLOSE arrives here without the WM_SYSCOMMAND that the close box produces. The
          // dialog must tell the two apart: SC_CLOSE ends it, a bare WM_CLOSE does not.
          s.Send(s.Dialog(), WM_CLOSE);
      },
      false },
};

// The case name becomes the last part of the test's name, so it must be unique and hold only
// characters that GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(MainDialog, Closing, testing::ValuesIn(kCloseCases),
                         [](const testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

TEST(MainDialog, EnterPressesAnotherFocusedPushButtonInsteadOfExit)
{
    fixtures::TempDir start;
    Session s(StartDir(start));

    // With TRUE as the last argument, WM_NEXTDLGCTL takes a control handle. Unlike a plain
    // SetFocus, it also lets the dialog manager move the default button, which decides what Enter
    // presses.
    PostMessageA(s.Dialog(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(s.Control(IDC_CONVERT)), TRUE);
    s.Sync();
    // Fatal on failure, since Enter with the focus still on "Exit" would end the program and no
    // message box would come.
    ASSERT_EQ(s.Focus(), s.Control(IDC_CONVERT));
    s.PressKey(VK_RETURN);
    // "Convert" ran, with an empty source field.
    e2e::MessageBoxInfo box = s.WaitForMessageBox();
    EXPECT_EQ(box.text, "File open error!");
    s.Answer(box.hwnd, IDOK);
    s.Sync();
    EXPECT_TRUE(s.IsRunning());
}

TEST(SystemMenu, EndsWithASeparatorAndTheAboutItem)
{
    fixtures::TempDir start;
    Session s(StartDir(start));

    std::vector<e2e::MenuItem> items = s.LookInside().systemMenu;
    // Guards the size() - 2 index below, which would wrap round on a shorter list; three is Close,
    // the separator and About.
    ASSERT_GE(items.size(), 3u);
    const e2e::MenuItem& separator = items[items.size() - 2];
    const e2e::MenuItem& about = items.back();
    EXPECT_TRUE(separator.separator);
    EXPECT_FALSE(about.separator);
    EXPECT_EQ(about.id, static_cast<UINT>(IDM_ABOUTBOX));
    EXPECT_EQ(about.text, "&About Pelmorin...");
    // The standard Close item is still there, before them.
    bool hasClose = false;
    for (const e2e::MenuItem& item : items)
        hasClose |= !item.separator && item.id == SC_CLOSE;
    EXPECT_TRUE(hasClose);
}

TEST(SystemMenu, AboutItemShowsTheAboutBoxUntilOk)
{
    fixtures::TempDir start;
    Session s(StartDir(start));

    // As a person would: Alt+Space opens the system menu, End selects its last item, Enter chooses it.
    s.PressAltKey(VK_SPACE);
    // The keys must not be sent before the menu is up: Enter would then reach the dialog and press
    // the focused "Exit".
    s.WaitForPopupMenu();
    s.PressKey(VK_END);
    s.PressKey(VK_RETURN);

    HWND about = s.WaitForOwnedDialog(s.Dialog());
    EXPECT_EQ(s.Text(about), "About Pelmorin");
    EXPECT_EQ(s.Text(GetDlgItem(about, IDOK)), "OK");
    bool versionLine = false;
    HICON icon = nullptr;
    // Visits the direct children in any order. The text match is accumulated with |=, so a later
    // child with other text, such as the OK button, does not undo it.
    for (HWND child = GetWindow(about, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if ((GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
            icon = reinterpret_cast<HICON>(s.Send(child, STM_GETICON));
        else
            versionLine |= s.Text(child) == "Pelmorin Version 1.0";
    }
    EXPECT_TRUE(versionLine);
    EXPECT_NE(icon, nullptr);
    EXPECT_FALSE(IsWindowEnabled(s.Dialog())) << "the About box is modal to the main dialog";

    s.Answer(about, IDOK);
    s.Sync();
    EXPECT_TRUE(s.IsRunning());
    // Closing a modal box must enable its owner again, or the main dialog would stay visible but
    // dead to input.
    EXPECT_TRUE(IsWindowEnabled(s.Dialog()));
    EXPECT_TRUE(s.OtherDialogs().empty());
}

TEST(SystemMenu, AboutCommandWithFlagBitsStillShowsTheAboutBox)
{
    fixtures::TempDir start;
    Session s(StartDir(start));

    // Only the low four bits are the system's own; 16 | 3 is still the About command.
    PostMessageA(s.Dialog(), WM_SYSCOMMAND, IDM_ABOUTBOX | 3, 0);
    // The command is posted, not sent: a sent message would not return while the modal box is
    // open, and the test could never get here to answer it. For the value used, 19 & 0xFFF0 gives
    // 16, whereas an unmasked comparison with 19 would miss.
    HWND about = s.WaitForOwnedDialog(s.Dialog());
    EXPECT_EQ(s.Text(about), "About Pelmorin");
    s.Answer(about, IDOK);
}

} // namespace
