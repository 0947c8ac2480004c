// "Convert" through the real dialog: exact target bytes in both formats for every source kind, every
// message with its icon shown exactly once, the temporary bitmap's life, and file errors reported.
#include "Session.h"

#include "Fixtures.h"
#include "Oracle.h"
#include "Refusals.h"
#include "res/resource.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using e2e::IconKind;
using e2e::MessageBoxInfo;
using e2e::Session;

namespace {

constexpr char kSuccess[] = "Whole process finished successfully.";

struct Workspace {
    fixtures::TempDir start; // the program's current directory, home of the temporary bitmap
    fixtures::TempDir files; // sources and targets

    std::string StartDir() const { return start.Path().string(); }
    std::string Temporary() const { return start.File("temporary.bmp"); }
};

bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The display words for an image, worked out from the pixel formulas.
std::vector<std::uint8_t> DisplayWords(const fixtures::RgbImage& image, int bits)
{
    return oracle::ExpectedRaw(image, bits == 16 ? PixelFormat::Rgb565 : PixelFormat::Rgb666);
}

// What pelmorin-cli writes for the same source and format.
std::vector<std::uint8_t> CliOutput(const std::string& source, int bits, const fixtures::TempDir& scratch)
{
    std::string target = scratch.File("cli-" + std::to_string(bits) + ".raw");
    std::string line = "\"" + e2e::ProgramPath("pelmorin-cli.exe") + "\" -f " + std::to_string(bits) + " \"" + source
                     + "\" \"" + target + "\"";
    EXPECT_EQ(e2e::RunProgram(line), 0) << line;
    return fixtures::ReadBytes(target);
}

// One conversion through the dialog: fill both paths, choose the format, press "Convert", answer the
// box. Returns the box and checks it was the only one.
MessageBoxInfo Convert(const Session& s, const std::string& source, const std::string& target, int bits)
{
    s.Fill(IDC_SOURCE_PATH, source);
    s.Fill(IDC_TARGET_PATH, target);
    s.Click(bits == 16 ? IDC_FORMAT_16BPP : IDC_FORMAT_18BPP);
    s.Click(IDC_CONVERT);
    MessageBoxInfo box = s.WaitForMessageBox();
    s.Answer(box.hwnd, IDOK);
    s.Sync();
    EXPECT_TRUE(s.OtherDialogs().empty()) << "a second message followed \"" << box.text << "\"";
    return box;
}

void ExpectBox(const MessageBoxInfo& box, const std::string& text, IconKind icon, const char* caption = "Pelmorin")
{
    EXPECT_EQ(box.text, text);
    EXPECT_EQ(box.icon, icon) << "the box shows " << e2e::IconKindName(box.icon) << ", expected "
                              << e2e::IconKindName(icon);
    EXPECT_EQ(box.caption, caption);
    EXPECT_EQ(box.buttons, std::vector<std::string>{ "OK" });
}

// ---- Sources of every kind, both formats ---------------------------------------------------

struct SourceCase {
    const char* name;
    const char* fileName;
    std::function<fixtures::RgbImage()> image;
    std::function<bool(const std::string&, const fixtures::RgbImage&)> write;
    bool lossless; // the decoded pixels are the image's own (JPEG's are compared with pelmorin-cli only)
};

void PrintTo(const SourceCase& param, std::ostream* out)
{
    *out << param.name;
}

class ConvertSource : public testing::TestWithParam<SourceCase> {};

TEST_P(ConvertSource, WritesTheDisplayWordsInBothFormats)
{
    const SourceCase& param = GetParam();
    Workspace w;
    fixtures::RgbImage image = param.image();
    std::string source = w.files.File(param.fileName);
    ASSERT_TRUE(param.write(source, image));
    Session s(w.StartDir());

    for (int bits : { 16, 18 }) {
        SCOPED_TRACE(std::to_string(bits) + " bits per pixel");
        std::string target = w.files.File("target-" + std::to_string(bits) + ".bmp");
        // A longer file already there is replaced, not overwritten in part.
        fixtures::WriteBytes(target, std::vector<std::uint8_t>(20000, 0xAA));

        ExpectBox(Convert(s, source, target, bits), kSuccess, IconKind::Information);

        std::vector<std::uint8_t> written = fixtures::ReadBytes(target);
        EXPECT_EQ(written.size(), bits == 16 ? 7680u : 15360u);
        if (param.lossless) {
            EXPECT_EQ(written, DisplayWords(image, bits));
        }
        EXPECT_EQ(written, CliOutput(source, bits, w.files));
        EXPECT_FALSE(Exists(w.Temporary())) << "the temporary bitmap was left behind";
    }
}

fixtures::RgbImage Distinct()
{
    return fixtures::DistinctColours(120, 32);
}

const SourceCase kSourceCases[] = {
    { "Bmp", "source.bmp", Distinct, [](const std::string& p, const fixtures::RgbImage& i) { return fixtures::WriteBmp24(p, i); }, true },
    { "BmpTopDown", "source.bmp", Distinct, [](const std::string& p, const fixtures::RgbImage& i) { return fixtures::WriteBmp24(p, i, true); }, true },
    { "Png", "source.png", Distinct, [](const std::string& p, const fixtures::RgbImage& i) { return fixtures::WritePng(p, i); }, true },
    { "PngRgbaAlphaIgnored", "source.png", Distinct,
      [](const std::string& p, const fixtures::RgbImage& i) {
          fixtures::PngImage png = fixtures::PngFromRgb(i);
          png.colour = fixtures::PngColour::Rgba;
          png.samples.clear();
          for (size_t k = 0; k < i.rgb.size(); k += 3)
              png.samples.insert(png.samples.end(), { i.rgb[k], i.rgb[k + 1], i.rgb[k + 2], static_cast<std::uint16_t>(k % 256) });
          return fixtures::WritePng(p, png);
      },
      true },
    { "Gif", "source.gif", [] { return fixtures::Blocks(120, 32, 8); }, [](const std::string& p, const fixtures::RgbImage& i) { return fixtures::WriteGif(p, i); }, true },
    { "Jpeg", "source.jpg", [] { return fixtures::Gradient(120, 32); }, [](const std::string& p, const fixtures::RgbImage& i) { return fixtures::WriteJpeg(p, i, 90); }, false },
    // The extension plays no part: a PNG named .bmp is still a PNG.
    { "PngNamedBmp", "png-inside.bmp", Distinct, [](const std::string& p, const fixtures::RgbImage& i) { return fixtures::WritePng(p, i); }, true },
};

INSTANTIATE_TEST_SUITE_P(Conversion, ConvertSource, testing::ValuesIn(kSourceCases),
                         [](const testing::TestParamInfo<SourceCase>& info) { return std::string(info.param.name); });

TEST(Conversion, SourceAndTargetMayBeTheSameFile)
{
    Workspace w;
    fixtures::RgbImage image = fixtures::DistinctColours(120, 32);
    std::string path = w.files.File("both.bmp");
    ASSERT_TRUE(fixtures::WriteBmp24(path, image));
    Session s(w.StartDir());

    ExpectBox(Convert(s, path, path, 18), kSuccess, IconKind::Information);
    EXPECT_EQ(fixtures::ReadBytes(path), DisplayWords(image, 18));
}

// ---- Every message of the command --------------------------------------------------------

struct Paths {
    std::string source;
    std::string target;
    std::shared_ptr<void> held; // a file some other program keeps open during the conversion
};

// Opened here without sharing, as another program might hold it.
std::shared_ptr<void> HoldOpen(const std::string& path)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE) << "cannot hold " << path;
    return std::shared_ptr<void>(file, [](void* handle) { CloseHandle(handle); });
}

