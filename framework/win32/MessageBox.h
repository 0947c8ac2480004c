// AfxMessageBox: the application's message boxes, captioned with its name.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

class CFileException;

// Shows text with an OK button (unless type names other buttons) and type's icon, owned by the
// main window when there is one; returns the button pressed.
int AfxMessageBox(const char* text, UINT type = MB_OK, UINT helpId = 0);

// The warning that reports a file error which ended a command: the file and the cause.
void AfxReportFileException(const CFileException& error);
