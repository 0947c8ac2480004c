// pelmorin-cli among other programs' files: sources another program reads meanwhile, several runs
// on one source at once, and file names in scripts no single 8-bit code page holds.
#include "Oracle.h"
#include "Process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {
using namespace fixtures;
using namespace oracle;
using Args = std::vector<std::string>;
namespace fs = std::filesystem;

// Holds a file open as an editor or a build tool reading it does: others may read it meanwhile,
// nobody may write it. With exclusive, nobody may open it at all.
class HeldOpen {
public:
    explicit HeldOpen(const fs::path& path, bool exclusive = false)
    {
#ifdef _WIN32
        m_handle = CreateFileW(path.wstring().c_str(), GENERIC_READ, exclusive ? 0 : FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
#else
        (void)exclusive; // POSIX has no share modes between processes
        m_fd = open(path.c_str(), O_RDONLY);
#endif
    }
    ~HeldOpen()
    {
#ifdef _WIN32
        if (m_handle != INVALID_HANDLE_VALUE)
            CloseHandle(m_handle);
#else
        if (m_fd >= 0)
            close(m_fd);
#endif
    }
    HeldOpen(const HeldOpen&) = delete;
    HeldOpen& operator=(const HeldOpen&) = delete;

    bool IsOpen() const
    {
#ifdef _WIN32
        return m_handle != INVALID_HANDLE_VALUE;
#else
        return m_fd >= 0;
#endif
    }

private:
#ifdef _WIN32
    HANDLE m_handle = INVALID_HANDLE_VALUE;
#else
    int m_fd = -1;
#endif
};

// A file's bytes, by a path of any name.
Bytes ReadPath(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}


// ---- sources other programs read ------------------------------------------------------------

TEST(SharedSource, ConvertsWhileAnotherProgramReadsIt)
{
    TempDir dir;
    const std::string work = dir.Path().string();
    const RgbImage picture = DistinctColours(120, 32);
    ASSERT_TRUE(WritePng(dir.File("logo.png"), picture));
    ASSERT_TRUE(WriteBytes(dir.File("old.raw"), ExpectedRaw(picture, PixelFormat::Rgb565, ByteOrder::Big)));
    HeldOpen png(dir.File("logo.png")), raw(dir.File("old.raw"));
    ASSERT_TRUE(png.IsOpen() && raw.IsOpen());

    struct Row {
        Args args;
        const char* target;
        Bytes expected;
    };
    const Row rows[] = {
        {{"logo.png", "plain.raw"}, "plain.raw", ExpectedRaw(picture, PixelFormat::Rgb565)},
        {{"-f", "18", "--big-endian", "logo.png", "options.raw"}, "options.raw",
         ExpectedRaw(picture, PixelFormat::Rgb666, ByteOrder::Big)},
        {{"--out-dir", "out", "logo.png"}, "out/logo.raw", ExpectedRaw(picture, PixelFormat::Rgb565)},
        {{"--from-raw", "--big-endian", "old.raw", "copy.raw"}, "copy.raw",
         ExpectedRaw(picture, PixelFormat::Rgb565, ByteOrder::Big)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.args));
        ExpectSilentSuccess(RunProcess(CliPath(), row.args, work));
        EXPECT_EQ(ReadBytes(dir.File(row.target)), row.expected);
    }
}

#ifdef _WIN32
// The other side of the share modes: a program that lets nobody else open the file is obeyed.
TEST(SharedSource, AProgramHoldingTheSourceExclusivelyGetsFileOpenError)
{
    TempDir dir;
    ASSERT_TRUE(WritePng(dir.File("logo.png"), DistinctColours(120, 32)));
    HeldOpen held(dir.File("logo.png"), true);
    ASSERT_TRUE(held.IsOpen());
    const ProcessResult result = RunProcess(CliPath(), {"logo.png", "target.raw"}, dir.Path().string());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err.rfind("pelmorin-cli: logo.png: File open error! (", 0), 0) << result.err;
    EXPECT_FALSE(fs::exists(dir.File("target.raw")));
}
#endif

