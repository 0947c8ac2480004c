// Process spawning for the command-line tests: CreateProcess on Windows, fork and exec elsewhere.
#include "Process.h"

#include "Fixtures.h"
#include "Scene.h"

#include <cerrno>
#include <memory>
#include <stdexcept>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using fixtures::ReadText;

namespace {
// Takes the path of the running executable and cuts it at the last separator, so /build/tests/run
// gives /build/tests, with no separator at the end.
std::string FolderOfThisProgram()
{
#ifdef _WIN32
    wchar_t path[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
    // Three bytes for each UTF-16 unit of path is the most UTF-8 needs: a surrogate pair takes
    // four bytes for its two units.
    char self[MAX_PATH * 12];
    const int size = WideCharToMultiByte(CP_UTF8, 0, path, static_cast<int>(length), self, sizeof self, nullptr, nullptr);
    const std::string utf8(self, static_cast<std::size_t>(size > 0 ? size : 0));
    return utf8.substr(0, utf8.find_last_of("\\/"));
#else
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0)
        throw std::runtime_error("cannot find the test program's own path");
    // readlink writes no terminating null, so the string is built from the returned length.
    std::string self(path, static_cast<std::size_t>(length));
    return self.substr(0, self.rfind('/'));
#endif
}

#ifdef _WIN32
// One argument quoted so that the C runtime's parsing gives it back unchanged: backslashes are
// literal except before a quote, where they and the quote are escaped.
std::string QuoteArgument(const std::string& arg)
{
    // An empty argument has to go on to the quoting below, since without quotes it would vanish
    // from the command line.
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos)
        return arg;
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // The run of backslashes is held back until the next character decides its meaning. Before
        // a quote it is doubled and one more escapes the quote, so a\"b gets three backslashes
        // before its quote; before anything else, as in C:\my dir, it is written as it was.
        quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, '\\');
    return quoted + "\"";
}

std::wstring Wide(const std::string& utf8)
{
    // UTF-8 text never has more UTF-16 units than bytes, so this is room enough; resize then cuts
    // it to the converted length, which is 0 for empty text or a failed conversion.
    std::wstring wide(utf8.size() + 1, L'\0');
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0],
                                           static_cast<int>(wide.size()));
    wide.resize(static_cast<std::size_t>(length > 0 ? length : 0));
    return wide;
}

