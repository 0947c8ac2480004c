// The application object: one modal main dialog, no message loop afterwards, nothing saved.
#include "ConverterApp.h"

#include "ConverterDlg.h"

namespace {
// The framework's settings key; the tool keeps no settings under it.
const char kRegistryKey[] = "Local AppWizard-Generated Applications";
} // namespace

CConverterApp theApp;

BEGIN_MESSAGE_MAP(CConverterApp, CWinApp)
    ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

CConverterApp::CConverterApp()
{
}

BOOL CConverterApp::InitInstance()
{
    CWinApp::InitInstance();
    SetRegistryKey(kRegistryKey);

    CConverterDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;

    // The dialog has closed: end the application rather than start a message loop.
    return FALSE;
}