// As `make -j` runs them: one source, several targets, all at once. The source is large enough
// that each run reads it for a while, so they overlap; half are refused for its size after
// reading all of it, the other half ask for that size.
TEST(SharedSource, RunsAtOnceOnOneSourceDoNotDisturbEachOther)
{
    TempDir dir;
    const RgbImage picture = Gradient(2048, 2048);
    ASSERT_TRUE(WritePng(dir.File("large.png"), picture));
    std::vector<Args> runs;
    for (int i = 0; i < 6; ++i)
        runs.push_back(i % 2 ? Args{"--size", "2048x2048", "large.png", "sized-" + std::to_string(i) + ".raw"}
                             : Args{"large.png", "refused-" + std::to_string(i) + ".raw"});
    const std::vector<ProcessResult> results = RunTogether(CliPath(), runs, dir.Path().string());
    const Bytes expected = ExpectedRaw(picture, PixelFormat::Rgb565);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(testing::PrintToString(runs[i]));
        if (i % 2) {
            ExpectSilentSuccess(results[i]);
            EXPECT_EQ(ReadBytes(dir.File(runs[i].back())), expected);
        } else {
            EXPECT_EQ(results[i].exitCode, 1);
            EXPECT_EQ(results[i].err, "pelmorin-cli: large.png: Wrong dimensions (not 32x120). (the image is 2048x2048)\n");
            EXPECT_FALSE(fs::exists(dir.File(runs[i].back())));
        }
    }
}

// ---- file names -----------------------------------------------------------------------------

// Sources, targets, folders and the current directory named in Cyrillic and in Japanese: on
// Windows no ANSI code page holds both.
TEST(FileNames, CyrillicAndJapaneseNamesWork)
{
    const RgbImage picture = DistinctColours(120, 32);
    for (const std::string name : {u8"логотип", u8"ロゴ画像"}) {
        SCOPED_TRACE(name);
        TempDir dir;
        const fs::path folder = dir.Path() / fs::u8path(name + u8" папка");
        ASSERT_TRUE(fs::create_directory(folder));
        ASSERT_TRUE(WritePng(dir.File("source.png"), picture));
        fs::rename(dir.File("source.png"), folder / fs::u8path(name + ".png"));
        const std::string source = (folder / fs::u8path(name + ".png")).u8string();

        // Full paths, from an ASCII current directory.
        ExpectSilentSuccess(RunProcess(CliPath(), {source, (folder / fs::u8path(name + ".raw")).u8string()},
                                       dir.Path().string()));
        EXPECT_EQ(ReadPath(folder / fs::u8path(name + ".raw")), ExpectedRaw(picture, PixelFormat::Rgb565));

        // Relative names in a current directory so named, through the pipeline's writers.
        const std::string here = folder.u8string();
        ExpectSilentSuccess(RunProcess(CliPath(), {"-f", "18", "--c-array", "--c-name", "logo", "--preview",
                                                   name + u8"-вид.png", name + ".png", name + ".c"},
                                       here));
        const Bytes array = ReadPath(folder / fs::u8path(name + ".c"));
        EXPECT_EQ(ParseCArray(std::string(array.begin(), array.end())),
                  WordsOf(ExpectedRaw(picture, PixelFormat::Rgb666), PixelFormat::Rgb666, ByteOrder::Little));
        EXPECT_FALSE(ReadPath(folder / fs::u8path(name + u8"-вид.png")).empty());

        // A batch into a folder so named; a refusal's line names the source as it was given.
        const ProcessResult batch =
            RunProcess(CliPath(), {"--out-dir", name + u8"-выход", name + ".png", u8"нет-" + name + ".png"}, here);
        EXPECT_EQ(batch.exitCode, 1);
        EXPECT_EQ(batch.err.rfind(u8"нет-" + name + ".png: File open error! (", 0), 0) << batch.err;
        EXPECT_EQ(ReadPath(folder / fs::u8path(name + u8"-выход") / fs::u8path(name + ".raw")),
                  ExpectedRaw(picture, PixelFormat::Rgb565));
    }
}

} // namespace
