// The resources inside Pelmorin.exe, read back from the executable: both dialog templates control by
// control, the menu text, the icon images, the version and the manifest.
#include "Session.h"

#include "res/resource.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

struct DialogItem {
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    int id = 0;
    std::string windowClass;
    std::string text;
    WORD textResource = 0; // the title given as a resource number (an icon control's image)
};

struct DialogTemplate {
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    std::string caption;
    WORD pointSize = 0;
    std::string font;
    std::vector<DialogItem> items;
};

// Reads the extended dialog template format: header, optional font, then DWORD-aligned items.
class TemplateReader {
public:
    TemplateReader(const BYTE* data, DWORD size) : m_begin(data), m_at(data), m_end(data + size) {}

    DialogTemplate Read()
    {
        DialogTemplate dialog;
        if (Word() != 1 || Word() != 0xFFFF)
            throw std::runtime_error("not an extended dialog template");
        Dword(); // help id
        dialog.exStyle = Dword();
        dialog.style = Dword();
        WORD count = Word();
        dialog.x = static_cast<short>(Word());
        dialog.y = static_cast<short>(Word());
        dialog.cx = static_cast<short>(Word());
        dialog.cy = static_cast<short>(Word());
        WORD ordinal = 0;
        SizedText(ordinal); // menu
        SizedText(ordinal); // window class
        dialog.caption = SizedText(ordinal);
        if (dialog.style & DS_SETFONT) {
            dialog.pointSize = Word();
            Word(); // weight
            Word(); // italic, character set
            dialog.font = SizedText(ordinal);
        }
        for (WORD i = 0; i < count; ++i) {
            Align();
            DialogItem item;
            Dword(); // help id
            item.exStyle = Dword();
            item.style = Dword();
            item.x = static_cast<short>(Word());
            item.y = static_cast<short>(Word());
            item.cx = static_cast<short>(Word());
            item.cy = static_cast<short>(Word());
            item.id = static_cast<int>(Dword());
            WORD classOrdinal = 0;
            item.windowClass = SizedText(classOrdinal);
            if (classOrdinal)
                item.windowClass = PredefinedClass(classOrdinal);
            item.text = SizedText(item.textResource);
            m_at += Word(); // creation data
            dialog.items.push_back(item);
        }
        return dialog;
    }

private:
    static std::string PredefinedClass(WORD ordinal)
    {
        switch (ordinal) {
        case 0x80: return "Button";
        case 0x81: return "Edit";
        case 0x82: return "Static";
        case 0x83: return "ListBox";
        case 0x84: return "ScrollBar";
        case 0x85: return "ComboBox";
        }
        return "#" + std::to_string(ordinal);
    }

    void Need(size_t bytes) const
    {
        if (static_cast<size_t>(m_end - m_at) < bytes)
            throw std::runtime_error("dialog template ends early");
    }
    WORD Word()
    {
        Need(2);
        WORD value = static_cast<WORD>(m_at[0] | m_at[1] << 8);
        m_at += 2;
        return value;
    }
    DWORD Dword()
    {
        DWORD low = Word();
        return low | static_cast<DWORD>(Word()) << 16;
    }
    void Align() { m_at = m_begin + ((m_at - m_begin + 3) & ~3); }
    // A string or a number (0xFFFF then the number); empty for neither.
    std::string SizedText(WORD& ordinal)
    {
        ordinal = 0;
        WORD first = Word();
        if (first == 0xFFFF) {
            ordinal = Word();
            return {};
        }
        std::wstring wide;
        for (WORD ch = first; ch != 0; ch = Word())
            wide.push_back(static_cast<wchar_t>(ch));
        std::string text(wide.size() * 2 + 1, '\0');
        int length = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), static_cast<int>(wide.size()), text.data(),
                                         static_cast<int>(text.size()), nullptr, nullptr);
        text.resize(static_cast<size_t>(length > 0 ? length : 0));
        return text;
    }

    const BYTE* m_begin;
    const BYTE* m_at;
    const BYTE* m_end;
};

