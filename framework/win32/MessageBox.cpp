// Message boxes owned by the application's main window (or its open popup), so they are modal to it.
#include "MessageBox.h"

#include "WinApp.h"
#include "Wnd.h"

#include "framework/File.h"

int AfxMessageBox(const char* text, UINT type, UINT)
{
    HWND owner = nullptr;
    if (CWnd* mainWnd = AfxGetMainWnd(); mainWnd && IsWindow(mainWnd->m_hWnd))
        owner = GetLastActivePopup(mainWnd->m_hWnd);
    return MessageBoxA(owner, text ? text : "", AfxGetAppName(), type);
}

void AfxReportFileException(const CFileException& error)
{
    AfxMessageBox(error.GetErrorMessage(), MB_OK | MB_ICONWARNING);
}
