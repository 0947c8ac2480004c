// Process spawning for the command-line tests: CreateProcess on Windows, fork and exec elsewhere.
#include "Process.h"

#include "CliHelpers.h"
#include "Fixtures.h"

#include <cerrno>
#include <stdexcept>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using clitest::ReadText;

namespace {
std::string FolderOfThisProgram()
{
#ifdef _WIN32
    char path[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string self(path, length);
    return self.substr(0, self.find_last_of("\\/"));
#else
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0)
        throw std::runtime_error("cannot find the test program's own path");
    std::string self(path, static_cast<std::size_t>(length));
    return self.substr(0, self.rfind('/'));
#endif
}

#ifdef _WIN32
// One argument quoted so that the C runtime's parsing gives it back unchanged: backslashes are
// literal except before a quote, where they and the quote are escaped.
std::string QuoteArgument(const std::string& arg)
{
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos)
        return arg;
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, '\\');
    return quoted + "\"";
}

HANDLE OpenForChild(const std::string& path, bool write)
{
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    return CreateFileA(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       &inherit, write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}
#else
// argv for execv, made before fork so the child only calls async-signal-safe functions.
std::vector<char*> ArgVector(const std::string& program, const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    return argv;
}
#endif
} // namespace

std::string CliPath()
{
#ifdef _WIN32
    return FolderOfThisProgram() + "\\pelmorin-cli.exe";
#else
    return FolderOfThisProgram() + "/pelmorin-cli";
#endif
}

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args, const std::string& workDir,
                         const std::string& input)
{
    fixtures::TempDir capture;
    const std::string outPath = capture.File("stdout.txt"), errPath = capture.File("stderr.txt");
    const std::string inPath = capture.File("stdin.bin");
    if (!fixtures::WriteBytes(inPath, std::vector<std::uint8_t>(input.begin(), input.end())))
        throw std::runtime_error("cannot write the standard input file");
    ProcessResult result;
#ifdef _WIN32
    std::string commandLine = QuoteArgument(program);
    for (const std::string& arg : args)
        commandLine += " " + QuoteArgument(arg);
    HANDLE in = OpenForChild(inPath, false);
    HANDLE out = OpenForChild(outPath, true);
    HANDLE err = OpenForChild(errPath, true);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process = {};
    const BOOL started = CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr,
                                        workDir.c_str(), &startup, &process);
    CloseHandle(in);
    CloseHandle(out);
    CloseHandle(err);
    if (!started)
        throw std::runtime_error("cannot start " + program);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    result.exitCode = static_cast<int>(code);
#else
    std::vector<char*> argv = ArgVector(program, args);
    const pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        const int in = open(inPath.c_str(), O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0
            || chdir(workDir.c_str()) != 0)
            _exit(127);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
#endif
    result.out = ReadText(outPath);
    result.err = ReadText(errPath);
    result.outBytes = result.out;
#ifdef _WIN32
    // The C runtime writes text streams with CR LF line ends.
    for (std::string* text : {&result.out, &result.err})
        for (std::size_t at = text->find("\r\n"); at != std::string::npos; at = text->find("\r\n", at))
            text->erase(at, 1);
#endif
    return result;
}

bool TerminalAvailable()
{
#ifdef _WIN32
    return false;
#else
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0)
        return false;
    close(master);
    return true;
#endif
}

ProcessResult RunWithTerminal(const std::string& program, const std::vector<std::string>& args, const std::string& workDir)
{
    ProcessResult result;
#ifdef _WIN32
    (void)program, (void)args, (void)workDir;
    throw std::runtime_error("no pseudo-terminals here");
#else
    fixtures::TempDir capture;
    const std::string outPath = capture.File("stdout.txt");
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        throw std::runtime_error("no pseudo-terminal");
    const std::string terminal = ptsname(master);
    std::vector<char*> argv = ArgVector(program, args);
    const pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        setsid();
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(terminal.c_str(), O_RDWR);
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0
            || chdir(workDir.c_str()) != 0)
            _exit(127);
        close(master);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    // Read while the child runs, so a full terminal buffer never blocks it; EIO once it has gone.
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(master, buffer, sizeof buffer);
        if (got > 0)
            result.err.append(buffer, static_cast<std::size_t>(got));
        else if (got < 0 && errno == EINTR)
            continue;
        else
            break;
    }
    close(master);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = ReadText(outPath);
#endif
    return result;
}
