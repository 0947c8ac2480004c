// Option table, help text and parsing of pelmorin-cli's arguments.
#include "CommandLine.h"
#include "convert/Resolve.h"

#include "convert/emit/DepFile.h"

#include "convert/emit/CArray.h"
#include "convert/emit/TargetName.h"

#include "imaging/ImageBuffer.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

// Turns pelmorin-cli's arguments into a CommandLine and builds the help that describes them, both
// from the one table kOptions. ParseCommandLine splits the arguments into options and paths; each
// option's row stores its value in the line through its apply function, which judges that value
// alone. Only when all arguments are read do the Check functions look at combinations, so the
// order in which options are given does not matter to them. CheckCombination also decides which
// path is SOURCE and which is TARGET, and the comparison of file names needs that decision first.
// ResolveDefaults comes last, so the checks see what was asked for and not what was filled in. A
// refusal travels as a message in `problem`, or as a returned string that is empty when nothing is
// wrong.
const char kUsage[] =
    "Usage: pelmorin-cli [OPTIONS] SOURCE TARGET\n"
    "       pelmorin-cli [OPTIONS] --out-dir DIR SOURCE...\n"
    "       pelmorin-cli [OPTIONS] --preview FILE.png SOURCE [TARGET]\n"
    "       pelmorin-cli [OPTIONS] --test-card [--preview FILE.png] [TARGET]\n";

