// Google Benchmark figures of the conversion: detection, packing per pixel, one whole 120 x 32
// conversion in process, the pipeline's options, and a batch of 1,000 sources as pelmorin-cli runs it.
#include "cli/Batch.h"
#include "cli/CommandLine.h"
#include "convert/Conversion.h"
#include "convert/Pipeline.h"
#include "framework/File.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kWidth = 120, kHeight = 32;

// A 120 x 32 picture of random pixels, as RGB rows: the worst case for the PNG decoder, which
// then inflates as many bytes as it delivers.
Bytes Picture()
{
    Bytes rgb(kWidth * kHeight * 3);
    std::mt19937 random(1234);
    for (std::uint8_t& value : rgb)
        value = static_cast<std::uint8_t>(random());
    return rgb;
}

// Smooth gradients, as logos and icons mostly are: they compress several times over.
Bytes Gradient()
{
    Bytes rgb(kWidth * kHeight * 3);
    for (std::uint32_t y = 0; y < kHeight; ++y)
        for (std::uint32_t x = 0; x < kWidth; ++x) {
            std::uint8_t* p = &rgb[(y * kWidth + x) * 3];
            p[0] = static_cast<std::uint8_t>(x * 255 / (kWidth - 1));
            p[1] = static_cast<std::uint8_t>(y * 255 / (kHeight - 1));
            p[2] = static_cast<std::uint8_t>((p[0] + p[1]) / 2);
        }
    return rgb;
}

Bytes EncodePng(const Bytes& rgb)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = kWidth;
    image.height = kHeight;
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr);
    Bytes png(size);
    if (!png_image_write_to_memory(&image, png.data(), &size, 0, rgb.data(), 0, nullptr))
        throw std::runtime_error("cannot encode the benchmark's PNG");
    png.resize(size);
    return png;
}

// The same picture as a 24-bit bitmap (rows of 360 bytes need no padding).
Bytes EncodeBmp(const Bytes& rgb)
{
    Bytes bmp(54 + rgb.size());
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bmp[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, static_cast<std::uint32_t>(bmp.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, kWidth);
    put32(22, kHeight);
    bmp[26] = 1;
    bmp[28] = 24;
    for (std::uint32_t y = 0; y < kHeight; ++y)
        for (std::uint32_t x = 0; x < kWidth; ++x)
            for (int c = 0; c < 3; ++c)
                bmp[54 + (y * kWidth + x) * 3 + c] = rgb[((kHeight - 1 - y) * kWidth + x) * 3 + 2 - c];
    return bmp;
}

void WriteFile(const fs::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A scratch folder under the system's temporary folder, removed at exit.
struct Scratch {
    fs::path root = fs::temp_directory_path() / ("pelmorin-bench-" + std::to_string(std::random_device()()));
    Scratch() { fs::create_directories(root); }
    ~Scratch()
    {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

Scratch& Folder()
{
    static Scratch scratch;
    return scratch;
}

const Bytes& PngSource()
{
    static const Bytes png = EncodePng(Picture());
    return png;
}

std::string SourceFile(const char* name, const Bytes& bytes)
{
    const fs::path path = Folder().root / name;
    if (!fs::exists(path))
        WriteFile(path, bytes);
    return path.string();
}

void BM_DetectSourceKind(benchmark::State& state)
{
    CMemFile file(PngSource());
    for (auto _ : state) {
        file.Seek(0, CFile::begin);
        benchmark::DoNotOptimize(DetectSourceKind(file));
    }
}
BENCHMARK(BM_DetectSourceKind);

// Open, classify and close a file on disk: detection as the conversion runs it.
void BM_DetectSourceOnDisk(benchmark::State& state)
{
    const std::string path = SourceFile("detect.png", PngSource());
    SourceKind kind;
    for (auto _ : state)
        benchmark::DoNotOptimize(DetectSource(path.c_str(), kind));
}
BENCHMARK(BM_DetectSourceOnDisk);

void BM_PackPixels(benchmark::State& state)
{
    const PixelFormat format = state.range(0) == 16 ? PixelFormat::Rgb565 : PixelFormat::Rgb666;
    const Bytes bgr = Picture();
    Bytes out(kWidth * kHeight * 4);
    for (auto _ : state) {
        PackPixels(format, bgr.data(), kWidth * kHeight, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_PackPixels)->Arg(16)->Arg(18);

// One whole conversion as pelmorin-cli runs it without options: source file to a new target file,
// as in a build into a clean folder.
void BM_ConvertOne(benchmark::State& state, const char* name, Bytes (*encode)(const Bytes&), Bytes (*picture)(),
                   PixelFormat format)
{
    const std::string source = SourceFile(name, encode(picture()));
    const std::string target = (Folder().root / (std::string(name) + ".out")).string();
    for (auto _ : state) {
        state.PauseTiming();
        std::remove(target.c_str());
        state.ResumeTiming();
        if (ConvertInMemory(source.c_str(), WriterFor(format, target.c_str())) != Outcome::Success)
            state.SkipWithError("conversion refused");
    }
}
BENCHMARK_CAPTURE(BM_ConvertOne, png_gradient_16, "gradient.png", EncodePng, Gradient, PixelFormat::Rgb565)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ConvertOne, png_noise_16, "one.png", EncodePng, Picture, PixelFormat::Rgb565)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ConvertOne, png_noise_18, "one.png", EncodePng, Picture, PixelFormat::Rgb666)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ConvertOne, bmp_16, "one.bmp", EncodeBmp, Picture, PixelFormat::Rgb565)->Unit(benchmark::kMicrosecond);

// The same target written again at once: the writer truncates it, and on ext4 the truncation
// waits until the previous write of that file has reached the disk.
void BM_RewriteOne(benchmark::State& state)
{
    const std::string source = SourceFile("one.png", PngSource());
    const std::string target = (Folder().root / "rewritten.out").string();
    for (auto _ : state)
        if (ConvertInMemory(source.c_str(), WriterFor(PixelFormat::Rgb565, target.c_str())) != Outcome::Success)
            state.SkipWithError("conversion refused");
}
BENCHMARK(BM_RewriteOne)->Unit(benchmark::kMicrosecond);

// The same through the pipeline with an option, to see what each costs (targets are rewritten in
// place when their length does not change).
void BM_ConvertWithOption(benchmark::State& state, void (*set)(PipelineOptions&), const char* extension)
{
    const std::string source = SourceFile("one.png", PngSource());
    const std::string target = (Folder().root / (std::string("option.") + extension)).string();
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
                  [](PipelineOptions& o) { o.previewPath = (Folder().root / "preview.png").string(); }, "bmp")
    ->Unit(benchmark::kMicrosecond);

// 1,000 sources into a new folder in one run, through the command line's own batch code.
void BM_Batch1000(benchmark::State& state)
{
    constexpr int kSources = 1000;
    const fs::path sources = Folder().root / "batch-sources";
    fs::create_directories(sources);
    CommandLine line;
    line.outDir = (Folder().root / "batch-out").string();
    for (int i = 0; i < kSources; ++i) {
        const fs::path path = sources / ("icon" + std::to_string(i) + ".png");
        WriteFile(path, PngSource());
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
