// LVGL image sources that build as C99 and as C++17 and later, for LVGL 8.3 and 9.0 to 9.5.
#include "convert/emit/LvglSource.h"

#include "convert/emit/TargetName.h"

namespace {
// Builds the text of C sources and headers that hold LVGL images, whether single, compressed or
// animated. A source grows in one string: Preamble starts it, AppendImage adds the byte array and
// descriptor of each image, and the writer sends what is left to the sink at the end. The string
// and the sink are handed down together, so text has to be added in file order. The version in
// LvglFormat picks the type, macro and constant names throughout.
const char kIncludeLvgl[] = "#if defined(LV_LVGL_H_INCLUDE_SIMPLE)\n#include \"lvgl.h\"\n#else\n#include \"lvgl/lvgl.h\"\n#endif\n";

// `frames` is 0 for a single image, which leaves out the count and "each"; 12 frames of 32 x 16
// read "NAME: 12 frames of 32 x 16 pixels".
std::string Comment(const LvglFormat& lvgl, const PackedImage& image, std::size_t frames, const std::string& name,
                    const std::string& sourceName, Compression compression)
{
    std::string text = "/* " + name + ": " + (frames != 0 ? std::to_string(frames) + " frames of " : std::string())
                     + std::to_string(image.geometry.width) + " x " + std::to_string(image.geometry.height)
                     + " pixels converted by pelmorin-cli";
    // The name lands inside a C comment, so it goes through CommentSafe first.
    if (!sourceName.empty())
        text += " from " + CommentSafe(sourceName);
    const std::string compressed = compression == Compression::Rle ? "RLE-compressed "
                                 : compression == Compression::Lz4 ? "LZ4-compressed "
                                                                   : "";
    // "RLE-compressed", "LZ4-compressed" and plain "LVGL" are all spoken with a vowel first, so
    // "an" fits each case.
    return text + ",\n * " + (frames != 0 ? "each " : "") + "an " + compressed + "LVGL "
         + (lvgl.version == LvglVersion::V9 ? "9 image, LV_COLOR_FORMAT_" : "8.3 image, LV_IMG_CF_") + lvgl.name + ". */\n";
}

std::string DescriptorType(const LvglFormat& lvgl)
{
    return lvgl.version == LvglVersion::V9 ? "lv_image_dsc_t" : "lv_img_dsc_t";
}

// What every source starts with: the comment, the includes, and for 8.3's colour-depth formats the
// checks that the build draws these pixels as they were converted.
std::string Preamble(const LvglFormat& lvgl, const PackedImage& image, ByteOrder order, std::size_t frames,
                     const std::string& name, const std::string& sourceName,
                     Compression compression = Compression::None)
{
    const bool v9 = lvgl.version == LvglVersion::V9;
    // 9's reserved pointers are NULL, which should not depend on what lvgl.h happens to include.
    std::string text = Comment(lvgl, image, frames, name, sourceName, compression) + (v9 ? "#include <stddef.h>\n" : "")
                     + (frames != 0 ? "#include <stdint.h>\n" : "") + kIncludeLvgl + "\n";
    if (!v9 && lvgl.colourDepth != 0) {
        // These pixels follow the build's colour depth (and 16-bit swap): a mismatch would show
        // garbage, so it does not compile.
        text += "#if LV_COLOR_DEPTH != " + std::to_string(lvgl.colourDepth) + "\n#error \"" + name
              + ": converted for LV_COLOR_DEPTH " + std::to_string(lvgl.colourDepth) + "\"\n#endif\n";
        // Big-endian pixels need a swap setting of 1, little-endian ones 0. The preprocessor reads
        // an undefined name as 0, so a build without the macro passes the little-endian check,
        // while the big-endian check stops it explicitly.
        if (lvgl.swapped16) {
            const bool swapped = order == ByteOrder::Big;
            text += std::string(swapped ? "#if !defined(LV_COLOR_16_SWAP) || LV_COLOR_16_SWAP != 1" : "#if LV_COLOR_16_SWAP != 0")
                  + "\n#error \"" + name + ": converted for LV_COLOR_16_SWAP " + (swapped ? "1" : "0") + "\"\n#endif\n";
        }
        text += "\n";
    }
    return text;
}

// One image's data and descriptor `name`, appended to `text`; full pieces go to the sink.
bool AppendImage(const LvglFormat& lvgl, const PackedImage& image, ByteOrder order, const CArrayLayout& layout,
                 const std::string& name, std::string& text, const TextSink& sink,
                 const std::vector<std::uint8_t>* block = nullptr)
{
    const bool v9 = lvgl.version == LvglVersion::V9;
    // The array is static, so other files reach the bytes only through the descriptor that points
    // to them.
    text += PlacementLines(layout) + "static const uint8_t " + name + "_map[] = {";
    // Given a block, the pixels are not packed again: `data` stays empty and `bytes` refers to the
    // caller's vector. `data` is a named local so that the reference stays valid while the values
    // are written.
    const std::vector<std::uint8_t> data = block ? std::vector<std::uint8_t>() : LvglData(lvgl, image, order);
    const std::vector<std::uint8_t>& bytes = block ? *block : data;
    // A failure leaves `text` cut off inside the array, so callers must return false without
    // sending the rest.
    if (!AppendByteValues(bytes, text, sink))
        return false;
    text += "\n};\n\n";
    const std::string type = DescriptorType(lvgl);
    const std::string w = std::to_string(image.geometry.width), h = std::to_string(image.geometry.height);
    // Declared extern first: a namespace-scope const is internal to its file in C++.
    text += "extern const " + type + " " + name + ";\n";
    text += "const " + type + " " + name + " = {\n";
    // The initialisers are positional and must follow LVGL's struct: for 9 the magic, format,
    // flags, width, height, stride and a reserved 0; for 8.3 the format, two zeros, width and
    // height, with no stride.
    if (v9)
        text += "    {LV_IMAGE_HEADER_MAGIC, LV_COLOR_FORMAT_" + std::string(lvgl.name) + ", "
              + (block ? "8 /* LV_IMAGE_FLAGS_COMPRESSED */" : "0") + ", " + w + ", " + h + ", "
              + std::to_string(ShapeOf(image).stride) + ", 0},\n";
    else
        text += "    {LV_IMG_CF_" + std::string(lvgl.name) + ", 0, 0, " + w + ", " + h + "},\n";
    // With sizeof the C compiler works out the data size, so it matches the emitted array for
    // packed pixels and compressed blocks alike.
    text += "    sizeof(" + name + "_map),\n    " + name + "_map,\n";
    // The choice is left to the build that compiles the source: minor version 0 gets no NULL here,
    // 1 and 2 get one, and 3 or later gets two.
    if (v9)
        text += "#if LVGL_VERSION_MINOR >= 1\n    NULL,\n#endif\n#if LVGL_VERSION_MINOR >= 3\n    NULL,\n#endif\n";
    text += "};\n";
    return true;
}

// Only a to z are changed, by arithmetic that ignores the locale: "logo_a" gives
// PELMORIN_LOGO_A_H. Other characters pass through, so the layout's name must already suit an
// identifier.
std::string Guard(const CArrayLayout& layout)
{
    std::string guard = "PELMORIN_" + layout.name + "_H";
    for (char& c : guard)
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return guard;
}

std::string Declare(const LvglFormat& lvgl, const std::string& name)
{
    return (lvgl.version == LvglVersion::V9 ? "LV_IMAGE_DECLARE(" : "LV_IMG_DECLARE(") + name + ");\n";
}

// `count` is text because the source passes digits and the header passes its _FRAMES macro. The
// second const makes the pointers themselves read-only, not just the descriptors.
std::string FramesDeclarator(const LvglFormat& lvgl, const std::string& name, const std::string& count)
{
    return "const " + DescriptorType(lvgl) + " * const " + name + "[" + count + "]";
}
} // namespace

