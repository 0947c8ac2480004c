// The driver's hands and eyes: start the program, find its windows, send input, read boxes and menus.
#include "Session.h"

#include "Probe.h"

#include "res/resource.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sstream>
#include <stdexcept>

namespace e2e {
namespace {

// Polls on the calling thread: the condition runs at once, so it is tested at least once, then
// about every 20 ms until it holds or time runs out. Callers hand results out through variables
// their lambdas capture. A condition that itself sends messages can stretch the wait past
// timeoutMs, since the clock is read only between calls.
template <typename Condition>
bool WaitFor(Condition condition, DWORD timeoutMs = kTimeoutMs)
{
    DWORD start = GetTickCount();
    for (;;) {
        if (condition())
            return true;
        // Unsigned subtraction keeps the elapsed time right when the tick counter wraps: from
        // 0xFFFFFFF0 to 0x10 gives 32 ms.
        if (GetTickCount() - start > timeoutMs)
            return false;
        Sleep(20);
    }
}

} // namespace

std::string Narrow(const std::wstring& wide)
{
    // One UTF-16 unit needs at most 3 UTF-8 bytes (a surrogate pair takes 4 for its two units), so
    // the text always fits. The extra byte keeps the buffer non-empty for empty input.
    std::string text(wide.size() * 3 + 1, '\0');
    int length = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), static_cast<int>(wide.size()), text.data(),
                                     static_cast<int>(text.size()), nullptr, nullptr);
    // The length was passed explicitly, so no terminator is counted. Empty input makes the
    // conversion return 0, and the result is an empty string.
    text.resize(static_cast<size_t>(length > 0 ? length : 0));
    return text;
}

std::wstring Wide(const std::string& utf8)
{
    // UTF-8 never has fewer bytes than the UTF-16 has units: 4 bytes become at most 2 units, so
    // the byte count is room enough.
    std::wstring text(utf8.size() + 1, L'\0');
    int length = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), static_cast<int>(utf8.size()), text.data(),
                                     static_cast<int>(text.size()));
    text.resize(static_cast<size_t>(length > 0 ? length : 0));
    return text;
}

namespace {

[[noreturn]] void Fail(const std::string& what)
{
    throw std::runtime_error(what);
}

// The message's own answer comes back in result, apart from the call's success, so an answer of 0
// is not mistaken for a failure. A timeout or a hung window ends in an exception.
LRESULT SendBounded(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutA(window, message, wParam, lParam, SMTO_NORMAL | SMTO_ABORTIFHUNG, kTimeoutMs, &result))
        Fail("the program did not answer message " + std::to_string(message) + " in time");
    return static_cast<LRESULT>(result);
}

// CreateProcessW, tried again when wine's process creation fails with ERROR_INTERNAL_ERROR: wine
// answers so when the new process ends before it reports its start, which it does before any
// of the program's own code runs, and on a loaded machine it now and then does. Each retry is
// logged; any other error, or this one on every try, is the caller's failure.
BOOL StartProcess(const wchar_t* program, std::wstring commandLine, DWORD flags, const wchar_t* startDir,
                  PROCESS_INFORMATION& process)
{
    constexpr int kTries = 5;
    for (int attempt = 1;; ++attempt) {
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        std::wstring line = commandLine; // CreateProcessW may write into it
        if (CreateProcessW(program, line.data(), nullptr, nullptr, FALSE, flags, nullptr, startDir, &startup,
                           &process))
            return TRUE;
        const DWORD error = GetLastError();
        // This is the loop's only failing exit: the fifth try returns whatever the error is.
        if (error != ERROR_INTERNAL_ERROR || attempt == kTries) {
            // Puts the saved code back as the last step, because the Session constructor reports
            // GetLastError to the tester.
            SetLastError(error);
            return FALSE;
        }
        // Pauses grow with each try: 250, 500, 750 and 1000 ms, so five failing tries add 2.5
        // seconds of waiting.
        const DWORD pauseMs = 250u * static_cast<DWORD>(attempt);
        std::fprintf(stderr,
                     "e2e: starting %s failed with error %lu (wine's process creation), try %d of %d; "
                     "trying again in %lu ms\n",
                     Narrow(commandLine).c_str(), error, attempt, kTries, pauseMs);
        std::fflush(stderr);
        Sleep(pauseMs);
    }
}

