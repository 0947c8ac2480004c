// Window subclassing and message dispatch, including the report of file errors that leave a handler.
#include "Wnd.h"

#include "MessageBox.h"
#include "WinApp.h"

#include "framework/File.h"

#include <exception>
#include <vector>

namespace {
// Links a window to its CWnd: SubclassWindow stores the object's pointer under this name,
// FromHandlePermanent reads it back and UnsubclassWindow removes it.
const char kWindowObjectProperty[] = "Pelmorin.CWnd";
} // namespace

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR idNewItem, const char* newItem)
{
    return ::AppendMenuA(m_hMenu, flags, idNewItem, newItem);
}

CWnd::~CWnd()
{
    // m_pfnSuper is set only while subclassed, so a window this object merely names by handle is
    // left alone.
    if (m_pfnSuper && IsWindow(m_hWnd))
        UnsubclassWindow();
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd)
{
    return hwnd ? static_cast<CWnd*>(GetPropA(hwnd, kWindowObjectProperty)) : nullptr;
}

BOOL CWnd::SubclassWindow(HWND hwnd)
{
    // One object per window and one window per object; a second attachment is refused before
    // anything changes.
    if (!hwnd || m_hWnd || FromHandlePermanent(hwnd))
        return FALSE;
    // The property goes in before the procedure is replaced, because StandardWindowProc finds the
    // object through it from its first message on.
    if (!SetPropA(hwnd, kWindowObjectProperty, this))
        return FALSE;
    m_hWnd = hwnd;
    m_pfnSuper = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::StandardWindowProc)));
    return TRUE;
}

HWND CWnd::UnsubclassWindow()
{
    HWND hwnd = m_hWnd;
    if (hwnd) {
        if (m_pfnSuper)
            SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
        RemovePropA(hwnd, kWindowObjectProperty);
    }
    m_pfnSuper = nullptr;
    m_hWnd = nullptr;
    return hwnd;
}

void CWnd::SetWindowText(const char* text)
{
    ::SetWindowTextA(m_hWnd, text ? text : "");
}

void CWnd::GetWindowText(CString& text) const
{
    int length = ::GetWindowTextLengthA(m_hWnd);
    // One byte more for the terminator: a 5-character title needs 6. The reported length can
    // exceed the real one, so the text is cut at the count actually copied.
    std::vector<char> buffer(static_cast<size_t>(length > 0 ? length : 0) + 1);
    int copied = ::GetWindowTextA(m_hWnd, buffer.data(), static_cast<int>(buffer.size()));
    text = CString(buffer.data(), copied > 0 ? copied : 0);
}

UINT CWnd::IsDlgButtonChecked(int id) const
{
    return ::IsDlgButtonChecked(m_hWnd, id);
}

void CWnd::CheckDlgButton(int id, UINT check)
{
    ::CheckDlgButton(m_hWnd, id, check);
}

CMenu* CWnd::GetSystemMenu(BOOL revert)
{
    // The one member wrapper is reused, so a later call changes what an earlier returned pointer
    // refers to.
    m_menuSystem.m_hMenu = ::GetSystemMenu(m_hWnd, revert);
    return m_menuSystem.m_hMenu ? &m_menuSystem : nullptr;
}

HICON CWnd::SetIcon(HICON icon, BOOL bigIcon)
{
    return reinterpret_cast<HICON>(
        SendMessage(WM_SETICON, bigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon)));
}

BOOL CWnd::IsIconic() const
{
    return ::IsIconic(m_hWnd);
}

void CWnd::GetClientRect(LPRECT rect) const
{
    ::GetClientRect(m_hWnd, rect);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::SendMessageA(m_hWnd, message, wParam, lParam);
}

void CWnd::OnSysCommand(UINT, LPARAM)
{
    Default();
}

void CWnd::OnPaint()
{
    Default();
}

HCURSOR CWnd::OnQueryDragIcon()
{
    return reinterpret_cast<HCURSOR>(Default());
}

// Works from m_current, not from the arguments a handler received; passing on changed values takes
// a direct DefWindowProc call.
LRESULT CWnd::Default()
{
    return DefWindowProc(m_current.message, m_current.wParam, m_current.lParam);
}

// Tries this object's map, then for WM_COMMAND OnUnhandledCommand, and last the default
// processing; the first that handles the message ends the search.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (DispatchMessageMap(message, wParam, lParam, result))
        return result;
    if (message == WM_COMMAND && OnUnhandledCommand(wParam, lParam, result))
        return result;
    return DefWindowProc(message, wParam, lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_pfnSuper)
        return ::CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

bool CWnd::OnUnhandledCommand(WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    CWinApp* app = AfxGetApp();
    return app && app->DispatchMessageMap(WM_COMMAND, wParam, lParam, result);
}

LRESULT CALLBACK CWnd::StandardWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* wnd = FromHandlePermanent(hwnd);
    if (!wnd)
        return ::DefWindowProcA(hwnd, message, wParam, lParam);

    // Handlers can cause nested messages: one for WM_PAINT that sets the title brings WM_SETTEXT
    // through here. Restoring the outer message afterwards lets Default() in the first handler
    // still act on WM_PAINT.
    CurrentMessage outer = wnd->m_current;
    wnd->m_current = { message, wParam, lParam };
    LRESULT result = 0;
    // A handler ended by an error of the file layer: tell the user, keep the window usable.
    try {
        result = wnd->WindowProc(message, wParam, lParam);
    } catch (const CFileException& error) {
        AfxReportFileException(error);
    } catch (const std::exception& error) {
        AfxMessageBox(error.what(), MB_ICONWARNING);
    }
    wnd->m_current = outer;

    // WM_NCDESTROY is the last message a window gets, so the object lets go of the handle only
    // after its handlers ran.
    if (message == WM_NCDESTROY)
        wnd->UnsubclassWindow();
    return result;
}

CPaintDC::CPaintDC(CWnd* wnd) : m_ps(), m_hWnd(wnd->m_hWnd)
{
    m_hDC = ::BeginPaint(m_hWnd, &m_ps);
}

CPaintDC::~CPaintDC()
{
    ::EndPaint(m_hWnd, &m_ps);
}
