// Probe library: a window hook that, inside Pelmorin.exe, writes a dialog's system menu items, its
// icons and its controls' texts measured in their fonts into shared memory, since another process
// cannot read them under every system.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "Probe.h"

#include <cstdio>
#include <string>

namespace {
// One line per item: "separator" or "item <id> <text>".
std::string DescribeMenu(HMENU menu)
{
    std::string lines;
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        char text[256] = "";
        MENUITEMINFOA info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STRING;
        info.dwTypeData = text;
        info.cch = sizeof text;
        if (!GetMenuItemInfoA(menu, static_cast<UINT>(i), TRUE, &info))
            continue;
        if (info.fType & MFT_SEPARATOR)
            lines += "separator\n";
        else
            lines += "item " + std::to_string(info.wID) + " " + text + "\n";
    }
    return lines;
}

// "icon <name> <handle>" for the window's big, small and drag icons and the executable's icon 128.
std::string DescribeIcons(HWND window)
{
    auto line = [](const char* name, LRESULT handle) {
        return std::string("icon ") + name + " " + std::to_string(static_cast<unsigned long long>(handle)) + "\n";
    };
    std::string lines = line("big", SendMessageA(window, WM_GETICON, ICON_BIG, 0));
    lines += line("small", SendMessageA(window, WM_GETICON, ICON_SMALL, 0));
    lines += line("drag", SendMessageA(window, WM_QUERYDRAGICON, 0, 0));
    lines += line("application", reinterpret_cast<LRESULT>(LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(128))));
    return lines;
}

// "text <control> <width> <line height>" for each control: the width its text takes on one line in
// the control's own font, as the control draws it ('&' marks the next letter unless a static says
// otherwise), and that font's line height.
std::string DescribeTexts(HWND window)
{
    std::string lines;
    for (HWND control = GetWindow(window, GW_CHILD); control; control = GetWindow(control, GW_HWNDNEXT)) {
        wchar_t text[512] = L"";
        GetWindowTextW(control, text, 512);
        wchar_t windowClass[64] = L"";
        GetClassNameW(control, windowClass, 64);
        UINT format = DT_CALCRECT | DT_SINGLELINE;
        if (lstrcmpiW(windowClass, L"Static") == 0 && (GetWindowLongW(control, GWL_STYLE) & SS_NOPREFIX))
            format |= DT_NOPREFIX;

        HDC dc = GetDC(control);
        const auto font = reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0));
        HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
        TEXTMETRICW metrics = {};
        GetTextMetricsW(dc, &metrics);
        RECT extent = {0, 0, 0, 0};
        if (text[0])
            DrawTextW(dc, text, -1, &extent, format);
        if (old)
            SelectObject(dc, old);
        ReleaseDC(control, dc);
        lines += "text " + std::to_string(reinterpret_cast<unsigned long long>(control)) + " "
               + std::to_string(extent.right - extent.left) + " " + std::to_string(metrics.tmHeight) + "\n";
    }
    return lines;
}

void WriteDescription(HWND window)
{
    std::string name = e2e::kDescriptionMappingPrefix + std::to_string(GetCurrentProcessId());
    HANDLE mapping = OpenFileMappingA(FILE_MAP_WRITE, FALSE, name.c_str());
    if (!mapping)
        return;
    if (char* view = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, e2e::kDescriptionMappingSize))) {
        std::string lines = DescribeMenu(GetSystemMenu(window, FALSE)) + DescribeIcons(window) + DescribeTexts(window);
        lstrcpynA(view, lines.c_str(), static_cast<int>(e2e::kDescriptionMappingSize));
        UnmapViewOfFile(view);
    }
    CloseHandle(mapping);
}
} // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK DescribeWindowProbe(int code, WPARAM wParam, LPARAM lParam)
{
    static const UINT describeMessage = RegisterWindowMessageA(e2e::kDescribeWindowMessage);
    if (code == HC_ACTION) {
        const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (call->message == describeMessage)
            WriteDescription(call->hwnd);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
