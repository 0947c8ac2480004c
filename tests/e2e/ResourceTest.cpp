// The resources inside Pelmorin.exe, read back from the executable: both dialog templates control by
// control, the menu text, the icon images, the version and the manifest; and both dialogs as the
// running program shows them: every control inside, none over another, every text readable whole
// in the dialog's font, each field with its label above and its Browse button beside it.
#include "Session.h"

#include "Fixtures.h"
#include "res/resource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// Where the template places things is the resource script's business; the tests below check
// the shown dialogs instead.
struct DialogItem {
    // Read takes this in file order, extended style before style, although the fields stand the
    // other way round here.
    DWORD style = 0;
    DWORD exStyle = 0;
    int id = 0;
    std::string windowClass;
    // Stays empty when the template gives the title as a number; the number is then in
    // textResource.
    std::string text;
    WORD textResource = 0; // the title given as a resource number (an icon control's image)
};

// What the tests compare of a dialog template. Help ids, positions, font weight, italic and
// character set are read past and dropped. pointSize and font keep 0 and empty when the style
// lacks DS_SETFONT.
struct DialogTemplate {
    DWORD style = 0;
    DWORD exStyle = 0;
    std::string caption;
    WORD pointSize = 0;
    std::string font;
    std::vector<DialogItem> items;
};

// Reads the extended dialog template format: header, optional font, then DWORD-aligned items.
class TemplateReader {
public:
    // Borrows the bytes: they must stay mapped while Read runs. The strings Read returns are
    // copies, so its result may outlive them.
    TemplateReader(const BYTE* data, DWORD size) : m_begin(data), m_at(data), m_end(data + size) {}

    // Walks the template once from front to back, where the order of the reads is the layout
    // itself: moving or dropping one shifts all that follow. m_at is not rewound, so a reader
    // serves for one call.
    DialogTemplate Read()
    {
        DialogTemplate dialog;
        // The operands of || run left to right, so the version word (1) is read before the
        // signature (0xFFFF). A plain, not extended, template begins with its style instead and is
        // refused here.
        if (Word() != 1 || Word() != 0xFFFF)
            throw std::runtime_error("not an extended dialog template");
        Dword(); // help id
        dialog.exStyle = Dword();
        dialog.style = Dword();
        WORD count = Word();
        Skip(8); // x, y, cx, cy
        // Scratch for the strings whose number form is of no interest; SizedText sets it afresh on
        // each call.
        WORD ordinal = 0;
        SizedText(ordinal); // menu
        SizedText(ordinal); // window class
        dialog.caption = SizedText(ordinal);
        // The font fields exist only when this bit is set. Reading them without it would eat the
        // start of the first item.
        if (dialog.style & DS_SETFONT) {
            dialog.pointSize = Word();
            Word(); // weight
            Word(); // italic, character set
            dialog.font = SizedText(ordinal);
        }
        for (WORD i = 0; i < count; ++i) {
            // Strings end on any even offset, but an item starts on a multiple of four, so the
            // padding has to be passed before the item's first field.
            Align();
            DialogItem item;
            Dword(); // help id
            item.exStyle = Dword();
            item.style = Dword();
            Skip(8); // x, y, cx, cy
            // Ids are 32 bits wide in this format, so a stored 0xFFFFFFFF comes out as -1.
            item.id = static_cast<int>(Dword());
            WORD classOrdinal = 0;
            item.windowClass = SizedText(classOrdinal);
            // A nonzero number means the class was stored in its short form and SizedText returned
            // an empty string, which the name now replaces.
            if (classOrdinal)
                item.windowClass = PredefinedClass(classOrdinal);
            item.text = SizedText(item.textResource);
            m_at += Word(); // creation data
            dialog.items.push_back(item);
        }
        return dialog;
    }

private:
    // Turns the numbers reserved for the system's classes into their names, so that a class
    // compares alike whichever way it was stored. Another number comes back in decimal, 0x86 as
    // "#134", and so shows up in a failed comparison.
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
    void Skip(size_t bytes)
    {
        Need(bytes);
        m_at += bytes;
    }
    // Puts the value together byte by byte, low byte first, so m_at needs no alignment: the bytes
    // 34 12 give 0x1234.
    WORD Word()
    {
        Need(2);
        WORD value = static_cast<WORD>(m_at[0] | m_at[1] << 8);
        m_at += 2;
        return value;
    }
    DWORD Dword()
    {
        // Read in a statement of its own because the operands of | have no fixed order; in one
        // expression the halves could be swapped.
        DWORD low = Word();
        return low | static_cast<DWORD>(Word()) << 16;
    }
    // Rounds the offset from the template's start, not the address, up to a multiple of four:
    // offset 70 becomes (70 + 3) & ~3 = 72, and 72 stays 72.
    void Align() { m_at = m_begin + ((m_at - m_begin + 3) & ~3); }
    // A string or a number (0xFFFF then the number); empty for neither.
    std::string SizedText(WORD& ordinal)
    {
        // Cleared first, so that a caller can tell a number from a text by testing for nonzero.
        ordinal = 0;
        WORD first = Word();
        if (first == 0xFFFF) {
            ordinal = Word();
            return {};
        }
        std::wstring wide;
        // The loop also consumes the terminating zero, leaving m_at just behind the string. If the
        // first word is already zero, nothing more is read and the text is empty.
        for (WORD ch = first; ch != 0; ch = Word())
            wide.push_back(static_cast<wchar_t>(ch));
        // Room for two bytes per character, and never a buffer of size zero. The length is passed
        // explicitly, so no terminator is written; an empty or failed conversion returns 0, and
        // the text is cut to nothing.
        std::string text(wide.size() * 2 + 1, '\0');
        int length = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), static_cast<int>(wide.size()), text.data(),
                                         static_cast<int>(text.size()), nullptr, nullptr);
        text.resize(static_cast<size_t>(length > 0 ? length : 0));
        return text;
    }

    // Kept apart from m_at because Align measures from here.
    const BYTE* m_begin;
    const BYTE* m_at;
    const BYTE* m_end;
};