std::string GoodBmp(const Workspace& w)
{
    std::string path = w.files.File("good.bmp");
    fixtures::WriteBmp24(path, fixtures::Gradient(120, 32));
    return path;
}

struct MessageCase {
    const char* name;
    std::function<Paths(const Workspace&)> prepare;
    const char* text;
    bool temporaryLeft; // "temporary.bmp" in the start directory afterwards
};

void PrintTo(const MessageCase& param, std::ostream* out)
{
    *out << param.name;
}

// Converts in a fresh session: the warning shows once, the temporary bitmap is left or not, a
// target is neither made nor written, and the dialog goes on working.
void ExpectRefusal(const Workspace& w, Paths paths, const std::string& text, bool temporaryLeft)
{
    const bool checkTarget = !paths.target.empty() && paths.target != w.Temporary();
    const bool targetExisted = checkTarget && Exists(paths.target);
    Session s(w.StartDir());

    ExpectBox(Convert(s, paths.source, paths.target, 16), text, IconKind::Warning);
    paths.held.reset();
    EXPECT_EQ(Exists(w.Temporary()), temporaryLeft);
    if (checkTarget) {
        EXPECT_EQ(Exists(paths.target), targetExisted);
        if (targetExisted) {
            EXPECT_TRUE(fixtures::ReadBytes(paths.target).empty()) << "the target was written";
        }
    }

    // The dialog goes on working.
    RemoveDirectoryA(w.Temporary().c_str());
    std::string target = w.files.File("after.bmp");
    ExpectBox(Convert(s, GoodBmp(w), target, 16), kSuccess, IconKind::Information);
    EXPECT_EQ(fixtures::ReadBytes(target), DisplayWords(fixtures::Gradient(120, 32), 16));
}

// The sources every way of converting refuses.
class ConvertRefusedSource : public testing::TestWithParam<fixtures::RefusedSource> {};

TEST_P(ConvertRefusedSource, ShowsItsWarningOnceAndStaysUsable)
{
    const fixtures::RefusedSource& param = GetParam();
    Workspace w;
    ExpectRefusal(w, Paths{ param.MakeIn(w.files.Path()), w.files.File("target.bmp"), nullptr }, param.message,
                  param.temporaryLeft);
}

