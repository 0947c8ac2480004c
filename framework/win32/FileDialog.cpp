// Open and Save As through the common dialog library, owned by the main window like every modal box.
#include "FileDialog.h"

#include "WinApp.h"

namespace {
// Long enough for any path the system's ANSI file functions accept, with room to spare.
constexpr size_t kFileBufferChars = 4096;

// "Bitmap |*.bmp|All Files (*.*)|*.*||" becomes "Bitmap \0*.bmp\0All Files (*.*)\0*.*\0\0".
std::string ToFilterPairs(const char* filter)
{
    std::string pairs = filter ? filter : "";
    for (char& ch : pairs) {
        if (ch == '|')
            ch = '\0';
    }
    pairs.push_back('\0');
    pairs.push_back('\0');
    return pairs;
}
} // namespace

CFileDialog::CFileDialog(BOOL openFileDialog, const char* defaultExt, const char* fileName, DWORD flags,
                         const char* filter, CWnd* parentWnd)
    : m_ofn(), m_bOpenFileDialog(openFileDialog), m_pParentWnd(parentWnd), m_fileBuffer(kFileBufferChars, '\0')
{
    if (defaultExt)
        m_strDefExt = defaultExt;
    if (filter)
        m_strFilter = ToFilterPairs(filter);
    if (fileName)
        lstrcpynA(m_fileBuffer.data(), fileName, static_cast<int>(m_fileBuffer.size()));

    m_ofn.lStructSize = sizeof m_ofn;
    m_ofn.lpstrFile = m_fileBuffer.data();
    m_ofn.nMaxFile = static_cast<DWORD>(m_fileBuffer.size());
    m_ofn.lpstrFilter = m_strFilter.empty() ? nullptr : m_strFilter.c_str();
    m_ofn.nFilterIndex = m_strFilter.empty() ? 0 : 1;
    m_ofn.lpstrDefExt = m_strDefExt.empty() ? nullptr : m_strDefExt.c_str();
    m_ofn.Flags = flags | OFN_EXPLORER | OFN_ENABLESIZING;
}

INT_PTR CFileDialog::DoModal()
{
    HWND owner = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
    if (!owner) {
        if (CWnd* mainWnd = AfxGetMainWnd(); mainWnd && IsWindow(mainWnd->m_hWnd))
            owner = GetLastActivePopup(mainWnd->m_hWnd);
    }
    m_ofn.hwndOwner = owner;
    m_ofn.hInstance = AfxGetInstanceHandle();
    BOOL chosen = m_bOpenFileDialog ? GetOpenFileNameA(&m_ofn) : GetSaveFileNameA(&m_ofn);
    return chosen ? IDOK : IDCANCEL;
}

CString CFileDialog::GetPathName() const
{
    return CString(m_ofn.lpstrFile);
}

CString CFileDialog::GetFileExt() const
{
    // The dialog gives 0 for a name ending in "." and the end of the text for a name without a dot.
    if (m_ofn.nFileExtension == 0 || m_ofn.nFileExtension >= lstrlenA(m_ofn.lpstrFile))
        return CString();
    return CString(m_ofn.lpstrFile + m_ofn.nFileExtension);
}

CString CFileDialog::GetFileName() const
{
    if (m_ofn.nFileOffset >= lstrlenA(m_ofn.lpstrFile))
        return CString();
    return CString(m_ofn.lpstrFile + m_ofn.nFileOffset);
}