std::string ClassOf(HWND window)
{
    // Starts empty so that a window that has vanished gives "", which matches none of the classes
    // searched for.
    char name[64] = "";
    GetClassNameA(window, name, sizeof name);
    return name;
}

// Carries the search terms into the EnumWindows callback and the matches out of it. The callback
// is a plain function pointer and cannot capture, so a pointer to this travels in its LPARAM.
struct TopLevelSearch {
    DWORD processId;
    const char* windowClass;
    std::vector<HWND> found;
};

// Visible top-level windows of one process and class, in z-order.
std::vector<HWND> ProcessWindows(DWORD processId, const char* windowClass)
{
    TopLevelSearch search{ processId, windowClass, {} };
    EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            auto* s = reinterpret_cast<TopLevelSearch*>(param);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner == s->processId && IsWindowVisible(window) && ClassOf(window) == s->windowClass)
                s->found.push_back(window);
            // TRUE continues the enumeration; FALSE would stop it at this window.
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::vector<HWND> ProcessDialogs(DWORD processId)
{
    return ProcessWindows(processId, "#32770");
}

// The pixels, 32 bits each, top row first, of a width x height bitmap that draw paints into a
// memory DC made for the screen; draw is handed the screen's DC too, to copy from.
std::vector<COLORREF> DrawnPixels(int width, int height, const std::function<void(HDC screen, HDC memory)>& draw)
{
    std::vector<COLORREF> pixels;
    // An empty result tells RecogniseIcon that there is nothing to compare yet.
    if (width <= 0 || height <= 0)
        return pixels;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height makes the bitmap top-down, so pixel 0 is the top left corner.
    // RecogniseIcon relies on that when it reads the background from there.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    draw(screen, memory);
    // GDI may batch drawing calls, so they must be flushed before the bitmap's memory is read
    // directly.
    GdiFlush();
    const auto* first = static_cast<const COLORREF*>(bits);
    // Copied while the bitmap exists, as its memory goes with it. Rows of 32-bit pixels have no
    // padding, so width * height values lie in one run.
    pixels.assign(first, first + static_cast<size_t>(width) * height);
    // The bitmap must be out of the DC before it is deleted, hence the old one is selected back
    // first.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

// The screen pixels of a window.
std::vector<COLORREF> CaptureScreen(const RECT& rect)
{
    // The rectangle is in screen coordinates and the copy comes from the screen itself, so
    // anything lying over the window is captured in its place.
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    return DrawnPixels(width, height, [&](HDC screen, HDC memory) {
        BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    });
}

// A system icon drawn the way a static control draws it, over the given background.
std::vector<COLORREF> RenderIcon(HICON icon, COLORREF background, int width, int height)
{
    return DrawnPixels(width, height, [&](HDC, HDC memory) {
        HBRUSH brush = CreateSolidBrush(background & 0xFFFFFF);
        RECT all = { 0, 0, width, height };
        FillRect(memory, &all, brush);
        DeleteObject(brush);
        // Zero sizes without DI_DEFAULTSIZE draw the icon at its own size, unscaled, from the top
        // left corner.
        DrawIconEx(memory, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL);
    });
}

// Compares pixel by pixel over the length both share. The top byte is masked off because it holds
// no colour, and drawing an icon may leave alpha values there that a screen copy lacks.
size_t CountDifferent(const std::vector<COLORREF>& a, const std::vector<COLORREF>& b)
{
    size_t different = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        different += (a[i] & 0xFFFFFF) != (b[i] & 0xFFFFFF);
    return different;
}

// Which system icon a message box shows. Icon handles are private to each process, so the box's
// icon is compared as the pixels on screen with each system icon drawn here on the same background.
IconKind RecogniseIcon(HWND iconControl)
{
    struct Candidate {
        IconKind kind;
        LPCSTR id;
    };
    static const Candidate kCandidates[] = {
        { IconKind::Warning, IDI_WARNING },
        { IconKind::Information, IDI_INFORMATION },
        { IconKind::Error, IDI_ERROR },
        { IconKind::Question, IDI_QUESTION },
    };
    IconKind recognised = IconKind::Unknown;
    // The box may not have painted yet: look again until one icon matches.
    WaitFor([&] {
        RECT rect;
        GetWindowRect(iconControl, &rect);
        std::vector<COLORREF> shown = CaptureScreen(rect);
        if (shown.empty())
            return false;
        // Both start at the total, the worst possible score. A 32 x 32 icon has 1024 pixels, so a
        // winner may differ in at most 20 of them (20 * 50 = 1000), and with 20 the runner-up must
        // differ in more than 80.
        size_t best = shown.size();
        size_t second = shown.size();
        for (const Candidate& candidate : kCandidates) {
            // The top left pixel stands for the background, which assumes that the icon leaves
            // that corner uncovered.
            std::vector<COLORREF> drawn = RenderIcon(LoadIconA(nullptr, candidate.id), shown[0], rect.right - rect.left,
                                                     rect.bottom - rect.top);
            size_t different = CountDifferent(shown, drawn);
            if (different < best) {
                // The former best becomes the runner-up. Scores of 300, 10, 500 and 400 end with
                // best 10 and second 300, a clear win: 500 <= 1024 and 40 < 300.
                second = best;
                best = different;
                recognised = candidate.kind;
            } else if (different < second) {
                second = different;
            }
        }
        // A clear winner: (nearly) identical, and far closer than any other icon.
        return best * 50 <= shown.size() && best * 4 < second;
    });
    return recognised;
}

} // namespace

