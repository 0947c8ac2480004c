// The application object's start-up: name, instance handle, common controls, InitInstance.
#include "WinApp.h"

#include <commctrl.h>

namespace {
// Holds the application object and drives it from start to exit. The CWinApp constructor registers
// the object here, so one must exist before AfxWinMain runs, which otherwise returns -1.
// AfxWinMain fills in the instance and the name before InitInstance, then enters Run, or goes
// straight to ExitInstance when InitInstance returns false.
CWinApp* g_app = nullptr;

// "C:\dir\Pelmorin.exe" gives "Pelmorin".
CString ExecutableBaseName(HINSTANCE instance)
{
    char path[MAX_PATH * 4] = {};
    DWORD length = GetModuleFileNameA(instance, path, sizeof path);
    CString full(path, static_cast<int>(length));
    int slash = full.ReverseFind('\\');
    CString name = slash >= 0 ? full.Mid(slash + 1) : full;
    int dot = name.ReverseFind('.');
    // Testing for more than 0 keeps a name whose only dot comes first, as in ".tool", from
    // becoming empty.
    return dot > 0 ? name.Left(dot) : name;
}
} // namespace

CWinApp::CWinApp(const char* appName)
{
    if (appName) {
        m_strAppName = appName;
        // Points into m_strAppName's buffer, so it has to be set again whenever that string
        // changes.
        m_pszAppName = m_strAppName;
    }
    g_app = this;
}

CWinApp::~CWinApp()
{
    // If a later object has taken over the registration, it stays in place.
    if (g_app == this)
        g_app = nullptr;
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::Run()
{
    MSG msg;
    // GetMessageA returns 0 for WM_QUIT and -1 on an error; both end the loop.
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return ExitInstance();
}

int CWinApp::ExitInstance()
{
    return 0;
}

HICON CWinApp::LoadIcon(UINT resourceId) const
{
    return ::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(resourceId));
}

void CWinApp::OnHelp()
{
}

void CWinApp::SetRegistryKey(const char* companyKey)
{
    m_strRegistryKey = companyKey;
    m_pszRegistryKey = m_strRegistryKey;
}

CWinApp* AfxGetApp()
{
    return g_app;
}

CWnd* AfxGetMainWnd()
{
    return g_app ? g_app->m_pMainWnd : nullptr;
}

HINSTANCE AfxGetInstanceHandle()
{
    return g_app && g_app->m_hInstance ? g_app->m_hInstance : GetModuleHandleA(nullptr);
}

HINSTANCE AfxGetResourceHandle()
{
    return AfxGetInstanceHandle();
}

const char* AfxGetAppName()
{
    return g_app && g_app->m_pszAppName ? g_app->m_pszAppName : "";
}

bool AfxLoadString(UINT id, CString& text)
{
    char buffer[1024];
    int length = LoadStringA(AfxGetResourceHandle(), id, buffer, sizeof buffer);
    // On failure text is emptied, not left as it was. An empty resource also counts as failure,
    // and text over 1023 characters is cut.
    text = CString(buffer, length > 0 ? length : 0);
    return length > 0;
}

int AfxWinMain(HINSTANCE instance)
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return -1;
    app->m_hInstance = instance;
    // A name already set, by the constructor for instance, takes precedence over the executable's.
    if (!app->m_pszAppName) {
        app->m_strAppName = ExecutableBaseName(instance);
        app->m_pszAppName = app->m_strAppName;
    }

    // The manifest asks for common controls 6; their window classes come from comctl32.
    INITCOMMONCONTROLSEX controls = { sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES };
    InitCommonControlsEx(&controls);

    if (!app->InitInstance())
        return app->ExitInstance();
    return app->Run();
}