HANDLE OpenForChild(const std::string& path, bool write)
{
    // The TRUE makes the handle inheritable; the child gets it because CreateProcessW is also told
    // to pass handles on.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    return CreateFileA(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       &inherit, write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}
#else
// argv for execv, made before fork so the child only calls async-signal-safe functions.
std::vector<char*> ArgVector(const std::string& program, const std::vector<std::string>& args)
{
    // The pointers lead into program and args themselves, so both must outlive the vector and stay
    // unchanged until execv.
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

namespace {
// A child started with its output going to files, not yet waited for.
struct Started {
    // Declared first because the paths below are initialised from it. Holding it by pointer lets a
    // Started move, as into RunTogether's vector, while the TempDir stays where it is.
    std::unique_ptr<fixtures::TempDir> capture = std::make_unique<fixtures::TempDir>();
    std::string outPath = capture->File("stdout.txt"), errPath = capture->File("stderr.txt");
    std::string inPath = capture->File("stdin.bin");
#ifdef _WIN32
    // Finish closes this handle after waiting, so a Started goes through Finish once.
    HANDLE process = nullptr;
#else
    pid_t child = -1;
#endif
};

// Returns as soon as the child is started. As its streams are files and not pipes, nobody has to
// feed or drain them meanwhile, which lets RunTogether start several children before it waits for
// the first.
Started Start(const std::string& program, const std::vector<std::string>& args, const std::string& workDir,
              const std::string& input = std::string())
{
    Started started;
    // Done for empty input too, because the child's side opens this file for reading and does not
    // create it.
    if (!fixtures::WriteBytes(started.inPath, std::vector<std::uint8_t>(input.begin(), input.end())))
        throw std::runtime_error("cannot write the standard input file");
#ifdef _WIN32
    std::string commandLine = QuoteArgument(program);
    for (const std::string& arg : args)
        commandLine += " " + QuoteArgument(arg);
    // A named, writable buffer, because CreateProcessW may modify the command line it is given.
    std::wstring wideLine = Wide(commandLine);
    HANDLE in = OpenForChild(started.inPath, false);
    HANDLE out = OpenForChild(started.outPath, true);
    HANDLE err = OpenForChild(started.errPath, true);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process = {};
    // Under wine, starting a process has been seen to fail once in a few hundred on a loaded
    // machine, the program untouched: that is no answer of the tool's, so it is tried again.
    BOOL ok = FALSE;
    DWORD error = 0;
    for (int attempt = 0; attempt < 3 && !ok; ++attempt) {
        if (attempt > 0)
            Sleep(200);
        ok = CreateProcessW(Wide(program).c_str(), &wideLine[0], nullptr, nullptr, TRUE, 0, nullptr,
                            Wide(workDir).c_str(), &startup, &process);
        // Read at once, before Sleep or CloseHandle can change the thread's last error.
        error = ok ? 0 : GetLastError();
    }
    // The child has its own inherited copies, so the parent's are closed whether or not the start
    // succeeded.
    CloseHandle(in);
    CloseHandle(out);
    CloseHandle(err);
    if (!ok)
        throw std::runtime_error("cannot start " + program + " (error " + std::to_string(error) + ")");
    CloseHandle(process.hThread);
    started.process = process.hProcess;
#else
    std::vector<char*> argv = ArgVector(program, args);
    started.child = fork();
    if (started.child < 0)
        throw std::runtime_error("fork failed");
    if (started.child == 0) {
        const int in = open(started.inPath.c_str(), O_RDONLY);
        const int out = open(started.outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(started.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The capture files are opened before chdir, so their paths are resolved in the parent's
        // folder, whereas a relative program path is resolved in workDir.
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0
            || chdir(workDir.c_str()) != 0)
            _exit(127);
        execv(program.c_str(), argv.data());
        // Reached when execv fails, as it does not return otherwise. The caller sees this as exit
        // code 127, not as an exception; _exit skips the exit handlers and stream buffers copied
        // from the test program.
        _exit(127);
    }
#endif
    return started;
}

ProcessResult Finish(Started& started)
{
    ProcessResult result;
#ifdef _WIN32
    WaitForSingleObject(started.process, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(started.process, &code);
    CloseHandle(started.process);
    result.exitCode = static_cast<int>(code);
#else
    int status = 0;
    while (waitpid(started.child, &status, 0) < 0 && errno == EINTR) {
    }
    // Death by a signal is reported as a shell does it: SIGKILL, number 9, gives 137.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
#endif
    result.out = ReadText(started.outPath);
    result.err = ReadText(started.errPath);
    // Copied before the line ends are changed below, so binary output keeps its CR LF pairs.
    result.outBytes = result.out;
#ifdef _WIN32
    // The C runtime writes text streams with CR LF line ends.
    for (std::string* text : {&result.out, &result.err})
        for (std::size_t at = text->find("\r\n"); at != std::string::npos; at = text->find("\r\n", at))
            text->erase(at, 1);
#endif
    return result;
}
} // namespace

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args, const std::string& workDir,
                         const std::string& input)
{
    Started started = Start(program, args, workDir, input);
    return Finish(started);
}

ProcessResult RunCli(const fixtures::Scene& scene, const std::vector<std::string>& args, const std::vector<std::uint8_t>& input)
{
    return RunProcess(CliPath(), args, scene.Folder(), std::string(input.begin(), input.end()));
}

std::vector<ProcessResult> RunTogether(const std::string& program, const std::vector<std::vector<std::string>>& argLists,
                                       const std::string& workDir)
{
    std::vector<Started> running;
    for (const std::vector<std::string>& args : argLists)
        running.push_back(Start(program, args, workDir));
    std::vector<ProcessResult> results;
    // Waits in the order of argLists, whichever child ends first, so results[i] belongs to
    // argLists[i].
    for (Started& started : running)
        results.push_back(Finish(started));
    return results;
}

bool TerminalAvailable()
{
#ifdef _WIN32
    return false;
#else
    // O_NOCTTY keeps the terminal from becoming the test program's controlling terminal.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0)
        return false;
    close(master);
    return true;
#endif
}

// The parent reads the master side into err while the child holds the other side. Line ends are
// left as the terminal gives them, by default CR LF for each newline written, and outBytes stays
// empty.
ProcessResult RunWithTerminal(const std::string& program, const std::vector<std::string>& args, const std::string& workDir,
                              bool outputToo)
{
    ProcessResult result;
#ifdef _WIN32
    (void)program, (void)args, (void)workDir, (void)outputToo;
    throw std::runtime_error("no pseudo-terminals here");
#else
    fixtures::TempDir capture;
    const std::string outPath = capture.File("stdout.txt");
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    // Both calls must succeed before the child can open the terminal by its name.
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        throw std::runtime_error("no pseudo-terminal");
    const std::string terminal = ptsname(master);
    std::vector<char*> argv = ArgVector(program, args);
    const pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        // In a new session the child has no controlling terminal, so on Linux the terminal opened
        // below becomes it.
        setsid();
        const int in = open("/dev/null", O_RDONLY);
        const int err = open(terminal.c_str(), O_RDWR);
        // With outputToo both streams share one descriptor and arrive mixed in err, in the order
        // written.
        const int out = outputToo ? err : open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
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
    // Closed after the loop, since closing the master earlier would hang up the terminal under the
    // running child.
    close(master);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = ReadText(outPath);
#endif
    return result;
}
