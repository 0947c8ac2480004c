// pelmorin-cli's argument parsing: what each option sets, every usage error, and that the help
// and the manual page document every option.
#include "cli/CommandLine.h"

#include "Fixtures.h"

#include <gtest/gtest.h>

#include <functional>

namespace {
using Args = std::vector<std::string>;

// True when the options ask for nothing but a format: every other field as a default run has it.
bool NothingButTheFormat(const PipelineOptions& options)
{
    // A default-constructed object serves as the reference, so the default values are not spelled
    // out again here and a changed default needs no edit in this helper.
    const PipelineOptions plain;
    // The format is left out on purpose, so one helper serves rows with and without -f. Fields are
    // compared one by one: a field added to the options is covered only once it is added to this
    // chain. The background must be absent, and the panel judges its own defaults.
    return options.geometry.width == plain.geometry.width && options.geometry.height == plain.geometry.height
        && options.byteOrder == plain.byteOrder && options.targetKind == plain.targetKind
        && options.arrayName == plain.arrayName && options.dither == plain.dither && !options.background
        && options.fromRaw == plain.fromRaw && options.previewPath == plain.previewPath
        && options.previewScale == plain.previewScale && options.panel.IsDefault() && !options.testCard;
}

// Runs a table of argument lists that must parse. Each row carries its own check, which looks at
// the fields its options should set, so a new option normally needs one more row and no new test.
TEST(CommandLine, OptionsSetWhatTheySay)
{
    // Pairs an argument list, without the program name, with the checks to run on what was parsed
    // from it.
    struct Row {
        Args args;
        // Each lambda has a type of its own; std::function gives them one common type, so the rows
        // fit in a single array.
        std::function<void(const CommandLine&)> check;
    };
    // The first format rows go through the three ways to attach a value: "-f 18", "-f18" and
    // "--format=18" must all give Rgb666. Later rows mix the separate and the "=" form, so both
    // stay covered for several options.
    const Row rows[] = {
        {{"in.png", "out.bmp"},
         [](const CommandLine& line) {
             // With two plain arguments the first is the source and the last the target. Sources
             // is a list even for a single file, hence the one-element Args.
             EXPECT_EQ(line.sources, Args{"in.png"});
             EXPECT_EQ(line.target, "out.bmp");
             EXPECT_TRUE(NothingButTheFormat(line.options));
             // The format used without -f. Messages call it 16, and the parser keeps it apart from
             // the spelling rgb565: --lvgl 9 accepts "-f rgb565", yet the error table expects it
             // to refuse a run without -f as "not -f 16".
             EXPECT_EQ(line.options.format, PixelFormat::Rgb565);
         }},
        {{"-f", "18", "in.png", "out.bmp"}, [](const CommandLine& l) { EXPECT_EQ(l.options.format, PixelFormat::Rgb666); }},
        {{"-f18", "in.png", "out.bmp"}, [](const CommandLine& l) { EXPECT_EQ(l.options.format, PixelFormat::Rgb666); }},
        {{"--format=18", "in.png", "out.bmp"},
         [](const CommandLine& l) {
             EXPECT_EQ(l.options.format, PixelFormat::Rgb666);
             // Proves that the format option touches no other compared field.
             EXPECT_TRUE(NothingButTheFormat(l.options));
         }},
        {{"--size", "160x128", "in.png", "out.bmp"},
         [](const CommandLine& l) {
             // Width comes first. The sides differ, so a parser that swapped them would give 128
             // by 160 and fail.
             EXPECT_EQ(l.options.geometry.width, 160u);
             EXPECT_EQ(l.options.geometry.height, 128u);
             // Checks the helper as well: if it returned true whatever it was given, the rows that
             // expect true would prove nothing.
             EXPECT_FALSE(NothingButTheFormat(l.options));
         }},
        {{"--size=32x120", "in.png", "out.bmp"},
         [](const CommandLine& l) {
             // Here the height is the larger side, the reverse of the row above, so sorting the
             // two numbers cannot pass both rows.
             EXPECT_EQ(l.options.geometry.width, 32u);
             EXPECT_EQ(l.options.geometry.height, 120u);
         }},
        {{"--big-endian", "in.png", "out.bmp"}, [](const CommandLine& l) { EXPECT_EQ(l.options.byteOrder, ByteOrder::Big); }},
        {{"--c-array", "--c-name", "splash", "in.png", "out.c"},
         [](const CommandLine& l) {
             // The array name is accepted only together with --c-array; the error table has the
             // same --c-name option without it.
             EXPECT_EQ(l.options.targetKind, TargetKind::CArray);
             EXPECT_EQ(l.options.arrayName, "splash");
         }},
        {{"--c-array", "--c-header", "inc/logo v2.h", "--c-section", ".ext_flash.img$1", "--c-align=4096", "in.png", "out.c"},
         [](const CommandLine& l) {
             // A folder, a space and a dot are allowed in a header path. Quotes, line breaks,
             // non-ASCII bytes and a trailing slash are refused in the other table.
             EXPECT_EQ(l.options.headerPath, "inc/logo v2.h");
             // Dots, underscores, digits and a dollar sign must survive unchanged, while a space,
             // a comma or a quote makes the name an error.
             EXPECT_EQ(l.options.section, ".ext_flash.img$1");
             // 4096 is the top of the accepted range, and the next row takes 1, the bottom. The
             // error table tries 0 and 8192 just outside it, and 24, which is in range but no
             // power of two.
             EXPECT_EQ(l.options.alignment, 4096u);
         }},
        {{"--c-array", "--c-align", "1", "in.png", "out.c"}, [](const CommandLine& l) { EXPECT_EQ(l.options.alignment, 1u); }},
        {{"--depfile", "deps/out.d", "in.png", "out.bmp"}, [](const CommandLine& l) { EXPECT_EQ(l.depfile, "deps/out.d"); }},
        {{"--depfile", "all.d", "--out-dir", "out", "a.png", "b.png"}, [](const CommandLine& l) { EXPECT_EQ(l.depfile, "all.d"); }},
        {{"--dither", "in.png", "out.bmp"}, [](const CommandLine& l) { EXPECT_TRUE(l.options.dither); }},
        {{"--background", "#ff8000", "in.png", "out.bmp"},
         [](const CommandLine& l) {
             // This has to be an ASSERT: the next line dereferences the value, which must not
             // happen when it is empty. It leaves only this lambda, so the rows after it still
             // run.
             ASSERT_TRUE(l.options.background);
             // The pairs are read as hex: ff is 255, 80 is 128, 00 is 0. The parentheses keep the
             // preprocessor from splitting the macro argument at the commas inside the braces. The
             // next row drops the "#" and mixes upper and lower case.
             EXPECT_EQ(*l.options.background, (Colour{255, 128, 0}));
         }},
        {{"--background=0A0b0C", "in.png", "out.bmp"},
         [](const CommandLine& l) { EXPECT_EQ(*l.options.background, (Colour{10, 11, 12})); }},
        {{"--preview", "p.png", "in.png"},
         [](const CommandLine& l) {
             EXPECT_EQ(l.options.previewPath, "p.png");
             // With --preview a single plain argument is enough. It is taken as the source, and
             // the target stays empty instead of raising "TARGET is needed".
             EXPECT_EQ(l.target, "");
             // Compared with the constant and not with a number, so the default scale can change
             // without breaking this row.
             EXPECT_EQ(l.options.previewScale, kDefaultPreviewScale);
         }},
        {{"--preview", "p.png", "--preview-scale", "1", "in.png", "out.bmp"},
         [](const CommandLine& l) {
             // 1 is the lowest scale allowed; 0 and 65, on either side of the range, are in the
             // error table.
             EXPECT_EQ(l.options.previewScale, 1u);
             // A preview does not take the target's place: when a second plain argument is given,
             // it is still the target.
             EXPECT_EQ(l.target, "out.bmp");
         }},
        {{"--from-raw", "-f", "18", "--preview", "p.png", "old.bmp"}, [](const CommandLine& l) { EXPECT_TRUE(l.options.fromRaw); }},
        {{"--out-dir", "out", "a.png", "b.gif", "c.jpg"},
         [](const CommandLine& l) {
             EXPECT_EQ(l.outDir, "out");
             // With --out-dir each plain argument is a source, so the last one must not be taken
             // as a target. The extra parentheses protect the commas from the macro.
             EXPECT_EQ(l.sources, (Args{"a.png", "b.gif", "c.jpg"}));
             // The extension is worked out from the other options. This row and the next four
             // expect raw by default, raw from "--ext .raw" with its dot dropped, c for a C array,
             // bin for an LVGL image, and c again when both of those are asked for.
             EXPECT_EQ(BatchExtension(l), "raw");
         }},
        {{"--out-dir", "out", "--ext", ".raw", "a.png"}, [](const CommandLine& l) { EXPECT_EQ(BatchExtension(l), "raw"); }},
        {{"--c-array", "--out-dir", "out", "a.png"}, [](const CommandLine& l) { EXPECT_EQ(BatchExtension(l), "c"); }},
        {{"--lvgl", "9", "-f", "rgb565", "--out-dir", "out", "a.png"}, [](const CommandLine& l) { EXPECT_EQ(BatchExtension(l), "bin"); }},
        {{"--lvgl", "9", "-f", "rgb565", "--c-array", "--out-dir", "out", "a.png"},
         [](const CommandLine& l) { EXPECT_EQ(BatchExtension(l), "c"); }},
        {{"in.png", ""},
         [](const CommandLine& l) {
             EXPECT_EQ(l.target, "");
             // An empty TARGET still counts as given. The target string alone cannot tell this row
             // from one with no TARGET at all, so code that cares must look at this flag.
             EXPECT_TRUE(l.targetGiven);
         }},
        {{"--out-dir=out", "--", "-odd.png"}, [](const CommandLine& l) { EXPECT_EQ(l.sources, Args{"-odd.png"}); }},
        {{"-", "out.bmp"}, [](const CommandLine& l) { EXPECT_EQ(l.sources, Args{"-"}); }},
        {{"in.png", "out.bmp", "--help"}, [](const CommandLine& l) { EXPECT_EQ(l.action, CommandLine::Action::Help); }},
        {{"-V"}, [](const CommandLine& l) { EXPECT_EQ(l.action, CommandLine::Action::Version); }},
        // panel fit
        {{"--top-down", "--bgr", "--no-fixed-bit", "--round", "--rotate", "270", "--flip=vertical", "in.png", "out.raw"},
         [](const CommandLine& l) {
             // Several panel options are given in one command line to show that they combine and
             // that none resets another. --no-fixed-bit is allowed here because no -f is given;
             // with rgb565 or mono it is an error.
             const PanelFit& panel = l.options.panel;
             EXPECT_EQ(panel.rows, RowOrder::TopDown);
             EXPECT_TRUE(panel.bgr);
             EXPECT_FALSE(panel.fixedBit);
             EXPECT_EQ(panel.levels, Levels::Round);
             EXPECT_EQ(panel.orientation.rotation, Rotation::Clockwise270);
             EXPECT_EQ(panel.orientation.flip, Flip::Vertical);
             // Changing the panel fit must not switch the test card on.
             EXPECT_FALSE(l.options.testCard);
         }},
        {{"--rotate=90", "--flip", "horizontal", "in.png", "out.raw"},
         [](const CommandLine& l) {
             EXPECT_EQ(l.options.panel.orientation.rotation, Rotation::Clockwise90);
             EXPECT_EQ(l.options.panel.orientation.flip, Flip::Horizontal);
             // Rotating and flipping leave the row order at its default, bottom up; only the row
             // order options are meant to change it.
             EXPECT_EQ(l.options.panel.rows, RowOrder::BottomUp);
         }},
        {{"--rotate", "180", "in.png", "out.raw"},
         [](const CommandLine& l) { EXPECT_EQ(l.options.panel.orientation.rotation, Rotation::Clockwise180); }},
        {{"in.png", "out.raw"}, [](const CommandLine& l) { EXPECT_TRUE(l.options.panel.IsDefault()); }},
        {{"--test-card", "card.raw"},
         [](const CommandLine& l) {
             EXPECT_TRUE(l.options.testCard);
             // A test card reads no file, yet the list holds one empty name and is not itself
             // empty. Code that walks the sources therefore still sees exactly one item.
             EXPECT_EQ(l.sources, Args{""});
             // The only plain argument is the target here, whereas without --test-card it would be
             // the source. That is why "--test-card a b" is an error.
             EXPECT_EQ(l.target, "card.raw");
             EXPECT_TRUE(l.targetGiven);
         }},
        {{"--test-card", "--preview", "card.png"},
         [](const CommandLine& l) {
             EXPECT_EQ(l.sources, Args{""});
             EXPECT_EQ(l.target, "");
             // No TARGET was given and the preview alone is enough, so the flag stays false,
             // unlike in the row with an empty TARGET, where the target string is just as empty.
             EXPECT_FALSE(l.targetGiven);
         }},
    };
    for (const Row& row : rows) {
        // Adds the row's arguments to any failure reported until the end of this pass, including
        // those from inside the row's lambda.
        SCOPED_TRACE(testing::PrintToString(row.args));
        // A new object for each row: with a shared one, an option set by an earlier row could make
        // a later check pass or fail wrongly.
        CommandLine line;
        std::string problem;
        // A row that does not parse ends the whole test, because checking a partly filled result
        // would say nothing. The parser's own message is printed as the reason.
        ASSERT_TRUE(ParseCommandLine(row.args, line, problem)) << problem;
        row.check(line);
    }
}

// Runs a table of argument lists that must be refused, and checks the wording as well as the
// refusal. Without the wording, a row could pass because some other rule turned it down first.
TEST(CommandLine, UsageErrorsNameTheProblem)
{
    struct Row {
        Args args;
        // Only a fragment of the message, found anywhere in it. Rows that share a rule can thus
        // quote a short part, while one of them may hold the longer text with the names filled in.
        const char* problem;
    };
    // Some rows look valid at first sight. "0x32" is a size with width 0, not a hex number, and
    // "0x10" is refused as an alignment although 16 would be allowed. 4000x4000 is refused for its
    // preview, and the message asks for a smaller scale. When adding control characters or raw
    // bytes, note that a \x escape swallows every hex digit after it: "\xa9.h" works because a dot
    // ends the escape.
    const Row rows[] = {
        {{}, "SOURCE and TARGET are needed"},
        {{"in.png"}, "TARGET is needed"},
        {{"a", "b", "c"}, "too many arguments"},
        {{"--bogus", "a", "b"}, "unknown option: --bogus"},
        {{"-x", "a", "b"}, "unknown option: -x"},
        {{"-f", "17", "a", "b"}, "format must be 16, 18, rgb565, rgb444,"},
        // Options that mean nothing with the format asked for.
        {{"-f", "rgb332", "--big-endian", "a", "b"}, "--big-endian orders the bytes of words: -f rgb332 is written byte by byte"},
        {{"-f", "rgb888", "--big-endian", "a", "b"}, "--big-endian orders the bytes of words"},
        {{"-f", "mono", "--big-endian", "a", "b"}, "--big-endian orders the bytes of words"},
        {{"-f", "rgb565", "--pages", "a", "b"}, "--pages lays out 1-bit pixels: use it with -f mono, not -f rgb565"},
        {{"-f", "gray2", "--pages", "a", "b"}, "--pages lays out 1-bit pixels"},
        {{"-f", "mono", "--pages", "--bottom-up", "a", "b"}, "--pages writes the top page first"},
        {{"-f", "rgb565", "--no-fixed-bit", "a", "b"}, "--no-fixed-bit belongs to 16 and 18"},
        {{"-f", "mono", "--no-fixed-bit", "a", "b"}, "--no-fixed-bit belongs to 16 and 18"},
        {{"-f", "argb8888", "--background", "000000", "a", "b"}, "--background blends transparency away"},
        {{"-f", "rgb565a8", "--background", "000000", "a", "b"}, "--background blends transparency away"},
        {{"-f", "gray4", "--bgr", "a", "b"}, "--bgr swaps red and blue: -f gray4 has only a grey level"},
        {{"-f", "rgb565", "--bit-order", "lsb", "a", "b"}, "--bit-order orders the pixels within a byte"},
        {{"--bit-order", "msb", "a", "b"}, "--bit-order orders the pixels within a byte: -f 16"},
        {{"-f", "gray8", "--bit-order", "msb", "a", "b"}, "-f gray8 has one pixel a byte"},
        {{"-f", "rgb565", "--invert", "a", "b"}, "--invert is for grey formats"},
        {{"--top-down", "--bottom-up", "a", "b"}, "choose one row order"},
        // LVGL images: the pairings each version draws, and the options it fixes itself.
        {{"--lvgl", "10", "a", "b"}, "LVGL version must be 8 or 9, not '10'"},
        {{"--lvgl", "9", "a", "b"}, "--lvgl 9 draws rgb565, rgb565a8, rgb888, argb8888, gray8, mono, gray2 or gray4: not -f 16"},
        {{"--lvgl", "9", "-f", "argb8565", "a", "b"}, "--lvgl 9 draws"},
        {{"--lvgl", "8", "-f", "rgb888", "a", "b"}, "--lvgl 8 draws rgb565, argb8565, argb8888, rgb565a8, mono, gray2, gray4 or gray8: not -f rgb888"},
        {{"--lvgl", "9", "-f", "rgb565", "--bottom-up", "a", "b"}, "--lvgl 9 fixes the row order"},
        {{"--lvgl", "9", "-f", "mono", "--bit-order", "lsb", "a", "b"}, "--lvgl 9 fixes the row order"},
        {{"--lvgl", "9", "-f", "mono", "--invert", "a", "b"}, "--lvgl 9 fixes the row order"},
        {{"--lvgl", "8", "-f", "rgb565", "--bgr", "a", "b"}, "--lvgl 8 fixes the row order"},
        {{"--lvgl", "9", "-f", "rgb565", "--big-endian", "a", "b"}, "--lvgl 9 images are low byte first"},
        {{"--lvgl", "8", "-f", "rgb565", "--row-align", "4", "a", "b"}, "--lvgl 8 images have no stride"},
        {{"--lvgl", "8", "-f", "argb8888", "--big-endian", "a", "b"}, "--big-endian is LV_COLOR_16_SWAP, for --lvgl 8 with rgb565 or argb8565: not -f argb8888"},
        {{"--lvgl", "8", "-f", "rgb565a8", "--big-endian", "a", "b"}, "--big-endian is LV_COLOR_16_SWAP"},
        // Compression: one image, LVGL 9 or a plain block; the decoder written alone.
        {{"--compress", "zip", "a", "b"}, "compression must be rle or lz4, not 'zip'"},
        {{"--compress", "rle", "--lvgl", "8", "-f", "rgb565", "a", "b"}, "LVGL 8.3 has no compressed images"},
        {{"--compress", "lz4", "--frames", "a", "b"}, "--compress writes one image: not with --frames"},
        {{"--write-decoder", "dir", "a", "b"}, "--write-decoder DIR writes the decoder alone"},
        {{"--write-decoder", "", "a"}, "--write-decoder needs a folder"},
        {{"--bit-order", "both", "a", "b"}, "bit order must be msb or lsb, not 'both'"},
        {{"--row-align", "3", "a", "b"}, "row alignment must be a power of two from 1 to 256"},
        {{"--row-align", "512", "a", "b"}, "row alignment must be a power of two from 1 to 256"},
        {{"--row-align", "0", "a", "b"}, "row alignment must be a power of two from 1 to 256"},
        {{"a", "b", "-f"}, "option needs a value: --format"},
        {{"--dither=yes", "a", "b"}, "--dither takes no value"},
        {{"--size", "120", "a", "b"}, "size must be WIDTHxHEIGHT"},
        {{"--size", "0x32", "a", "b"}, "size must be WIDTHxHEIGHT"},
        {{"--size", "-1x32", "a", "b"}, "size must be WIDTHxHEIGHT"},
        {{"--size", "5000x5000", "a", "b"}, "over the limit"},
        {{"--background", "12345", "a", "b"}, "background must be a colour RRGGBB"},
        {{"--background", "12345g", "a", "b"}, "background must be a colour RRGGBB"},
        {{"--c-name", "logo", "a", "b"}, "--c-name needs --c-array"},
        {{"--c-array", "--c-name", "2x", "a", "b"}, "cannot name a C array"},
        {{"--preview-scale", "2", "a", "b"}, "--preview-scale needs --preview"},
        {{"--preview", "p.png", "--preview-scale", "0", "a"}, "preview scale must be a whole number from 1 to 64"},
        {{"--preview", "p.png", "--preview-scale", "65", "a"}, "preview scale must be"},
        {{"--preview", "p.png", "--size", "4000x4000", "a"}, "choose a smaller --preview-scale"},
        {{"--from-raw", "--dither", "--preview", "p.png", "a"}, "not with --from-raw"},
        {{"--from-raw", "--background", "000000", "--preview", "p.png", "a"}, "not with --from-raw"},
        {{"--from-raw", "a"}, "TARGET is needed"},
        {{"--out-dir", "out"}, "SOURCE is needed"},
        {{"--out-dir", "", "a"}, "--out-dir needs a folder"},
        {{"-o", "logo.raw", "logo.png"}, "unknown option: -o"},
        {{"--ext", "raw", "a", "b"}, "--ext names the targets of --out-dir"},
        {{"--out-dir", "out", "--ext", "", "a"}, "--ext needs an extension"},
        {{"--out-dir", "out", "--ext", "../x", "a"}, "--ext needs an extension"},
        {{"--out-dir", "out", "--ext", "tar.gz", "a"}, "--ext needs an extension"},
        {{"--out-dir", "out", "--ext", "r\naw", "a"}, "--ext needs an extension such as raw, without control characters"},
        {{"--out-dir", "out", "--ext", "raw\x7f", "a"}, "without control characters"},
        {{"--preview", "", "a"}, "--preview needs a file name"},
        {{"--out-dir", "out", "--preview", "p.png", "a"}, "--preview takes one source"},
        {{"--out-dir", "out", "--c-array", "--c-name", "x", "a"}, "--c-name names one array"},
        {{"--out-dir", "out", "--from-raw", "a"}, "--from-raw reads one raw file"},
        // Names pasted into the C text: anything that could change its meaning is refused.
        {{"--c-header", "a.h", "a", "b"}, "--c-header needs --c-array"},
        {{"--c-section", ".x", "a", "b"}, "--c-section needs --c-array"},
        {{"--c-align", "4", "a", "b"}, "--c-align needs --c-array"},
        {{"--c-array", "--c-header", "", "a", "b.c"}, "cannot be named in an #include line"},
        {{"--c-array", "--c-header", "a\".h", "a", "b.c"}, "cannot be named in an #include line"},
        {{"--c-array", "--c-header", "a\nb.h", "a", "b.c"}, "cannot be named in an #include line"},
        {{"--c-array", "--c-header", "it's.h", "a", "b.c"}, "cannot be named in an #include line"},
        {{"--c-array", "--c-header", "caf\xc3\xa9.h", "a", "b.c"}, "cannot be named in an #include line"},
        {{"--c-array", "--c-header", "inc/", "a", "b.c"}, "cannot be named in an #include line"},
        {{"--c-array", "--c-header", "b.c", "a", "b.c"}, "--c-header b.c would overwrite TARGET b.c"},
        {{"--c-array", "--out-dir", "out", "--c-header", "a.h", "a"}, "--c-header names one header"},
        {{"--c-array", "--c-section", "", "a", "b"}, "cannot name a section"},
        {{"--c-array", "--c-section", ".data\")))\nint x;//", "a", "b"}, "cannot name a section"},
        {{"--c-array", "--c-section", ".a b", "a", "b"}, "cannot name a section"},
        {{"--c-array", "--c-section", ".a,b", "a", "b"}, "cannot name a section"},
        {{"--c-array", "--c-align", "0", "a", "b"}, "alignment must be a power of two from 1 to 4096"},
        {{"--c-array", "--c-align", "24", "a", "b"}, "alignment must be a power of two"},
        {{"--c-array", "--c-align", "8192", "a", "b"}, "alignment must be a power of two"},
        {{"--c-array", "--c-align", "0x10", "a", "b"}, "alignment must be a power of two"},
        {{"--depfile", "", "a", "b"}, "--depfile needs a file name"},
        {{"--depfile", "b", "a", "b"}, "--depfile b would overwrite TARGET b"},
        {{"--depfile", "a", "a", "b"}, "--depfile a would overwrite SOURCE a"},
        {{"--depfile", "d", "a", "b\nc"}, "a dependency file cannot name a path with a line break"},
        {{"--depfile", "d", "--out-dir", "out", "ok.png", "a\rb.png"}, "a dependency file cannot name a path with a line break"},
        {{"--out-dir", "out", "-"}, "- (standard input) is one source, not --out-dir"},
        {{"--out-dir", "out", "a", "-"}, "- (standard input) is one source, not --out-dir"},
        {{"--out-dir", "-", "a"}, "--out-dir needs a folder"},
        {{"--preview", "-", "a", "-"}, "TARGET and --preview cannot both be -"},
        {{"--depfile", "d", "-", "b"}, "--depfile names files: not with - as SOURCE, TARGET or preview"},
        {{"--depfile", "d", "a", "-"}, "--depfile names files: not with - as SOURCE, TARGET or preview"},
        {{"--depfile", "-", "a", "b"}, "--depfile names files: not with - as SOURCE, TARGET or preview"},
        {{"--c-array", "--c-header", "-", "a", "b.c"}, "--c-header names a file"},
        {{"--c-array", "--c-header", "a.h", "--preview", "p.png", "a"}, "--c-header needs TARGET"},
        {{"--test-card", "--c-array", "--c-header", "a.h", "--preview", "p.png"}, "--c-header needs TARGET"},
        // panel fit
        {{"--rotate", "45", "a", "b"}, "rotate must be 90, 180 or 270"},
        {{"--rotate", "-90", "a", "b"}, "rotate must be 90, 180 or 270"},
        {{"--flip", "diagonal", "a", "b"}, "flip must be horizontal or vertical"},
        {{"a", "b", "--flip"}, "option needs a value: --flip"},
        {{"--bgr=yes", "a", "b"}, "--bgr takes no value"},
        {{"--test-card", "a", "b"}, "--test-card takes no SOURCE"},
        {{"--test-card"}, "TARGET is needed"},
        {{"--test-card", "--out-dir", "out", "a"}, "--test-card writes one card"},
        {{"--test-card", "--from-raw", "b"}, "not with --from-raw"},
        {{"--test-card", "-", "--preview", "-"}, "TARGET and --preview cannot both be -"},
    };
    // The rows are independent of each other, so their order matters only to the reader.
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.args));
        CommandLine line;
        // Starts empty for each row, so a message left by the row before cannot satisfy this one.
        std::string problem;
        // An EXPECT is enough here, since nothing below relies on the parsed result. One wrongly
        // accepted row does not hide the rows after it.
        EXPECT_FALSE(ParseCommandLine(row.args, line, problem));
        // A missing message fails too, because no fragment in the table is empty. The full message
        // is printed so that a changed wording can be compared at once.
        EXPECT_NE(problem.find(row.problem), std::string::npos) << problem;
    }
}

