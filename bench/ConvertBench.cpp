// Google Benchmark figures of the conversion: detection, packing per pixel, one whole 120 x 32
// conversion in process (its work alone, and with its target file), the pipeline's options, and
// a batch of 1,000 sources as pelmorin-cli runs it.
#include "cli/Batch.h"
#include "cli/CommandLine.h"
#include "convert/dialog/DialogConversion.h"
#include "convert/load/Load.h"
#include "convert/Pipeline.h"
#include "imaging/Decoders.h"
#include "imaging/ImageBuffer.h"
#include "imaging/ImageSource.h"

#include "Fixtures.h"

#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;
using fixtures::RgbImage;
using Bytes = std::vector<std::uint8_t>;

// Random pixels: the PNG decoder's worst case, as it then inflates as many bytes as it delivers.
RgbImage Noise()
{
    RgbImage image(120, 32);
    std::mt19937 random(1234);
    for (std::uint8_t& value : image.rgb)
        value = static_cast<std::uint8_t>(random());
    return image;
}

// The sources, one file per kind, made once in a scratch folder that goes at exit.
struct Sources {
    fixtures::TempDir dir;
    std::string pngGradient = dir.File("gradient.png");
    std::string pngNoise = dir.File("noise.png");
    std::string bmp = dir.File("noise.bmp");
    std::string gif = dir.File("blocks.gif");
    std::string jpeg = dir.File("photo.jpg");

    Sources()
    {
        const RgbImage noise = Noise();
        if (!fixtures::WritePng(pngGradient, fixtures::Gradient(120, 32)) || !fixtures::WritePng(pngNoise, noise)
            || !fixtures::WriteBmp24(bmp, noise) || !fixtures::WriteGif(gif, fixtures::Blocks(120, 32, 8))
            || !fixtures::WriteJpeg(jpeg, fixtures::Gradient(120, 32), 90))
            throw std::runtime_error("cannot write the benchmark's sources");
    }
    std::string Scratch(const std::string& name) const { return dir.File(name); }
};

const Sources& Files()
{
    static const Sources sources;
    return sources;
}

void BM_DetectSourceKind(benchmark::State& state)
{
    const Bytes bytes = fixtures::ReadBytes(Files().pngNoise);
    MemorySource source(bytes.data(), bytes.size());
    for (auto _ : state) {
        source.Seek(0);
        benchmark::DoNotOptimize(DetectSourceKind(source, JpegRule::AnyMarker));
    }
}
BENCHMARK(BM_DetectSourceKind);

// Open, classify and close a file on disk: detection as the dialog's conversion runs it.
void BM_DetectSourceOnDisk(benchmark::State& state)
{
    SourceKind kind;
    for (auto _ : state)
        benchmark::DoNotOptimize(DetectSource(Files().pngNoise.c_str(), kind));
}
BENCHMARK(BM_DetectSourceOnDisk);

void BM_PackPixels(benchmark::State& state)
{
    const PixelFormat format = state.range(0) == 16 ? PixelFormat::Rgb565 : PixelFormat::Rgb666;
    const Bytes bgr = Noise().rgb;
    const std::size_t pixels = bgr.size() / 3;
    std::vector<std::uint32_t> out(pixels);
    for (auto _ : state) {
        PackPixels(format, bgr.data(), pixels, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * pixels));
}
BENCHMARK(BM_PackPixels)->Arg(16)->Arg(18);

// The command line's whole work (open, detect, decode, the size check, packing, the raw bytes)
// with the target kept in memory: what it costs apart from the target file.
void BM_ConvertToMemory(benchmark::State& state, const std::string Sources::*source)
{
    const std::string path = Files().*source;
    for (auto _ : state) {
        ImageBuffer pixels;
        if (LoadSource(path.c_str(), Geometry(), pixels) != Outcome::Success)
            state.SkipWithError("conversion refused");
        benchmark::DoNotOptimize(RawBytes(PackImage(PixelFormat::Rgb565, pixels), ByteOrder::Little));
    }
}
BENCHMARK_CAPTURE(BM_ConvertToMemory, png_gradient, &Sources::pngGradient)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ConvertToMemory, png_noise, &Sources::pngNoise)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ConvertToMemory, bmp, &Sources::bmp)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ConvertToMemory, gif, &Sources::gif)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ConvertToMemory, jpeg, &Sources::jpeg)->Unit(benchmark::kMicrosecond);

// The whole conversion as pelmorin-cli runs it without options, into its target file: a new one
// each time (a build into a clean folder), or the same one again at once.
void BM_ConvertToFile(benchmark::State& state, bool newTarget)
{
    const std::string source = Files().pngGradient, target = Files().Scratch("target.bmp");
    const PipelineOptions options;
    for (auto _ : state) {
        if (newTarget) {
            state.PauseTiming();
            std::remove(target.c_str());
            state.ResumeTiming();
        }
        if (!RunJob(source, target, options).Succeeded())
            state.SkipWithError("conversion refused");
    }
}
BENCHMARK_CAPTURE(BM_ConvertToFile, new_target, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ConvertToFile, same_target_again, false)->Unit(benchmark::kMicrosecond);

