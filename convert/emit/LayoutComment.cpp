// The layout comment: fields, bits, levels, rows and orientation in plain words.
#include "convert/emit/LayoutComment.h"

#include "convert/pixels/RawWords.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {
// Puts a word layout into plain words, to stand in a comment. LayoutCommentLines collects one
// phrase from each clause function that applies, in a fixed order, and joins them, so a clause
// carries no line start or closing punctuation of its own. FieldsFromHigh gives FieldsClause and
// BitsClause the same channel list, which keeps their names and order in step. Nothing is kept
// between calls; the text follows from the arguments alone.
std::string Number(std::uint32_t n) { return std::to_string(n); }

// A layout's channels as a datasheet lists them: name, letter and field, highest field first.
struct NamedField {
    const char* name;
    // Prefixes a bit's number in BitsClause, as in G2; the other clauses spell the name out.
    char letter;
    ChannelField field;
};

std::vector<NamedField> FieldsFromHigh(const WordLayout& layout)
{
    std::vector<NamedField> fields = {
        {"red", 'R', layout.RedField()}, {"green", 'G', layout.Row().green}, {"blue", 'B', layout.BlueField()}};
    // Alpha is listed only where it is a field of the word itself; FieldsClause words the separate
    // alpha of WordAndAlpha and Planes on its own.
    if (layout.Row().kind == FormatKind::Word && layout.Row().HasAlpha())
        fields.push_back({"alpha", 'A', layout.Row().alpha});
    // Red's and blue's places come from the layout rather than the format row, so the order is
    // known only once the shifts are compared: red at 11, green at 5 and blue at 0 stay as they
    // are, while red at 0 and blue at 11 read blue, green, red.
    std::sort(fields.begin(), fields.end(), [](const NamedField& a, const NamedField& b) { return a.field.shift > b.field.shift; });
    return fields;
}

// "bit 5", or "bits 5 and 0": the bits set in every word.
std::string FixedBitsText(std::uint32_t bits)
{
    std::vector<std::string> names;
    // Testing before the decrement lets the unsigned counter visit 31 down to 0 and stop without
    // another pass. A mask of 0x21 yields 5, then 0. A zero mask would leave "bits " with no
    // number, so the caller checks for it first.
    for (unsigned bit = 32; bit-- > 0;)
        if (bits >> bit & 1u)
            names.push_back(Number(bit));
    std::string text = names.size() == 1 ? "bit " : "bits ";
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return text;
}

std::string FieldsClause(const WordLayout& layout)
{
    const FormatRow& row = layout.Row();
    std::string text = std::string("Format ") + row.name + ": " + row.shape + " (";
    // A grey format has no channel fields to list, so the clause is finished here and closes its
    // own bracket.
    if (row.IsGrey()) {
        const std::string level = row.greyBits == 1 ? std::string("lit where the grey level is 128 or more")
                                                    : "the grey level's top " + Number(row.greyBits) + " bits";
        return text + (layout.invert ? "stored inverted, set bits as ink: " : "") + level + ")";
    }
    const std::vector<NamedField> fields = FieldsFromHigh(layout);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        text += (i == 0 ? "" : ", ") + std::string(fields[i].name) + " ";
        // Bytes are counted from the word's high end: in a three-byte word a field at shift 16 is
        // byte 3 - 1 - 2 = 0 and one at shift 0 is byte 2. A 6-bit field adds "bits 7-2", its
        // place within that byte. In the other branch 5 bits at shift 11 read "15-11".
        if (row.kind == FormatKind::ByteSequence && row.wordBytes > 1) // one byte each, in this order
            text += "byte " + Number(row.wordBytes - 1 - fields[i].field.shift / 8)
                  + (fields[i].field.bits < 8 ? " bits 7-" + Number(8 - fields[i].field.bits) : std::string());
        else
            text += Number(fields[i].field.shift + fields[i].field.bits - 1) + "-" + Number(fields[i].field.shift);
    }
    if (row.kind == FormatKind::WordAndAlpha)
        text += "; an alpha byte after each word";
    if (row.kind == FormatKind::Planes)
        text += "; then a plane of alpha bytes";
    if (row.fixedBits != 0)
        text += layout.fixedBit ? "; " + FixedBitsText(row.fixedBits) + " always set" : "; no bit always set";
    return text + ")";
}

// How packed pixels fill their bytes.
std::string PackingClause(const FormatRow& row, BitOrder bitOrder, bool pages)
{
    if (pages)
        return std::string("pages of 8 rows, top page first, a byte a column left to right, the top pixel in bit ")
             + (bitOrder == BitOrder::LsbFirst ? "0" : "7");
    // At 2 bits a pixel this gives 4 pixels a byte, the first in bits 7-6 for MsbFirst and in bits
    // 1-0 otherwise. bitsPerPixel must not be zero here; the page layout has already returned.
    const unsigned perByte = 8 / row.bitsPerPixel;
    const std::string first = row.bitsPerPixel == 1 ? std::string("bit ") + (bitOrder == BitOrder::MsbFirst ? "7" : "0")
                            : bitOrder == BitOrder::MsbFirst ? "bits 7-" + Number(8 - row.bitsPerPixel)
                                                             : "bits " + Number(row.bitsPerPixel - 1) + "-0";
    return Number(perByte) + " pixels a byte, the first in " + first + ", each row starting a byte";
}

