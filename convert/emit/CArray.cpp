// The C array writer: plain C99 that compiles without warnings under -Wall -Wextra -Wpedantic.
#include "convert/emit/CArray.h"

#include "convert/emit/LayoutComment.h"

#include <algorithm>
#include <cctype>
#include <iterator>

namespace {
// Builds the text of a C source and its optional header from one packed image, an animation or a
// compressed block. The public overloads wrap their input in a Frames view, so one Header and one
// WriteSource serve all three, and both take macros and declarators from the same helpers, which
// keeps declaration and definition in step. The header comes back as one string, while the source
// goes to the sink in pieces, and a sink returning false ends the writing. The layout's strings
// are pasted in unchecked, so they have to meet the Is... rules beforehand.
const char* const kReservedNames[] = {
    // C99 keywords
    "auto", "break", "case", "char", "const", "continue", "default", "do", "double", "else", "enum",
    "extern", "float", "for", "goto", "if", "inline", "int", "long", "register", "restrict", "return",
    "short", "signed", "sizeof", "static", "struct", "switch", "typedef", "union", "unsigned", "void",
    "volatile", "while", "_Bool", "_Complex", "_Imaginary",
    // names the generated file itself relies on, or that compilers treat specially
    "main", "int8_t", "int16_t", "int32_t", "int64_t", "uint8_t", "uint16_t", "uint32_t", "uint64_t",
    "intptr_t", "uintptr_t", "intmax_t", "uintmax_t", "size_t",
};

// Plain ranges rather than isalpha, so the locale has no say and bytes above 127 never count as
// letters.
bool IsAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

std::string Upper(std::string text)
{
    // The cast keeps a negative char away from toupper, which is defined only for unsigned char
    // values and EOF.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

bool IsArrayName(const std::string& name)
{
    // The empty test has to come first, since the tests after it read name[0].
    if (name.empty() || IsAsciiDigit(name[0]))
        return false;
    // A leading underscore is the implementation's at file scope.
    if (name[0] == '_')
        return false;
    if (!std::all_of(name.begin(), name.end(), [](char c) { return IsAsciiAlpha(c) || IsAsciiDigit(c) || c == '_'; }))
        return false;
    // The match is case-sensitive, as C is: "int" is refused and "Int" passes.
    return std::find(std::begin(kReservedNames), std::end(kReservedNames), name) == std::end(kReservedNames);
}

// Replaces each byte that is not an ASCII letter or digit with one underscore, then adds the
// prefix if the result still fails IsArrayName. So "my-logo" gives my_logo, "2x.bmp" gives
// image_2x_bmp, "int" gives image_int and an empty text gives image_. The prefix cures every
// refusal because it starts with a letter and no reserved name begins with it. Different texts can
// meet in one name: "a-b" and "a.b" both give a_b.
std::string ArrayNameFrom(const std::string& text)
{
    std::string name;
    for (char c : text)
        name += (IsAsciiAlpha(c) || IsAsciiDigit(c)) ? c : '_';
    return IsArrayName(name) ? name : "image_" + name;
}

// Quotes, backslashes and spaces stay out because PlacementLines puts the section inside a string
// literal and again inside the quoted text of its #error line.
bool IsSectionName(const std::string& section)
{
    return !section.empty() && std::all_of(section.begin(), section.end(), [](char c) {
        return IsAsciiAlpha(c) || IsAsciiDigit(c) || c == '_' || c == '.' || c == '$';
    });
}

bool IsArrayAlignment(unsigned long long alignment)
{
    // A power of two has a single bit set, so it shares none with the number below it: 8 & 7 is 0,
    // but 12 & 11 is 8. Zero would pass that test too, hence the lower bound.
    return alignment >= 1 && alignment <= kMaxArrayAlignment && (alignment & (alignment - 1)) == 0;
}

// The name goes between the quotes of an #include line, where a double quote would end it and C
// leaves the meaning of a backslash or an apostrophe undefined.
bool IsHeaderName(const std::string& fileName)
{
    // Without '/' no comment can start in it either.
    return !fileName.empty() && std::all_of(fileName.begin(), fileName.end(), [](char c) {
        return c >= ' ' && c <= '~' && c != '"' && c != '\\' && c != '\'' && c != '/';
    });
}

namespace {
// What one C text holds: one image, or an animation's frames (all of one format and size) with
// their delays.
struct Frames {
    // Start of `count` consecutive images. This and the other pointers are borrowed, so what they
    // point to must outlive the view.
    const PackedImage* first;
    std::size_t count;
    const std::vector<std::uint32_t>* delaysMs; // null: one image, no frame macros
    Compression method = Compression::None;
    const std::vector<std::uint8_t>* block = nullptr; // with a method: the image's compressed block

    // The first image speaks for the format, size and panel layout of all, so a view needs at
    // least one frame.
    const PackedImage& Image() const { return *first; }
    bool Animated() const { return delaysMs != nullptr; }
    bool Compressed() const { return block != nullptr; }
};

Frames OneImage(const PackedImage& image) { return {&image, 1, nullptr}; }
Frames AllFrames(const PackedAnimation& animation)
{
    return {animation.frames.data(), animation.frames.size(), &animation.delaysMs};
}
Frames CompressedImage(const PackedImage& image, Compression method, const std::vector<std::uint8_t>& block)
{
    return {&image, 1, nullptr, method, &block};
}

// The comment on what the array holds, the macros and the array's declarator, shared by the
// header and the source.
std::string LayoutComment(const Frames& frames, ByteOrder order, const std::string& name,
                          const std::string& sourceName)
{
    const PackedImage& image = frames.Image();
    std::string text = "/* " + name + ": "
                     + (frames.Animated() ? std::to_string(frames.count) + " frames of " : std::string())
                     + std::to_string(image.geometry.width) + " x " + std::to_string(image.geometry.height)
                     + " pixels converted by pelmorin-cli";
    if (!sourceName.empty())
        text += " from " + CommentSafe(sourceName);
    text += ".\n";
    text += LayoutCommentLines(image.Layout(), image.panel.rows, image.panel.orientation, image.geometry,
                               image.panel.bitOrder, image.panel.pages, image.panel.rowAlign);
    // Word formats are written as integers, so big-endian order changes the values themselves;
    // other kinds are written as bytes already in file order and get the shorter note.
    if (order == ByteOrder::Big && FormatOf(image.format).kind == FormatKind::Word)
        text += "\n * Big-endian: each value is byte-swapped, so a little-endian controller holds every word\n"
                " * high byte first, as in the raw file.";
    else if (order == ByteOrder::Big)
        text += "\n * Big-endian: each 5-6-5 word high byte first.";
    // The lines above describe the data after decoding, while the array itself holds only the
    // block, so the reader is told how to get from one to the other.
    if (frames.Compressed()) {
        const std::string method = frames.method == Compression::Rle
                                     ? "1, RLE over units of " + std::to_string(RleUnitBytes(image.format)) + " bytes"
                                     : std::string("2, LZ4");
        text += "\n * Compressed: the array is one block, its method (" + method
              + "), compressed and\n * decompressed sizes (32-bit little-endian), then the payload; pelmorin_decode()\n"
                " * (pelmorin-cli --write-decoder) restores the bytes described above.";
    }
    return text + " */\n";
}

// Bytes of one element of the array: a word format's word, else a byte.
unsigned ElementBytes(const FormatRow& row)
{
    return row.kind == FormatKind::Word ? row.wordBytes : 1u;
}

// The shape's length is in bytes and includes row padding, so padding elements are counted too.
// For 120 x 32 unpadded 2-byte words, 7680 bytes make 3840 elements.
std::uint64_t ElementCount(const PackedImage& image)
{
    return ShapeOf(image).length / ElementBytes(FormatOf(image.format));
}

std::string SizeMacros(const Frames& frames, const std::string& macro)
{
    const PackedImage& image = frames.Image();
    const FormatRow& row = FormatOf(image.format);
    std::string text = "#define " + macro + "_WIDTH " + std::to_string(image.geometry.width) + "\n" + "#define " + macro
                     + "_HEIGHT " + std::to_string(image.geometry.height) + "\n";
    // The dialog's two formats keep the text they always had, unless their rows are padded.
    if (row.named || image.panel.rowAlign > 1)
        text += "#define " + macro + "_STRIDE " + std::to_string(ShapeOf(image).stride) + "\n";
    // The macro is a quoted string for a named format and a bare number of bits for the others.
    text += "#define " + macro + "_FORMAT "
          + (row.named ? "\"" + std::string(row.name) + "\"" : std::to_string(row.bitsPerPixel)) + "\n";
    // The frame size counts array elements, not bytes, so that it can be used directly as an index
    // step.
    if (frames.Animated())
        text += "#define " + macro + "_FRAMES " + std::to_string(frames.count) + "\n#define " + macro
              + "_FRAME_SIZE " + std::to_string(ElementCount(image)) + "\n";
    // The first size is the byte count once decoded, which a receiving buffer must hold; the
    // second is the length of the array, and Declarator relies on it.
    if (frames.Compressed())
        text += "#define " + macro + "_SIZE " + std::to_string(ShapeOf(image).length) + "\n#define " + macro
              + "_COMPRESSED_SIZE " + std::to_string(frames.block->size()) + "\n";
    return text;
}

// The bounds mostly refer to macros, so the text from SizeMacros, or the header containing it, has
// to precede the declarator.
std::string Declarator(const Frames& frames, const std::string& name, const std::string& macro)
{
    const PackedImage& image = frames.Image();
    const FormatRow& row = FormatOf(image.format);
    // A block is a byte stream whatever the pixel format, so the format's own element type does
    // not apply.
    if (frames.Compressed())
        return "const uint8_t " + name + "[" + macro + "_COMPRESSED_SIZE]";
    // Width times height counts the elements only where a pixel is one element and rows have no
    // padding; named formats and padded rows get the computed number instead.
    const std::string count = frames.Animated()                         ? macro + "_FRAMES * " + macro + "_FRAME_SIZE"
                            : row.named || image.panel.rowAlign > 1 ? std::to_string(ElementCount(image))
                                                                    : macro + "_WIDTH * " + macro + "_HEIGHT";
    return std::string("const ") + row.cType + " " + name + "[" + count + "]";
}

// The array keeps the case of the name while the bound uses the upper-case macro, as in
// logo_DELAYS_MS[LOGO_FRAMES].
std::string DelaysDeclarator(const std::string& name, const std::string& macro)
{
    return "const uint32_t " + name + "_DELAYS_MS[" + macro + "_FRAMES]";
}

// The delays' definition: how long each frame shows, in milliseconds.
std::string DelaysDefinition(const Frames& frames, const std::string& name, const std::string& macro)
{
    return DelaysDeclarator(name, macro) + " = {" + DelayValues(*frames.delaysMs) + "\n};\n\n";
}

// Pieces of about this size go to the sink.
constexpr std::size_t kPiece = 64 * 1024;

// One image's elements appended to `text`, a new line at its start: a word format's words as the
// controller reads them, each row's padding as zero words; any other format's bytes as the raw
// file has them. Full pieces go to the sink; false when it stopped.
bool AppendElements(const PackedImage& image, ByteOrder order, std::string& text, const TextSink& sink)
{
    const FormatRow& row = FormatOf(image.format);
    // Each value as " 0x1234," (or 2 or 8 digits): as many as fill 96 columns on a line.
    const unsigned digits = ElementBytes(row) * 2;
    // A cell is its digits plus a space, "0x" and a comma. Two digits give 96 / 6 = 16 values a
    // line, four give 12 and eight give 8.
    const unsigned perLine = 96 / (digits + 4);
    const FileShape shape = ShapeOf(image);
    const bool words = row.kind == FormatKind::Word;
    // Words are read straight from the image, so only the byte formats pay for a second copy of
    // the data.
    const std::vector<std::uint8_t> bytes = words ? std::vector<std::uint8_t>() : RawBytes(image, order);
    const std::size_t width = image.geometry.width;
    // Elements in one stored row, padding included: a 12-byte stride of 2-byte words makes 6, even
    // if the image is 5 wide.
    const std::size_t rowElements = words ? shape.stride / row.wordBytes : 0;
    const std::uint64_t count = ElementCount(image);
    for (std::uint64_t i = 0; i < count; ++i) {
        if (i % perLine == 0)
            text += "\n   ";
        // Zero remains for padding cells. The image's words hold no padding, so with padded rows i
        // is split into a row and a column. With a width of 5 and 6 elements a row, i = 11 is
        // column 5 and stays zero, while i = 12 is row 2, column 0 and reads word 2 * 5 + 0 = 10.
        std::uint32_t value = 0;
        if (!words)
            value = bytes[static_cast<std::size_t>(i)];
        else if (rowElements == width)
            value = StoredWord(image.format, order, image.words[static_cast<std::size_t>(i)]);
        else if (i % rowElements < width)
            value = StoredWord(image.format, order, image.words[static_cast<std::size_t>(i / rowElements * width + i % rowElements)]);
        // Twelve characters fit the widest cell: three leading ones, eight digits and the comma.
        // There is no terminator, so the append below passes the length.
        char cell[12] = {' ', '0', 'x'};
        // The highest digit comes first: with four digits the shifts are 12, 8, 4 and 0.
        for (unsigned d = 0; d < digits; ++d)
            cell[3 + d] = "0123456789ABCDEF"[(value >> (4 * (digits - 1 - d))) & 0xFu];
        cell[3 + digits] = ',';
        text.append(cell, 4 + digits);
        // Checked only after a whole cell, so a piece may run slightly over. What is left at the
        // end stays in `text` for the next frame or the closing brace.
        if (text.size() >= kPiece) {
            if (!sink(text.data(), text.size()))
                return false;
            text.clear();
        }
    }
    return true;
}

std::string Header(const Frames& frames, ByteOrder order, const CArrayLayout& layout, const std::string& sourceName)
{
    const std::string macro = Upper(layout.name);
    // Guard and macros both come from the upper-case name: `logo` yields PELMORIN_LOGO_H and
    // LOGO_WIDTH.
    const std::string guard = "PELMORIN_" + macro + "_H";
    std::string declarations = "extern " + Declarator(frames, layout.name, macro) + ";\n";
    if (frames.Animated())
        declarations += "extern " + DelaysDeclarator(layout.name, macro) + ";\n";
    // The extern "C" block lets C++ code link to an array whose definition was compiled as C.
    return LayoutComment(frames, order, layout.name, sourceName) + "#ifndef " + guard + "\n#define " + guard
         + "\n\n#include <stdint.h>\n\n" + SizeMacros(frames, macro)
         + "\n#ifdef __cplusplus\nextern \"C\" {\n#endif\n\n" + declarations
         + "\n#ifdef __cplusplus\n}\n#endif\n\n#endif\n";
}

bool WriteSource(const Frames& frames, ByteOrder order, const CArrayLayout& layout, const std::string& sourceName,
                 const TextSink& sink)
{
    const std::string macro = Upper(layout.name);
    std::string text = LayoutComment(frames, order, layout.name, sourceName);
    // With a header, the macros and stdint.h arrive through the #include; without one, the source
    // must carry them itself, before the declarators that use them.
    if (layout.headerName.empty())
        text += "#include <stdint.h>\n\n" + SizeMacros(frames, macro) + "\n";
    else
        text += "#include \"" + layout.headerName + "\"\n\n";
    // The delays go ahead of the placement lines, because those apply to the declaration right
    // after them, which has to be the pixel array.
    if (frames.Animated())
        text += DelaysDefinition(frames, layout.name, macro);
    text += PlacementLines(layout) + Declarator(frames, layout.name, macro) + " = {";
    // Room for a full piece and the cell that carries it past the mark, so the string need not
    // grow while it fills.
    text.reserve(text.size() + kPiece + 64);
    if (frames.Compressed() && !AppendByteValues(*frames.block, text, sink))
        return false;
    // Frames follow each other without a gap, so frame i begins at element i * _FRAME_SIZE. For a
    // compressed image the loop does not run, as the block was written above.
    for (std::size_t i = 0; i < frames.count && !frames.Compressed(); ++i)
        if (!AppendElements(frames.first[i], order, text, sink))
            return false;
    text += "\n};\n";
    return sink(text.data(), text.size());
}

} // namespace

std::string PlacementLines(const CArrayLayout& layout)
{
    // When neither is asked for, nothing is emitted and the array needs no compiler extension.
    if (layout.section.empty() && layout.alignment == 0)
        return std::string();
    const std::string alignment = std::to_string(layout.alignment);
    std::string gnu, iar, wanted;
    if (!layout.section.empty()) {
        gnu = "section(\"" + layout.section + "\")";
        iar = "#pragma location = \"" + layout.section + "\"\n";
        wanted = " in section " + layout.section;
    }
    if (layout.alignment != 0) {
        gnu += (gnu.empty() ? "" : ", ") + std::string("aligned(") + alignment + ")";
        iar += "#pragma data_alignment = " + alignment + "\n";
        wanted += " aligned to " + alignment + " bytes";
    }
    std::string text = "#if defined(__IAR_SYSTEMS_ICC__)\n" + iar
                     + "#elif defined(__GNUC__) || defined(__clang__) || defined(__ARMCC_VERSION)\n"
                     + "__attribute__((" + gnu + "))\n";
    // This branch can express alignment only, so it is left out when a section is asked for, and
    // that compiler then reaches the #error.
    if (layout.section.empty())
        text += "#elif defined(_MSC_VER)\n__declspec(align(" + alignment + "))\n";
    // A compiler none of the branches knows stops the build, rather than placing the array without
    // the section or alignment asked for.
    return text + "#else\n#error \"" + layout.name + ": this compiler's way to place the array" + wanted
         + " is not known\"\n#endif\n";
}

bool AppendByteValues(const std::vector<std::uint8_t>& bytes, std::string& text, const TextSink& sink)
{
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Sixteen cells of six characters fill 96 columns, the same line AppendElements makes for
        // byte formats.
        if (i % 16 == 0)
            text += "\n   ";
        const char cell[6] = {' ', '0', 'x', "0123456789ABCDEF"[bytes[i] >> 4], "0123456789ABCDEF"[bytes[i] & 0xF], ','};
        text.append(cell, 6);
        if (text.size() >= kPiece) {
            if (!sink(text.data(), text.size()))
                return false;
            text.clear();
        }
    }
    return true;
}

// Writes twelve values a line, each followed by a comma; C accepts the one left after the last
// value in an initializer.
std::string DelayValues(const std::vector<std::uint32_t>& delaysMs)
{
    std::string text;
    for (std::size_t i = 0; i < delaysMs.size(); ++i)
        text += (i % 12 == 0 ? "\n   " : "") + std::string(" ") + std::to_string(delaysMs[i]) + ",";
    return text;
}

std::string CommentSafe(const std::string& text)
{
    std::string safe;
    for (char c : text)
        safe += (c >= ' ' && c <= '~' && c != '*' && c != '?' && c != '\\') ? c : '_';
    return safe;
}

std::string CArrayHeader(const PackedImage& image, ByteOrder order, const CArrayLayout& layout,
                         const std::string& sourceName)
{
    return Header(OneImage(image), order, layout, sourceName);
}

std::string CArrayHeader(const PackedAnimation& animation, ByteOrder order, const CArrayLayout& layout,
                         const std::string& sourceName)
{
    return Header(AllFrames(animation), order, layout, sourceName);
}

bool WriteCArraySource(const PackedImage& image, ByteOrder order, const CArrayLayout& layout,
                       const std::string& sourceName, const TextSink& sink)
{
    return WriteSource(OneImage(image), order, layout, sourceName, sink);
}

bool WriteCArraySource(const PackedAnimation& animation, ByteOrder order, const CArrayLayout& layout,
                       const std::string& sourceName, const TextSink& sink)
{
    return WriteSource(AllFrames(animation), order, layout, sourceName, sink);
}

// The image comes along with its block because the macros and the layout comment describe the
// decoded data, so the block has to be made from this image in this byte order.
std::string CArrayHeader(const PackedImage& image, ByteOrder order, Compression method,
                         const std::vector<std::uint8_t>& block, const CArrayLayout& layout, const std::string& sourceName)
{
    return Header(CompressedImage(image, method, block), order, layout, sourceName);
}

bool WriteCArraySource(const PackedImage& image, ByteOrder order, Compression method,
                       const std::vector<std::uint8_t>& block, const CArrayLayout& layout,
                       const std::string& sourceName, const TextSink& sink)
{
    return WriteSource(CompressedImage(image, method, block), order, layout, sourceName, sink);
}