// Checks the help against the parser's own list of spellings, so an option added to that list
// without a help entry fails here with no edit to this test.
TEST(CommandLine, HelpGivesEveryOptionWithAnExample)
{
    const std::string help = HelpText();
    // Short and long spellings are both looked up, and each missing one is reported by name.
    for (const std::string& spelling : OptionSpellings())
        EXPECT_NE(help.find(spelling), std::string::npos) << spelling;

    // Each option's entry ends with its example, which uses that option.
    std::size_t options = 0;
    // Only spellings that start with two hyphens are counted, so an option with a short form, such
    // as -f and --format, counts once. The comparison yields true or false, which adds 1 or 0.
    for (const std::string& spelling : OptionSpellings())
        options += spelling.compare(0, 2, "--") == 0;
    std::size_t examples = 0;
    // The marker includes its two trailing spaces, so entries must keep exactly that form to be
    // counted. Each search starts one character after the last hit; starting at the hit itself
    // would find it again for ever.
    for (std::size_t at = help.find("e.g.  "); at != std::string::npos; at = help.find("e.g.  ", at + 1))
        ++examples;
    // Compares totals only: one example is expected for each long spelling. An option added
    // without an example leaves the count one short.
    EXPECT_EQ(examples, options);
    // The help must open with the usage text, so only as many characters as that text has are
    // compared.
    EXPECT_EQ(help.compare(0, std::string(kUsage).size(), kUsage), 0);
}

// The path of the page comes from the build as a macro. A build that does not define it compiles
// only the skip, so the file still builds there.
TEST(CommandLine, ManualPageDocumentsEveryOption)
{
#ifndef PELMORIN_MANUAL_PAGE
    // Reported as skipped and not as passed, so a missing definition shows up in the test results.
    GTEST_SKIP() << "the manual page is checked in the native build";
#else
    // Not const, because the loop below edits the text in place.
    std::string page = fixtures::ReadText(PELMORIN_MANUAL_PAGE);
    // Stops here on an empty text; otherwise each spelling would be reported as missing and bury
    // the real cause.
    ASSERT_FALSE(page.empty());
    // troff writes a hyphen that must stay a hyphen as "\-".
    for (std::size_t at = page.find("\\-"); at != std::string::npos; at = page.find("\\-", at))
        page.erase(at, 1);
    // By now the page's "\-\-size" reads "--size", so spellings can be searched for as they are
    // typed. The loop above removes just the backslash, which leaves its position on the hyphen,
    // and it can go on from there without skipping a character.
    for (const std::string& spelling : OptionSpellings())
        EXPECT_NE(page.find(spelling), std::string::npos) << spelling;
#endif
}
} // namespace
