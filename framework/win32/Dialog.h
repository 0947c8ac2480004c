// CDialog: modal dialogs from resource templates, with data exchange and OK/Cancel handling.
#pragma once

#include "Wnd.h"

class CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}

    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
};

// Binds a wrapper object to the dialog's control with the given id, once.
void DDX_Control(CDataExchange* pDX, int idControl, CWnd& control);

class CDialog : public CWnd {
public:
    // Without a parent the dialog is owned by the application's main window, if there is one.
    explicit CDialog(UINT idTemplate, CWnd* parentWnd = nullptr);

    // Runs the dialog until EndDialog; returns its result, or -1 when it could not be created.
    virtual INT_PTR DoModal();
    // Binds the controls (UpdateData(FALSE)); TRUE lets the dialog manager focus the first tab stop.
    virtual BOOL OnInitDialog();
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    void EndDialog(int result);

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    virtual void OnOK();
    virtual void OnCancel();

    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;

    DECLARE_MESSAGE_MAP()

private:
    static INT_PTR CALLBACK StartDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
};
