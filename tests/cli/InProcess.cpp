/*
 * Calls the tool's command line as a function and returns its status and error text, with
 * temporary files standing in for standard input and standard error. On top of that it writes test
 * pictures as PNG and checks a full round trip. Standard output is the test's own unless a test
 * calls RunCommandLine with another stream.
 */
#include "InProcess.h"

#include "cli/Run.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace inprocess {
ToolRun RunTool(const Args& args, const oracle::Bytes& input)
{
    std::FILE* in = std::tmpfile();
    std::FILE* errors = std::tmpfile();
    if (!input.empty())
        std::fwrite(input.data(), 1, input.size(), in);
    // Needed even with no input: C requires repositioning between writing and reading, and the
    // tool must start at the first byte.
    std::rewind(in);
    ToolRun run;
    run.status = RunCommandLine(args, StandardStreams{in, stdout}, errors);
    std::rewind(errors);
    char buffer[512];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, errors)) > 0;)
        run.message.append(buffer, n);
    std::fclose(errors);
    std::fclose(in);
    return run;
}

Args With(Args args, const Args& more)
{
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

bool WritePicture(const std::string& path, const oracle::Picture& picture)
{
    fixtures::PngImage png;
    png.width = picture.width;
    png.height = picture.height;
    png.colour = fixtures::PngColour::Rgba;
    for (const oracle::Rgba& p : picture.pixels)
        png.samples.insert(png.samples.end(), {p.r, p.g, p.b, p.a});
    return fixtures::WritePng(path, png);
}
// A failed ASSERT leaves only this function, so callers that loop should check HasFatalFailure.
void ExpectWrittenAndReadBack(const fixtures::Scene& scene, const Args& args, const std::string& source,
                              const std::string& target, const oracle::Bytes& expected)
{
    ToolRun run = RunTool(With(args, {"--preview", scene.Path("a.png"), source, scene.Path(target)}));
    ASSERT_EQ(run.status, 0) << run.message;
    const oracle::Bytes written = scene.Read(target);
    ASSERT_EQ(written, expected);

    run = RunTool(With(args, {"--from-raw", "--preview", scene.Path("b.png"), scene.Path(target), scene.Path("again-" + target)}));
    ASSERT_EQ(run.status, 0) << run.message;
    EXPECT_EQ(scene.Read("again-" + target), written);
    EXPECT_EQ(scene.Read("b.png"), scene.Read("a.png"));
}

oracle::Bytes StreamBytes(std::FILE* stream)
{
    std::rewind(stream);
    oracle::Bytes bytes;
    // `c` is an int so that a 0xFF byte is not mistaken for EOF.
    for (int c; (c = std::fgetc(stream)) != EOF;)
        bytes.push_back(static_cast<std::uint8_t>(c));
    return bytes;
}
} // namespace inprocess