namespace {
using Apply = bool (*)(CommandLine& line, const std::string& value, std::string& problem);

// One row of the option table. The parser reads the names, `value` and `apply`, the help text
// reads the names, `value`, `help` and `example`, so an option's behaviour and its description
// stay side by side.
struct Option {
    // FindOption and OptionSpellings test this for null before use, since a std::string cannot be
    // compared with or made from a null pointer.
    const char* shortName; // nullptr when there is none
    // Includes the leading dashes and must be set in each row: it is compared and printed without
    // a null check.
    const char* longName;
    // Doubles as the switch between the two kinds of option: non-null makes the parser demand a
    // value, null makes it refuse an attached one. The text itself only shows in the help and in
    // the message for a missing value.
    const char* value;     // nullptr for an option without a value
    // Lines are separated by '\n' without indentation; HelpText indents each of them.
    const char* help;
    const char* example;
    // Stores the value in the line and returns true, or sets `problem` and returns false. An
    // option without a value is called with an empty string. It must not judge other options, as
    // those may still follow.
    Apply apply;
};

// Reads a whole number from 1 to `limit`. Zero is refused, which lets callers use 0 for "not
// given". Leading zeros pass, so "007" is 7. `number` may be overwritten even when the result is
// false, so callers use it only after true.
bool ParseNumber(const std::string& text, std::uint64_t limit, std::uint64_t& number)
{
    // strtoull alone would take leading spaces, a sign and trailing text, hence the digits-only
    // test. Nine digits at most keep the value to 999999999, which can neither overflow here nor
    // in the callers' casts to 32 bits.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    number = std::strtoull(text.c_str(), nullptr, 10);
    return number > 0 && number <= limit;
}

// Value of one hexadecimal digit in either case, or -1 for any other character, which ParseColour
// tests for before it combines two digits.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Takes RRGGBB with or without one leading '#'. `text` is a copy because the '#' is cut from it.
// `colour` is written only once all six digits proved valid.
bool ParseColour(std::string text, Colour& colour)
{
    if (!text.empty() && text[0] == '#')
        text.erase(0, 1);
    // The exact length is also what keeps the indexing below in range: the last pair read is
    // text[4] and text[5].
    if (text.size() != 6)
        return false;
    std::uint8_t channel[3];
    for (int i = 0; i < 3; ++i) {
        // Digits 2i and 2i+1 make channel i. For "ff8000" that is 15 x 16 + 15 = 255, then 8 x 16
        // + 0 = 128, then 0.
        const int high = HexDigit(text[2 * i]), low = HexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        // The largest pair gives 255, so the cast loses nothing.
        channel[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    colour = {channel[0], channel[1], channel[2]};
    return true;
}

// "16 or 18": every format's name, from the format table.
std::string FormatNames()
{
    // The first name gets no separator, the last gets " or " and those between get ", ", as in "a,
    // b or c". The test for the first comes before the one for the last, so a table of one row
    // would give the bare name.
    std::string names;
    const std::size_t count = std::size(kFormatRows);
    for (std::size_t i = 0; i < count; ++i)
        names += (i == 0 ? "" : i + 1 == count ? " or " : ", ") + std::string(kFormatRows[i].name);
    return names;
}

// Looks the name up in the format table and keeps only the row's format value. Whether the other
// options suit that format is left to CheckFormatOptions, as they may come later on the command
// line.
bool ApplyFormat(CommandLine& line, const std::string& value, std::string& problem)
{
    const FormatRow* row = FindFormat(value.c_str());
    if (!row) {
        problem = "format must be " + FormatNames() + ", not '" + value + "'";
        return false;
    }
    line.options.format = row->format;
    return true;
}

// Takes "source" or WIDTHxHEIGHT. When --size is given twice the last one counts, because both the
// flag and the geometry are set anew.
bool ApplySize(CommandLine& line, const std::string& value, std::string& problem)
{
    // Assigned in both cases, not just set to true: after "--size source --size 160x128" the flag
    // must be false again.
    line.options.sizeFromSource = value == "source";
    if (line.options.sizeFromSource) {
        // Drops the numbers of an earlier --size, which would otherwise stay in the geometry
        // beside the flag.
        line.options.geometry = Geometry();
        return true;
    }
    // Splits at the first x. For "160x128" the parts are "160" and "128"; for "120x32x8" the
    // second part is "32x8", which ParseNumber refuses because of its x.
    const std::size_t x = value.find_first_of("xX");
    std::uint64_t width = 0, height = 0;
    // The test for npos must come first: x + 1 would wrap to 0 and the whole text would be read as
    // the height.
    if (x == std::string::npos || !ParseNumber(value.substr(0, x), kMaxImagePixels, width)
        || !ParseNumber(value.substr(x + 1), kMaxImagePixels, height)) {
        problem = "size must be WIDTHxHEIGHT, such as 120x32, or source, not '" + value + "'";
        return false;
    }
    // Each side passed its own limit above, but the two together may still be too large, so the
    // size is judged as a whole before it is stored.
    if (!ImageSizeAllowed(width, height)) {
        problem = "size " + value + " is over the limit of " + std::to_string(kMaxImagePixels) + " pixels";
        return false;
    }
    line.options.geometry = Geometry{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
    return true;
}

// The panel fit's values of --rotate and --flip.
bool ApplyRotate(CommandLine& line, const std::string& value, std::string& problem)
{
    // Only the three quarter turns are accepted; 0 is refused too, since not turning is what
    // leaving the option out means. The rotation has a field apart from the flip, so --rotate and
    // --flip combine in either order on the command line.
    if (value == "90")
        line.options.panel.orientation.rotation = Rotation::Clockwise90;
    else if (value == "180")
        line.options.panel.orientation.rotation = Rotation::Clockwise180;
    else if (value == "270")
        line.options.panel.orientation.rotation = Rotation::Clockwise270;
    else {
        problem = "rotate must be 90, 180 or 270 (degrees clockwise), not '" + value + "'";
        return false;
    }
    return true;
}

bool ApplyFlip(CommandLine& line, const std::string& value, std::string& problem)
{
    // The words are matched exactly, in lower case. As with --rotate, a repeated option replaces
    // the earlier choice.
    if (value == "horizontal")
        line.options.panel.orientation.flip = Flip::Horizontal;
    else if (value == "vertical")
        line.options.panel.orientation.flip = Flip::Vertical;
    else {
        problem = "flip must be horizontal or vertical, not '" + value + "'";
        return false;
    }
    return true;
}

// The only list of options: FindOption, HelpText and OptionSpellings all walk it, so a new row is
// parsed, explained and listed at once. The order of the rows is the order in the help. The
// lambdas capture nothing, which is what lets them convert to the plain function pointer Apply.
// Options whose default could be mistaken for an explicit choice also set a ...Given flag, which
// the later checks read.
const Option kOptions[] = {
    // Its formats are listed from the format table (HelpText).
    {"-f", "--format", "FORMAT",
     "The pixel format of the target, one of:",
     "pelmorin-cli -f 18 logo.png logo.raw", ApplyFormat},
    // No short form: "-o FILE" names an output file to anyone used to cc.
    {nullptr, "--out-dir", "DIR",
     "Convert every SOURCE into DIR (made if missing), in one run. Each target is named\n"
     "after its source: the extension after the last dot of the file name becomes .raw\n"
     "(.c with --c-array; see --ext), and is added when there is none. A refused source\n"
     "is reported on its own line, SOURCE: MESSAGE (reason), and the others are still\n"
     "converted; the exit status is then 1. On a terminal a progress line shows.",
     "pelmorin-cli --out-dir build/images icons/*.png",
     [](CommandLine& line, const std::string& value, std::string& problem) {
         // An empty outDir stands for "no batch" throughout the checks, so an empty value must be
         // refused here or the option would silently have no effect.
         if (value.empty() || value == kStandardStream) {
             problem = "--out-dir needs a folder";
             return false;
         }
         line.outDir = value;
         return true;
     }},
    {nullptr, "--ext", "EXT",
     "The extension of the targets --out-dir names (default raw, or c with --c-array).",
     "pelmorin-cli --out-dir build/images --ext bin icons/*.png",
     [](CommandLine& line, const std::string& value, std::string& problem) {
         // ParseExtension writes line.extension only when it accepts the value, and drops one
         // leading dot.
         return ParseExtension(value, line.extension, problem);
     }},
    {nullptr, "--size", "WxH",
     "The size every source must have, width x height (default 120x32); or source: each\n"
     "source at its own size (icons of several sizes in one batch). Nothing is ever scaled\n"
     "or cropped: another size is refused with \"Wrong dimensions (not HxW).\"",
     "pelmorin-cli --size 160x128 splash.png splash.raw", ApplySize},
    {nullptr, "--big-endian", nullptr,
     "Write each word high byte first, as displays fed over SPI commonly take it\n"
     "(the default is low byte first). For word formats only.",
     "pelmorin-cli --big-endian logo.png logo.raw",
     [](CommandLine& line, const std::string&, std::string&) {
         // Stored whatever the format is; CheckFormatOptions refuses it later for formats that are
         // not made of words.
         line.options.byteOrder = ByteOrder::Big;
         return true;
     }},
    {nullptr, "--c-array", nullptr,
     "Write TARGET as C source instead: a const array of the words (uint16_t or uint32_t)\n"
     "or, for byte, packed and planar formats, of the file's bytes (uint8_t), with\n"
     "NAME_WIDTH, NAME_HEIGHT and NAME_FORMAT defined (and NAME_STRIDE, bytes a row, for the\n"
     "named formats). With --big-endian the words come byte-swapped, so that a\n"
     "little-endian controller holds them high byte first.",
     "pelmorin-cli --c-array logo.png logo.c",
     [](CommandLine& line, const std::string&, std::string&) {
         line.options.targetKind = TargetKind::CArray;
         return true;
     }},
    {nullptr, "--c-name", "NAME",
     "The array's name (default: made from TARGET's file name, \"logo\" for logo.c).",
     "pelmorin-cli --c-array --c-name splash_screen splash.png splash.c",
     [](CommandLine& line, const std::string& value, std::string& problem) {
         if (!IsArrayName(value)) {
             problem = "'" + value + "' cannot name a C array: use letters, digits and '_', not first a digit or '_', and no C keyword";
             return false;
         }
         line.options.arrayName = value;
         return true;
     }},
    {nullptr, "--c-header", "FILE.h",
     "With --c-array, also write this header: include guard, the NAME_WIDTH, NAME_HEIGHT\n"
     "and NAME_FORMAT macros and the array's extern declaration. The source includes it by\n"
     "its file name, so keep it beside the source or on the include path.",
     "pelmorin-cli --c-array --c-header logo.h logo.png logo.c",
     [](CommandLine& line, const std::string& value, std::string& problem) {
         // Only the last part of the path is tested, because the C source includes the header by
         // its file name alone; the folder never shows in the #include line.
         if (!IsHeaderName(FileNameOf(value))) {
             problem = "'" + value + "' cannot be named in an #include line: give a file name of printable ASCII without quotes or backslashes";
             return false;
         }
         line.options.headerPath = value;
         return true;
     }},
    {nullptr, "--c-section", "NAME",
     "With --c-array, put the array into this linker section (letters, digits, '_', '.'\n"
     "and '$'), as firmware does for data in external flash.",
     "pelmorin-cli --c-array --c-section .extflash.images logo.png logo.c",
     [](CommandLine& line, const std::string& value, std::string& problem) {
         if (!IsSectionName(value)) {
             problem = "'" + value + "' cannot name a section: use letters, digits, '_', '.' and '$'";
             return false;
         }
         line.options.section = value;
         return true;
     }},
    {nullptr, "--c-align", "N",
     "With --c-array, align the array to N bytes (a power of two up to 4096), as DMA needs.",
     "pelmorin-cli --c-array --c-align 32 logo.png logo.c",
     [](CommandLine& line, const std::string& value, std::string& problem) {
         std::uint64_t alignment = 0;
         // ParseNumber settles the range and rules out 0, IsArrayAlignment the power of two. In
         // the options 0 means that --c-align was not given, and CheckCombination relies on that.
         if (!ParseNumber(value, kMaxArrayAlignment, alignment) || !IsArrayAlignment(alignment)) {
             problem = "alignment must be a power of two from 1 to " + std::to_string(kMaxArrayAlignment) + ", not '" + value + "'";
             return false;
         }
         line.options.alignment = static_cast<unsigned>(alignment);
         return true;
     }},
    {nullptr, "--depfile", "FILE",
     "After a successful run, write a Makefile-style dependency file (as compilers' -MD -MF\n"
     "do) naming the files written and the sources they were made from, so that Make and\n"
     "Ninja run the conversion again when a source changes.",
     "pelmorin-cli --c-array --c-header logo.h --depfile logo.d logo.png logo.c",
     [](CommandLine& line, const std::string& value, std::string& problem) {
         // An empty depfile means "none wanted". A "-" passes here and is refused in
         // CheckFilesWritten, together with the other places where standard streams do not go with
         // a depfile.
         if (value.empty()) {
             problem = "--depfile needs a file name";
             return false;
         }
         line.depfile = value;
         return true;
     }},
    {nullptr, "--dither", nullptr,
     "Spread each pixel's rounding error over its neighbours (Floyd-Steinberg) toward the\n"
     "colours the format shows, so gradients do not band. Colours the format shows exactly\n"
     "are left as they are.",
     "pelmorin-cli --dither sky.png sky.raw",
     [](CommandLine& line, const std::string&, std::string&) {
         line.options.dither = true;
         return true;
     }},
    {nullptr, "--background", "RRGGBB",
     "Blend transparent pixels (PNG alpha, GIF transparency) over this colour, given in hex;\n"
     "a fully transparent pixel takes exactly this colour. Without it transparency is ignored.",
     "pelmorin-cli --background 000000 icon.png icon.raw",
     [](CommandLine& line, const std::string& value, std::string& problem) {
         Colour colour;
         // ParseColour leaves `colour` unset on failure, so it is copied to the options only after
         // success.
         if (!ParseColour(value, colour)) {
             problem = "background must be a colour RRGGBB in hex, such as ff8000, not '" + value + "'";
             return false;
         }
         line.options.background = colour;
         return true;
     }},
    {nullptr, "--preview", "FILE.png",
     "Also write a PNG of what the display shows: each channel's level q expanded back to\n"
     "8 bits, for 16 and 18 as ceil(q x 255 / 31) and ceil(q x 255 / 63) (the smallest\n"
     "value that packs to q again), for the named formats by repeating q's bits; grey as\n"
     "grey, alpha as alpha. Each pixel is enlarged (see --preview-scale).\n"
     "TARGET may then be left out. FILE.png - writes the PNG to standard output, when\n"
     "TARGET is not - too.",
     "pelmorin-cli --preview logo-preview.png logo.png logo.raw",
     [](CommandLine& line, const std::string& value, std::string& problem) {
         // Empty means "no preview" in the checks. Unlike --out-dir, "-" is allowed: the PNG then
         // goes to standard output.
         if (value.empty()) {
             problem = "--preview needs a file name";
             return false;
         }
         line.options.previewPath = value;
         return true;
     }},
    {nullptr, "--preview-scale", "N",
     "Enlarge the preview N times in each direction, nearest neighbour (1-64, default 4).",
     "pelmorin-cli --preview logo-preview.png --preview-scale 8 logo.png",
     [](CommandLine& line, const std::string& value, std::string& problem) {
         std::uint64_t scale = 0;
         if (!ParseNumber(value, kMaxPreviewScale, scale)) {
             problem = "preview scale must be a whole number from 1 to " + std::to_string(kMaxPreviewScale) + ", not '" + value + "'";
             return false;
         }
         line.options.previewScale = static_cast<unsigned>(scale);
         // The scale has a default of its own, so its value cannot tell whether the option was
         // used. The flag lets CheckCombination refuse --preview-scale without --preview even when
         // the default value was typed.
         line.previewScaleGiven = true;
         return true;
     }},
    {nullptr, "--from-raw", nullptr,
     "SOURCE is a raw file made earlier, read in the --format, --size and byte order\n"
     "given: look at it with --preview, or turn it into a C array.",
     "pelmorin-cli --from-raw -f 18 --preview old.png old.raw",
     [](CommandLine& line, const std::string&, std::string&) {
         line.options.fromRaw = true;
         return true;
     }},
    {nullptr, "--frames", nullptr,
     "Convert every frame of an animated GIF, composed as a browser shows it (disposal,\n"
     "transparency over the frames beneath); any other source is one frame. TARGET holds\n"
     "the frames one after another; with --c-array NAME holds them all, with NAME_FRAMES,\n"
     "NAME_FRAME_SIZE (elements of one frame) and NAME_DELAYS_MS[] (each frame's delay in\n"
     "ms); with --out-dir each frame of a binary target is a file of its own, STEM-000.raw,\n"
     "STEM-001.raw, ...; --preview draws the frames top to bottom. With --lvgl and\n"
     "--c-array: a descriptor a frame (NAME_000, ...) and NAME[] pointing to them.",
     "pelmorin-cli --frames --c-array spinner.gif spinner.c",
     [](CommandLine& line, const std::string&, std::string&) {
         line.options.frames = true;
         return true;
     }},
    {nullptr, "--frame-count", "N",
     "With --frames --from-raw: SOURCE holds N frames one after another.",
     "pelmorin-cli --frames --from-raw --frame-count 12 --preview sheet.png spinner.raw",
     [](CommandLine& line, const std::string& value, std::string& problem) {
         std::uint64_t count = 0;
         // This limits the count alone. Frames times pixels is checked in CheckFrameOptions, once
         // the size is certain to have been read.
         if (!ParseNumber(value, kMaxImagePixels, count)) {
             problem = "frame count must be a whole number from 1 to " + std::to_string(kMaxImagePixels) + ", not '" + value + "'";
             return false;
         }
         line.options.frameCount = static_cast<std::uint32_t>(count);
         // Lets CheckFrameOptions tell a count that was typed from the default one, since
         // --from-raw with --frames must have an explicit count.
         line.frameCountGiven = true;
         return true;
     }},
    {nullptr, "--lvgl", "8|9",
     "Write TARGET as an LVGL image of the --format given, for LVGL 8.3 or 9: its binary\n"
     "image file (a header, an indexed image's grey palette, the pixels), or with --c-array\n"
     "a C source with the image's descriptor (--c-header declares it). Version 9 takes\n"
     "rgb565, rgb565a8, rgb888, argb8888, gray8, mono, gray2, gray4; 8.3 takes rgb565,\n"
     "argb8565, argb8888, rgb565a8, mono, gray2, gray4, gray8. With --from-raw, SOURCE is\n"
     "such a binary image, its header checked.",
     "pelmorin-cli --lvgl 9 -f rgb565 logo.png logo.bin",
     [](CommandLine& line, const std::string& value, std::string& problem) {
         // Only the major version is taken: "8.3" is refused although the help speaks of LVGL 8.3.
         if (value != "8" && value != "9") {
             problem = "LVGL version must be 8 or 9, not '" + value + "'";
             return false;
         }
         line.options.lvgl = value == "8" ? LvglVersion::V8 : LvglVersion::V9;
         return true;
     }},
    {nullptr, "--compress", "rle|lz4",
     "Write the data as one compressed block: the method (1 rle, 2 lz4), the compressed\n"
     "and the decompressed size (32-bit little-endian), then the payload. RLE is LVGL's,\n"
     "over units of a pixel's bytes (1 for packed pixels), as short as the format allows;\n"
     "LZ4 is a raw block at the lz4 library's highest level. TARGET is the block; with\n"
     "--lvgl 9 an LVGL image flagged compressed, which LVGL decodes itself; with --c-array\n"
     "the block as bytes with NAME_SIZE and NAME_COMPRESSED_SIZE. Elsewhere decode it with\n"
     "pelmorin_decode() (--write-decoder). With --from-raw, SOURCE is such a file. One\n"
     "image only: not with --frames or --lvgl 8.",
     "pelmorin-cli --compress rle --lvgl 9 -f rgb565 logo.png logo.bin",
     [](CommandLine& line, const std::string& value, std::string& problem) {
         if (value != "rle" && value != "lz4") {
             problem = "compression must be rle or lz4, not '" + value + "'";
             return false;
         }
         // The value is one of two here, so a single comparison decides. Which formats and LVGL
         // versions go with compression is checked after parsing.
         line.options.compression = value == "rle" ? Compression::Rle : Compression::Lz4;
         return true;
     }},
    {nullptr, "--write-decoder", "DIR",
     "Write pelmorin_decode.h and pelmorin_decode.c into DIR (made if missing) and exit:\n"
     "C99 without allocation, MIT-licensed, decoding --compress blocks on the device.\n"
     "Define PELMORIN_DECODE_USE_LZ4 to have it call the lz4 library's decoder.",
     "pelmorin-cli --write-decoder firmware/src",
     [](CommandLine& line, const std::string& value, std::string& problem) {
         if (value.empty() || value == kStandardStream) {
             problem = "--write-decoder needs a folder";
             return false;
         }
         // Parsing goes on after this option, unlike after --help. ParseCommandLine then refuses
         // any path and returns before the combination checks.
         line.action = CommandLine::Action::WriteDecoder;
         line.decoderDir = value;
         return true;
     }},
    // The panel fit: how the panel takes its words, and the test card that shows it.
    {nullptr, "--top-down", nullptr,
     "Write the rows top row first, as display libraries that draw the first row at the\n"
     "top expect (the default for the named formats; 16 and 18 write the bottom row first,\n"
     "as the dialog does).",
     "pelmorin-cli --top-down --c-array logo.png logo.c",
     [](CommandLine& line, const std::string&, std::string&) {
         // Only the wish is noted. The row order depends on the format, which may not be known
         // yet, so ResolveDefaults settles it. Separate flags for the two directions let
         // CheckFormatOptions see that both were given.
         line.topDownGiven = true;
         return true;
     }},
    {nullptr, "--bottom-up", nullptr,
     "Write the rows bottom row first, as the dialog does (the default for 16 and 18).",
     "pelmorin-cli -f rgb565 --bottom-up logo.png logo.raw",
     [](CommandLine& line, const std::string&, std::string&) {
         line.bottomUpGiven = true;
         return true;
     }},
    {nullptr, "--bit-order", "msb|lsb",
     "Packed formats (mono, gray2, gray4): fill each byte from its high bit (msb, the\n"
     "default for rows, as Adafruit GFX, u8g2's drawBitmap, PBM and LVGL take them) or\n"
     "from bit 0 (lsb: XBM, u8g2's drawXBM; the default with --pages).",
     "pelmorin-cli -f mono --bit-order lsb logo.png logo.raw",
     [](CommandLine& line, const std::string& value, std::string& problem) {
         if (value != "msb" && value != "lsb") {
             problem = "bit order must be msb or lsb, not '" + value + "'";
             return false;
         }
         line.options.panel.bitOrder = value == "msb" ? BitOrder::MsbFirst : BitOrder::LsbFirst;
         // The default bit order differs between rows and pages, so an explicit choice must be
         // recognisable or ResolveDefaults could not tell it from an untouched field.
         line.bitOrderGiven = true;
         return true;
     }},
    {nullptr, "--pages", nullptr,
     "With -f mono: the page layout of SSD1306, SH1106, ST7565 and kin: pages of 8 rows,\n"
     "top page first, a byte a column, the top pixel in bit 0 (bit 7 with --bit-order msb).",
     "pelmorin-cli -f mono --pages logo.png logo.raw",
     [](CommandLine& line, const std::string&, std::string&) {
         // Needs -f mono, which CheckFormatOptions enforces, as -f may come after --pages.
         line.options.panel.pages = true;
         return true;
     }},
    {nullptr, "--negate", nullptr,
     "Invert the picture's colours before anything else, as a photographic negative: a\n"
     "dark logo on white becomes a lit logo on an OLED. The preview shows the negated\n"
     "picture, which is what the panel lights. To flip stored bits for ink, see --invert.",
     "pelmorin-cli -f mono --negate dark-logo.png logo.raw",
     [](CommandLine& line, const std::string&, std::string&) {
         line.options.negate = true;
         return true;
     }},
    {nullptr, "--invert", nullptr,
     "Grey formats: store top - level, for panels and files whose set bits are ink\n"
     "(PBM, XBM). The preview still shows the picture as such a panel shows it. To make a\n"
     "dark picture light up on an OLED, use --negate: --invert changes only the bits.",
     "pelmorin-cli -f mono --invert logo.png logo.raw",
     [](CommandLine& line, const std::string&, std::string&) {
         line.options.panel.invert = true;
         return true;
     }},
    {nullptr, "--row-align", "N",
     "Pad each row (each page) with zero bytes to a multiple of N bytes (a power of two\n"
     "from 1 to 256; default 1). The C array states the stride as NAME_STRIDE.",
     "pelmorin-cli -f rgb565 --row-align 4 --c-array logo.png logo.c",
     [](CommandLine& line, const std::string& value, std::string& problem) {
         std::uint64_t align = 0;
         // A power of two has a single bit set, so clearing the lowest set bit leaves 0: 4 & 3 is
         // 0, while 6 & 5 is 4 and is refused. ParseNumber has already ruled out 0, which would
         // pass this test.
         if (!ParseNumber(value, 256, align) || (align & (align - 1)) != 0) {
             problem = "row alignment must be a power of two from 1 to 256, not '" + value + "'";
             return false;
         }
         line.options.panel.rowAlign = static_cast<unsigned>(align);
         return true;
     }},
    {nullptr, "--bgr", nullptr,
     "Blue in the high field and red in the low one, for panels that take blue first\n"
     "(16: blue 15-11, green 10-5, red 4-0; 18: blue 17-12, green 11-6, red 5-0). The\n"
     "always-set bit stays where it is.",
     "pelmorin-cli --bgr logo.png logo.raw",
     [](CommandLine& line, const std::string&, std::string&) {
         line.options.panel.bgr = true;
         return true;
     }},
    {nullptr, "--rotate", "90|180|270",
     "Turn the picture clockwise by that many degrees, for a panel mounted turned. --size\n"
     "stays the source's size; the output has the turned size (in the C array's macros,\n"
     "the preview and --from-raw).",
     "pelmorin-cli --rotate 90 logo.png logo.raw", ApplyRotate},
    {nullptr, "--flip", "horizontal|vertical",
     "Mirror the picture left to right (horizontal) or top to bottom (vertical), after\n"
     "any --rotate.",
     "pelmorin-cli --flip horizontal logo.png logo.raw", ApplyFlip},
    {nullptr, "--no-fixed-bit", nullptr,
     "Words without the always-set bit (bit 5 of the 16-bit word, bit 0 of the 18-bit\n"
     "value): that bit then carries a level bit like the others, and black is 0.",
     "pelmorin-cli --no-fixed-bit logo.png logo.raw",
     [](CommandLine& line, const std::string&, std::string&) {
         line.options.panel.fixedBit = false;
         // Needed to refuse the option for formats that have no such bit, where the field alone
         // would not show that it was typed.
         line.fixedBitGiven = true;
         return true;
     }},
    {nullptr, "--round", nullptr,
     "Take each channel (or the grey level) to its nearest level, round(v x top / 255),\n"
     "instead of truncating (16, 18) or keeping its top bits (the named formats); the\n"
     "preview then shows level q as round(q x 255 / top).",
     "pelmorin-cli --round logo.png logo.raw",
     [](CommandLine& line, const std::string&, std::string&) {
         line.options.panel.levels = Levels::Round;
         return true;
     }},
    {nullptr, "--test-card", nullptr,
     "Write the test card of the --size given instead of converting a SOURCE (there is\n"
     "none): labelled colour bars, a ramp per channel, a white border and an F in the top\n"
     "left corner, with every output option. On the panel it shows which options it needs.",
     "pelmorin-cli --test-card --size 160x128 --preview card.png card.raw",
     [](CommandLine& line, const std::string&, std::string&) {
         // Changes the meaning of the paths: with this set CheckCombination reads a single path as
         // TARGET and not as SOURCE.
         line.options.testCard = true;
         return true;
     }},
    {"-h", "--help", nullptr, "Show this help and exit.", "pelmorin-cli --help",
     [](CommandLine& line, const std::string&, std::string&) {
         // ParseCommandLine returns as soon as it sees this action, so the help is available
         // without any paths.
         line.action = CommandLine::Action::Help;
         return true;
     }},
    {"-V", "--version", nullptr, "Show the version and exit.", "pelmorin-cli --version",
     [](CommandLine& line, const std::string&, std::string&) {
         line.action = CommandLine::Action::Version;
         return true;
     }},
};

// Finds a row by its exact short or long name; abbreviations such as "--prev" are not matched. The
// result points into the constant table and stays valid, and it is null for an unknown name.
const Option* FindOption(const std::string& name)
{
    // With duplicate names the first row would win, so each spelling should appear once in the
    // table.
    for (const Option& option : kOptions)
        if ((option.shortName && name == option.shortName) || name == option.longName)
            return &option;
    return nullptr;
}

// Files written by one run must differ from each other and from its sources, and a dependency
// file must be able to name them all.
std::string CheckFilesWritten(const CommandLine& line)
{
    // Runs after CheckCombination has filled in sources and target. In a batch FilesNamed does not
    // hold the names made from the sources, so this compares only paths typed by the user.
    const std::string& header = line.options.headerPath;
    const std::string& preview = line.options.previewPath;
    if (const auto same = FindSameFile(FilesNamed(line), false))
        return DescribeOverwrite(*same);
    // The preview and the target may be "-", the header may not: the C source includes it by file
    // name.
    if (header == kStandardStream)
        return "--c-header names a file: standard output takes the target or the preview";
    // The header goes with the C source that includes it: alone it would silently not be written.
    if (!header.empty() && line.outDir.empty() && !line.targetGiven)
        return "--c-header needs TARGET, the C source that includes it";
    // What follows only concerns what a dependency file can name, so a run without one is done
    // here.
    if (line.depfile.empty())
        return std::string();
    // A dependency file names files a build tool can look at.
    const std::string* streams[] = {&line.target, &preview, &line.depfile};
    // Any source, and the target, preview and depfile themselves, must be real files. Unused paths
    // are empty and so never equal "-".
    if (std::find(line.sources.begin(), line.sources.end(), kStandardStream) != line.sources.end()
        || std::any_of(std::begin(streams), std::end(streams), [](const std::string* p) { return *p == kStandardStream; }))
        return "--depfile names files: not with - as SOURCE, TARGET or preview";
    // Collects the paths that may end up in the dependency file. The output folder is among them
    // because the targets of a batch are written below it.
    std::vector<std::string> named = line.sources;
    named.insert(named.end(), {line.target, header, preview, line.outDir});
    // Empty entries stand for options that were not given, or for the test card, which has no
    // source, and are passed over.
    for (const std::string& path : named)
        if (!path.empty() && !DepFilePathAllowed(path))
            return "a dependency file cannot name a path with a line break in it";
    return std::string();
}

// The options that mean nothing with the format asked for.
std::string CheckFormatOptions(const CommandLine& line)
{
    // Returns the first conflict found, or an empty string. The checks use the ...Given flags
    // where a field's default would look the same as an explicit choice, so this must run before
    // ResolveDefaults.
    const PipelineOptions& options = line.options;
    const PanelFit& panel = options.panel;
    const FormatRow& row = FormatOf(options.format);
    const std::string format = std::string("-f ") + row.name;
    // Packed formats put pixels into bytes, so they have neither words to swap nor, at 8 bits a
    // pixel, an order of pixels within the byte.
    const bool packed = row.kind == FormatKind::PackedBits;
    if (line.topDownGiven && line.bottomUpGiven)
        return "--top-down and --bottom-up: choose one row order";
    if (panel.pages && options.format != PixelFormat::Mono)
        return "--pages lays out 1-bit pixels: use it with -f mono, not " + format;
    if (panel.pages && line.bottomUpGiven)
        return "--pages writes the top page first: not with --bottom-up";
    // Refused where a byte does not hold several pixels. The message gives the reason that
    // applies: a packed format of 8 bits has "one pixel a byte", a format that is not packed has
    // "no packed pixels".
    if (line.bitOrderGiven && (!packed || (row.bitsPerPixel == 8 && !panel.pages)))
        return "--bit-order orders the pixels within a byte: " + format + " has "
             + (packed ? "one pixel a byte" : "no packed pixels") + " (use mono, gray2 or gray4)";
    if (panel.invert && !row.IsGrey())
        return "--invert is for grey formats (mono, gray2, gray4, gray8), not " + format;
    if (panel.bgr && row.IsGrey())
        return "--bgr swaps red and blue: " + format + " has only a grey level";
    // Tests the flag and not panel.fixedBit, so only a typed option is refused.
    if (line.fixedBitGiven && row.fixedBits == 0)
        return "--no-fixed-bit belongs to 16 and 18: " + format + " has no always-set bit";
    if (options.byteOrder == ByteOrder::Big && (packed || row.kind == FormatKind::ByteSequence))
        return "--big-endian orders the bytes of words: " + format + " is written byte by byte";
    if (options.background && row.HasAlpha())
        return "--background blends transparency away: " + format + " keeps the source's alpha";
    if (options.lvgl != LvglVersion::None) {
        const std::string version = options.lvgl == LvglVersion::V8 ? "--lvgl 8" : "--lvgl 9";
        // Null when this LVGL version cannot draw the format. The row is used again below for
        // `swapped16`, so the null case must return first.
        const LvglFormat* lvgl = FindLvglFormat(options.lvgl, options.format);
        if (!lvgl)
            return version + " draws " + LvglFormatNames(options.lvgl) + ": not " + format;
        // LVGL fixes the byte and row order and brings its own palette.
        if (line.bottomUpGiven || panel.pages || panel.invert || panel.bgr
            || (line.bitOrderGiven && panel.bitOrder == BitOrder::LsbFirst))
            return version + " fixes the row order, bit order and colours: not with --bottom-up, --bit-order lsb, --pages, --invert or --bgr";
        // Version 9 is settled here, so the next test on byte order is reached only by version 8,
        // where the format's own row decides.
        if (options.lvgl == LvglVersion::V9 && options.byteOrder == ByteOrder::Big)
            return "--lvgl 9 images are low byte first: not with --big-endian";
        // 8.3 swaps the bytes of its 16-bit colour (LV_COLOR_16_SWAP) and of nothing else.
        if (options.byteOrder == ByteOrder::Big && !lvgl->swapped16)
            return "--big-endian is LV_COLOR_16_SWAP, for --lvgl 8 with rgb565 or argb8565: not " + format;
        // An alignment of 1 adds no padding and is therefore accepted even where LVGL 8 knows no
        // stride.
        if (options.lvgl == LvglVersion::V8 && panel.rowAlign > 1)
            return "--lvgl 8 images have no stride: not with --row-align";
    }
    return std::string();
}

// What --frames and --frame-count take.
std::string CheckFrameOptions(const CommandLine& line)
{
    const PipelineOptions& options = line.options;
    // Comes before the early return below, so that --frame-count without --frames is refused and
    // not ignored.
    if (line.frameCountGiven && !(options.frames && options.fromRaw))
        return "--frame-count N reads N frames back: use it with --frames and --from-raw";
    if (!options.frames)
        return std::string();
    // A raw file has no header to say how many frames it holds, so the user must.
    if (options.fromRaw && !line.frameCountGiven)
        return "--frames with --from-raw needs --frame-count N, the frames SOURCE holds";
    if (options.fromRaw && options.lvgl != LvglVersion::None && options.frameCount != 1)
        return "an LVGL image holds one frame: not --frame-count " + std::to_string(options.frameCount) + " with --lvgl";
    // The count is widened to 64 bits before multiplying, so a large product is compared with the
    // limit and does not wrap in 32 bits. For 100 frames of 120x32 it is 100 x 3840 = 384000. No
    // source has been read yet, so an animated GIF's real number of frames plays no part here.
    if (std::uint64_t{options.frameCount} * options.geometry.PixelCount() > kMaxAnimationPixels)
        return std::to_string(options.frameCount) + " frames of " + std::to_string(options.geometry.width) + "x"
             + std::to_string(options.geometry.height) + " are over the limit of " + std::to_string(kMaxAnimationPixels) + " pixels";
    // One binary LVGL image is one frame.
    if (options.lvgl != LvglVersion::None && options.targetKind == TargetKind::Raw && line.outDir.empty() && !options.fromRaw)
        return "an LVGL binary image holds one frame: with --frames use --out-dir (a file a frame) or --c-array";
    return std::string();
}

// What --compress takes: one image, as LVGL 9 or a plain block.
std::string CheckCompression(const PipelineOptions& options)
{
    // Everything below is about compressed output, so an ordinary run passes at once.
    if (options.compression == Compression::None)
        return std::string();
    if (options.frames)
        return "--compress writes one image: not with --frames";
    // Version 9 and no LVGL at all both pass: the first gives a compressed LVGL image, the second
    // a plain block.
    if (options.lvgl == LvglVersion::V8)
        return "LVGL 8.3 has no compressed images: --compress with --lvgl 9, or without --lvgl";
    return std::string();
}

// Combinations that cannot mean anything, and the paths each way of running takes.
bool CheckCombination(CommandLine& line, std::vector<std::string>& paths, std::string& problem)
{
    // The three checks run in turn, each only if the one before found nothing, because each
    // assigns `problem` and would otherwise erase an earlier message.
    problem = CheckFormatOptions(line);
    if (problem.empty())
        problem = CheckFrameOptions(line);
    if (problem.empty())
        problem = CheckCompression(line.options);
    if (!problem.empty())
        return false;
    // One long chain: the first conflict sets `problem` and the rest is skipped. The conflicts
    // come first; the later branches, one for each way of running, also store the paths in `line`.
    // A new conflict therefore belongs above the test card's branch, or a run that has already
    // matched a branch would never reach it.
    const PipelineOptions& options = line.options;
    if (!options.arrayName.empty() && options.targetKind != TargetKind::CArray)
        problem = "--c-name needs --c-array";
    else if (!options.headerPath.empty() && options.targetKind != TargetKind::CArray)
        problem = "--c-header needs --c-array";
    else if (!options.section.empty() && options.targetKind != TargetKind::CArray)
        problem = "--c-section needs --c-array";
    else if (options.alignment != 0 && options.targetKind != TargetKind::CArray)
        problem = "--c-align needs --c-array";
    else if (!line.extension.empty() && line.outDir.empty())
        problem = "--ext names the targets of --out-dir: give TARGET its full name instead";
    else if (line.previewScaleGiven && options.previewPath.empty())
        problem = "--preview-scale needs --preview";
    else if (options.fromRaw && (options.dither || options.background || options.negate))
        problem = "--dither, --background and --negate work on images, not with --from-raw";
    else if (options.sizeFromSource && options.fromRaw)
        problem = "a raw file has no size of its own: give --size WIDTHxHEIGHT with --from-raw";
    else if (options.sizeFromSource && options.testCard)
        problem = "the test card is drawn at the --size given: give --size WIDTHxHEIGHT with --test-card";
    // With --size source the preview's size is known once the source is read.
    else if (!options.previewPath.empty() && !options.sizeFromSource && !PreviewSizeAllowed(options.geometry, options.previewScale))
        problem = "the preview would be over " + std::to_string(kMaxImagePixels) + " pixels: choose a smaller --preview-scale";
    // The test card has no SOURCE.
    else if (options.testCard) {
        // Must be decided before the batch and single-source branches, which would take the first
        // path for a SOURCE. At most one path is allowed, and none only if a preview is written.
        if (!line.outDir.empty())
            problem = "--test-card writes one card, not --out-dir";
        else if (options.fromRaw)
            problem = "--test-card draws its own picture, not with --from-raw";
        else if (paths.size() > 1)
            problem = "--test-card takes no SOURCE, only TARGET";
        else if (paths.empty() && options.previewPath.empty())
            problem = "TARGET is needed";
        else if (!paths.empty() && paths[0] == kStandardStream && options.previewPath == kStandardStream)
            problem = "TARGET and --preview cannot both be - (standard output)";
        else {
            // One empty source stands for the card, so code that expects an entry per job finds
            // one. FilesNamed leaves it out for the test card.
            line.sources.assign(1, std::string());
            line.target = paths.empty() ? std::string() : paths[0];
            line.targetGiven = !paths.empty();
        }
    }
    else if (!line.outDir.empty()) {
        // In a batch each path is a source, so options that name one particular output or read
        // from a single stream are refused. The paths are moved into the line at the end, and must
        // not be used afterwards.
        if (std::find(paths.begin(), paths.end(), kStandardStream) != paths.end())
            problem = "- (standard input) is one source, not --out-dir";
        else if (!options.previewPath.empty())
            problem = "--preview takes one source, not --out-dir";
        else if (!options.arrayName.empty())
            problem = "--c-name names one array, not a batch: with --out-dir names come from the sources";
        else if (!options.headerPath.empty())
            problem = "--c-header names one header, not a batch";
        else if (options.fromRaw)
            problem = "--from-raw reads one raw file, not --out-dir";
        else if (paths.empty())
            problem = "SOURCE is needed";
        else
            line.sources = std::move(paths);
    } else if (paths.size() == 2 && paths[1] == kStandardStream && options.previewPath == kStandardStream) {
        // Both results would be mixed in one stream. This stands before the next branch, which
        // would accept the same two paths.
        problem = "TARGET and --preview cannot both be - (standard output)";
    } else if (paths.size() == 2 || (paths.size() == 1 && !options.previewPath.empty())) {
        // One path is enough only with --preview: "--preview card.png logo.png" gives the source
        // logo.png, an empty target and targetGiven false. Two paths are SOURCE and TARGET, with
        // or without a preview.
        line.sources.assign(1, paths[0]);
        line.target = paths.size() == 2 ? paths[1] : std::string();
        line.targetGiven = paths.size() == 2;
    } else if (paths.size() < 2) {
        // Reached with one path only when there is no preview, since the branch above takes the
        // other case.
        problem = paths.empty() ? "SOURCE and TARGET are needed" : "TARGET is needed";
    } else {
        problem = "too many arguments (use --out-dir DIR for several sources)";
    }
    // Has to wait until the branches above have stored sources, target and targetGiven, as it
    // reads all three.
    if (problem.empty())
        problem = CheckFilesWritten(line);
    return problem.empty();
}
} // namespace

// Returns false with a message in `problem`, in which case `line` may be partly filled and should
// not be run. On true, `line.action` says what to do; for help, version and the decoder the
// combinations were not checked and the defaults not resolved.
bool ParseCommandLine(const std::vector<std::string>& args, CommandLine& line, std::string& problem)
{
    // Starts from a fresh line, so nothing is carried over when the caller uses the same object
    // again.
    line = CommandLine();
    problem.clear();
    std::vector<std::string> paths;
    bool optionsEnded = false;

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" is shorter than two characters and so counts as a path, the standard stream;
        // an empty argument does too. After "--" even names that begin with a dash are paths.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            paths.push_back(arg);
            continue;
        }
        // Only the first "--" is dropped. A second one falls under the test above and is kept as a
        // path.
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }

        // "--name=value", "--name value", "-xvalue" or "-x value".
        std::string name = arg, value;
        // Kept apart from `value` because an attached value may be empty: "--depfile=" has a
        // value, which the option then refuses, and must not swallow the next argument.
        bool valueAttached = false;
        if (arg.compare(0, 2, "--") == 0) {
            // Only the first '=' separates, so "--out-dir=a=b" gives the folder "a=b".
            const std::size_t equals = arg.find('=');
            if (equals != std::string::npos) {
                name = arg.substr(0, equals);
                value = arg.substr(equals + 1);
                valueAttached = true;
            }
        } else if (arg.size() > 2) {
            // The rest of a short option is its value: "-f18" becomes "-f" and "18". Short options
            // cannot be joined, so "-hV" is "-h" with a value it does not take.
            name = arg.substr(0, 2);
            value = arg.substr(2);
            valueAttached = true;
        }

        const Option* option = FindOption(name);
        if (!option) {
            problem = "unknown option: " + arg;
            return false;
        }
        if (!option->value && valueAttached) {
            problem = std::string(option->longName) + " takes no value";
            return false;
        }
        // The next argument is taken whatever it looks like, which is what makes "--preview -"
        // work. It also means that in "--size --dither" the text "--dither" is read as the size,
        // and refused as one.
        if (option->value && !valueAttached) {
            if (i + 1 >= args.size()) {
                problem = std::string("option needs a value: ") + option->longName + " " + option->value;
                return false;
            }
            // Advances the loop's index too, so the value is not read again as a path or an
            // option.
            value = args[++i];
        }
        // `problem` was set by the option's own function, so the message is already complete.
        if (!option->apply(line, value, problem))
            return false;
        // Stops at once, leaving later arguments unread, so a mistake after --help does no harm. A
        // mistake before it has already ended the parsing.
        if (line.action == CommandLine::Action::Help || line.action == CommandLine::Action::Version)
            return true;
    }
    // The decoder is written without a conversion, so other options on the line are accepted and
    // play no part, while paths are refused.
    if (line.action == CommandLine::Action::WriteDecoder) {
        if (!paths.empty())
            problem = "--write-decoder DIR writes the decoder alone: no SOURCE or TARGET";
        return problem.empty();
    }
    if (!CheckCombination(line, paths, problem))
        return false;
    // Fills in what was left open, such as the row order. It gets the flags because the options
    // alone cannot show whether a value was typed or is a default, and the last argument tells it
    // whether this is a batch.
    ResolveDefaults(line.options, {line.topDownGiven, line.bottomUpGiven, line.bitOrderGiven, !line.outDir.empty()});
    return true;
}

