// Works a running Pelmorin.exe the way a person does, through window messages, with every wait bounded.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>
#include <vector>

namespace e2e {

// Every wait gives up after this long and fails the test instead of hanging it.
constexpr DWORD kTimeoutMs = 10000;

// Texts the driver exchanges with the program are UTF-8: any name can be given and read back.
std::string Narrow(const std::wstring& wide);
std::wstring Wide(const std::string& utf8);

// A program built beside this one (Pelmorin.exe, pelmorin-cli.exe, the probe library).
std::string ProgramPath(const char* fileName);

// Runs a console program to its end (bounded); returns its exit code, or -1 when it could not run.
// Here and in Session, a start that wine's process creation fails with ERROR_INTERNAL_ERROR is
// tried again a few times, each retry logged on stderr.
int RunProgram(const std::string& commandLine);

enum class IconKind { None, Warning, Information, Error, Question, Unknown };
const char* IconKindName(IconKind kind);

struct MessageBoxInfo {
    HWND hwnd = nullptr;
    std::string caption;
    std::string text;
    IconKind icon = IconKind::None;
    std::vector<std::string> buttons;
};

struct MenuItem {
    bool separator = false;
    UINT id = 0;
    std::string text;
};

// A control's text measured inside the program in the control's own font: the width it takes on
// one line, and the font's line height.
struct TextExtent {
    HWND control = nullptr;
    int width = 0;
    int lineHeight = 0;
};

// What the probe library reports from inside the program about one of its dialogs.
struct Inside {
    std::vector<MenuItem> systemMenu;
    // Icon handles: the window's big and small icons, the drag icon, and the executable's icon 128.
    unsigned long long bigIcon = 0, smallIcon = 0, dragIcon = 0, applicationIcon = 0;
    std::vector<TextExtent> texts; // one for each control
};

class Session {
public:
    // Starts the program (Pelmorin.exe unless given) with startDir as its current directory and
    // waits for its main dialog. Throws std::runtime_error when that does not happen in time.
    explicit Session(const std::string& startDir, const std::string& program = ProgramPath("Pelmorin.exe"));
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    HWND Dialog() const { return m_dialog; }
    HWND Control(int id) const;
    DWORD ThreadId() const { return m_threadId; }

    // Sends a message to one of the program's windows; throws when it does not answer in time.
    LRESULT Send(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;

    // Window contents, read with bounded sent messages.
    std::string Text(HWND window) const;
    std::string Text(int id) const { return Text(Control(id)); }
    bool IsChecked(int id) const;
    HWND Focus() const;

    // Sets a window's text (WM_SETTEXT), as a person typing it would leave it.
    void SetText(HWND window, const std::string& text) const;
    // Fills a field as the Browse commands would; the dialog's own paths are tested separately.
    void Fill(int id, const std::string& text) const;
    // A mouse click on a button: posted, so a handler that opens a modal box does not block the caller.
    void Click(HWND button) const;
    void Click(int id) const { Click(Control(id)); }
    // A key pressed and released on the window that has the keyboard focus.
    void PressKey(UINT virtualKey) const;
    // The same with Alt held down (WM_SYSKEYDOWN), e.g. Alt+F4.
    void PressAltKey(UINT virtualKey) const;

    // Returns once the program has handled every message posted to it before the call, and
    // those its handlers posted in turn.
    void Sync() const;

    // The next visible dialog window (class #32770) of the program owned by owner; throws on timeout.
    HWND WaitForOwnedDialog(HWND owner) const;
    // The same, or null when owner closes first (a file dialog that accepted its name).
    HWND WaitForOwnedDialogOrClose(HWND owner) const;
    // Caption, text, icon and buttons of a message box.
    MessageBoxInfo ReadMessageBox(HWND box) const;
    // The next message box owned by the main dialog.
    MessageBoxInfo WaitForMessageBox() const { return ReadMessageBox(WaitForOwnedDialog(m_dialog)); }
    // Waits until a popup menu of the program (such as the system menu) is open.
    void WaitForPopupMenu() const;
    // Visible dialog windows of the program other than the main dialog.
    std::vector<HWND> OtherDialogs() const;
    // Presses the button with the given id in a box or dialog and waits until the box has closed.
    void Answer(HWND box, int buttonId) const;
    void WaitUntilGone(HWND window) const;

    bool IsRunning() const;
    // The program is not ended when the session object goes (for posing it for a screenshot).
    void LeaveRunning() { m_leaveRunning = true; }
    // True when the program ends in time; its exit code in exitCode.
    bool WaitForExit(DWORD& exitCode) const;

    // The main dialog's (or another dialog's) system menu, icons and texts, read inside the program
    // by the probe library.
    Inside LookInside() const { return LookInside(m_dialog); }
    Inside LookInside(HWND dialog) const;
    // The items of a list in a combo box.
    std::vector<std::string> ComboItems(HWND combo) const;

private:
    PROCESS_INFORMATION m_process = {};
    HWND m_dialog = nullptr;
    DWORD m_threadId = 0;
    bool m_leaveRunning = false;
};

} // namespace e2e