// Opens the executable anew for each test and closes it afterwards. Pointers obtained from
// Resource point into that mapping and die with it in TearDown.
class Resources : public testing::Test {
protected:
    void SetUp() override
    {
        m_path = e2e::ProgramPath("Pelmorin.exe");
        // Mapped as data: none of its code runs and its imports are not loaded, yet the resource
        // functions accept the handle.
        m_module = LoadLibraryExA(m_path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(m_module, nullptr) << "cannot read " << m_path;
    }
    void TearDown() override
    {
        // TearDown runs even after the assertion in SetUp has failed, and then there is no module
        // to free.
        if (m_module)
            FreeLibrary(m_module);
    }

    // Gives a resource's bytes and size, or a null pointer and 0 if there is none; callers test
    // the pointer before reading. The bytes belong to the module and must not be freed.
    std::pair<const BYTE*, DWORD> Resource(LPCSTR type, WORD id) const
    {
        HRSRC found = FindResourceA(m_module, MAKEINTRESOURCEA(id), type);
        if (!found)
            return { nullptr, 0 };
        HGLOBAL loaded = LoadResource(m_module, found);
        return { static_cast<const BYTE*>(LockResource(loaded)), SizeofResource(m_module, found) };
    }

    // Throws for a missing template, since a function that returns a value cannot use ASSERT; the
    // test framework reports the exception as a failure of the running test.
    DialogTemplate Dialog(WORD id) const
    {
        auto [data, size] = Resource(MAKEINTRESOURCEA(5) /* RT_DIALOG */, id);
        if (!data)
            throw std::runtime_error("no dialog template " + std::to_string(id));
        return TemplateReader(data, size).Read();
    }

    // Kept after loading because the version functions take the file's path, not the module.
    std::string m_path;
    HMODULE m_module = nullptr;
};

// One expected control. It has no extended style because ExpectControl demands 0, and text must
// not be null: an absent title is written "".
struct ControlRow {
    int id;
    const char* windowClass;
    const char* text;
    DWORD style;
};

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// Compares one control with its row. The checks are EXPECTs, so one run lists all that differs,
// and the trace tells which control it was.
void ExpectControl(const DialogItem& item, const ControlRow& row, size_t index)
{
    SCOPED_TRACE("control " + std::to_string(index) + " (\"" + row.text + "\", id " + std::to_string(row.id) + ")");
    EXPECT_EQ(item.id, row.id);
    // Class names may be stored as numbers or as text in either case.
    EXPECT_EQ(lstrcmpiA(item.windowClass.c_str(), row.windowClass), 0) << item.windowClass;
    EXPECT_EQ(item.text, row.text);
    EXPECT_EQ(item.style, row.style) << std::hex << "style 0x" << item.style << ", expected 0x" << row.style;
    EXPECT_EQ(item.exStyle, 0u);
}

TEST_F(Resources, MainDialogTemplate)
{
    DialogTemplate dialog = Dialog(IDD_PELMORIN_DIALOG);
    // Compared whole, so an extra style bit fails as well as a lost one. DS_SHELLFONT includes the
    // DS_SETFONT bit, which is what makes the reader go on to the font fields.
    EXPECT_EQ(dialog.style, DWORD{ WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SHELLFONT });
    EXPECT_EQ(dialog.exStyle, DWORD{ WS_EX_APPWINDOW });
    EXPECT_EQ(dialog.caption, "Pelmorin");
    EXPECT_EQ(dialog.pointSize, 8);
    EXPECT_EQ(dialog.font, "MS Shell Dlg");

    // Template order is the tab order.
    const DWORD editStyle = kChild | WS_BORDER | WS_TABSTOP | ES_LEFT | ES_READONLY | ES_AUTOHSCROLL;
    // Rows are matched by position, since IDC_STATIC stands for three of them. WS_GROUP on the
    // 16bpp button and not on the 18bpp one puts both radio buttons in one group, so choosing one
    // clears the other.
    const ControlRow rows[] = {
        { IDOK, "Button", "Exit", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON },
        { IDC_BROWSE_SOURCE, "Button", "Browse", kChild | WS_TABSTOP | BS_PUSHBUTTON },
        { IDC_SOURCE_PATH, "Edit", "", editStyle },
        { IDC_CONVERT, "Button", "Convert", kChild | WS_TABSTOP | BS_PUSHBUTTON },
        { IDC_BROWSE_TARGET, "Button", "Browse", kChild | WS_TABSTOP | BS_PUSHBUTTON },
        { IDC_TARGET_PATH, "Edit", "", editStyle },
        { IDC_STATIC, "Static", "Source image", kChild | WS_GROUP | SS_LEFT },
        { IDC_STATIC, "Static", "Target image", kChild | WS_GROUP | SS_LEFT },
        { IDC_FORMAT_16BPP, "Button", "Bitmap 16bpp", kChild | WS_GROUP | BS_AUTORADIOBUTTON },
        { IDC_FORMAT_18BPP, "Button", "Bitmap 18bpp", kChild | BS_AUTORADIOBUTTON },
        { IDC_STATIC, "Button", "Target image type", kChild | BS_GROUPBOX },
    };
    // Has to stop the test: with fewer items the loop would index past the end of the vector.
    ASSERT_EQ(dialog.items.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i)
        ExpectControl(dialog.items[i], rows[i], i);
}

TEST_F(Resources, AboutBoxTemplate)
{
    DialogTemplate dialog = Dialog(IDD_ABOUTBOX);
    // Unlike the main dialog's template, this one must not carry WS_VISIBLE or an extended style.
    EXPECT_EQ(dialog.style, DWORD{ WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SHELLFONT });
    EXPECT_EQ(dialog.exStyle, 0u);
    EXPECT_EQ(dialog.caption, "About Pelmorin");
    EXPECT_EQ(dialog.pointSize, 8);
    EXPECT_EQ(dialog.font, "MS Shell Dlg");

    // Stops the test before items 0 to 3 are used by index below.
    ASSERT_EQ(dialog.items.size(), 4u);
    const DialogItem& icon = dialog.items[0];
    EXPECT_EQ(lstrcmpiA(icon.windowClass.c_str(), "Static"), 0) << icon.windowClass;
    // The static types are numbers in the low bits, not separate flags, so they are masked out
    // before comparing; other style bits are left open here.
    EXPECT_EQ(icon.style & SS_TYPEMASK, DWORD{ SS_ICON });
    // The template stores this title as 0xFFFF and a number, which the reader leaves in
    // textResource.
    EXPECT_EQ(icon.textResource, IDR_MAINFRAME);

    const DialogItem& version = dialog.items[1];
    EXPECT_EQ(lstrcmpiA(version.windowClass.c_str(), "Static"), 0) << version.windowClass;
    EXPECT_EQ(version.text, "Pelmorin Version 1.0");
    EXPECT_TRUE(version.style & SS_NOPREFIX);

    // The second line's words are ours.
    const DialogItem& second = dialog.items[2];
    EXPECT_EQ(lstrcmpiA(second.windowClass.c_str(), "Static"), 0) << second.windowClass;
    EXPECT_FALSE(second.text.empty());

    ExpectControl(dialog.items[3], { IDOK, "Button", "OK", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON }, 3);
}

TEST_F(Resources, AboutMenuText)
{
    char text[256] = "";
    // Returns the length copied, 0 if the string is missing; that yields an empty text and a plain
    // failed comparison.
    int length = LoadStringA(m_module, IDS_ABOUTBOX, text, sizeof text);
    EXPECT_EQ(std::string(text, static_cast<size_t>(length > 0 ? length : 0)), "&About Pelmorin...");
}

// Walks the icon directory, a 6-byte header with the image count at offset 4 and then 14 bytes per
// image, and follows each entry to the image it names.
TEST_F(Resources, IconGroupHasNineImages)
{
    auto [data, size] = Resource(MAKEINTRESOURCEA(14) /* RT_GROUP_ICON */, IDR_MAINFRAME);
    ASSERT_NE(data, nullptr);
    ASSERT_GE(size, 6u);
    WORD count = static_cast<WORD>(data[4] | data[5] << 8);
    // Ties the count to the size before entries are read, so the loop stays within the resource:
    // nine images make 6 + 14 * 9 = 132 bytes.
    ASSERT_EQ(size, 6u + 14u * count);
    std::set<std::pair<int, int>> images; // size in pixels, bits per pixel
    for (WORD i = 0; i < count; ++i) {
        const BYTE* entry = data + 6 + 14 * i;
        // The directory has one byte for a side, in which 0 stands for 256.
        int width = entry[0] ? entry[0] : 256;
        int bits = entry[6] | entry[7] << 8;
        EXPECT_EQ(entry[1] ? entry[1] : 256, width) << "icon images are square";
        // A set drops duplicates, so a repeated image would go unnoticed here; the count checked
        // at the end catches it.
        images.insert({ width, bits });
        // The image itself is there, with the size the group announces.
        WORD imageId = static_cast<WORD>(entry[12] | entry[13] << 8);
        auto [image, imageSize] = Resource(MAKEINTRESOURCEA(3) /* RT_ICON */, imageId);
        ASSERT_NE(image, nullptr);
        // The image begins with a BITMAPINFOHEADER: width at offset 4, bits per pixel at offset
        // 14. Its height is not compared, as an icon's header counts the colour rows and the mask
        // rows together.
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
    // The pointers VerQueryValueA hands out below point into this buffer, so it has to live to the
    // end of the test.
    std::vector<BYTE> info(size);
    ASSERT_TRUE(GetFileVersionInfoA(m_path.c_str(), 0, size, info.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    // Each half packs two numbers, the first in the high word: 0x00010000 and 0x00000001 together
    // read 1.0.0.1.
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00000001u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0x00000001u);

    // The strings are filed under a language and code page, so this pair is looked up first and
    // the key built from it. Only the first pair is used.
    struct Translation {
        WORD language, codePage;
    }* translation = nullptr;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length));
    char key[128];
    // Four hex digits each, with leading zeros, as the block's name requires: language 0x409 and
    // code page 0x4b0 give "040904b0".
    wsprintfA(key, "\\StringFileInfo\\%04x%04x\\FileDescription", translation->language, translation->codePage);
    char* description = nullptr;
    ASSERT_TRUE(VerQueryValueA(info.data(), key, reinterpret_cast<void**>(&description), &length));
    EXPECT_STREQ(description, "Performs conversion of image to specific bitmap format");
}

TEST_F(Resources, ManifestAsksForCommonControls6AndDpiAwareness)
{
    // For an executable, Windows takes the manifest with resource id 1 when it starts the process.
    auto [data, size] = Resource(MAKEINTRESOURCEA(24) /* RT_MANIFEST */, 1);
    ASSERT_NE(data, nullptr);
    // Built with the resource's size because the bytes carry no terminating zero.
    std::string manifest(reinterpret_cast<const char*>(data), size);
    // A plain text search, not XML parsing: swapping the attributes or changing the space between
    // them fails it though the meaning stays the same.
    EXPECT_NE(manifest.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""), std::string::npos);
    // The angle brackets demand that the element hold this value alone; a list such as
    // "PerMonitorV2, PerMonitor" would not match.
    EXPECT_NE(manifest.find(">PerMonitorV2<"), std::string::npos);
    EXPECT_NE(manifest.find(">true<"), std::string::npos);
}