std::string HelpText()
{
    // The text is put together from kUsage, a fixed introduction and one block per row of
    // kOptions, so limits, formats and options are taken from the constants and tables that the
    // parser uses.
    std::string text = kUsage;
    text += "\n"
            "Converts an image (24-bit BMP, GIF, JPEG or PNG) of exactly 120 x 32 pixels (or the\n"
            "--size given) into the raw pixel file of a small colour display: one word per pixel,\n"
            "bottom row first, each row left to right, little-endian, no header. Without options it\n"
            "writes exactly what the Pelmorin dialog writes, and no file but TARGET.\n"
            "\n"
            "SOURCE - reads the image (or with --from-raw the raw file) from standard input, up\n"
            "to "
          + std::to_string(kMaxStandardInputBytes >> 20)
          + " MiB. TARGET - writes the target to standard output, and only once it is whole:\n"
            "a refused source writes nothing there. Not with --out-dir. A pipe, for instance:\n"
            "    convert logo.svg -resize '120x32!' png:- | pelmorin-cli - - > logo.raw\n"
            "\n"
            "Options:\n";
    // Each block holds the spellings and the value's name, the indented help and one example.
    for (const Option& option : kOptions) {
        text += "  ";
        // Without a short name four spaces take the place of a text such as "-f, ", so the long
        // names line up.
        text += option.shortName ? std::string(option.shortName) + ", " : std::string("    ");
        text += option.longName;
        if (option.value)
            text += std::string(" ") + option.value;
        text += "\n";
        // Every line of the help indented under the option.
        std::string help = option.help;
        // The row is recognised by its function, so its help gains a line for each format. Names
        // are padded to 10 columns, "rgb565" with 4 spaces. No format name may be longer than 10
        // characters: the subtraction is unsigned and would wrap to a huge length.
        if (option.apply == ApplyFormat)
            for (const FormatRow& row : kFormatRows)
                help += std::string("\n  ") + row.name + std::string(10 - std::string(row.name).size(), ' ') + row.summary;
        // Walks the text from one '\n' to the next. After the last line `end` is npos; substr then
        // cuts the oversized length to what is left, and `start` is set to the size to end the
        // loop. A trailing '\n' would add no empty line.
        for (std::size_t start = 0; start < help.size();) {
            const std::size_t end = help.find('\n', start);
            text += "        " + help.substr(start, end - start) + "\n";
            start = end == std::string::npos ? help.size() : end + 1;
        }
        text += std::string("        e.g.  ") + option.example + "\n";
    }
    // These numbers are typed out here and must be kept equal to kExitOk, kExitRefused and
    // kExitUsage.
    text += "\n"
            "Exit status: 0 all converted, 1 a source refused (its message is on stderr), 2 usage error.\n";
    return text;
}

