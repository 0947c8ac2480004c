// LoadSource: detection and decoding from one open source, then the size check.
#include "convert/load/Load.h"

#include "convert/load/FileSource.h"
#include "convert/load/SourceKind.h"

#include "framework/File.h"
#include "imaging/Image.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>
#include <string>
#include <utility>

namespace {
// Why an image was refused, for the message: what the file seems to be, or why it did not decode.
std::string UnrecognisedReason(ImageSource& source)
{
    std::uint8_t head[kDescribeBytes];
    const std::size_t got = source.Seek(0) ? source.Read(head, sizeof head) : 0;
    return DescribeUnrecognised(head, got);
}

Outcome Load(ImageSource& source, const Geometry& geometry, ImageBuffer& pixels, std::string& reason, bool keepAlpha)
{
    const SourceKind kind = DetectSourceKind(source);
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
    if (image.GetWidth() != geometry.width || image.GetHeight() != geometry.height) {
        reason = "the image is " + std::to_string(image.GetWidth()) + "x" + std::to_string(image.GetHeight());
        return Outcome::WrongDimensions;
    }
    pixels = std::move(image.Pixels());
    return Outcome::Success;
}
} // namespace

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

Outcome LoadSource(ImageSource& source, const Geometry& geometry, ImageBuffer& pixels, std::string* reason,
                   bool keepAlpha)
{
    std::string why;
    const Outcome outcome = Load(source, geometry, pixels, why, keepAlpha);
    if (reason)
        *reason = std::move(why);
    return outcome;
}

Outcome DecodeOutcome(const CxImage& image)
{
    // An image over the kit's limit cannot be the size asked for; say so instead of "cannot decode".
    return image.GetLastError() == ImageError::TooLarge ? Outcome::WrongDimensions : Outcome::DecodeFailed;
}
