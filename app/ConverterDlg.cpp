// The main dialog: start-up state, system menu and close handling, the Browse commands and Convert.
#include "ConverterDlg.h"

#include "AboutDlg.h"

#include "convert/dialog/DialogConversion.h"
#include "convert/emit/TargetName.h"
#include "framework/File.h"
#include "framework/win32/FileDialog.h"
#include "framework/win32/WinApp.h"
#include "framework/win32/MessageBox.h"

#include <direct.h>
#include <cstdlib>

namespace {
// Each filter is a label and its patterns parted by a bar, semicolons separate patterns within one
// filter, and the double bar ends the list.
const char kSourceFilter[] = "Supported image formats |*.bmp; *.gif; *.jpg; *.png|All Files (*.*)|*.*||";
const char kTargetFilter[] = "Bitmap |*.bmp|All Files (*.*)|*.*||";

// The whole current directory, however long (the fixed 255-character buffer would cut it short).
CString CurrentDirectory()
{
    CString directory;
    // With a null buffer and size 0, _getcwd allocates the text itself, so it must be released
    // with free. On failure it returns null and the result stays empty.
    if (char* text = _getcwd(nullptr, 0)) {
        directory = text;
        std::free(text);
    }
    return directory;
}
} // namespace

CConverterDlg::CConverterDlg(CWnd* parentWnd) : CDialog(IDD, parentWnd)
{
    m_hIcon = AfxGetApp()->LoadIcon(IDR_MAINFRAME);
}

void CConverterDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    // Attaches the edit members to their controls. This first happens inside
    // CDialog::OnInitDialog, so neither member can be used before that call.
    DDX_Control(pDX, IDC_SOURCE_PATH, m_editSource);
    DDX_Control(pDX, IDC_TARGET_PATH, m_editTarget);
}

// IDCANCEL is mapped here so that the base class's cancel handling, which would close the dialog,
// is not reached. IDOK has no entry and keeps the base behaviour of ending it.
BEGIN_MESSAGE_MAP(CConverterDlg, CDialog)
    ON_WM_SYSCOMMAND()
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
    ON_BN_CLICKED(IDCANCEL, &CConverterDlg::OnIgnoreCancel)
    ON_BN_CLICKED(IDC_BROWSE_SOURCE, &CConverterDlg::OnBrowseSource)
    ON_BN_CLICKED(IDC_CONVERT, &CConverterDlg::OnConvert)
    ON_BN_CLICKED(IDC_BROWSE_TARGET, &CConverterDlg::OnBrowseTarget)
END_MESSAGE_MAP()

BOOL CConverterDlg::OnInitDialog()
{
    CDialog::OnInitDialog();

    // FALSE asks for this window's own modifiable copy of the system menu.
    if (CMenu* sysMenu = GetSystemMenu(FALSE)) {
        CString aboutMenu;
        AfxLoadString(IDS_ABOUTBOX, aboutMenu);
        if (!aboutMenu.IsEmpty()) {
            sysMenu->AppendMenu(MF_SEPARATOR);
            sysMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, aboutMenu);
        }
    }

    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    // Taken before any Browse command can run, because a file dialog may change the process's
    // current directory. OnConvert builds its temporary path from this saved value.
    m_strStartDir = CurrentDirectory();
    CheckDlgButton(IDC_FORMAT_16BPP, BST_CHECKED);

    // TRUE: the dialog manager focuses the first tab stop, "Exit".
    return TRUE;
}

void CConverterDlg::OnSysCommand(UINT id, LPARAM lParam)
{
    // Windows uses the low four bits of a system command internally, so they are masked off.
    // IDM_ABOUTBOX must therefore have those bits clear, or it would never match.
    if ((id & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg dlgAbout;
        dlgAbout.DoModal();
    } else if (id == SC_CLOSE) {
        // The close box, the system menu's Close and Alt+F4 end the dialog like "Exit".
        OnOK();
    } else {
        CDialog::OnSysCommand(id, lParam);
    }
}

void CConverterDlg::OnPaint()
{
    if (IsIconic()) {
        CPaintDC dc(this);
        SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);

        int cxIcon = GetSystemMetrics(SM_CXICON);
        int cyIcon = GetSystemMetrics(SM_CYICON);
        CRect rect;
        GetClientRect(&rect);
        // Centres the icon, rounding an odd gap up: a client width of 35 and an icon of 32 give
        // (35 - 32 + 1) / 2 = 2.
        int x = (rect.Width() - cxIcon + 1) / 2;
        int y = (rect.Height() - cyIcon + 1) / 2;
        dc.DrawIcon(x, y, m_hIcon);
    } else {
        CDialog::OnPaint();
    }
}

HCURSOR CConverterDlg::OnQueryDragIcon()
{
    return static_cast<HCURSOR>(m_hIcon);
}

void CConverterDlg::OnIgnoreCancel()
{
    // Escape and a plain WM_CLOSE arrive as Cancel; neither ends the dialog.
}

void CConverterDlg::OnBrowseSource()
{
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kSourceFilter);
    if (dialog.DoModal() == IDOK)
        m_editSource.SetWindowText(dialog.GetPathName());
}

void CConverterDlg::OnBrowseTarget()
{
    CFileDialog dialog(FALSE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kTargetFilter);
    if (dialog.DoModal() != IDOK)
        return;

    // Only a browsed name gets the extension here; a path typed into the field reaches the writer
    // as it stands.
    m_editTarget.SetWindowText(WithExtension(dialog.GetPathName().str(), kSaveAsExtension).c_str());
}

void CConverterDlg::OnConvert()
{
    CString source;
    m_editSource.GetWindowText(source);
    CString temporaryPath = m_strStartDir + "\\" + kTemporaryBitmapName;

    // The format button is read when the callback runs, and anything but a checked 16 bpp button
    // selects Rgb666.
    Outcome outcome = ConvertWithTemporaryFile(source, temporaryPath, [this](CFile& pixels) {
        return IsDlgButtonChecked(IDC_FORMAT_16BPP) == BST_CHECKED ? WriteTarget16(pixels) : WriteTarget18(pixels);
    });
    // The writer has already told the user about a target it could not create.
    if (outcome != Outcome::TargetNotCreated)
        AfxMessageBox(OutcomeMessage(outcome), IsWarning(outcome) ? MB_ICONWARNING : MB_ICONINFORMATION);
}

bool CConverterDlg::WriteTarget16(CFile& pixels)
{
    return WriteTarget(PixelFormat::Rgb565, pixels);
}

bool CConverterDlg::WriteTarget18(CFile& pixels)
{
    return WriteTarget(PixelFormat::Rgb666, pixels);
}

// Reads the target field at write time and reports a failure itself, which is why OnConvert stays
// silent for TargetNotCreated. The false result passes the failure back to the conversion.
bool CConverterDlg::WriteTarget(PixelFormat format, CFile& pixels)
{
    CString target;
    m_editTarget.GetWindowText(target);
    if (WriteRawTarget(format, pixels, target))
        return true;
    AfxMessageBox(OutcomeMessage(Outcome::TargetNotCreated), MB_ICONWARNING);
    return false;
}