// Gives the names as typed, dashes included, in table order, the short form directly before its
// long one.
std::vector<std::string> OptionSpellings()
{
    std::vector<std::string> spellings;
    for (const Option& option : kOptions) {
        if (option.shortName)
            spellings.push_back(option.shortName);
        spellings.push_back(option.longName);
    }
    return spellings;
}

// The extension for a batch's targets, without a dot. An explicit --ext wins over everything, and
// C source wins over LVGL, so --lvgl 9 with --c-array gives "c" and without it "bin".
std::string BatchExtension(const CommandLine& line)
{
    if (!line.extension.empty())
        return line.extension;
    if (line.options.targetKind == TargetKind::CArray)
        return "c";
    return line.options.lvgl != LvglVersion::None ? "bin" : kBatchRawExtension;
}

// Accepts an extension with or without its dot: ".bin" and "bin" both give "bin", while "tar.gz"
// and "..bin" are refused for the dot that remains. Bytes are compared as unsigned, since with a
// signed char the bytes of UTF-8 letters would be negative and count as control characters.
// `extension` keeps its old value on failure.
bool ParseExtension(const std::string& value, std::string& extension, std::string& problem)
{
    const std::string tail = !value.empty() && value[0] == '.' ? value.substr(1) : value;
    // One file name's tail: a separator or a dot would make it a path or a second extension.
    if (tail.empty() || tail.find_first_of("./\\:") != std::string::npos) {
        problem = "--ext needs an extension such as raw, not '" + value + "'";
        return false;
    }
    // A line break would end a depfile's rule; no control character belongs in a file name.
    if (std::any_of(tail.begin(), tail.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; })) {
        // Unlike the message above, this one does not quote the value, so its control characters
        // do not reach the terminal.
        problem = "--ext needs an extension such as raw, without control characters";
        return false;
    }
    extension = tail;
    return true;
}

// Pairs each path typed by the user with the name it has in a message; the last field is false for
// a source, which is read, and true for what the run writes. Paths of options that were not given
// are listed as well, as empty strings, so whoever walks the list must expect them.
std::vector<RunFile> FilesNamed(const CommandLine& line)
{
    std::vector<RunFile> files;
    if (!line.options.testCard)
        for (const std::string& source : line.sources)
            files.push_back({"SOURCE", source, false});
    files.push_back({"TARGET", line.target, true});
    files.push_back({"--c-header", line.options.headerPath, true});
    files.push_back({"--preview", line.options.previewPath, true});
    files.push_back({"--depfile", line.depfile, true});
    return files;
}
