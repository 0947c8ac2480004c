// The file layer: open modes, no sharing, reads and seeks at the edges, and the errors it throws.
#include "framework/File.h"
#include "framework/ReplacingFile.h"

#include "tests/support/Fixtures.h"
#include "tests/support/MemFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {
using namespace fixtures;
using Bytes = std::vector<std::uint8_t>;

// One CFile object takes all four refused opens in turn, so the closing IsOpen check shows that no
// failed Open leaves it half open.
TEST(CFile, OpenForReadingNeedsAnExistingFileAndNeverOpensADirectory)
{
    TempDir dir;
    CFile file;
    EXPECT_FALSE(file.Open(dir.File("missing.bin").c_str(), CFile::modeRead));
    EXPECT_FALSE(file.Open("", CFile::modeRead));
    EXPECT_FALSE(file.Open(dir.Path().string().c_str(), CFile::modeRead));
    EXPECT_FALSE(file.Open(dir.Path().string().c_str(), CFile::modeCreate | CFile::modeWrite));
    EXPECT_FALSE(file.IsOpen());
}

TEST(CFile, CreateTruncatesAnExistingFile)
{
    TempDir dir;
    std::string path = dir.File("target.bin");
    WriteBytes(path, Bytes(1000, 0xAA));
    {
        CFile file;
        ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeReadWrite));
        // The length is already 0 before anything is written, so it is the open that drops the
        // 1000 old bytes, not the write.
        EXPECT_EQ(file.GetLength(), 0u);
        file.Write("abc", 3);
    }
    EXPECT_EQ(ReadBytes(path), (Bytes{'a', 'b', 'c'}));
}

// `path` replaced by these bytes through a set of one file, as a job writes it.
bool WriteWholeFile(const std::string& path, const void* data, std::size_t size)
{
    // Write fills the new content through the callback, and Commit runs only if Write returned
    // true. A failure in either step comes back as false; the error code and the failed name are
    // dropped.
    ReplacedFiles files;
    long osError = 0;
    std::string failed;
    return files.Write(path, [&](CFile& file) {
        // With size 0 nothing is written, so data may be null; the set is still committed and
        // leaves an empty file.
        if (size != 0)
            file.Write(data, static_cast<unsigned>(size));
    }, osError) && files.Commit(failed, osError);
}

TEST(ReplacedFiles, LeaveExactlyTheBytesWhateverWasThere)
{
    TempDir dir;
    const Bytes bytes = {1, 2, 3, 4, 5, 6};
    // Nothing there, a longer file, a shorter one, one of the same length.
    const std::size_t before[] = {0, 1000, 2, bytes.size()};
    for (std::size_t i = 0; i < sizeof before / sizeof before[0]; ++i) {
        SCOPED_TRACE(before[i]);
        const std::string path = dir.File("out" + std::to_string(i) + ".bin");
        // A 0 in the table means no file at all, not an empty one.
        if (before[i] != 0)
            WriteBytes(path, Bytes(before[i], 0xEE));
        ASSERT_TRUE(WriteWholeFile(path, bytes.data(), bytes.size()));
        EXPECT_EQ(ReadBytes(path), bytes);
        ASSERT_TRUE(WriteWholeFile(path, nullptr, 0));
        EXPECT_TRUE(ReadBytes(path).empty());
    }
    // A missing parent directory and a target that is itself a directory must both be reported as
    // false, not thrown.
    EXPECT_FALSE(WriteWholeFile(dir.File("missing/out.bin"), bytes.data(), bytes.size()));
    EXPECT_FALSE(WriteWholeFile(dir.Path().string(), bytes.data(), bytes.size()));
}