std::string ProgramPath(const char* fileName)
{
    wchar_t path[MAX_PATH * 4] = L"";
    GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
    std::string folder = Narrow(path);
    // Keeps the trailing separator. With no separator, npos + 1 wraps to 0 and the whole path is
    // erased, leaving the bare file name.
    folder.erase(folder.find_last_of("\\/") + 1);
    return folder + fileName;
}

int RunProgram(const std::string& commandLine)
{
    PROCESS_INFORMATION process = {};
    // With no program name given, Windows takes it from the start of the command line, so a path
    // with spaces must come quoted.
    if (!StartProcess(nullptr, Wide(commandLine), CREATE_NO_WINDOW, nullptr, process))
        return -1;
    // Stays -1 when the program outlives the wait of 30 seconds (3 * 10000 ms) and is terminated,
    // so callers see a timeout as they see a failed start.
    DWORD code = static_cast<DWORD>(-1);
    if (WaitForSingleObject(process.hProcess, 3 * kTimeoutMs) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.hProcess, &code);
    else
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

const char* IconKindName(IconKind kind)
{
    // Has no default label, so a compiler can warn when a new kind is left out. Unknown falls
    // through to the last return.
    switch (kind) {
    case IconKind::None: return "no icon";
    case IconKind::Warning: return "warning";
    case IconKind::Information: return "information";
    case IconKind::Error: return "error";
    case IconKind::Question: return "question";
    case IconKind::Unknown: break;
    }
    return "an unrecognised icon";
}

Session::Session(const std::string& startDir, const std::string& program)
{
    // The path is quoted in the command line so that one with spaces remains a single argument.
    if (!StartProcess(Wide(program).c_str(), Wide("\"" + program + "\""), 0, Wide(startDir).c_str(), m_process))
        Fail("cannot start " + program + " (error " + std::to_string(GetLastError()) + ")");
    // Only a head start: the poll below decides whether the dialog is there.
    WaitForInputIdle(m_process.hProcess, kTimeoutMs);
    bool found = WaitFor([&] {
        for (HWND window : ProcessDialogs(m_process.dwProcessId)) {
            char caption[64] = "";
            GetWindowTextA(window, caption, sizeof caption);
            // The main dialog has no owner, which tells it from a message box with the same
            // caption that belongs to it.
            if (!GetWindow(window, GW_OWNER) && std::strcmp(caption, "Pelmorin") == 0) {
                m_dialog = window;
                return true;
            }
        }
        return false;
    });
    if (!found) {
        // A constructor that throws gets no destructor call, so the process has to be ended here.
        TerminateProcess(m_process.hProcess, 1);
        Fail("the main dialog \"Pelmorin\" did not appear");
    }
    // Focus and LookInside both need the thread that owns the dialog, for its focus window and for
    // the hook.
    m_threadId = GetWindowThreadProcessId(m_dialog, nullptr);
}

Session::~Session()
{
    if (IsRunning() && !m_leaveRunning) {
        TerminateProcess(m_process.hProcess, 1);
        // TerminateProcess only starts the ending, so this waits until the process is really gone
        // before the next test begins.
        WaitForSingleObject(m_process.hProcess, kTimeoutMs);
    }
    // Closing the handles does not end the process, which is what lets LeaveRunning work.
    CloseHandle(m_process.hThread);
    CloseHandle(m_process.hProcess);
}

// Searches the main dialog alone and never returns null. Buttons of other boxes are looked up in
// Answer.
HWND Session::Control(int id) const
{
    HWND control = GetDlgItem(m_dialog, id);
    if (!control)
        Fail("the dialog has no control " + std::to_string(id));
    return control;
}

LRESULT Session::Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) const
{
    return SendBounded(window, message, wParam, lParam);
}

