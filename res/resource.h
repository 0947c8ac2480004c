// Resource, control and command ids of Pelmorin.exe, shared by the resource script, the dialogs and their tests.
#pragma once

#define IDM_ABOUTBOX          0x0010
#define IDD_ABOUTBOX          100
#define IDS_ABOUTBOX          101
#define IDD_PELMORIN_DIALOG   102
#define IDR_MAINFRAME         128

#define IDC_BROWSE_SOURCE     1000
#define IDC_SOURCE_PATH       1001
#define IDC_CONVERT           1002
#define IDC_BROWSE_TARGET     1003
#define IDC_TARGET_PATH       1004
#define IDC_FORMAT_16BPP      1005
#define IDC_FORMAT_18BPP      1006

#ifndef IDC_STATIC
#define IDC_STATIC            (-1)
#endif