INSTANTIATE_TEST_SUITE_P(Conversion, ConvertRefusedSource, testing::ValuesIn(fixtures::RefusedSources()),
                         [](const testing::TestParamInfo<fixtures::RefusedSource>& info) { return std::string(info.param.name); });

// The dialog's own: files other programs hold, the temporary bitmap, and targets.
class ConvertMessage : public testing::TestWithParam<MessageCase> {};

TEST_P(ConvertMessage, ShowsItsWarningOnceAndStaysUsable)
{
    const MessageCase& param = GetParam();
    Workspace w;
    ExpectRefusal(w, param.prepare(w), param.text, param.temporaryLeft);
}

Paths Refused(const Workspace& w, const std::string& name, const std::vector<std::uint8_t>& bytes)
{
    std::string source = w.files.File(name);
    fixtures::WriteBytes(source, bytes);
    return { source, w.files.File("target.bmp"), nullptr };
}

std::vector<std::uint8_t> BmpBytes(std::uint32_t width, std::uint32_t height)
{
    return fixtures::EncodeBmp24(fixtures::Gradient(width, height));
}

const MessageCase kMessageCases[] = {
    { "SourceHeldByAnotherProgram",
      [](const Workspace& w) {
          std::string source = GoodBmp(w);
          return Paths{ source, w.files.File("target.bmp"), HoldOpen(source) };
      },
      "File open error!", false },
    { "DamagedPngBesideAStaleTemporaryBitmap",
      [](const Workspace& w) {
          // A bitmap left by an earlier run is never read in place of the damaged source.
          fixtures::WriteBytes(w.Temporary(), BmpBytes(120, 32));
          return Refused(w, "damaged.png", { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0xFF });
      },
      "Unable to decode source image!", true },
    { "TemporaryBitmapCannotBeWritten",
      [](const Workspace& w) {
          CreateDirectoryA(w.Temporary().c_str(), nullptr);
          return Paths{ GoodBmp(w), w.files.File("target.bmp"), nullptr };
      },
      "Unable to create temporary file!", true },
    { "EmptyTargetField", [](const Workspace& w) { return Paths{ GoodBmp(w), "", nullptr }; }, "Unable to create target file!", false },
    { "TargetIsTheTemporaryBitmap", [](const Workspace& w) { return Paths{ GoodBmp(w), w.Temporary(), nullptr }; }, "Unable to create target file!", false },
    { "TargetFolderMissing", [](const Workspace& w) { return Paths{ GoodBmp(w), w.files.File("no-such-folder\\target.bmp"), nullptr }; }, "Unable to create target file!", false },
    { "TargetHeldByAnotherProgram",
      [](const Workspace& w) {
          std::string target = w.files.File("held.bmp");
          Paths paths{ GoodBmp(w), target, HoldOpen(target) };
          return paths;
      },
      "Unable to create target file!", false },
};

INSTANTIATE_TEST_SUITE_P(Conversion, ConvertMessage, testing::ValuesIn(kMessageCases),
                         [](const testing::TestParamInfo<MessageCase>& info) { return std::string(info.param.name); });

TEST(Conversion, FileErrorIsReportedWithTheFileAndTheCauseAndTheDialogGoesOn)
{
    // Writing to Linux's /dev/full (wine's drive Z:) fails with "disk full" after the target was created.
    const std::string full = "Z:\\dev\\full";
    HANDLE probe = CreateFileA(full.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (probe == INVALID_HANDLE_VALUE)
        GTEST_SKIP() << "needs wine's view of /dev/full";
    CloseHandle(probe);
    Workspace w;
    Session s(w.StartDir());

    MessageBoxInfo box = Convert(s, GoodBmp(w), full, 16);
    EXPECT_NE(box.text.find(full), std::string::npos) << box.text;
    EXPECT_NE(box.text.find("the disk is full"), std::string::npos) << box.text;
    EXPECT_EQ(box.icon, IconKind::Warning);
    EXPECT_EQ(box.caption, "Pelmorin");
    // The command ended early: its temporary bitmap stays.
    EXPECT_TRUE(Exists(w.Temporary()));

    std::string target = w.files.File("after.bmp");
    ExpectBox(Convert(s, GoodBmp(w), target, 18), kSuccess, IconKind::Information);
    EXPECT_EQ(fixtures::ReadBytes(target), DisplayWords(fixtures::Gradient(120, 32), 18));
}

TEST(Conversion, MessageCaptionIsTheExecutablesName)
{
    Workspace w;
    std::string renamed = w.start.File("Renamed.exe");
    ASSERT_TRUE(CopyFileA(e2e::ProgramPath("Pelmorin.exe").c_str(), renamed.c_str(), FALSE));
    Session s(w.StartDir(), renamed);

    ExpectBox(Convert(s, "", "", 16), "File open error!", IconKind::Warning, "Renamed");
}

} // namespace
