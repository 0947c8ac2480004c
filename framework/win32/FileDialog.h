// CFileDialog: the system's Open and Save As dialogs, with filters in the "desc|pattern|...||" form.
#pragma once

#include "Wnd.h"

#include <commdlg.h>

#include <string>
#include <vector>

class CFileDialog {
public:
    CFileDialog(BOOL openFileDialog, const char* defaultExt = nullptr, const char* fileName = nullptr,
                DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const char* filter = nullptr,
                CWnd* parentWnd = nullptr);
    CFileDialog(const CFileDialog&) = delete;
    CFileDialog& operator=(const CFileDialog&) = delete;

    // IDOK when the user chose a name, IDCANCEL otherwise.
    INT_PTR DoModal();

    // The full path as the dialog returned it.
    CString GetPathName() const;
    // The text after the last dot of the file name, as the dialog reports it; empty when none.
    CString GetFileExt() const;
    CString GetFileName() const;

    OPENFILENAMEA m_ofn;

private:
    BOOL m_bOpenFileDialog;
    CWnd* m_pParentWnd;
    std::string m_strDefExt;
    std::string m_strFilter;
    std::vector<char> m_fileBuffer;
};
