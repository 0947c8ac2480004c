// pelmorin-cli: converts one 120 x 32 image to the display's raw pixel file, like the dialog's "Convert".
#include "convert/Conversion.h"
#include "framework/File.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {
constexpr int kExitOk = 0;
constexpr int kExitRefused = 1;
constexpr int kExitUsage = 2;

const char kUsage[] = "Usage: pelmorin-cli [-f|--format 16|18] SOURCE TARGET\n";

const char kHelp[] =
    "Converts a 120 x 32 image (24-bit BMP, GIF, JFIF JPEG or PNG) into the raw pixel file of a\n"
    "small colour display: one word per pixel, bottom row first, little-endian, no header.\n"
    "\n"
    "Options:\n"
    "  -f, --format 16|18  16: 5-6-5 words of 2 bytes (default); 18: 6-6-6 values in 4-byte words\n"
    "  -h, --help          show this help and exit\n"
    "  -V, --version       show the version and exit\n"
    "\n"
    "Exit status: 0 converted, 1 refused (the reason is printed), 2 usage error.\n"
    "\n"
    "Example:\n"
    "  pelmorin-cli -f 18 logo.png logo.raw\n";

int UsageError(const char* problem)
{
    std::fprintf(stderr, "pelmorin-cli: %s\n%sTry 'pelmorin-cli --help' for more information.\n", problem, kUsage);
    return kExitUsage;
}

bool ParseFormat(const std::string& value, PixelFormat& format)
{
    if (value == "16")
        format = PixelFormat::Rgb565;
    else if (value == "18")
        format = PixelFormat::Rgb666;
    else
        return false;
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    PixelFormat format = PixelFormat::Rgb565;
    std::vector<std::string> paths;
    bool optionsEnded = false;

    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            paths.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "-h" || arg == "--help") {
            std::fputs(kUsage, stdout);
            std::fputs(kHelp, stdout);
            return kExitOk;
        } else if (arg == "-V" || arg == "--version") {
            std::puts("Pelmorin Version 1.0");
            return kExitOk;
        } else if (arg == "-f" || arg == "--format" || arg.rfind("--format=", 0) == 0 || arg.rfind("-f", 0) == 0) {
            std::string value;
            if (arg.rfind("--format=", 0) == 0)
                value = arg.substr(9);
            else if (arg != "-f" && arg != "--format" && arg.rfind("--", 0) != 0)
                value = arg.substr(2);
            else if (arg == "-f" || arg == "--format") {
                if (i + 1 >= argc)
                    return UsageError("option needs a value: --format 16|18");
                value = argv[++i];
            } else
                return UsageError(("unknown option: " + arg).c_str());
            if (!ParseFormat(value, format))
                return UsageError(("format must be 16 or 18, not '" + value + "'").c_str());
        } else {
            return UsageError(("unknown option: " + arg).c_str());
        }
    }
    if (paths.size() != 2)
        return UsageError(paths.size() < 2 ? "SOURCE and TARGET are needed" : "too many arguments");

    try {
        Outcome outcome = ConvertInMemory(paths[0].c_str(), WriterFor(format, paths[1].c_str()));
        if (outcome == Outcome::Success)
            return kExitOk;
        std::fprintf(stderr, "%s\n", OutcomeMessage(outcome).GetString());
    } catch (const CFileException& error) {
        std::fprintf(stderr, "%s\n", error.GetErrorMessage().GetString());
    }
    return kExitRefused;
}
