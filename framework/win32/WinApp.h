// CWinApp: the single application object; WinMain runs its InitInstance and, if asked, a message loop.
#pragma once

#include "CmdTarget.h"

#include "framework/String.h"

class CWnd;

// The framework's command id for help requests (F1 routed as a command).
constexpr UINT ID_HELP = 0xE146;

class CWinApp : public CCmdTarget {
public:
    // Without a name the application is named after its executable file.
    explicit CWinApp(const char* appName = nullptr);
    ~CWinApp() override;

    // Return false to end the application without running a message loop.
    virtual BOOL InitInstance();
    virtual int Run();
    virtual int ExitInstance();

    HICON LoadIcon(UINT resourceId) const;

    // No help file ships with the tool, so a help request has nothing to open.
    void OnHelp();

    const char* m_pszAppName = nullptr;
    const char* m_pszRegistryKey = nullptr;
    HINSTANCE m_hInstance = nullptr;
    CWnd* m_pMainWnd = nullptr;

protected:
    // Keeps the company key for the settings layer; the tool stores nothing, so nothing is written.
    void SetRegistryKey(const char* companyKey);

private:
    friend int AfxWinMain(HINSTANCE instance);
    CString m_strAppName;
    CString m_strRegistryKey;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
// The application's name, as shown in message box captions.
const char* AfxGetAppName();
// Loads a string resource; false when there is none with that id.
bool AfxLoadString(UINT id, CString& text);

// The body of WinMain: sets up the application object and runs it.
int AfxWinMain(HINSTANCE instance);