// Every bit of the word by name, as a datasheet draws it: "R4 ... G1 1 B4 ...", an always-set bit as 1.
std::string BitsClause(const WordLayout& layout)
{
    const FormatRow& row = layout.Row();
    std::string bits;
    for (unsigned bit = row.bitsPerPixel; bit-- > 0;) {
        std::string name;
        // The always-set bit is tested before the fields because it can lie inside one: bit 5 of a
        // 5-6-5 word is green's lowest, yet has to read 1. Other bits count from their field's
        // shift, so bit 7 there is G2, and a bit that no field covers reads 0.
        if (layout.fixedBit && (row.fixedBits >> bit & 1u))
            name = "1";
        else
            for (const NamedField& channel : FieldsFromHigh(layout))
                if (bit >= channel.field.shift && bit < channel.field.shift + channel.field.bits)
                    name = channel.letter + Number(bit - channel.field.shift);
        bits += (bits.empty() ? "" : " ") + (name.empty() ? std::string("0") : name);
    }
    // A pixel narrower than its word leaves high bits over: 18 bits in a 4-byte word read "bits
    // 31-18 zero, bits 17-0: ...".
    const unsigned wordBits = row.wordBytes * 8;
    const std::string low = "bits " + Number(row.bitsPerPixel - 1) + "-0: " + bits;
    return wordBits == row.bitsPerPixel ? low
                                        : "bits " + Number(wordBits - 1) + "-" + Number(row.bitsPerPixel) + " zero, " + low;
}

// "round(v x 31 / 255) for red and blue, round(v x 63 / 255) for green", or one formula for all.
std::string LevelsClause(const WordLayout& layout)
{
    const NamedField channels[] = {
        {"red", 'R', layout.RedField()}, {"green", 'G', layout.Row().green}, {"blue", 'B', layout.BlueField()}};
    std::vector<std::pair<std::uint32_t, std::string>> byTop; // each top with the channels it serves
    for (const NamedField& channel : channels) {
        // Channels with the same top share one formula. For 5-6-5 the tops 31, 63, 31 make two
        // entries, "red and blue" and "green", in the order each top was first met.
        auto same = std::find_if(byTop.begin(), byTop.end(), [&](const auto& entry) { return entry.first == channel.field.Top(); });
        if (same == byTop.end())
            byTop.push_back({channel.field.Top(), channel.name});
        else
            same->second += std::string(" and ") + channel.name;
    }
    std::string text = "each channel rounded to its nearest level: ";
    for (std::size_t i = 0; i < byTop.size(); ++i) {
        text += (i == 0 ? "" : ", ") + std::string("round(v x ") + Number(byTop[i].first) + " / 255)";
        if (byTop.size() > 1)
            text += " for " + byTop[i].second;
    }
    return text;
}

std::string OrientationClause(const Orientation& orientation, const Geometry& oriented)
{
    static const char* const kDegrees[] = {"0", "90", "180", "270"};
    std::string text;
    if (orientation.rotation != Rotation::None) {
        // `oriented` is the size after the turn, so the size before it has to be worked back for
        // the sentence to name the picture that was turned.
        const Geometry source = SourceGeometry(oriented, orientation.rotation);
        // The rotation's numeric value indexes kDegrees, so the enumerators must stay 0 to 3 in
        // the order of the table.
        text = "the " + Number(source.width) + " x " + Number(source.height) + " picture turned "
             + kDegrees[static_cast<int>(orientation.rotation)] + " degrees clockwise";
    }
    if (orientation.flip != Flip::None) {
        // The turn is told before the mirror; without a turn the sentence still needs its subject.
        text += text.empty() ? "the picture" : ", then";
        text += orientation.flip == Flip::Horizontal ? " mirrored left to right" : " mirrored top to bottom";
    }
    return text;
}
} // namespace

std::string LayoutCommentLines(const WordLayout& layout, RowOrder rows, const Orientation& orientation,
                               const Geometry& oriented, BitOrder bitOrder, bool pages, unsigned rowAlign)
{
    const FormatRow& row = layout.Row();
    std::vector<std::string> clauses{FieldsClause(layout)};
    // Byte sequences are left out because FieldsClause has already placed their channels byte by
    // byte.
    if (!layout.IsPlain() && !row.IsGrey() && row.kind != FormatKind::ByteSequence)
        clauses.push_back(BitsClause(layout));
    if (layout.levels == Levels::Round)
        clauses.push_back(row.IsGrey() ? "the grey level rounded to its nearest level: round(Y x "
                                             + Number((1u << row.greyBits) - 1u) + " / 255)"
                                       : LevelsClause(layout));
    // A pixel that fills whole bytes has no order within a byte to explain, unless pages are used.
    if (row.kind == FormatKind::PackedBits && (row.bitsPerPixel < 8 || pages))
        clauses.push_back(PackingClause(row, bitOrder, pages));
    // With pages, PackingClause has already told the order of pages and columns, and a row order
    // would contradict it.
    if (!pages)
        clauses.push_back(rows == RowOrder::TopDown ? "top row first, each row left to right"
                                                    : "bottom row first, each row left to right");
    // The byte count is taken from ShapeOf for the same format, size and panel settings, so
    // padding is not worked out a second time here.
    if (rowAlign > 1) {
        PanelFit panel;
        panel.pages = pages;
        panel.rowAlign = rowAlign;
        clauses.push_back(std::string(pages ? "each page" : "each row") + " padded with zero bytes to a multiple of "
                          + Number(rowAlign) + " (" + Number(static_cast<std::uint32_t>(ShapeOf(layout.format, oriented, panel).stride))
                          + " bytes)");
    }
    if (!orientation.IsIdentity())
        clauses.push_back(OrientationClause(orientation, oriented));

    std::string text;
    for (const std::string& clause : clauses)
        text += (text.empty() ? " * " : ",\n * ") + clause;
    return text + ".";
}
