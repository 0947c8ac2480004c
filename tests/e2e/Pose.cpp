// Poses Pelmorin.exe for the README screenshot: starts it, fills both paths as the Browse commands
// would, makes it the active window and writes its screen rectangle ("x y width height") to the
// file named on the command line. The program stays open for the picture.
#include "Session.h"

#include "res/resource.h"

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: pelmorin-pose RECTANGLE-FILE\n");
        return 2;
    }
    SetProcessDPIAware();
    try {
        char here[MAX_PATH] = "";
        GetCurrentDirectoryA(sizeof here, here);
        e2e::Session s(here);
        s.Fill(IDC_SOURCE_PATH, "C:\\images\\logo.png");
        s.Fill(IDC_TARGET_PATH, "C:\\images\\logo.bmp");
        SetForegroundWindow(s.Dialog());
        // Without a window manager nothing tells the window it is active; its caption says so.
        s.Send(s.Dialog(), WM_NCACTIVATE, TRUE);
        s.Sync();
        RECT rect;
        GetWindowRect(s.Dialog(), &rect);
        s.LeaveRunning();
        // Written last and whole, so that the file's presence means the pose is ready.
        std::string temporary = std::string(argv[1]) + ".part";
        FILE* out = std::fopen(temporary.c_str(), "w");
        if (!out)
            throw std::runtime_error("cannot write " + temporary);
        std::fprintf(out, "%ld %ld %ld %ld\n", rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
        std::fclose(out);
        if (!MoveFileExA(temporary.c_str(), argv[1], MOVEFILE_REPLACE_EXISTING))
            throw std::runtime_error(std::string("cannot write ") + argv[1]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "pelmorin-pose: %s\n", error.what());
        return 1;
    }
    return 0;
}