bool WriteLvglSource(const LvglFormat& lvgl, const PackedImage& image, ByteOrder order, const CArrayLayout& layout,
                     const std::string& sourceName, const TextSink& sink)
{
    std::string text = Preamble(lvgl, image, order, 0, layout.name, sourceName);
    // The sink may have taken earlier pieces before a false comes back, so output after a failure
    // is incomplete.
    return AppendImage(lvgl, image, order, layout, layout.name, text, sink) && sink(text.data(), text.size());
}

bool WriteLvglSource(const LvglFormat& lvgl, const PackedImage& image, Compression method,
                     const std::vector<std::uint8_t>& block, const CArrayLayout& layout, const std::string& sourceName,
                     const TextSink& sink)
{
    // A compressed image's bytes are the block's, whatever order they were packed in.
    std::string text = Preamble(lvgl, image, ByteOrder::Little, 0, layout.name, sourceName, method);
    // Passing the block's address makes AppendImage write those bytes and set the compressed flag;
    // `image` still supplies the width, height and stride.
    return AppendImage(lvgl, image, ByteOrder::Little, layout, layout.name, text, sink, &block)
        && sink(text.data(), text.size());
}

bool WriteLvglSource(const LvglFormat& lvgl, const PackedAnimation& animation, ByteOrder order,
                     const CArrayLayout& layout, const std::string& sourceName, const TextSink& sink)
{
    const std::size_t frames = animation.frames.size();
    const std::string& name = layout.name;
    const std::string count = std::to_string(frames);
    // front() requires at least one frame, so an empty animation must not be passed in. The first
    // frame's size stands for all of them in the opening comment.
    std::string text = Preamble(lvgl, animation.frames.front(), order, frames, name, sourceName);
    std::string pointers;
    for (std::size_t i = 0; i < frames; ++i) {
        // For "logo" the frames are logo_000, logo_001 and so on; LvglDeclarationHeader must build
        // the same names or its declarations will not link.
        const std::string frame = name + "_" + FrameNumber(i);
        if (!AppendImage(lvgl, animation.frames[i], order, layout, frame, text, sink))
            return false;
        text += "\n";
        // Collected apart from `text` because C needs each descriptor declared before the array
        // that takes its address.
        pointers += "    &" + frame + ",\n";
    }
    const std::string array = FramesDeclarator(lvgl, name, count);
    const std::string delaysArray = "const uint32_t " + name + "_DELAYS_MS[" + count + "]";
    // Both arrays are const objects, so in C++ they need the extern declaration first, as the
    // descriptors do.
    text += "extern " + array + ";\n" + array + " = {\n" + pointers + "};\n\n";
    text += "extern " + delaysArray + ";\n" + delaysArray + " = {" + DelayValues(animation.delaysMs) + "\n};\n";
    return sink(text.data(), text.size());
}

