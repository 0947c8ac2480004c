// The layout comment: fields, bits, levels, rows and orientation in plain words.
#include "convert/emit/LayoutComment.h"

#include <vector>

namespace {
std::string Number(std::uint32_t n) { return std::to_string(n); }

// "R4 R3 R2 R1 R0": the bits of one channel's field, highest first.
std::string FieldBits(char channel, unsigned bits, bool lowestFixed)
{
    std::string text;
    for (unsigned bit = bits; bit-- > 0;) {
        if (!text.empty())
            text += ' ';
        text += bit == 0 && lowestFixed ? std::string("1") : channel + Number(bit);
    }
    return text;
}

std::string FieldsClause(const WordLayout& layout)
{
    const bool is16 = layout.format == PixelFormat::Rgb565;
    const std::string high = layout.bgr ? "blue" : "red", low = layout.bgr ? "red" : "blue";
    std::string text = is16 ? "Format 16: 5-6-5 words (" + high + " 15-11, green 10-5, " + low + " 4-0; "
                            : "Format 18: 6-6-6 values (" + high + " 17-12, green 11-6, " + low + " 5-0; ";
    if (!layout.fixedBit)
        text += "no bit always set)";
    else
        text += is16 ? "bit 5 always set)" : "bit 0 always set)";
    return text;
}

// Every bit of the word by name, as a datasheet draws it.
std::string BitsClause(const WordLayout& layout)
{
    const bool is16 = layout.format == PixelFormat::Rgb565;
    const unsigned outer = is16 ? 5 : 6;
    const char high = layout.bgr ? 'B' : 'R', low = layout.bgr ? 'R' : 'B';
    // The always-set bit is green's lowest in 16 bits and the low field's lowest in 18.
    const std::string bits = FieldBits(high, outer, false) + " " + FieldBits('G', 6, layout.fixedBit && is16) + " "
                           + FieldBits(low, outer, layout.fixedBit && !is16);
    return is16 ? "bits 15-0: " + bits : "bits 31-18 zero, bits 17-0: " + bits;
}

std::string LevelsClause(const WordLayout& layout)
{
    if (layout.format == PixelFormat::Rgb565)
        return "each channel rounded to its nearest level: round(v x 31 / 255) for red and blue, round(v x 63 / 255) for green";
    return "each channel rounded to its nearest level: round(v x 63 / 255)";
}

std::string OrientationClause(const Orientation& orientation, const Geometry& oriented)
{
    static const char* const kDegrees[] = {"0", "90", "180", "270"};
    std::string text;
    if (orientation.rotation != Rotation::None) {
        const Geometry source = SourceGeometry(oriented, orientation.rotation);
        text = "the " + Number(source.width) + " x " + Number(source.height) + " picture turned "
             + kDegrees[static_cast<int>(orientation.rotation)] + " degrees clockwise";
    }
    if (orientation.flip != Flip::None) {
        text += text.empty() ? "the picture" : ", then";
        text += orientation.flip == Flip::Horizontal ? " mirrored left to right" : " mirrored top to bottom";
    }
    return text;
}
} // namespace

std::string LayoutCommentLines(const WordLayout& layout, RowOrder rows, const Orientation& orientation,
                               const Geometry& oriented)
{
    std::vector<std::string> clauses{FieldsClause(layout)};
    if (!layout.IsPlain())
        clauses.push_back(BitsClause(layout));
    if (layout.levels == Levels::Round)
        clauses.push_back(LevelsClause(layout));
    clauses.push_back(rows == RowOrder::TopDown ? "top row first, each row left to right"
                                                : "bottom row first, each row left to right");
    if (!orientation.IsIdentity())
        clauses.push_back(OrientationClause(orientation, oriented));

    std::string text;
    for (const std::string& clause : clauses)
        text += (text.empty() ? " * " : ",\n * ") + clause;
    return text + ".";
}
