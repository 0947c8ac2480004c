// Modal dialogs: the dialog manager runs the loop; the dialog object sees every message after WM_INITDIALOG.
#include "Dialog.h"

#include "MessageBox.h"
#include "WinApp.h"

#include "framework/File.h"

#include <algorithm>
#include <exception>

namespace {
// Templates place dialogs at 0,0; they appear centred over their owner, or on the screen
// when they have none, unless OnInitDialog moved them itself.
void CenterOverOwner(HWND dialog)
{
    RECT rect;
    GetWindowRect(dialog, &rect);
    HWND owner = GetWindow(dialog, GW_OWNER);
    MONITORINFO monitor = {};
    // GetMonitorInfoA fails unless cbSize is filled in first.
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoA(MonitorFromWindow(owner ? owner : dialog, MONITOR_DEFAULTTOPRIMARY), &monitor);
    RECT area = monitor.rcWork;
    RECT around = area;
    // A hidden or minimized owner gives no useful place to centre on, so the monitor's work area
    // stands in for it.
    if (owner && IsWindowVisible(owner) && !IsIconic(owner))
        GetWindowRect(owner, &around);

    LONG width = rect.right - rect.left;
    LONG height = rect.bottom - rect.top;
    // With an owner from 100 to 900 and a dialog 300 wide, x is 100 + (800 - 300) / 2 = 350.
    LONG x = around.left + (around.right - around.left - width) / 2;
    LONG y = around.top + (around.bottom - around.top - height) / 2;
    // The max is applied last, so a dialog larger than the work area keeps its top left corner on
    // screen and overflows to the right and bottom.
    x = std::max(area.left, std::min(x, area.right - width));
    y = std::max(area.top, std::min(y, area.bottom - height));
    SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
} // namespace

void DDX_Control(CDataExchange* pDX, int idControl, CWnd& control)
{
    // UpdateData runs the exchange again after OnInitDialog, for instance from OnOK; a control
    // that already has its window is skipped then.
    if (!control.m_hWnd)
        control.SubclassWindow(::GetDlgItem(pDX->m_pDlgWnd->m_hWnd, idControl));
}

CDialog::CDialog(UINT idTemplate, CWnd* parentWnd) : m_nIDTemplate(idTemplate), m_pParentWnd(parentWnd)
{
}

// ON_COMMAND rows match notification code 0, which a button click sends and which the dialog
// manager also uses for Enter and Esc.
BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, &CDialog::OnOK)
    ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

INT_PTR CDialog::DoModal()
{
    HWND owner = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
    if (!owner) {
        CWnd* mainWnd = AfxGetMainWnd();
        // A dialog that is itself the main window must not become its own owner. Taking the last
        // active popup stacks a new dialog over one already open.
        if (mainWnd && mainWnd != this && IsWindow(mainWnd->m_hWnd))
            owner = GetLastActivePopup(mainWnd->m_hWnd);
    }
    // The object travels as the init parameter and comes back as the lParam of WM_INITDIALOG in
    // StartDialogProc.
    return DialogBoxParamA(AfxGetResourceHandle(), MAKEINTRESOURCEA(m_nIDTemplate), owner, &CDialog::StartDialogProc,
                           reinterpret_cast<LPARAM>(this));
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

BOOL CDialog::UpdateData(BOOL saveAndValidate)
{
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    return TRUE;
}

void CDialog::EndDialog(int result)
{
    ::EndDialog(m_hWnd, result);
}

void CDialog::DoDataExchange(CDataExchange*)
{
}

void CDialog::OnOK()
{
    if (UpdateData(TRUE))
        EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

INT_PTR CALLBACK CDialog::StartDialogProc(HWND hwnd, UINT message, WPARAM, LPARAM lParam)
{
    // Everything but WM_INITDIALOG reaches the object through its subclass; the dialog manager's
    // default processing follows when the message map has no handler.
    if (message != WM_INITDIALOG)
        return FALSE;
    auto* dialog = reinterpret_cast<CDialog*>(lParam);
    // Attach first: OnInitDialog binds the controls, and DDX_Control looks them up through the
    // dialog's m_hWnd.
    dialog->SubclassWindow(hwnd);
    RECT placed;
    GetWindowRect(hwnd, &placed);
    BOOL result = TRUE;
    // File and standard exceptions are reported here instead of unwinding through the dialog
    // manager that called this procedure. The dialog then stays open, with result still TRUE.
    try {
        result = dialog->OnInitDialog();
    } catch (const CFileException& error) {
        AfxReportFileException(error);
    } catch (const std::exception& error) {
        AfxMessageBox(error.what(), MB_ICONWARNING);
    }
    // A rectangle that differs from the one taken before OnInitDialog means the dialog was moved
    // or resized there, and it is left alone. IsWindow covers a window destroyed in the meantime.
    RECT now;
    if (IsWindow(hwnd) && GetWindowRect(hwnd, &now) && SameRect(placed, now)
        && !(GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD))
        CenterOverOwner(hwnd);
    return result;
}