std::string LvglDeclarationHeader(const LvglFormat& lvgl, const CArrayLayout& layout)
{
    const std::string guard = Guard(layout);
    return "#ifndef " + guard + "\n#define " + guard + "\n\n" + kIncludeLvgl + "\n" + Declare(lvgl, layout.name)
         + "\n#endif\n";
}

std::string LvglDeclarationHeader(const LvglFormat& lvgl, const CArrayLayout& layout, std::size_t frames)
{
    const std::string guard = Guard(layout);
    // The macro is upper-cased as a whole while the arrays keep the name's own case: "logo" gives
    // LOGO_FRAMES beside logo_DELAYS_MS.
    std::string macro = layout.name + "_FRAMES";
    for (char& c : macro)
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    std::string text = "#ifndef " + guard + "\n#define " + guard + "\n\n#include <stdint.h>\n" + kIncludeLvgl + "\n#define "
                     + macro + " " + std::to_string(frames) + "\n\n";
    for (std::size_t i = 0; i < frames; ++i)
        text += Declare(lvgl, layout.name + "_" + FrameNumber(i));
    // The array bounds use the macro defined above, so the declared sizes and the count that
    // callers loop over stay equal.
    return text + "\nextern " + FramesDeclarator(lvgl, layout.name, macro) + ";\nextern const uint32_t " + layout.name
         + "_DELAYS_MS[" + macro + "];\n\n#endif\n";
}
