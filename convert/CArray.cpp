// The C array writer: plain C99 that compiles without warnings under -Wall -Wextra -Wpedantic.
#include "CArray.h"

#include "LayoutComment.h"

#include <algorithm>
#include <cctype>
#include <iterator>

namespace {
// Builds the text of a C source in memory, and decides which names its array may have.
// ArrayNameFrom turns free text into a name that IsArrayName accepts, and CArraySource relies on
// such a name without checking it again. The output runs in order: a comment, the include, three
// macros, then the array, whose length is written in terms of those macros.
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

bool IsAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// The cast to unsigned char matters because toupper is undefined for negative values other than
// EOF.
std::string Upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Printable ASCII without the characters that could end the comment or form a trigraph.
std::string CommentSafe(const std::string& text)
{
    std::string safe;
    for (char c : text)
        safe += (c >= ' ' && c <= '~' && c != '*' && c != '?' && c != '\\') ? c : '_';
    return safe;
}
} // namespace

bool IsArrayName(const std::string& name)
{
    if (name.empty() || IsAsciiDigit(name[0]))
        return false;
    // A leading underscore is the implementation's at file scope.
    if (name[0] == '_')
        return false;
    if (!std::all_of(name.begin(), name.end(), [](char c) { return IsAsciiAlpha(c) || IsAsciiDigit(c) || c == '_'; }))
        return false;
    // The match is exact and case-sensitive: "int" is refused, "Int" passes.
    return std::find(std::begin(kReservedNames), std::end(kReservedNames), name) == std::end(kReservedNames);
}

std::string ArrayNameFrom(const std::string& text)
{
    std::string name;
    for (char c : text)
        name += (IsAsciiAlpha(c) || IsAsciiDigit(c)) ? c : '_';
    // "logo-2" becomes "logo_2", while "2x" and "int" become "image_2x" and "image_int". Empty
    // text gives "image_". The prefix always suffices, as it starts with a letter and no reserved
    // name begins with it.
    return IsArrayName(name) ? name : "image_" + name;
}

std::string CArraySource(const PackedImage& image, ByteOrder order, const std::string& name,
                         const std::string& sourceName)
{
    const bool is16 = image.format == PixelFormat::Rgb565;
    const std::string macro = Upper(name);
    const unsigned perLine = is16 ? 12 : 8;

    std::string text = "/* " + name + ": " + std::to_string(image.geometry.width) + " x "
                     + std::to_string(image.geometry.height) + " pixels converted by pelmorin-cli";
    if (!sourceName.empty())
        text += " from " + CommentSafe(sourceName);
    text += ".\n";
    text += LayoutCommentLines(image.Layout(), image.panel.rows, image.panel.orientation, image.geometry);
    if (order == ByteOrder::Big)
        text += "\n * Big-endian: each value is byte-swapped, so a little-endian controller holds every word\n"
                " * high byte first, as in the raw file.";
    text += " */\n#include <stdint.h>\n\n";
    text += "#define " + macro + "_WIDTH " + std::to_string(image.geometry.width) + "\n";
    text += "#define " + macro + "_HEIGHT " + std::to_string(image.geometry.height) + "\n";
    text += "#define " + macro + "_FORMAT " + (is16 ? "16" : "18") + "\n\n";
    // The words must number width times height: more would not compile, fewer would leave trailing
    // zeros.
    text += std::string("const ") + (is16 ? "uint16_t " : "uint32_t ") + name + "[" + macro + "_WIDTH * " + macro
          + "_HEIGHT] = {";

    // Each value as " 0x1234," (or 8 digits), after a new line for every perLine-th.
    const unsigned digits = is16 ? 4 : 8;
    // Deliberately roomy: a cell takes digits + 4 characters, and a line break with its indent
    // adds 4 only once per line.
    text.reserve(text.size() + image.words.size() * (digits + 8) + 8);
    for (std::size_t i = 0; i < image.words.size(); ++i) {
        if (i % perLine == 0)
            text += "\n   ";
        const std::uint32_t value = StoredWord(image.format, order, image.words[i]);
        char cell[12] = {' ', '0', 'x'};
        // Highest digit first: with 4 digits, 0x1234 is shifted by 12, 8, 4 and 0, giving 1, 2, 3,
        // 4.
        for (unsigned d = 0; d < digits; ++d)
            cell[3 + d] = "0123456789ABCDEF"[(value >> (4 * (digits - 1 - d))) & 0xFu];
        cell[3 + digits] = ',';
        // Eight digits fill all 12 characters and leave no terminating zero, hence the explicit
        // length.
        text.append(cell, 4 + digits);
    }
    text += "\n};\n";
    return text;
}