// ---- the dialogs as the running program shows them ----------------------------------------

// A visible control: where it lies in its dialog's client area, and what its text needs there.
struct Shown {
    int id = 0;
    std::string windowClass;
    std::string text;
    DWORD style = 0;
    // Includes the control's border, which client leaves out; the tests of position use this one,
    // the tests of text use client.
    RECT rect = {};   // in the dialog's client area
    SIZE client = {}; // its own client area
    // Measured inside the program in the control's font: its text on one line, and a line's height.
    int textWidth = 0;
    int lineHeight = 0;
};

std::string Name(const Shown& c)
{
    return c.windowClass + " \"" + c.text + "\" (id " + std::to_string(c.id) + ")";
}

bool IsClass(const Shown& c, const char* name)
{
    return lstrcmpiA(c.windowClass.c_str(), name) == 0;
}

// Compares the whole type number under the mask instead of testing bits: BS_PUSHBUTTON is 0 and
// would never show as a bit, and BS_GROUPBOX (7) contains the bit of BS_DEFPUSHBUTTON (1). The
// class comes first because the same low bits mean other things on other classes.
bool IsButtonType(const Shown& c, std::initializer_list<DWORD> types)
{
    return IsClass(c, "Button") && std::find(types.begin(), types.end(), c.style & BS_TYPEMASK) != types.end();
}

