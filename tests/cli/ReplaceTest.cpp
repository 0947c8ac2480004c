// pelmorin-cli replaces each file it writes whole or not at all: a full disk or a killed run leaves
// the old file, never half a new one; devices, FIFOs, standard output and links still work.
#include "Oracle.h"
#include "Process.h"
#include "Scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <csignal>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#endif

namespace {
using namespace fixtures;
using Args = std::vector<std::string>;
using oracle::Bytes;

const Bytes kOld = {'o', 'l', 'd', '\n'};

// The scene's entries that are a temporary file of ours: ".NAME.XXXXXX.tmp".
std::vector<std::string> Temporaries(const std::string& folder)
{
    std::vector<std::string> found;
    for (const std::string& name : FolderEntries(folder))
        if (name.size() > 12 && name.front() == '.' && name.compare(name.size() - 4, 4, ".tmp") == 0)
            found.push_back(name);
    return found;
}

#ifndef _WIN32

// How a child run is set up beyond RunProcess's: a limit on the size of files it may write (with
// SIGXFSZ ignored, so a write past it fails with EFBIG as on a full disk), and, when the tests run
// as root, another user's rights, so that permissions apply to it.
struct Child {
    rlim_t fileSizeLimit = RLIM_INFINITY;
    bool asNobody = false;
    int stdoutFd = -1;   // where its standard output goes; -1: /dev/null
    std::string program; // empty: CliPath()
};

constexpr uid_t kNobody = 65534;

pid_t Spawn(const Args& args, const std::string& workDir, const Child& how, const std::string& errPath)
{
    const std::string program = how.program.empty() ? CliPath() : how.program;
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    // The child: only async-signal-safe calls from here on.
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int out = how.stdoutFd >= 0 ? how.stdoutFd : open("/dev/null", O_WRONLY);
    if (err < 0 || out < 0 || dup2(err, 2) < 0 || dup2(out, 1) < 0 || chdir(workDir.c_str()) != 0)
        _exit(126);
    signal(SIGXFSZ, SIG_IGN);
    const struct rlimit limit{how.fileSizeLimit, how.fileSizeLimit};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
        _exit(126);
    if (how.asNobody && getuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0))
        _exit(126);
    execv(program.c_str(), argv.data());
    _exit(127);
}

struct Ended {
    int status = 0;
    std::string err;
};

Ended RunCliAs(const Scene& scene, const Args& args, const Child& how = Child())
{
    TempDir logs;
    const std::string errPath = logs.File("stderr");
    const pid_t pid = Spawn(args, scene.Folder(), how, errPath);
    Ended ended;
    while (waitpid(pid, &ended.status, 0) < 0 && errno == EINTR) {
    }
    ended.err = ReadText(errPath);
    return ended;
}

int ExitCode(const Ended& ended)
{
    return WIFEXITED(ended.status) ? WEXITSTATUS(ended.status) : -1;
}

