// Data safety over the hostile corpus and the valid files, both ways the engine converts (the
// command line's pipeline, and the dialog's, with the temporary bitmap on disk): the right
// outcome, a refused conversion leaves an existing target byte for byte, the source is never
// modified, and a temporary bitmap left by an earlier run is never read.
#include "HostileCorpus.h"

#include "convert/dialog/DialogConversion.h"
#include "convert/Pipeline.h"

#include "Fixtures.h"
#include "Refusals.h" // readable outcomes
#include "Scene.h"
#include "ValidFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
using namespace fixtures;
using Bytes = std::vector<std::uint8_t>;

const std::vector<hostile::HostileFile>& Corpus()
{
    static const std::vector<hostile::HostileFile> files = hostile::HostileCorpus();
    return files;
}

// A start directory holding the source, a target from before and a stale temporary bitmap.
struct UsedStartDirectory : StartDirectory {
    const Bytes oldTarget = Bytes(1000, 0x5A);
    const Bytes staleBitmap = EncodeBmp24(Blocks(120, 32, 4));

    explicit UsedStartDirectory(const Bytes& sourceBytes)
    {
        WriteBytes(source, sourceBytes);
        WriteBytes(target, oldTarget);
        WriteBytes(temporary, staleBitmap);
    }
};

// The command line's conversion without options, as pelmorin-cli SOURCE TARGET runs it.
Outcome CommandLineWay(const StartDirectory& scene, PixelFormat format)
{
    PipelineOptions options;
    options.format = format;
    return RunJob(scene.source, scene.target, options).outcome;
}

// What both ways must leave behind after `outcome`.
void ExpectTargetAndSource(const UsedStartDirectory& scene, Outcome outcome, const Bytes& sourceBytes)
{
    EXPECT_EQ(ReadBytes(scene.source), sourceBytes) << "the source was modified";
    if (outcome == Outcome::Success)
        EXPECT_EQ(ReadBytes(scene.target).size(), Geometry().PixelCount() * WordSize(PixelFormat::Rgb565));
    else
        EXPECT_EQ(ReadBytes(scene.target), scene.oldTarget) << "a refused conversion touched the target";
}

TEST(HostileCorpus, EachFileGetsItsOutcomeOnTheCommandLinesWayAndTheTargetAndSourceStayAsTheyWere)
{
    ASSERT_GT(Corpus().size(), 1000u);
    for (const hostile::HostileFile& file : Corpus()) {
        SCOPED_TRACE(file.name);
        UsedStartDirectory scene(file.bytes);
        const Outcome outcome = CommandLineWay(scene, PixelFormat::Rgb565);
        if (file.expected)
            EXPECT_EQ(outcome, *file.expected);
        else
            EXPECT_TRUE(hostile::IsSourceOutcome(outcome)) << OutcomeMessage(outcome).GetString();
        ExpectTargetAndSource(scene, outcome, file.bytes);
        EXPECT_EQ(ReadBytes(scene.temporary), scene.staleBitmap) << "the command line's way touched the temporary bitmap";
    }
}

TEST(HostileCorpus, TheDialogsWayGivesTheSameOutcomesAndNeverReadsAStaleTemporaryBitmap)
{
    for (const hostile::HostileFile& file : Corpus()) {
        SCOPED_TRACE(file.name);
        UsedStartDirectory disk(file.bytes);
        const Outcome outcome = ConvertWithTemporaryFile(disk.source.c_str(), disk.temporary.c_str(),
                                                         WriterFor(PixelFormat::Rgb666, disk.target.c_str()));
        // The command line's way decides where the corpus leaves the outcome open, and gives the
        // bytes; a JPEG the dialog does not know for want of its JFIF marker it refuses unread.
        if (file.dialogUnknown) {
            EXPECT_EQ(outcome, Outcome::UnknownFormat);
            EXPECT_EQ(ReadBytes(disk.target), disk.oldTarget) << "a refused conversion touched the target";
        } else if (!file.expected || *file.expected == Outcome::Success) {
            UsedStartDirectory commandLine(file.bytes);
            EXPECT_EQ(outcome, CommandLineWay(commandLine, PixelFormat::Rgb666));
            EXPECT_EQ(ReadBytes(disk.target), ReadBytes(commandLine.target));
        } else {
            EXPECT_EQ(outcome, *file.expected);
            EXPECT_EQ(ReadBytes(disk.target), disk.oldTarget) << "a refused conversion touched the target";
        }
        EXPECT_EQ(ReadBytes(disk.source), file.bytes) << "the source was modified";
        switch (outcome) {
        case Outcome::Success: EXPECT_FALSE(disk.TemporaryExists()); break;
        case Outcome::WrongDimensions:
            // Refused after decoding: the refused image's bitmap stays; refused unread: the stale one.
            EXPECT_TRUE(disk.TemporaryExists());
            break;
        default: EXPECT_EQ(ReadBytes(disk.temporary), disk.staleBitmap) << "a stale temporary bitmap was touched"; break;
        }
    }
}

TEST(ValidFiles, ConvertWithoutTouchingTheSourceAndReplaceTheTarget)
{
    for (const corpus::ValidFile& file : corpus::ValidFiles()) {
        SCOPED_TRACE(file.name);
        UsedStartDirectory scene(file.bytes);
        const Outcome outcome = CommandLineWay(scene, PixelFormat::Rgb565);
        EXPECT_EQ(outcome, file.convertible ? Outcome::Success : Outcome::WrongDimensions);
        ExpectTargetAndSource(scene, outcome, file.bytes);
    }
}
} // namespace
