// CWnd and the small wrappers around it: rectangles, menus, device contexts and edit controls.
#pragma once

#include "CmdTarget.h"

#include "framework/String.h"

class CRect : public RECT {
public:
    CRect() : RECT{ 0, 0, 0, 0 } {}
    CRect(int l, int t, int r, int b) : RECT{ l, t, r, b } {}

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

// A menu handle borrowed from the system; the wrapper never destroys it.
class CMenu {
public:
    BOOL AppendMenu(UINT flags, UINT_PTR idNewItem = 0, const char* newItem = nullptr);
    HMENU GetSafeHmenu() const { return m_hMenu; }

    HMENU m_hMenu = nullptr;
};

// A window owned by the system; the object routes its messages through its message map.
class CWnd : public CCmdTarget {
public:
    CWnd() = default;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;
    ~CWnd() override;

    HWND GetSafeHwnd() const { return m_hWnd; }
    // The object that routes hwnd's messages, or null when none does.
    static CWnd* FromHandlePermanent(HWND hwnd);

    // Routes the window's messages through this object; Default() then reaches the former procedure.
    BOOL SubclassWindow(HWND hwnd);
    HWND UnsubclassWindow();

    void SetWindowText(const char* text);
    void GetWindowText(CString& text) const;
    UINT IsDlgButtonChecked(int id) const;
    void CheckDlgButton(int id, UINT check);
    // The window's system menu, valid while the window lives; null when it has none.
    CMenu* GetSystemMenu(BOOL revert);
    HICON SetIcon(HICON icon, BOOL bigIcon);
    BOOL IsIconic() const;
    void GetClientRect(LPRECT rect) const;
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;

    HWND m_hWnd = nullptr;

protected:
    // Handlers of the message map macros; each falls back to the window's default processing.
    void OnSysCommand(UINT id, LPARAM lParam);
    void OnPaint();
    HCURSOR OnQueryDragIcon();

    // The default processing of the message now being handled.
    LRESULT Default();
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Commands no map of the window handles; the application object gets them here.
    virtual bool OnUnhandledCommand(WPARAM wParam, LPARAM lParam, LRESULT& result);

private:
    static LRESULT CALLBACK StandardWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    struct CurrentMessage {
        UINT message = 0;
        WPARAM wParam = 0;
        LPARAM lParam = 0;
    };

    WNDPROC m_pfnSuper = nullptr;
    CurrentMessage m_current;
    CMenu m_menuSystem;
};

class CEdit : public CWnd {
};

// A device context borrowed for drawing.
class CDC {
public:
    HDC GetSafeHdc() const { return m_hDC; }
    BOOL DrawIcon(int x, int y, HICON icon) { return ::DrawIcon(m_hDC, x, y, icon); }

    HDC m_hDC = nullptr;
};

// BeginPaint on construction, EndPaint on destruction, also when a handler leaves early.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* wnd);
    CPaintDC(const CPaintDC&) = delete;
    CPaintDC& operator=(const CPaintDC&) = delete;
    ~CPaintDC();

    PAINTSTRUCT m_ps;

private:
    HWND m_hWnd;
};
