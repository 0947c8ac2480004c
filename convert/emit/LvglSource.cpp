// LVGL image sources that build as C99 and as C++17 and later, for LVGL 8.3 and 9.0 to 9.5.
#include "convert/emit/LvglSource.h"

namespace {
const char kIncludeLvgl[] = "#if defined(LV_LVGL_H_INCLUDE_SIMPLE)\n#include \"lvgl.h\"\n#else\n#include \"lvgl/lvgl.h\"\n#endif\n";

std::string Comment(const LvglFormat& lvgl, const PackedImage& image, const std::string& name, const std::string& sourceName)
{
    std::string text = "/* " + name + ": " + std::to_string(image.geometry.width) + " x " + std::to_string(image.geometry.height)
                     + " pixels converted by pelmorin-cli";
    if (!sourceName.empty())
        text += " from " + CommentSafe(sourceName);
    return text + ",\n * an LVGL " + (lvgl.version == LvglVersion::V9 ? "9 image, LV_COLOR_FORMAT_" : "8.3 image, LV_IMG_CF_")
         + lvgl.name + ". */\n";
}
} // namespace

bool WriteLvglSource(const LvglFormat& lvgl, const PackedImage& image, ByteOrder order, const CArrayLayout& layout,
                     const std::string& sourceName, const TextSink& sink)
{
    const bool v9 = lvgl.version == LvglVersion::V9;
    const std::string& name = layout.name;
    // 9's reserved pointers are NULL, which should not depend on what lvgl.h happens to include.
    std::string text = Comment(lvgl, image, name, sourceName) + (v9 ? "#include <stddef.h>\n" : "") + kIncludeLvgl + "\n";
    if (!v9 && lvgl.colourDepth != 0) {
        // These pixels follow the build's colour depth (and 16-bit swap): a mismatch would show
        // garbage, so it does not compile.
        text += "#if LV_COLOR_DEPTH != " + std::to_string(lvgl.colourDepth) + "\n#error \"" + name
              + ": converted for LV_COLOR_DEPTH " + std::to_string(lvgl.colourDepth) + "\"\n#endif\n";
        if (lvgl.swapped16) {
            const bool swapped = order == ByteOrder::Big;
            text += std::string(swapped ? "#if !defined(LV_COLOR_16_SWAP) || LV_COLOR_16_SWAP != 1" : "#if LV_COLOR_16_SWAP != 0")
                  + "\n#error \"" + name + ": converted for LV_COLOR_16_SWAP " + (swapped ? "1" : "0") + "\"\n#endif\n";
        }
        text += "\n";
    }
    text += PlacementLines(layout) + "static const uint8_t " + name + "_map[] = {";
    const std::vector<std::uint8_t> data = LvglData(lvgl, image, order);
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (i % 16 == 0)
            text += "\n   ";
        char cell[7] = {' ', '0', 'x', "0123456789ABCDEF"[data[i] >> 4], "0123456789ABCDEF"[data[i] & 0xF], ','};
        text.append(cell, 6);
        if (text.size() >= 64 * 1024) {
            if (!sink(text.data(), text.size()))
                return false;
            text.clear();
        }
    }
    text += "\n};\n\n";
    const std::string type = v9 ? "lv_image_dsc_t" : "lv_img_dsc_t";
    const std::string w = std::to_string(image.geometry.width), h = std::to_string(image.geometry.height);
    text += "extern const " + type + " " + name + ";\n";
    text += "const " + type + " " + name + " = {\n";
    if (v9)
        text += "    {LV_IMAGE_HEADER_MAGIC, LV_COLOR_FORMAT_" + std::string(lvgl.name) + ", 0, " + w + ", " + h + ", "
              + std::to_string(ShapeOf(image).stride) + ", 0},\n";
    else
        text += "    {LV_IMG_CF_" + std::string(lvgl.name) + ", 0, 0, " + w + ", " + h + "},\n";
    text += "    sizeof(" + name + "_map),\n    " + name + "_map,\n";
    if (v9)
        text += "#if LVGL_VERSION_MINOR >= 1\n    NULL,\n#endif\n#if LVGL_VERSION_MINOR >= 3\n    NULL,\n#endif\n";
    text += "};\n";
    return sink(text.data(), text.size());
}

std::string LvglDeclarationHeader(const LvglFormat& lvgl, const CArrayLayout& layout)
{
    std::string guard = "PELMORIN_" + layout.name + "_H";
    for (char& c : guard)
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return "#ifndef " + guard + "\n#define " + guard + "\n\n" + kIncludeLvgl + "\n"
         + (lvgl.version == LvglVersion::V9 ? "LV_IMAGE_DECLARE(" : "LV_IMG_DECLARE(") + layout.name + ");\n\n#endif\n";
}