std::string Session::Text(HWND window) const
{
    // Asked in UTF-16, which every window answers whatever character set it was made with.
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kTimeoutMs, &length))
        Fail("a window did not tell its text in time");
    // Room for the terminator, which WM_GETTEXT counts in the buffer size but not in its answer:
    // "OK" has length 2, needs 3 units and reports 2 copied.
    std::wstring wide(length + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXT, wide.size(), reinterpret_cast<LPARAM>(wide.data()), SMTO_ABORTIFHUNG,
                             kTimeoutMs, &copied))
        Fail("a window did not tell its text in time");
    // The announced length may exceed the real text, and the text may change between the two
    // messages, so the smaller count is kept.
    wide.resize(std::min<size_t>(copied, length));
    return Narrow(wide);
}

bool Session::IsChecked(int id) const
{
    // A three-state box in its indeterminate state counts as not checked.
    return SendBounded(Control(id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

HWND Session::Focus() const
{
    GUITHREADINFO info = {};
    // GetGUIThreadInfo fails unless the size is set first. It is used because GetFocus sees only
    // the calling thread's own input queue.
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(m_threadId, &info) ? info.hwndFocus : nullptr;
}

void Session::SetText(HWND window, const std::string& text) const
{
    std::wstring wide = Wide(text);
    DWORD_PTR result = 0;
    // Sent rather than posted: the buffer is local and has to live until the program has taken the
    // text.
    if (!SendMessageTimeoutW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()), SMTO_NORMAL | SMTO_ABORTIFHUNG,
                             kTimeoutMs, &result))
        Fail("the program did not take a text in time");
}

void Session::Fill(int id, const std::string& text) const
{
    SetText(Control(id), text);
}

void Session::Click(HWND button) const
{
    // Success means only that the click is queued. Callers follow it with Sync or one of the waits
    // before looking at its effect.
    if (!PostMessageA(button, BM_CLICK, 0, 0))
        Fail("cannot click the button");
}

void Session::PressKey(UINT virtualKey) const
{
    HWND target = Focus() ? Focus() : m_dialog;
    // Key messages carry the repeat count in the low bits and the scan code from bit 16. Enter,
    // scan code 0x1C, gives 0x001C0001 going down.
    LPARAM scan = static_cast<LPARAM>(MapVirtualKeyA(virtualKey, MAPVK_VK_TO_VSC)) << 16;
    PostMessageA(target, WM_KEYDOWN, virtualKey, 1 | scan);
    // Bits 30 and 31 say that the key was down and is now being released, so Enter comes up as
    // 0xC01C0001.
    PostMessageA(target, WM_KEYUP, virtualKey, 1 | scan | (LPARAM{ 3 } << 30));
}

void Session::PressAltKey(UINT virtualKey) const
{
    HWND target = Focus() ? Focus() : m_dialog;
    LPARAM scan = static_cast<LPARAM>(MapVirtualKeyA(virtualKey, MAPVK_VK_TO_VSC)) << 16;
    // Bit 29 says that Alt is held. F4, scan code 0x3E, goes down as 0x203E0001 and comes up as
    // 0xE03E0001.
    const LPARAM altDown = LPARAM{ 1 } << 29;
    PostMessageA(target, WM_SYSKEYDOWN, virtualKey, 1 | scan | altDown);
    PostMessageA(target, WM_SYSKEYUP, virtualKey, 1 | scan | altDown | (LPARAM{ 3 } << 30));
}

void Session::Sync() const
{
    // The source field's text limit is invisible to the user (the field is read-only) and can be
    // read back: a new limit, posted, shows when the program has worked through its queue.
    static WPARAM token = 1000000;
    HWND field = Control(IDC_SOURCE_PATH);
    // Twice: messages posted by handlers of the first round are handled before the second.
    for (int round = 0; round < 2; ++round) {
        // A fresh number each round, 1000001 and 1000002 on the first call, so a limit left by an
        // earlier round cannot pass for the new one.
        WPARAM expected = ++token;
        // Has to be posted to line up behind the messages already waiting. The reading below is
        // sent and overtakes the queue, so it shows the old limit until the posted one is handled.
        PostMessageA(field, EM_SETLIMITTEXT, expected, 0);
        if (!WaitFor([&] { return static_cast<WPARAM>(SendBounded(field, EM_GETLIMITTEXT, 0, 0)) == expected; }))
            Fail("the program stopped handling its messages");
    }
}

HWND Session::WaitForOwnedDialog(HWND owner) const
{
    // Null here means the owner closed; a timeout has already thrown inside the call.
    HWND dialog = WaitForOwnedDialogOrClose(owner);
    if (!dialog)
        Fail("the window closed instead of showing a dialog");
    return dialog;
}

HWND Session::WaitForOwnedDialogOrClose(HWND owner) const
{
    HWND found = nullptr;
    bool closed = false;
    bool done = WaitFor([&] {
        for (HWND window : ProcessDialogs(m_process.dwProcessId)) {
            if (window != owner && GetWindow(window, GW_OWNER) == owner) {
                found = window;
                return true;
            }
        }
        // Checked only after the search for a dialog, so an owned dialog wins when both are true.
        // A hidden owner counts as closed.
        closed = !IsWindow(owner) || !IsWindowVisible(owner);
        return closed;
    });
    if (!done)
        Fail("no dialog appeared");
    return found;
}

MessageBoxInfo Session::ReadMessageBox(HWND box) const
{
    MessageBoxInfo info;
    info.hwnd = box;
    info.caption = Text(box);
    HWND iconControl = nullptr;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        std::string kind = ClassOf(child);
        if (kind == "Static") {
            // The type is a number in the low style bits, so it is masked out before comparing;
            // other style flags would spoil a plain comparison.
            if ((GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
                iconControl = child;
            } else {
                std::string text = Text(child);
                if (!text.empty())
                    info.text += info.text.empty() ? text : "\n" + text;
            }
        } else if (kind == "Button" && IsWindowVisible(child)) {
            info.buttons.push_back(Text(child));
        }
    }
    // Left to the end because it may poll until the timeout while the box paints.
    info.icon = iconControl ? RecogniseIcon(iconControl) : IconKind::None;
    return info;
}

void Session::WaitForPopupMenu() const
{
    // #32768 is the system's window class for popup menus.
    if (!WaitFor([&] { return !ProcessWindows(m_process.dwProcessId, "#32768").empty(); }))
        Fail("no menu opened");
}

// A snapshot without waiting: an empty list means that no other dialog is visible at this moment.
std::vector<HWND> Session::OtherDialogs() const
{
    std::vector<HWND> others = ProcessDialogs(m_process.dwProcessId);
    others.erase(std::remove(others.begin(), others.end(), m_dialog), others.end());
    return others;
}

void Session::Answer(HWND box, int buttonId) const
{
    HWND button = GetDlgItem(box, buttonId);
    if (!button)
        Fail("the box has no button " + std::to_string(buttonId));
    Click(button);
    WaitUntilGone(box);
}

void Session::WaitUntilGone(HWND window) const
{
    // Hidden counts as gone, the same test WaitForOwnedDialogOrClose applies to an owner.
    if (!WaitFor([&] { return !IsWindow(window) || !IsWindowVisible(window); }))
        Fail("the window did not close");
}

bool Session::IsRunning() const
{
    // A wait of zero time only asks: the process handle is signalled once the program ends, so a
    // timeout means it still runs, whatever its exit code.
    return m_process.hProcess && WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT;
}

bool Session::WaitForExit(DWORD& exitCode) const
{
    // On false, exitCode is left as the caller had it.
    if (WaitForSingleObject(m_process.hProcess, kTimeoutMs) != WAIT_OBJECT_0)
        return false;
    GetExitCodeProcess(m_process.hProcess, &exitCode);
    return true;
}

// Puts a hook from the probe library on the dialog's thread, sends the dialog a registered
// message, and reads the answer as lines of text from shared memory. The mapping's name contains
// the program's process id, and the mapping exists before the hook can run. The dialog must belong
// to the main dialog's thread, the only one hooked.
Inside Session::LookInside(HWND dialog) const
{
    HMODULE probe = LoadLibraryA(ProgramPath("pelmorin-e2e-probe.dll").c_str());
    if (!probe)
        Fail("cannot load the probe library");
    auto hookProc = reinterpret_cast<HOOKPROC>(reinterpret_cast<void*>(GetProcAddress(probe, kProbeHookName)));
    std::string name = kDescriptionMappingPrefix + std::to_string(m_process.dwProcessId);
    HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kDescriptionMappingSize,
                                        name.c_str());
    char* view = mapping ? static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0)) : nullptr;
    HHOOK hook = hookProc && view ? SetWindowsHookExA(WH_CALLWNDPROC, hookProc, probe, m_threadId) : nullptr;
    std::string lines;
    if (hook) {
        // Must be sent, not posted: a WH_CALLWNDPROC hook sees sent messages only. When the call
        // returns, the message has been handled. Registering the same string yields the same
        // number in every process.
        SendBounded(dialog, RegisterWindowMessageA(kDescribeWindowMessage), 0, 0);
        UnhookWindowsHookEx(hook);
        // Copied before the view is unmapped. New shared memory is zero-filled, so if nothing was
        // written this yields an empty string, and strnlen keeps the read within the mapping.
        lines.assign(view, strnlen(view, kDescriptionMappingSize));
    }
    if (view)
        UnmapViewOfFile(view);
    if (mapping)
        CloseHandle(mapping);
    FreeLibrary(probe);
    // Reported only now, so that the view, the mapping and the library have been released first.
    if (!hook)
        Fail("cannot install the probe in the program");

    Inside inside;
    std::istringstream in(lines);
    std::string line;
    // Each line starts with its kind, and unknown kinds are skipped. For example, "item 61536
    // Close" gives id 61536 and the text "Close".
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "separator") {
            MenuItem item;
            item.separator = true;
            inside.systemMenu.push_back(item);
        } else if (kind == "item") {
            MenuItem item;
            words >> item.id;
            // Without this the text would begin with the separating space, since getline, unlike
            // >>, keeps leading blanks.
            words.get(); // the space before the text
            std::getline(words, item.text);
            inside.systemMenu.push_back(item);
        } else if (kind == "icon") {
            std::string which;
            unsigned long long handle = 0;
            words >> which >> handle;
            if (which == "big")
                inside.bigIcon = handle;
            else if (which == "small")
                inside.smallIcon = handle;
            else if (which == "drag")
                inside.dragIcon = handle;
            else if (which == "application")
                inside.applicationIcon = handle;
        } else if (kind == "text") {
            unsigned long long control = 0;
            TextExtent text;
            words >> control >> text.width >> text.lineHeight;
            // Window handles, unlike icon handles, mean the same window in every process, so the
            // number can be turned back into a usable HWND.
            text.control = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(control));
            inside.texts.push_back(text);
        }
    }
    // Serves as the sign that the probe answered at all, so a dialog without system menu entries
    // fails here too.
    if (inside.systemMenu.empty())
        Fail("the probe reported nothing");
    return inside;
}

std::vector<std::string> Session::ComboItems(HWND combo) const
{
    // Asked in UTF-16: the system's own dialogs are Unicode windows.
    std::vector<std::string> items;
    DWORD_PTR count = 0;
    if (!SendMessageTimeoutW(combo, CB_GETCOUNT, 0, 0, SMTO_ABORTIFHUNG, kTimeoutMs, &count))
        Fail("the list did not answer");
    for (DWORD_PTR i = 0; i < count; ++i) {
        DWORD_PTR length = 0;
        SendMessageTimeoutW(combo, CB_GETLBTEXTLEN, i, 0, SMTO_ABORTIFHUNG, kTimeoutMs, &length);
        // One unit more than the length, for the terminator that CB_GETLBTEXT writes.
        std::wstring wide(length + 1, L'\0');
        DWORD_PTR copied = 0;
        SendMessageTimeoutW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(wide.data()), SMTO_ABORTIFHUNG, kTimeoutMs,
                            &copied);
        // Trims the terminator and any excess, as in Text. An item that copied nothing is still
        // added as an empty string, so positions match the list's indices.
        wide.resize(std::min<size_t>(copied, length));
        items.push_back(Narrow(wide));
    }
    return items;
}

} // namespace e2e