TEST(CFile, ASecondOpenFailsWhileTheFileIsHeldAndWorksOnceReleased)
{
    TempDir dir;
    std::string path = dir.File("held.bin");
    WriteBytes(path, Bytes(10, 1));
    {
        CFile holder;
        ASSERT_TRUE(holder.Open(path.c_str(), CFile::modeRead));
        // None of these modes has shareDenyNone, so even a second reader is refused.
        const unsigned modes[] = {CFile::modeRead, CFile::modeCreate | CFile::modeWrite,
                                  CFile::modeCreate | CFile::modeReadWrite};
        for (unsigned mode : modes) {
            CFile second;
            EXPECT_FALSE(second.Open(path.c_str(), mode)) << "mode " << mode;
        }
        // A refused create must not have truncated the held file.
        EXPECT_EQ(holder.GetLength(), 10u);
        holder.Close();
        // This one is left open on purpose: the create after the scope can succeed only if its
        // destructor let the file go.
        CFile again;
        EXPECT_TRUE(again.Open(path.c_str(), CFile::modeRead));
    } // the destructor releases an open file too
    CFile afterDestructor;
    EXPECT_TRUE(afterDestructor.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
}

TEST(CFile, SharedReadsCoexistButNeverWithAnExclusiveHolder)
{
    TempDir dir;
    std::string path = dir.File("shared.bin");
    WriteBytes(path, Bytes(10, 1));
    const unsigned sharedRead = CFile::modeRead | CFile::shareDenyNone;
    {
        CFile first, second;
        ASSERT_TRUE(first.Open(path.c_str(), sharedRead));
        EXPECT_TRUE(second.Open(path.c_str(), sharedRead));
        // An exclusive open would deny the readers already there.
        CFile exclusive;
        EXPECT_FALSE(exclusive.Open(path.c_str(), CFile::modeRead));
        EXPECT_FALSE(exclusive.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
        // Still 10 bytes: the refused create just above did not truncate the file under its
        // readers.
        EXPECT_EQ(first.GetLength(), 10u);
    }
    {
        CFile exclusive;
        ASSERT_TRUE(exclusive.Open(path.c_str(), CFile::modeRead));
        CFile shared;
        // The flag on the newcomer does not help; the first holder opened without it and keeps
        // everyone else out.
        EXPECT_FALSE(shared.Open(path.c_str(), sharedRead));
        // shareDenyNone is for reading only: a write still asks for the file alone.
        exclusive.Close();
        CFile reader, writer;
        ASSERT_TRUE(reader.Open(path.c_str(), sharedRead));
        EXPECT_FALSE(writer.Open(path.c_str(), CFile::modeWrite | CFile::shareDenyNone));
    }
    CFile afterwards;
    EXPECT_TRUE(afterwards.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
}

TEST(CFile, ReadDeliversWhatIsLeftThenZeroAndSeeksFromEachOrigin)
{
    TempDir dir;
    std::string path = dir.File("data.bin");
    // Each byte equals its own offset, so a value read back tells where the read began.
    WriteBytes(path, Bytes{0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead));
    std::uint8_t buffer[16] = {};
    EXPECT_EQ(file.Read(buffer, 4), 4u);
    EXPECT_EQ(file.Seek(2, CFile::current), 6u);
    // From offset 6 only bytes 6 to 9 are left: 16 are asked for, 4 are delivered. The next read,
    // at the end, gives 0 and does not throw.
    EXPECT_EQ(file.Read(buffer, 16), 4u);
    EXPECT_EQ(buffer[0], 6);
    EXPECT_EQ(file.Read(buffer, 16), 0u);
    EXPECT_EQ(file.Seek(-3, CFile::end), 7u);
    EXPECT_EQ(file.Read(buffer, 1), 1u);
    EXPECT_EQ(buffer[0], 7);
    EXPECT_EQ(file.Seek(1, CFile::begin), 1u);
}

TEST(CFile, ErrorsThrowCFileExceptionNamingTheFile)
{
    TempDir dir;
    std::string path = dir.File("short.bin");
    WriteBytes(path, Bytes(100, 0));
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead));
    try {
        // 100 - 11520 lies before the first byte, so there is no valid position to return.
        file.Seek(-11520, CFile::end);
        FAIL() << "a seek before the start must throw";
    } catch (const CFileException& error) {
        EXPECT_EQ(error.m_cause, CFileException::badSeek);
        EXPECT_EQ(error.m_strFileName, path.c_str());
        EXPECT_NE(error.GetErrorMessage().Find(path.c_str()), -1);
    }
    EXPECT_THROW(file.Write("x", 1), CFileException); // opened read-only
    file.Close();
    std::uint8_t byte;
    // Reading a closed file throws, which keeps it apart from the 0 that an open file returns at
    // its end.
    EXPECT_THROW(file.Read(&byte, 1), CFileException);
}

TEST(CMemFile, BehavesLikeAFile)
{
    CMemFile file(Bytes{1, 2, 3, 4, 5});
    std::uint8_t buffer[8] = {};
    // 5 - 2 = 3, so the read of 8 gets only the last two bytes, 4 and 5. Seeking to 5 - 6 = -1
    // throws, as on a disk file.
    EXPECT_EQ(file.Seek(-2, CFile::end), 3u);
    EXPECT_EQ(file.Read(buffer, 8), 2u);
    EXPECT_EQ(buffer[0], 4);
    EXPECT_EQ(file.Read(buffer, 8), 0u);
    EXPECT_THROW(file.Seek(-6, CFile::end), CFileException);
    file.Seek(0, CFile::begin);
    // A write inside the contents replaces bytes in place: the first becomes 9 and the other four
    // stay, with the length still 5.
    file.Write("\x09", 1);
    EXPECT_EQ(file.Contents(), (Bytes{9, 2, 3, 4, 5}));
}
} // namespace
