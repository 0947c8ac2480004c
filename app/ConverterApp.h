// CConverterApp: the application object; its start-up runs the main dialog and then ends the process.
#pragma once

#include "framework/win32/WinApp.h"

class CConverterApp : public CWinApp {
public:
    CConverterApp();

    BOOL InitInstance() override;

    DECLARE_MESSAGE_MAP()
};

extern CConverterApp theApp;
