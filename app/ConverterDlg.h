// CConverterDlg: the main dialog, with the two path fields, the format choice and the Convert command.
#pragma once

#include "convert/pixels/Format.h"
#include "framework/win32/Dialog.h"

#include "res/resource.h"

class CFile;

class CConverterDlg : public CDialog {
public:
    enum { IDD = IDD_PELMORIN_DIALOG };

    explicit CConverterDlg(CWnd* parentWnd = nullptr);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    void OnSysCommand(UINT id, LPARAM lParam);
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnIgnoreCancel();
    void OnBrowseSource();
    void OnConvert();
    void OnBrowseTarget();

    // The target writers: they read the target path field and report a target that cannot be created.
    // Both are WriteTarget, which writes through the engine's WriteRawTarget.
    bool WriteTarget16(CFile& pixels);
    bool WriteTarget18(CFile& pixels);
    bool WriteTarget(PixelFormat format, CFile& pixels);

    HICON m_hIcon;
    CEdit m_editSource;
    CEdit m_editTarget;
    CString m_strStartDir;

    DECLARE_MESSAGE_MAP()
};