class Resources : public testing::Test {
protected:
    void SetUp() override
    {
        m_path = e2e::ProgramPath("Pelmorin.exe");
        m_module = LoadLibraryExA(m_path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(m_module, nullptr) << "cannot read " << m_path;
    }
    void TearDown() override
    {
        if (m_module)
            FreeLibrary(m_module);
    }

    std::pair<const BYTE*, DWORD> Resource(LPCSTR type, WORD id) const
    {
        HRSRC found = FindResourceA(m_module, MAKEINTRESOURCEA(id), type);
        if (!found)
            return { nullptr, 0 };
        HGLOBAL loaded = LoadResource(m_module, found);
        return { static_cast<const BYTE*>(LockResource(loaded)), SizeofResource(m_module, found) };
    }

    DialogTemplate Dialog(WORD id) const
    {
        auto [data, size] = Resource(MAKEINTRESOURCEA(5) /* RT_DIALOG */, id);
        if (!data)
            throw std::runtime_error("no dialog template " + std::to_string(id));
        return TemplateReader(data, size).Read();
    }

    std::string m_path;
    HMODULE m_module = nullptr;
};

struct ControlRow {
    int id;
    const char* windowClass;
    const char* text;
    short x, y, cx, cy;
    DWORD style;
};

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

void ExpectControl(const DialogItem& item, const ControlRow& row, size_t index)
{
    SCOPED_TRACE("control " + std::to_string(index) + " (\"" + row.text + "\", id " + std::to_string(row.id) + ")");
    EXPECT_EQ(item.id, row.id);
    // Class names may be stored as numbers or as text in either case.
    EXPECT_EQ(lstrcmpiA(item.windowClass.c_str(), row.windowClass), 0) << item.windowClass;
    EXPECT_EQ(item.text, row.text);
    EXPECT_EQ(item.x, row.x);
    EXPECT_EQ(item.y, row.y);
    EXPECT_EQ(item.cx, row.cx);
    EXPECT_EQ(item.cy, row.cy);
    EXPECT_EQ(item.style, row.style) << std::hex << "style 0x" << item.style << ", expected 0x" << row.style;
    EXPECT_EQ(item.exStyle, 0u);
}

TEST_F(Resources, MainDialogTemplate)
{
    DialogTemplate dialog = Dialog(IDD_PELMORIN_DIALOG);
    EXPECT_EQ(dialog.style, DWORD{ WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SHELLFONT });
    EXPECT_EQ(dialog.exStyle, DWORD{ WS_EX_APPWINDOW });
    EXPECT_EQ(dialog.x, 0);
    EXPECT_EQ(dialog.y, 0);
    EXPECT_EQ(dialog.cx, 318);
    EXPECT_EQ(dialog.cy, 201);
    EXPECT_EQ(dialog.caption, "Pelmorin");
    EXPECT_EQ(dialog.pointSize, 8);
    EXPECT_EQ(dialog.font, "MS Shell Dlg");

    // Template order is the tab order.
    const DWORD editStyle = kChild | WS_BORDER | WS_TABSTOP | ES_LEFT | ES_READONLY | ES_AUTOHSCROLL;
    const ControlRow rows[] = {
        { IDOK, "Button", "Exit", 264, 182, 50, 16, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON },
        { IDC_BROWSE_SOURCE, "Button", "Browse", 263, 21, 48, 15, kChild | WS_TABSTOP | BS_PUSHBUTTON },
        { IDC_SOURCE_PATH, "Edit", "", 7, 23, 252, 14, editStyle },
        { IDC_CONVERT, "Button", "Convert", 6, 131, 306, 18, kChild | WS_TABSTOP | BS_PUSHBUTTON },
        { IDC_BROWSE_TARGET, "Button", "Browse", 263, 57, 48, 15, kChild | WS_TABSTOP | BS_PUSHBUTTON },
        { IDC_TARGET_PATH, "Edit", "", 7, 57, 252, 14, editStyle },
        { IDC_STATIC, "Static", "Source image", 8, 12, 44, 8, kChild | WS_GROUP | SS_LEFT },
        { IDC_STATIC, "Static", "Target image", 8, 47, 43, 8, kChild | WS_GROUP | SS_LEFT },
        { IDC_FORMAT_16BPP, "Button", "Bitmap 16bpp", 12, 90, 59, 10, kChild | WS_GROUP | BS_AUTORADIOBUTTON },
        { IDC_FORMAT_18BPP, "Button", "Bitmap 18bpp", 12, 108, 59, 10, kChild | BS_AUTORADIOBUTTON },
        { IDC_STATIC, "Button", "Target image type", 6, 78, 306, 48, kChild | BS_GROUPBOX },
    };
    ASSERT_EQ(dialog.items.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i)
        ExpectControl(dialog.items[i], rows[i], i);
}

TEST_F(Resources, AboutBoxTemplate)
{
    DialogTemplate dialog = Dialog(IDD_ABOUTBOX);
    EXPECT_EQ(dialog.style, DWORD{ WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SHELLFONT });
    EXPECT_EQ(dialog.exStyle, 0u);
    EXPECT_EQ(dialog.x, 0);
    EXPECT_EQ(dialog.y, 0);
    EXPECT_EQ(dialog.cx, 235);
    EXPECT_EQ(dialog.cy, 55);
    EXPECT_EQ(dialog.caption, "About Pelmorin");
    EXPECT_EQ(dialog.pointSize, 8);
    EXPECT_EQ(dialog.font, "MS Shell Dlg");

    ASSERT_EQ(dialog.items.size(), 4u);
    const DialogItem& icon = dialog.items[0];
    EXPECT_EQ(lstrcmpiA(icon.windowClass.c_str(), "Static"), 0) << icon.windowClass;
    EXPECT_EQ(icon.style & SS_TYPEMASK, DWORD{ SS_ICON });
    EXPECT_EQ(icon.textResource, IDR_MAINFRAME);
    EXPECT_EQ((std::vector<short>{ icon.x, icon.y, icon.cx, icon.cy }), (std::vector<short>{ 11, 17, 20, 20 }));

    const DialogItem& version = dialog.items[1];
    EXPECT_EQ(lstrcmpiA(version.windowClass.c_str(), "Static"), 0) << version.windowClass;
    EXPECT_EQ(version.text, "Pelmorin Version 1.0");
    EXPECT_TRUE(version.style & SS_NOPREFIX);
    EXPECT_EQ((std::vector<short>{ version.x, version.y, version.cx, version.cy }), (std::vector<short>{ 40, 10, 119, 8 }));

    // The second line's words are ours; its place is fixed.
    const DialogItem& second = dialog.items[2];
    EXPECT_EQ(lstrcmpiA(second.windowClass.c_str(), "Static"), 0) << second.windowClass;
    EXPECT_FALSE(second.text.empty());
    EXPECT_EQ((std::vector<short>{ second.x, second.y, second.cx, second.cy }), (std::vector<short>{ 40, 25, 119, 8 }));

    ExpectControl(dialog.items[3], { IDOK, "Button", "OK", 178, 7, 50, 16, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON }, 3);
}

TEST_F(Resources, AboutMenuText)
{
    char text[256] = "";
    int length = LoadStringA(m_module, IDS_ABOUTBOX, text, sizeof text);
    EXPECT_EQ(std::string(text, static_cast<size_t>(length > 0 ? length : 0)), "&About Pelmorin...");
}

TEST_F(Resources, IconGroupHasNineImages)
{
    auto [data, size] = Resource(MAKEINTRESOURCEA(14) /* RT_GROUP_ICON */, IDR_MAINFRAME);
    ASSERT_NE(data, nullptr);
    ASSERT_GE(size, 6u);
    WORD count = static_cast<WORD>(data[4] | data[5] << 8);
    ASSERT_EQ(size, 6u + 14u * count);
    std::set<std::pair<int, int>> images; // size in pixels, bits per pixel
    for (WORD i = 0; i < count; ++i) {
        const BYTE* entry = data + 6 + 14 * i;
        int width = entry[0] ? entry[0] : 256;
        int bits = entry[6] | entry[7] << 8;
        EXPECT_EQ(entry[1] ? entry[1] : 256, width) << "icon images are square";
        images.insert({ width, bits });
        // The image itself is there, with the size the group announces.
        WORD imageId = static_cast<WORD>(entry[12] | entry[13] << 8);
        auto [image, imageSize] = Resource(MAKEINTRESOURCEA(3) /* RT_ICON */, imageId);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image[4] | image[5] << 8, width);
        EXPECT_EQ(image[14] | image[15] << 8, bits);
    }
    const std::set<std::pair<int, int>> expected = {
        { 48, 4 }, { 48, 8 }, { 48, 24 }, { 32, 4 }, { 32, 8 }, { 32, 24 }, { 16, 4 }, { 16, 8 }, { 16, 24 },
    };
    EXPECT_EQ(images, expected);
    EXPECT_EQ(count, 9);
}

TEST_F(Resources, VersionAndDescription)
{
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(m_path.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> info(size);
    ASSERT_TRUE(GetFileVersionInfoA(m_path.c_str(), 0, size, info.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00000001u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0x00000001u);

    struct Translation {
        WORD language, codePage;
    }* translation = nullptr;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length));
    char key[128];
    wsprintfA(key, "\\StringFileInfo\\%04x%04x\\FileDescription", translation->language, translation->codePage);
    char* description = nullptr;
    ASSERT_TRUE(VerQueryValueA(info.data(), key, reinterpret_cast<void**>(&description), &length));
    EXPECT_STREQ(description, "Performs conversion of image to specific bitmap format");
}

TEST_F(Resources, ManifestAsksForCommonControls6AndDpiAwareness)
{
    auto [data, size] = Resource(MAKEINTRESOURCEA(24) /* RT_MANIFEST */, 1);
    ASSERT_NE(data, nullptr);
    std::string manifest(reinterpret_cast<const char*>(data), size);
    EXPECT_NE(manifest.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""), std::string::npos);
    EXPECT_NE(manifest.find(">PerMonitorV2<"), std::string::npos);
    EXPECT_NE(manifest.find(">true<"), std::string::npos);
}

} // namespace
