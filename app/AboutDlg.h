// CAboutDlg: the About box shown from the main dialog's system menu; all of it lives in template 100.
#pragma once

#include "framework/win32/Dialog.h"

#include "res/resource.h"

class CAboutDlg : public CDialog {
public:
    enum { IDD = IDD_ABOUTBOX };

    CAboutDlg() : CDialog(IDD) {}
};
