// LoadSource: detection and decoding from one open source, then the size check.
#include "convert/load/Load.h"
#include "convert/core/Limits.h"

#include "convert/load/FileSource.h"
#include "convert/load/SourceKind.h"

#include "framework/File.h"
#include "imaging/Decoders.h"
#include "imaging/Image.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>
#include <string>
#include <utility>

static_assert(kMaxAnimationPixels == kMaxImagePixels, "an animation keeps to one image's limit");

namespace {
// Why an image was refused, for the message: what the file seems to be, or why it did not decode.
std::string UnrecognisedReason(ImageSource& source)
{
    std::uint8_t head[kDescribeBytes];
    const std::size_t got = source.Seek(0) ? source.Read(head, sizeof head) : 0;
    return DescribeUnrecognised(head, got);
}

Outcome Load(ImageSource& source, const SizeRule& rule, ImageBuffer& pixels, std::string& reason, bool keepAlpha)
{
    const SourceKind kind = DetectSourceKind(source, JpegRule::AnyMarker);
    ThrowIfFailed(source);
    if (kind == Unknown) {
        reason = UnrecognisedReason(source);
        ThrowIfFailed(source);
        return Outcome::UnknownFormat;
    }

    CxImage image;
    image.KeepAlpha(keepAlpha);
    const bool decoded = source.Seek(0) && image.Decode(source, static_cast<std::uint32_t>(kind));
    ThrowIfFailed(source);
    if (!decoded) {
        reason = DescribeImageError(image.GetLastError());
        return DecodeOutcome(image);
    }
    // Refused at once: a large image of another size is never copied or packed.
    if (!rule.Accepts(image.GetWidth(), image.GetHeight())) {
        reason = "the image is " + std::to_string(image.GetWidth()) + "x" + std::to_string(image.GetHeight());
        return Outcome::WrongDimensions;
    }
    pixels = std::move(image.Pixels());
    return Outcome::Success;
}
} // namespace

Outcome LoadFrames(ImageSource& source, const SizeRule& rule, bool keepAlpha, bool clearCanvas,
                   const FrameHandler& frame, std::string* reason)
{
    std::string why;
    const auto refuse = [&](Outcome outcome) {
        if (reason)
            *reason = std::move(why);
        return outcome;
    };
    const SourceKind kind = DetectSourceKind(source, JpegRule::AnyMarker);
    ThrowIfFailed(source);
    if (kind != Gif) {
        ImageBuffer pixels;
        const Outcome outcome = LoadSource(source, rule, pixels, reason, keepAlpha);
        if (outcome == Outcome::Success)
            frame(pixels, 0);
        return outcome;
    }

    // Counted first, without decoding: the whole animation must fit before any of it is made.
    GifFrameCount count;
    ImageError error = source.Seek(0) ? CountGifFrames(source, count) : ImageError::Corrupt;
    ThrowIfFailed(source);
    if (error == ImageError::Corrupt)
        why = "frame " + std::to_string(count.frames + 1) + ": " + DescribeImageError(error);
    else if (error != ImageError::None)
        why = DescribeImageError(error);
    if (error != ImageError::None)
        return refuse(error == ImageError::TooLarge ? Outcome::WrongDimensions : Outcome::DecodeFailed);
    if (!rule.Accepts(count.screenWidth, count.screenHeight)) {
        why = "the image is " + std::to_string(count.screenWidth) + "x" + std::to_string(count.screenHeight);
        return refuse(Outcome::WrongDimensions);
    }
    const std::string frames = std::to_string(count.frames) + (count.frames == 1 ? " frame" : " frames");
    const Geometry geometry{count.screenWidth, count.screenHeight};
    if (count.frames > kMaxAnimationPixels / std::max<std::size_t>(geometry.PixelCount(), 1)) {
        why = frames + " of " + std::to_string(geometry.width) + "x" + std::to_string(geometry.height);
        return refuse(Outcome::AnimationTooLarge);
    }
    // Every frame's rows are decoded, on the screen or not.
    if (count.framePixels > kMaxAnimationPixels) {
        why = frames + " whose rectangles hold " + std::to_string(count.framePixels) + " pixels";
        return refuse(Outcome::AnimationTooLarge);
    }

    std::uint64_t decoded = 0;
    ImageBuffer pixels;
    error = source.Seek(0) ? DecodeGifFrames(source, clearCanvas, [&](const ImageBuffer& canvas, std::uint32_t delayMs) {
        ++decoded;
        pixels = canvas; // the handler may change it; the canvas goes on to the next frame
        frame(pixels, delayMs);
    }) : ImageError::Corrupt;
    ThrowIfFailed(source);
    if (error != ImageError::None) {
        why = "frame " + std::to_string(decoded + 1) + ": " + DescribeImageError(error);
        return refuse(Outcome::DecodeFailed);
    }
    return Outcome::Success;
}

Outcome LoadSource(const char* sourcePath, const Geometry& geometry, ImageBuffer& pixels, std::string* reason)
{
    FileSource source;
    long osError = 0;
    if (!source.Open(sourcePath, osError)) {
        if (reason)
            *reason = SystemErrorText(osError).str();
        return Outcome::FileOpenError;
    }
    return LoadSource(source, geometry, pixels, reason);
}

Outcome LoadSource(ImageSource& source, const SizeRule& rule, ImageBuffer& pixels, std::string* reason,
                   bool keepAlpha)
{
    std::string why;
    const Outcome outcome = Load(source, rule, pixels, why, keepAlpha);
    if (reason)
        *reason = std::move(why);
    return outcome;
}

Outcome DecodeOutcome(const CxImage& image)
{
    // An image over the kit's limit cannot be the size asked for; say so instead of "cannot decode".
    return image.GetLastError() == ImageError::TooLarge ? Outcome::WrongDimensions : Outcome::DecodeFailed;
}