bool IsPushButton(const Shown& c) { return IsButtonType(c, { BS_PUSHBUTTON, BS_DEFPUSHBUTTON }); }
bool IsRadioButton(const Shown& c) { return IsButtonType(c, { BS_RADIOBUTTON, BS_AUTORADIOBUTTON }); }
bool IsGroupBox(const Shown& c) { return IsButtonType(c, { BS_GROUPBOX }); }
// Leaves out the icon, which is also a Static. The type must be compared by value, as SS_LEFT is
// 0.
bool IsStaticText(const Shown& c)
{
    const DWORD type = c.style & SS_TYPEMASK;
    return IsClass(c, "Static") && (type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT);
}

// Rectangles that merely share an edge do not overlap: one ending at x = 10 and one starting at x
// = 10 have no common area.
bool Overlap(const RECT& a, const RECT& b)
{
    RECT both;
    return IntersectRect(&both, &a, &b) != FALSE;
}

// Shared edges count as inside, so a rectangle contains itself.
bool Contains(const RECT& outer, const RECT& inner)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right && inner.bottom <= outer.bottom;
}

// True when the vertical spans share at least one pixel row: 10 to 20 and 19 to 30 do, 10 to 20
// and 20 to 30 do not.
bool OnOneRow(const RECT& a, const RECT& b)
{
    return a.top < b.bottom && b.top < a.bottom;
}