// With one option, to see what each costs; the target is rewritten, in place as its length does
// not change.
void BM_ConvertWithOption(benchmark::State& state, void (*set)(PipelineOptions&), const char* extension)
{
    const std::string source = Files().pngGradient;
    const std::string target = Files().Scratch(std::string("option.") + extension);
    PipelineOptions options;
    set(options);
    for (auto _ : state)
        if (!RunJob(source, target, options).Succeeded())
            state.SkipWithError("conversion refused");
}
BENCHMARK_CAPTURE(BM_ConvertWithOption, big_endian, [](PipelineOptions& o) { o.byteOrder = ByteOrder::Big; }, "bmp")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ConvertWithOption, dither, [](PipelineOptions& o) { o.dither = true; }, "bmp")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ConvertWithOption, c_array, [](PipelineOptions& o) { o.targetKind = TargetKind::CArray; }, "c")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ConvertWithOption, preview,
                  [](PipelineOptions& o) { o.previewPath = Files().Scratch("preview.png"); }, "bmp")
    ->Unit(benchmark::kMicrosecond);

// The panel fit: the options that fit words to a panel, and the test card.
BENCHMARK_CAPTURE(BM_ConvertWithOption, bgr_round_no_fixed_bit,
                  [](PipelineOptions& o) {
                      o.panel.bgr = true;
                      o.panel.levels = Levels::Round;
                      o.panel.fixedBit = false;
                  },
                  "bmp")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ConvertWithOption, top_down, [](PipelineOptions& o) { o.panel.rows = RowOrder::TopDown; }, "bmp")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ConvertWithOption, rotate_90_flip,
                  [](PipelineOptions& o) { o.panel.orientation = {Rotation::Clockwise90, Flip::Horizontal}; }, "bmp")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ConvertWithOption, test_card, [](PipelineOptions& o) { o.testCard = true; }, "bmp")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ConvertWithOption, test_card_320x240,
                  [](PipelineOptions& o) {
                      o.testCard = true;
                      o.geometry = {320, 240};
                  },
                  "bmp")
    ->Unit(benchmark::kMicrosecond);

// One 128 x 64 conversion in process in each format, as the command line makes it (open,
// decoding, packing, the file's bytes in memory): goal at most 1.2 times rgb565's.
void BM_Format128x64(benchmark::State& state, const char* format)
{
    static const std::string source = [] {
        RgbImage noise(128, 64);
        std::mt19937 random(99);
        for (std::uint8_t& value : noise.rgb)
            value = static_cast<std::uint8_t>(random());
        const std::string path = Files().Scratch("noise-128x64.png");
        if (!fixtures::WritePng(path, noise))
            throw std::runtime_error("cannot write the 128 x 64 source");
        return path;
    }();
    CommandLine line;
    std::string problem;
    if (!ParseCommandLine({"-f", format, "--size", "128x64", source, "out.raw"}, line, problem))
        throw std::runtime_error(problem);
    SystemFiles files;
    for (auto _ : state) {
        PackedImage image;
        if (PackSource(source, line.options, files, image) != Outcome::Success)
            state.SkipWithError("the source was refused");
        const Bytes bytes = RawBytes(image, line.options.byteOrder);
        benchmark::DoNotOptimize(bytes.data());
    }
}
#define PELMORIN_FORMAT_BENCHMARK(name) \
    BENCHMARK_CAPTURE(BM_Format128x64, name, #name)->Unit(benchmark::kMicrosecond)
PELMORIN_FORMAT_BENCHMARK(rgb565);
PELMORIN_FORMAT_BENCHMARK(rgb444);
PELMORIN_FORMAT_BENCHMARK(rgb332);
PELMORIN_FORMAT_BENCHMARK(rgb666);
PELMORIN_FORMAT_BENCHMARK(rgb888);
PELMORIN_FORMAT_BENCHMARK(argb8888);
PELMORIN_FORMAT_BENCHMARK(argb8565);
PELMORIN_FORMAT_BENCHMARK(rgb565a8);
PELMORIN_FORMAT_BENCHMARK(mono);
PELMORIN_FORMAT_BENCHMARK(gray2);
PELMORIN_FORMAT_BENCHMARK(gray4);
PELMORIN_FORMAT_BENCHMARK(gray8);
BENCHMARK_CAPTURE(BM_Format128x64, 16, "16")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Format128x64, 18, "18")->Unit(benchmark::kMicrosecond);