// A small file system of its own for the scene (root only, as CI runs); unmounted when it goes.
class SmallFileSystem {
public:
    SmallFileSystem(const std::string& folder, const char* size) : m_folder(folder)
    {
        const std::string options = std::string("size=") + size + ",mode=0777";
        m_mounted = geteuid() == 0 && mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallFileSystem()
    {
        if (m_mounted)
            umount2(m_folder.c_str(), MNT_DETACH);
    }
    bool Mounted() const { return m_mounted; }

private:
    std::string m_folder;
    bool m_mounted = false;
};

// ---- a full disk ----------------------------------------------------------------------------

// Each row writes files too large for the room left; every one of them stays as it was.
struct FullDiskRow {
    const char* what;
    Args args;
    std::vector<std::string> kept; // files there before, each holding kOld
};

std::vector<FullDiskRow> FullDiskRows()
{
    const Args card = {"--test-card", "--size", "512x512", "-f", "argb8888"};
    const auto with = [&card](Args more) {
        Args args = card;
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    return {
        {"raw target", with({"card.raw"}), {"card.raw"}},
        {"C array", with({"--c-array", "card.c"}), {"card.c"}},
        // The header is written whole first; the target's failure must take it back too.
        {"C array and header", with({"--c-array", "--c-header", "card.h", "card.c"}), {"card.h", "card.c"}},
        {"target, preview and depfile", with({"--preview", "card.png", "--depfile", "card.d", "card.raw"}),
         {"card.raw", "card.png", "card.d"}},
        // A small target whose preview is the file that does not fit.
        {"preview", {"--test-card", "--size", "16x16", "--preview", "card.png", "--preview-scale", "32", "card.raw"},
         {"card.raw", "card.png"}},
    };
}

void ExpectAllKept(const Scene& scene, const FullDiskRow& row, const Ended& ended)
{
    EXPECT_EQ(ExitCode(ended), 1) << ended.err;
    EXPECT_NE(ended.err.find("pelmorin-cli: "), std::string::npos) << ended.err;
    for (const std::string& name : row.kept)
        EXPECT_TRUE(scene.Read(name) == kOld) << name << " was changed";
    EXPECT_EQ(Temporaries(scene.Folder()), std::vector<std::string>());
}

TEST(WholeOrNothing, AFileSizeLimitLeavesEveryOldFileAsItWas)
{
    for (const FullDiskRow& row : FullDiskRows()) {
        SCOPED_TRACE(row.what);
        Scene scene;
        for (const std::string& name : row.kept)
            ASSERT_TRUE(scene.Write(name, kOld));
        Child limited;
        limited.fileSizeLimit = 4096; // each file of every row is larger than this
        const Ended ended = RunCliAs(scene, row.args, limited);
        ExpectAllKept(scene, row, ended);
        EXPECT_NE(ended.err.find("the disk is full"), std::string::npos) << ended.err;
    }
}

TEST(WholeOrNothing, AFullFileSystemLeavesEveryOldFileAsItWas)
{
    for (const FullDiskRow& row : FullDiskRows()) {
        SCOPED_TRACE(row.what);
        Scene scene;
        SmallFileSystem small(scene.Folder(), "16k"); // four pages of tmpfs
        if (!small.Mounted())
            GTEST_SKIP() << "mounting a tmpfs needs root";
        for (const std::string& name : row.kept)
            ASSERT_TRUE(scene.Write(name, kOld));
        const Ended ended = RunCliAs(scene, row.args);
        ExpectAllKept(scene, row, ended);
    }
}

// A batch replaces each target on its own: those that fit are new, the rest as they were.
TEST(WholeOrNothing, ABatchOnAFullFileSystemReplacesEachTargetOnItsOwn)
{
    Scene scene;
    std::vector<std::string> sources;
    for (int i = 0; i < 6; ++i) {
        sources.push_back("s" + std::to_string(i) + ".png");
        ASSERT_TRUE(WritePng(scene.Path(sources.back()), DistinctColours(120, 32)));
    }
    const Bytes expected = oracle::ExpectedRaw(DistinctColours(120, 32), PixelFormat::Rgb565);
    const std::string out = scene.Path("out");
    ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
    // Room for the old targets and about two new ones (7,680 bytes each, in 4 KiB pages).
    SmallFileSystem small(out, "48k");
    if (!small.Mounted())
        GTEST_SKIP() << "mounting a tmpfs needs root";
    for (const std::string& source : sources)
        ASSERT_TRUE(WriteBytes(out + "/" + source.substr(0, 2) + ".raw", kOld));
    Args args = {"--out-dir", "out"};
    args.insert(args.end(), sources.begin(), sources.end());
    const Ended ended = RunCliAs(scene, args);

    EXPECT_EQ(ExitCode(ended), 1) << ended.err;
    std::size_t replaced = 0, kept = 0;
    for (const std::string& source : sources) {
        const Bytes target = ReadBytes(out + "/" + source.substr(0, 2) + ".raw");
        if (target == expected) {
            ++replaced;
        } else if (target == kOld)
            {
            ++kept;
            EXPECT_NE(ended.err.find(source + ": "), std::string::npos) << ended.err;
        } else {
            ADD_FAILURE() << source << "'s target is neither the old file nor the new one";
        }
    }
    EXPECT_GT(replaced, 0u);
    EXPECT_GT(kept, 0u);
    EXPECT_EQ(Temporaries(out), std::vector<std::string>());
}

// ---- a killed run ---------------------------------------------------------------------------

// Waits until the run is writing a temporary file of at least `bytes`; its name, or empty when
// the run ended first.
std::string WaitForTemporary(const Scene& scene, pid_t pid, off_t bytes)
{
    for (;;) {
        for (const std::string& name : Temporaries(scene.Folder())) {
            struct stat info {};
            if (stat(scene.Path(name).c_str(), &info) == 0 && info.st_size >= bytes)
                return name;
        }
        if (waitpid(pid, nullptr, WNOHANG) != 0)
            return std::string();
        std::this_thread::yield();
    }
}

TEST(WholeOrNothing, AKilledRunLeavesTheOldTarget)
{
    struct Row {
        int signal;
        bool temporaryRemoved; // SIGKILL cannot be caught: its temporary file stays, plainly ours
    };
    const Row rows[] = {{SIGINT, true}, {SIGTERM, true}, {SIGHUP, true}, {SIGKILL, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(strsignal(row.signal));
        Scene scene;
        ASSERT_TRUE(scene.Write("card.c", kOld));
        TempDir logs;
        // About 400 MB of C text: the run is still writing when the signal comes.
        const pid_t pid = Spawn({"--test-card", "--size", "4096x4096", "-f", "argb8888", "--c-array", "card.c"},
                                scene.Folder(), Child(), logs.File("stderr"));
        const std::string temporary = WaitForTemporary(scene, pid, 1 << 20);
        ASSERT_FALSE(temporary.empty()) << "the run ended before writing much: " << ReadText(logs.File("stderr"));
        EXPECT_EQ(temporary.rfind(".card.c.", 0), 0u) << temporary;
        ASSERT_EQ(kill(pid, row.signal), 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // The shell sees death by that signal, as without the clean-up.
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), row.signal);
        EXPECT_EQ(scene.Read("card.c"), kOld);
        EXPECT_EQ(Temporaries(scene.Folder()),
                  row.temporaryRemoved ? std::vector<std::string>() : std::vector<std::string>{temporary});
    }
}

// ---- what is written in place, and what keeps its nature --------------------------------------

TEST(WholeOrNothing, DevicesFifosStandardOutputAndLinksStillWork)
{
    Scene scene;
    ASSERT_TRUE(WritePng(scene.Path("in.png"), DistinctColours(120, 32)));
    const Bytes expected = oracle::ExpectedRaw(DistinctColours(120, 32), PixelFormat::Rgb565);

    // A device: written in place, no temporary file beside it.
    EXPECT_EQ(ExitCode(RunCliAs(scene, {"in.png", "/dev/null"})), 0);

    // Standard output.
    {
        TempDir logs;
        const int out = open(logs.File("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        Child toFile;
        toFile.stdoutFd = out;
        EXPECT_EQ(ExitCode(RunCliAs(scene, {"in.png", "-"}, toFile)), 0);
        close(out);
        EXPECT_EQ(ReadBytes(logs.File("out")), expected);
    }

    // A FIFO is opened once: a reader such as cat stops at the first close. The closes are
    // counted, so that a second open is seen every time rather than in one run in thirty.
    {
        const std::string fifo = scene.Path("pipe");
        ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
        const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        // Opens are watched too: inotify merges two like events in a row into one.
        ASSERT_GE(inotify_add_watch(watch, fifo.c_str(), IN_OPEN | IN_CLOSE_WRITE), 0);
        Bytes received;
        std::thread reader([&] {
            const int fd = open(fifo.c_str(), O_RDONLY);
            std::uint8_t chunk[4096];
            for (ssize_t got; fd >= 0 && (got = read(fd, chunk, sizeof chunk)) > 0;)
                received.insert(received.end(), chunk, chunk + got);
            if (fd >= 0)
                close(fd);
        });
        EXPECT_EQ(ExitCode(RunCliAs(scene, {"in.png", "pipe"})), 0);
        reader.join();
        EXPECT_EQ(received, expected);
        int closes = 0;
        alignas(inotify_event) char events[4096];
        for (ssize_t got; (got = read(watch, events, sizeof events)) > 0;)
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                closes += (event->mask & IN_CLOSE_WRITE) != 0;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        close(watch);
        EXPECT_EQ(closes, 1) << "the FIFO was opened for writing more than once";
    }

    // A symbolic link stays a link; the file it points to, in another folder, is replaced, and
    // its temporary file was made there, so the rename stayed on one file system.
    {
        Scene elsewhere;
        ASSERT_TRUE(elsewhere.Write("real.raw", kOld));
        ASSERT_EQ(symlink(elsewhere.Path("real.raw").c_str(), scene.Path("link.raw").c_str()), 0);
        EXPECT_EQ(ExitCode(RunCliAs(scene, {"in.png", "link.raw"})), 0);
        struct stat info {};
        ASSERT_EQ(lstat(scene.Path("link.raw").c_str(), &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode));
        EXPECT_EQ(elsewhere.Read("real.raw"), expected);
        EXPECT_EQ(elsewhere.Entries(), std::vector<std::string>{"real.raw"});
    }
    EXPECT_EQ(Temporaries(scene.Folder()), std::vector<std::string>());
}

TEST(WholeOrNothing, PermissionsAreKeptAndRespected)
{
    Scene scene;
    ASSERT_TRUE(WritePng(scene.Path("in.png"), DistinctColours(120, 32)));
    const Bytes expected = oracle::ExpectedRaw(DistinctColours(120, 32), PixelFormat::Rgb565);
    const auto mode = [&scene](const std::string& name) {
        struct stat info {};
        return stat(scene.Path(name).c_str(), &info) == 0 ? info.st_mode & 07777 : 0u;
    };

    // An existing target keeps its bits; a new one gets 0666 less the umask.
    ASSERT_TRUE(scene.Write("private.raw", kOld));
    ASSERT_EQ(chmod(scene.Path("private.raw").c_str(), 0600), 0);
    ASSERT_TRUE(scene.Write("shared.raw", kOld));
    ASSERT_EQ(chmod(scene.Path("shared.raw").c_str(), 0664), 0);
    for (const char* name : {"private.raw", "shared.raw", "new.raw"})
        EXPECT_EQ(ExitCode(RunCliAs(scene, {"in.png", name})), 0) << name;
    EXPECT_EQ(mode("private.raw"), 0600u);
    EXPECT_EQ(mode("shared.raw"), 0664u);
    const mode_t umaskNow = umask(0);
    umask(umaskNow);
    EXPECT_EQ(mode("new.raw"), 0666u & ~umaskNow);
    EXPECT_EQ(scene.Read("private.raw"), expected);

    // Under another user's rights when run as root, so that the modes apply.
    const bool root = geteuid() == 0;
    const auto giveAway = [&](const std::string& name) {
        return !root || chown(scene.Path(name).c_str(), kNobody, kNobody) == 0;
    };
    ASSERT_EQ(chmod(scene.Folder().c_str(), 0755), 0); // the folder: others may enter, not write
    ASSERT_TRUE(scene.Write("readonly.raw", kOld));
    ASSERT_EQ(chmod(scene.Path("readonly.raw").c_str(), 0444), 0);
    ASSERT_TRUE(giveAway("readonly.raw"));
    ASSERT_TRUE(scene.Write("writable.raw", kOld));
    ASSERT_TRUE(giveAway("writable.raw"));
    ASSERT_EQ(chmod(scene.Path("writable.raw").c_str(), 0644), 0);
    // The tool itself, where another user can run it: the build may lie in a folder closed to
    // them (/root). A copy runs from anywhere: it needs no library but the system's.
    TempDir tools;
    Child other;
    other.asNobody = true;
    other.program = tools.File("pelmorin-cli");
    ASSERT_TRUE(WriteBytes(other.program, ReadBytes(CliPath())));
    ASSERT_EQ(chmod(other.program.c_str(), 0755), 0);
    ASSERT_EQ(chmod(tools.Path().c_str(), 0755), 0);
    if (!root) {
        ASSERT_EQ(chmod(scene.Folder().c_str(), 0555), 0);
    }

    // A file the user may not write is refused, not replaced through the folder's rights.
    const Ended refused = RunCliAs(scene, {"in.png", "readonly.raw"}, other);
    EXPECT_EQ(ExitCode(refused), 1);
    EXPECT_NE(refused.err.find("readonly.raw: Unable to create target file! (Permission denied)"), std::string::npos)
        << refused.err;
    EXPECT_EQ(scene.Read("readonly.raw"), kOld);
    // A folder closed to the user, its file open to them: written in place, as before.
    EXPECT_EQ(ExitCode(RunCliAs(scene, {"in.png", "writable.raw"}, other)), 0);
    EXPECT_EQ(scene.Read("writable.raw"), expected);
    ASSERT_EQ(chmod(scene.Folder().c_str(), 0755), 0);
    EXPECT_EQ(Temporaries(scene.Folder()), std::vector<std::string>());
}

#else // _WIN32

// A target another program holds without sharing cannot be replaced: the old content stays, and
// the message says why.
TEST(WholeOrNothing, ATargetHeldOpenIsLeftAsItWasWithTheReason)
{
    Scene scene;
    ASSERT_TRUE(WritePng(scene.Path("in.png"), DistinctColours(120, 32)));
    ASSERT_TRUE(scene.Write("held.raw", kOld));
    HANDLE held = CreateFileA(scene.Path("held.raw").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const ProcessResult result = RunCli(scene, {"in.png", "held.raw"});
    CloseHandle(held);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("held.raw: Unable to create target file! ("), std::string::npos) << result.err;
    // The system's own words for a sharing violation.
    char words[512] = {};
    ASSERT_NE(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             ERROR_SHARING_VIOLATION, 0, words, sizeof words, nullptr), 0u);
    std::string reason(words);
    reason = reason.substr(0, reason.find_first_of(".\r\n"));
    EXPECT_NE(result.err.find("(" + reason), std::string::npos) << result.err;
    EXPECT_EQ(scene.Read("held.raw"), kOld);
    EXPECT_EQ(Temporaries(scene.Folder()), std::vector<std::string>());

    // Free again, it is replaced, and nothing is left beside it.
    const ProcessResult again = RunCli(scene, {"in.png", "held.raw"});
    ExpectSilentSuccess(again);
    EXPECT_EQ(scene.Read("held.raw"), oracle::ExpectedRaw(DistinctColours(120, 32), PixelFormat::Rgb565));
    EXPECT_EQ(scene.Entries(), (std::vector<std::string>{"held.raw", "in.png"}));
}

#endif
} // namespace