bool InOneColumn(const RECT& a, const RECT& b)
{
    return a.left < b.right && b.left < a.right;
}

std::string At(const RECT& r)
{
    return " at (" + std::to_string(r.left) + ", " + std::to_string(r.top) + ")-(" + std::to_string(r.right) + ", "
         + std::to_string(r.bottom) + ")";
}

// A snapshot: nothing in it follows the program once LookAt has returned. window is in screen
// coordinates, while the controls' rectangles count from the client area's corner.
struct ShownDialog {
    std::string caption;
    RECT window = {}; // on the screen
    RECT client = {};
    std::vector<Shown> controls; // in the order the dialog made them

    // The reference points into controls, so it lasts as long as this object and its vector stay
    // unchanged. The first match wins, which makes a shared id such as IDC_STATIC unfit for this.
    const Shown& WithId(int id) const { return Find([&](const Shown& c) { return c.id == id; }, std::to_string(id)); }
    const Shown& WithText(const std::string& text) const
    {
        return Find([&](const Shown& c) { return c.text == text; }, '"' + text + '"');
    }

private:
    template <typename Match>
    const Shown& Find(Match match, const std::string& what) const
    {
        auto found = std::find_if(controls.begin(), controls.end(), match);
        // Throwing ends the test with the dialog and the control named, so callers need no null
        // check.
        if (found == controls.end())
            throw std::runtime_error(caption + " shows no control " + what);
        return *found;
    }
};

// Joins two sources: positions, classes and styles are read from this process, text widths and
// line heights come from the probe inside the program. The window handle ties them together.
ShownDialog LookAt(const e2e::Session& s, HWND dialog)
{
    ShownDialog shown;
    shown.caption = s.Text(dialog);
    GetWindowRect(dialog, &shown.window);
    GetClientRect(dialog, &shown.client);
    const std::vector<e2e::TextExtent> texts = s.LookInside(dialog).texts;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        // Hidden controls are passed over, so no test here judges them.
        if (!IsWindowVisible(child))
            continue;
        Shown c;
        c.id = GetDlgCtrlID(child);
        char name[64] = "";
        GetClassNameA(child, name, sizeof name);
        c.windowClass = name;
        c.text = s.Text(child);
        c.style = static_cast<DWORD>(GetWindowLongA(child, GWL_STYLE));
        GetWindowRect(child, &c.rect);
        // Treats the rectangle as two points and shifts both from the screen (null) to the
        // dialog's client area.
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&c.rect), 2);
        RECT client;
        GetClientRect(child, &client);
        // A client rectangle starts at 0, 0, so its right and bottom are the width and height.
        c.client = { client.right, client.bottom };
        // Matched by handle, because several labels share one id.
        auto measured = std::find_if(texts.begin(), texts.end(), [&](const e2e::TextExtent& t) { return t.control == child; });
        if (measured == texts.end())
            throw std::runtime_error("the probe measured no text of " + Name(c));
        c.textWidth = measured->width;
        c.lineHeight = measured->lineHeight;
        shown.controls.push_back(c);
    }
    return shown;
}