// A 100-frame 128 x 64 animation as optimisers leave them: a whole first frame, then rectangles
// of about a third of the screen moving over it, each disposal method in turn, some with
// transparent pixels.
const Bytes& Animation()
{
    static const Bytes bytes = [] {
        fixtures::GifImage gif;
        gif.screenWidth = 128;
        gif.screenHeight = 64;
        std::mt19937 random(23);
        for (int i = 0; i < 64; ++i)
            gif.globalPalette.push_back({std::uint8_t(random()), std::uint8_t(random()), std::uint8_t(random())});
        for (int n = 0; n < 100; ++n) {
            fixtures::GifFrame frame;
            frame.width = n == 0 ? 128 : 40;
            frame.height = n == 0 ? 64 : 24;
            frame.left = n == 0 ? 0 : static_cast<std::uint16_t>(n * 7 % 88);
            frame.top = n == 0 ? 0 : static_cast<std::uint16_t>(n * 5 % 40);
            for (int i = 0; i < frame.width * frame.height; ++i)
                frame.indices.push_back(static_cast<std::uint8_t>((i / 5 + n) % 64));
            frame.disposal = n % 4;
            frame.transparentIndex = n % 3 == 0 ? 7 : -1;
            frame.delay = 4;
            gif.frames.push_back(frame);
        }
        const std::string path = Files().Scratch("animation.gif");
        if (!fixtures::WriteGif(path, gif))
            throw std::runtime_error("cannot write the animation");
        return fixtures::ReadBytes(path);
    }();
    return bytes;
}

int ReadMemory(GifFileType* gif, GifByteType* data, int length)
{
    return static_cast<int>(static_cast<MemorySource*>(gif->UserData)->Read(data, static_cast<std::size_t>(length)));
}

// The baseline: giflib alone decodes every frame's indices (DGifSlurp), composing nothing.
void BM_AnimationGiflibAlone(benchmark::State& state)
{
    for (auto _ : state) {
        MemorySource source(Animation().data(), Animation().size());
        int error = 0;
        GifFileType* gif = DGifOpen(&source, ReadMemory, &error);
        if (!gif || DGifSlurp(gif) != GIF_OK || gif->ImageCount != 100)
            state.SkipWithError("giflib did not decode the animation");
        benchmark::DoNotOptimize(gif->SavedImages[99].RasterBits[0]);
        DGifCloseFile(gif, &error);
    }
}
BENCHMARK(BM_AnimationGiflibAlone)->Unit(benchmark::kMicrosecond);

// Every frame composed on the screen (goal: within 3 times giflib alone), and the whole of
// --frames: counted, composed, each frame packed as rgb565.
void BM_AnimationComposed(benchmark::State& state)
{
    for (auto _ : state) {
        MemorySource source(Animation().data(), Animation().size());
        std::size_t frames = 0;
        if (DecodeGifFrames(source, false, [&](const ImageBuffer& canvas, std::uint32_t) {
                benchmark::DoNotOptimize(canvas.Bits().data());
                ++frames;
            }) != ImageError::None || frames != 100)
            state.SkipWithError("the animation was refused");
    }
}
BENCHMARK(BM_AnimationComposed)->Unit(benchmark::kMicrosecond);

void BM_AnimationFramesRgb565(benchmark::State& state)
{
    const std::string path = Files().Scratch("animation.gif");
    (void)Animation();
    CommandLine line;
    std::string problem;
    if (!ParseCommandLine({"--frames", "-f", "rgb565", "--size", "128x64", path, "out.raw"}, line, problem))
        throw std::runtime_error(problem);
    SystemFiles files;
    for (auto _ : state) {
        PackedAnimation animation;
        if (PackFrames(path, line.options, files, animation) != Outcome::Success || animation.frames.size() != 100)
            state.SkipWithError("the animation was refused");
        benchmark::DoNotOptimize(animation.frames.back().words.data());
    }
}
BENCHMARK(BM_AnimationFramesRgb565)->Unit(benchmark::kMicrosecond);

// 1,000 sources into a new folder in one run, through the command line's own batch code.
void BM_Batch1000(benchmark::State& state)
{
    constexpr int kSources = 1000;
    const fs::path sources = Files().Scratch("batch-sources");
    fs::create_directories(sources);
    CommandLine line;
    line.outDir = Files().Scratch("batch-out");
    for (int i = 0; i < kSources; ++i) {
        const fs::path path = sources / ("icon" + std::to_string(i) + ".png");
        fs::copy_file(Files().pngGradient, path, fs::copy_options::overwrite_existing);
        line.sources.push_back(path.string());
    }
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(line.outDir);
        state.ResumeTiming();
        if (RunBatch(line, stderr) != kExitOk)
            state.SkipWithError("a source was refused");
    }
    state.SetItemsProcessed(state.iterations() * kSources);
}
BENCHMARK(BM_Batch1000)->Unit(benchmark::kMillisecond)->MinTime(2.0);
} // namespace

BENCHMARK_MAIN();