// Both dialogs, the About box opened from the system menu's command.
std::vector<ShownDialog> BothDialogs(const e2e::Session& s)
{
    // The main dialog is looked at before the About box opens. Callers rely on the order, main
    // dialog first and About box last, and the About box is still open on return.
    std::vector<ShownDialog> dialogs{ LookAt(s, s.Dialog()) };
    // Posted, not sent: a sent message returns only after its handler does, and a handler running
    // a modal dialog would hold this thread until the box closed.
    PostMessageA(s.Dialog(), WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
    dialogs.push_back(LookAt(s, s.WaitForOwnedDialog(s.Dialog())));
    return dialogs;
}

TEST(ShownDialogs, EveryControlLiesInsideItsDialogAndNoneCoversAnother)
{
    // Declared before the session and so destroyed after it: the directory outlives the session
    // that was given its path.
    fixtures::TempDir start;
    e2e::Session s(start.Path().string());
    for (const ShownDialog& dialog : BothDialogs(s)) {
        SCOPED_TRACE(dialog.caption);
        // Yields the nearest monitor even for a dialog wholly off the screen, so that case reaches
        // the check below and fails with its position.
        HMONITOR monitor = MonitorFromRect(&dialog.window, MONITOR_DEFAULTTONEAREST);
        MONITORINFO info = {};
        info.cbSize = sizeof info;
        ASSERT_TRUE(GetMonitorInfoA(monitor, &info));
        // The work area leaves out the taskbar, so a dialog partly beneath it fails too.
        EXPECT_TRUE(Contains(info.rcWork, dialog.window)) << "the dialog" << At(dialog.window) << " is not wholly on the screen";

        // Keeps the loops below from passing on an empty list; the About box, the smaller dialog,
        // has four controls.
        ASSERT_GE(dialog.controls.size(), 4u);
        for (const Shown& c : dialog.controls)
            EXPECT_TRUE(Contains(dialog.client, c.rect)) << Name(c) << At(c.rect) << " outside the client area";
        // A group box holds its controls below its caption; nothing else may touch another control.
        for (size_t i = 0; i < dialog.controls.size(); ++i)
            for (size_t j = i + 1; j < dialog.controls.size(); ++j) {
                const Shown& a = dialog.controls[i];
                const Shown& b = dialog.controls[j];
                if (!Overlap(a.rect, b.rect))
                    continue;
                // With no group box in the pair, box is null and the overlap is a failure. With
                // two, box is a and held is b, itself a group box, which fails as well. One box
                // and one other control go on to the check of containment.
                const Shown* box = IsGroupBox(a) ? &a : IsGroupBox(b) ? &b : nullptr;
                const Shown& held = box == &a ? b : a;
                if (!box || IsGroupBox(held)) {
                    ADD_FAILURE() << Name(a) << At(a.rect) << " and " << Name(b) << At(b.rect) << " overlap";
                    continue;
                }
                RECT inside = box->rect;
                // The caption takes one line at the top: a box from y = 40 with a line height of
                // 13 may hold controls from y = 53 on.
                inside.top += box->lineHeight;
                EXPECT_TRUE(Contains(inside, held.rect))
                    << Name(held) << At(held.rect) << " is not wholly inside " << Name(*box) << " below its caption";
            }
    }
}

TEST(ShownDialogs, EveryTextIsReadableWholeInTheDialogsFont)
{
    fixtures::TempDir start;
    e2e::Session s(start.Path().string());
    const int checkMark = GetSystemMetrics(SM_CXMENUCHECK);
    // What a push button draws inside its edge: the focus rectangle, which the text stays within.
    const SIZE buttonFrame = { GetSystemMetrics(SM_CXEDGE) + GetSystemMetrics(SM_CXFOCUSBORDER),
                               GetSystemMetrics(SM_CYEDGE) + GetSystemMetrics(SM_CYFOCUSBORDER) };
    // Counts the texts that reach the fitting checks, so that a control which vanished or lost its
    // text cannot let the test pass unnoticed.
    int measured = 0;
    for (const ShownDialog& dialog : BothDialogs(s)) {
        SCOPED_TRACE(dialog.caption);
        for (const Shown& c : dialog.controls) {
            SCOPED_TRACE(Name(c));
            ASSERT_GT(c.lineHeight, 0) << "the font was not measured";
            if (IsClass(c, "Static") && (c.style & SS_TYPEMASK) == SS_ICON)
                continue; // its title names the icon's resource, and is never drawn
            if (c.text.empty()) {
                // An empty field still shows a whole line of what it will hold.
                if (IsClass(c, "Edit")) {
                    EXPECT_GE(c.client.cy, c.lineHeight);
                }
                continue;
            }
            ASSERT_GT(c.textWidth, 0);
            ++measured;
            SIZE room = c.client;
            if (IsPushButton(c)) {
                // The frame is on both sides: with an edge of 2 and a focus border of 1, a button
                // 75 wide leaves 75 - 2 * 3 = 69 for its text.
                room.cx -= 2 * buttonFrame.cx;
                room.cy -= 2 * buttonFrame.cy;
            } else if (IsRadioButton(c)) {
                room.cx -= checkMark + GetSystemMetrics(SM_CXEDGE); // the mark and the gap after it
            } else if (IsGroupBox(c)) {
                room.cx -= c.lineHeight; // the caption is set into the top edge, indented from both ends
            } else {
                // Ends the test for a kind of control whose room is not worked out above; an edit
                // field holding text would land here, so the fields must be empty.
                ASSERT_TRUE(IsStaticText(c)) << "a text on a control these checks do not know";
            }
            // Wine draws "MS Shell Dlg" with a substitute a little wider than Windows' own (see
            // scripts/wine-env.sh): at 100 % here "Source image" takes 67 pixels of its 66, which
            // Windows' font fits. The resource's sizes are the dialog's own and stay; a text may run
            // 3 % over here, and no more.
            const int wineSlack = IsStaticText(c) ? (c.textWidth * 3 + 99) / 100 : 0;
            // The slack is rounded up to whole pixels: a width of 67 gives (201 + 99) / 100 = 3,
            // so 67 passes against 66 + 3. Controls other than static texts get none, and the
            // height below gets none either.
            EXPECT_LE(c.textWidth, room.cx + wineSlack) << "the text does not fit across";
            EXPECT_LE(c.lineHeight, room.cy) << "a line of text does not fit";
        }
    }
    EXPECT_EQ(measured, 12) << "the main dialog shows nine texts and the About box three";
}

TEST(ShownDialogs, EachFieldHasItsLabelAboveAndItsBrowseButtonBeside)
{
    fixtures::TempDir start;
    e2e::Session s(start.Path().string());
    const ShownDialog dialog = LookAt(s, s.Dialog());
    struct Row {
        int field;
        const char* label;
        int browse;
    };
    for (const Row& row : { Row{ IDC_SOURCE_PATH, "Source image", IDC_BROWSE_SOURCE },
                            Row{ IDC_TARGET_PATH, "Target image", IDC_BROWSE_TARGET } }) {
        const Shown& field = dialog.WithId(row.field);
        SCOPED_TRACE(row.label);
        // The label a person reads for the field: the nearest text above it, over its left end.
        const Shown* label = nullptr;
        // Keeps the candidate whose bottom edge is lowest, which is the one closest above the
        // field; on a tie the earlier control stays.
        for (const Shown& c : dialog.controls)
            if (IsStaticText(c) && c.rect.bottom <= field.rect.top && InOneColumn(c.rect, field.rect)
                && (!label || c.rect.bottom > label->rect.bottom))
                label = &c;
        ASSERT_NE(label, nullptr) << "no text above the field";
        EXPECT_EQ(label->text, row.label);
        // Distances are measured in line heights, not fixed pixels, so the limits grow with the
        // font and the screen's scale.
        EXPECT_LE(field.rect.top - label->rect.bottom, label->lineHeight) << "the label is far above its field";
        EXPECT_LE(std::abs(label->rect.left - field.rect.left), label->lineHeight) << "the label does not start where the field does";

        // The button beside it: the nearest control to its right on its row.
        const Shown* beside = nullptr;
        // Of the controls wholly right of the field on its row, the one with the smallest left
        // edge wins. Group boxes are frames around other controls and would give a false
        // neighbour.
        for (const Shown& c : dialog.controls)
            if (!IsGroupBox(c) && c.rect.left >= field.rect.right && OnOneRow(c.rect, field.rect)
                && (!beside || c.rect.left < beside->rect.left))
                beside = &c;
        ASSERT_NE(beside, nullptr) << "nothing beside the field";
        // The id decides, since both buttons read "Browse" and the text could not tell a swapped
        // pair.
        EXPECT_EQ(beside->id, row.browse) << Name(*beside);
        EXPECT_EQ(beside->text, "Browse");
        EXPECT_LE(beside->rect.left - field.rect.right, field.lineHeight) << "the button is far from its field";
    }
}

TEST(ShownDialogs, TheMainDialogReadsFromTheSourceDownToExit)
{
    fixtures::TempDir start;
    e2e::Session s(start.Path().string());
    const ShownDialog dialog = LookAt(s, s.Dialog());
    const Shown& group = dialog.WithText("Target image type");
    ASSERT_TRUE(IsGroupBox(group));
    // The source, then the target, the choice of format, the command, and Exit last.
    const Shown* steps[] = { &dialog.WithId(IDC_SOURCE_PATH), &dialog.WithId(IDC_TARGET_PATH), &group,
                             &dialog.WithId(IDC_CONVERT), &dialog.WithId(IDOK) };
    // Starts at 1 because each step is compared with the one before it. Edges may touch, but a
    // step may not begin above the previous one's end.
    for (size_t i = 1; i < std::size(steps); ++i)
        EXPECT_LE(steps[i - 1]->rect.bottom, steps[i]->rect.top) << Name(*steps[i]) << " is not below " << Name(*steps[i - 1]);

    const Shown& radio16 = dialog.WithId(IDC_FORMAT_16BPP);
    const Shown& radio18 = dialog.WithId(IDC_FORMAT_18BPP);
    EXPECT_TRUE(Contains(group.rect, radio16.rect) && Contains(group.rect, radio18.rect)) << "the formats are not in their group";
    EXPECT_LE(radio16.rect.bottom, radio18.rect.top) << "16bpp does not come first";

    // Exit closes the dialog from its bottom right corner: nothing lies below it or further right.
    const Shown& exit = dialog.WithId(IDOK);
    // Exit is itself in this list and passes, as equal edges are allowed.
    for (const Shown& c : dialog.controls) {
        EXPECT_LE(c.rect.bottom, exit.rect.bottom) << Name(c);
        EXPECT_LE(c.rect.right, exit.rect.right) << Name(c);
    }
}

TEST(ShownDialogs, TheAboutBoxShowsTheWholeIconBesideItsLinesAndOkRightOfThem)
{
    fixtures::TempDir start;
    e2e::Session s(start.Path().string());
    // Copied out of the vector, which is a temporary and gone after this statement; the iterator
    // and pointers below refer to this copy.
    const ShownDialog about = BothDialogs(s).back();
    const auto icon = std::find_if(about.controls.begin(), about.controls.end(),
                                   [](const Shown& c) { return IsClass(c, "Static") && (c.style & SS_TYPEMASK) == SS_ICON; });
    ASSERT_NE(icon, about.controls.end());
    // The control must be at least the system's standard icon size, or the picture would be cut
    // off.
    EXPECT_GE(icon->rect.right - icon->rect.left, GetSystemMetrics(SM_CXICON));
    EXPECT_GE(icon->rect.bottom - icon->rect.top, GetSystemMetrics(SM_CYICON));

    const Shown& version = about.WithText("Pelmorin Version 1.0");
    std::vector<const Shown*> lines;
    for (const Shown& c : about.controls)
        if (IsStaticText(c))
            lines.push_back(&c);
    ASSERT_EQ(lines.size(), 2u);
    // Compares addresses: both point into about.controls, so this asks for the very same control,
    // not one with an equal text.
    EXPECT_EQ(lines.front(), &version) << "the version is not the first line";
    EXPECT_LE(lines[0]->rect.bottom, lines[1]->rect.top) << "the lines are not one below the other";
    const Shown& ok = about.WithId(IDOK);
    for (const Shown* line : lines) {
        EXPECT_LE(icon->rect.right, line->rect.left) << Name(*line) << " is not right of the icon";
        EXPECT_LE(line->rect.right, ok.rect.left) << Name(*line) << " reaches under OK";
    }
}

} // namespace
