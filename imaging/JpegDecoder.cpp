// JPEG files through libjpeg: greyscale, colour and CMYK/YCCK, full size, brought to 24-bit BGR.
#include "Decoders.h"

#include <cstdio>
#include <cstdlib>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
#include <jerror.h>

#include <csetjmp>
#include <cstdint>
#include <vector>

namespace {

// libjpeg's own working memory (the whole-image coefficient store of progressive and multi-scan
// files above all); past it libjpeg would need a backing store it does not have, and fails.
// It lives beside our pixels (up to 48 MB), so the two together stay well under 100 MB.
constexpr long kWorkMemory = 32L * 1024 * 1024;

// Each scan of a multi-scan file may walk the whole image again; real files have a few dozen at
// most, a crafted one could declare thousands. At 100 the largest image the kit takes still
// decodes well within a second.
constexpr int kMaxScans = 100;

struct Errors {
    jpeg_error_mgr manager; // first: libjpeg hands us a pointer to it
    std::jmp_buf jump;
    ImageError failure;
    bool endOfFile; // the file ended before its end marker
};

[[noreturn]] void Fail(j_common_ptr cinfo, ImageError failure)
{
    auto* errors = reinterpret_cast<Errors*>(cinfo->err);
    errors->failure = failure;
    std::longjmp(errors->jump, 1);
}

void OnFatalError(j_common_ptr cinfo)
{
    const int code = cinfo->err->msg_code;
    const bool overLimit = code == JERR_NO_BACKING_STORE || code == JERR_OUT_OF_MEMORY || code == JERR_IMAGE_TOO_BIG;
    Fail(cinfo, overLimit ? ImageError::TooLarge : ImageError::Corrupt);
}

// libjpeg only warns when data is damaged or missing and goes on with grey or garbled pixels.
// Warnings that mean the entropy decoder lacked or misread bits make the file Corrupt, so a
// damaged file is refused rather than converted wrongly. Reaching the end of the file before its
// end marker is only noted: a single-scan file that ends early also runs the decoder out of bits,
// which is caught above, while one missing just its end marker has every pixel. Other warnings
// (extra bytes between markers, odd JFIF revisions) leave the pixels intact and are ignored.
void OnMessage(j_common_ptr cinfo, int level)
{
    if (level >= 0)
        return; // trace output
    switch (cinfo->err->msg_code) {
    case JWRN_HIT_MARKER:
    case JWRN_MUST_RESYNC:
    case JWRN_HUFF_BAD_CODE:
#if JPEG_LIB_VERSION >= 70 || defined(C_ARITH_CODING_SUPPORTED) || defined(D_ARITH_CODING_SUPPORTED)
    case JWRN_ARITH_BAD_CODE:
#endif
        Fail(cinfo, ImageError::Corrupt);
    case JWRN_JPEG_EOF:
        reinterpret_cast<Errors*>(cinfo->err)->endOfFile = true;
        break;
    default:
        break;
    }
}

void Silent(j_common_ptr) {}

void OnProgress(j_common_ptr cinfo)
{
    if (cinfo->is_decompressor && reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans)
        Fail(cinfo, ImageError::Corrupt);
}

// What the scanline loop needs; only plain data, as it lives in a frame libjpeg may longjmp into.
struct Target {
    ImageBuffer* image;
    JSAMPROW row; // one decoded row
};

// The source manager: libjpeg's stdio one over an ImageSource, with the same buffer, allocated
// from the same pool (it counts towards kWorkMemory), and the same handling of a file's early end.
constexpr std::size_t kInputBufferSize = 4096;

struct SourceManager {
    jpeg_source_mgr pub; // first: libjpeg hands us a pointer to it
    ImageSource* source;
    JOCTET* buffer;
    boolean startOfFile;
};

void InitSource(j_decompress_ptr cinfo)
{
    reinterpret_cast<SourceManager*>(cinfo->src)->startOfFile = TRUE;
}

boolean FillInputBuffer(j_decompress_ptr cinfo)
{
    auto* manager = reinterpret_cast<SourceManager*>(cinfo->src);
    std::size_t got = manager->source->Read(manager->buffer, kInputBufferSize);
    if (got == 0) {
        if (manager->startOfFile)
            ERREXIT(cinfo, JERR_INPUT_EMPTY);
        WARNMS(cinfo, JWRN_JPEG_EOF);
        // A fake end marker lets libjpeg finish with what it has.
        manager->buffer[0] = 0xFF;
        manager->buffer[1] = JPEG_EOI;
        got = 2;
    }
    manager->pub.next_input_byte = manager->buffer;
    manager->pub.bytes_in_buffer = got;
    manager->startOfFile = FALSE;
    return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr* pub = cinfo->src;
    while (count > static_cast<long>(pub->bytes_in_buffer)) {
        count -= static_cast<long>(pub->bytes_in_buffer);
        FillInputBuffer(cinfo);
    }
    pub->next_input_byte += count;
    pub->bytes_in_buffer -= static_cast<std::size_t>(count);
}

void TermSource(j_decompress_ptr) {}

void ReadFromSource(jpeg_decompress_struct* cinfo, ImageSource* source)
{
    auto* manager = static_cast<SourceManager*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(SourceManager)));
    manager->buffer = static_cast<JOCTET*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, kInputBufferSize * sizeof(JOCTET)));
    manager->source = source;
    manager->pub.init_source = InitSource;
    manager->pub.fill_input_buffer = FillInputBuffer;
    manager->pub.skip_input_data = SkipInputData;
    manager->pub.resync_to_restart = jpeg_resync_to_restart;
    manager->pub.term_source = TermSource;
    manager->pub.bytes_in_buffer = 0;
    manager->pub.next_input_byte = nullptr;
    cinfo->src = &manager->pub;
}

std::uint8_t Product255(unsigned a, unsigned b)
{
    return static_cast<std::uint8_t>((a * b + 127) / 255);
}

// The libjpeg calls in this function and the next two may longjmp back to their own setjmp, so
// none of these frames holds anything with a destructor.
bool ReadHeader(jpeg_decompress_struct* cinfo, Errors* errors, ImageSource* source, jpeg_progress_mgr* progress)
{
    if (setjmp(errors->jump))
        return false;
    jpeg_create_decompress(cinfo);
    cinfo->mem->max_memory_to_use = kWorkMemory;
    progress->progress_monitor = OnProgress;
    cinfo->progress = progress;
    ReadFromSource(cinfo, source);
    jpeg_read_header(cinfo, TRUE);
    return true;
}

// Sets the output colours and starts decompression: multi-scan files are read in whole here,
// into libjpeg's working memory, before we allocate our own pixels. Such a file that ends before
// its end marker may lack whole scans, which no warning reveals, so it is Corrupt.
bool Start(jpeg_decompress_struct* cinfo, Errors* errors, J_COLOR_SPACE outSpace)
{
    if (setjmp(errors->jump))
        return false;
    cinfo->out_color_space = outSpace;
    cinfo->scale_num = cinfo->scale_denom = 1;
    jpeg_start_decompress(cinfo);
    if (jpeg_has_multiple_scans(cinfo) && errors->endOfFile)
        Fail(reinterpret_cast<j_common_ptr>(cinfo), ImageError::Corrupt);
    return true;
}

bool ReadRows(jpeg_decompress_struct* cinfo, Errors* errors, const Target* target)
{
    if (setjmp(errors->jump))
        return false;
    ImageBuffer& image = *target->image;
    const int components = cinfo->output_components;
    // Adobe's applications store CMYK inverted (0 = full ink) and flag it with their APP14
    // marker; YCCK files always carry it. Inverted values s give R = sC * sK / 255 (likewise
    // G from M, B from Y), rounded; plain CMYK is inverted first, s = 255 - ink.
    const unsigned flip = cinfo->saw_Adobe_marker ? 0 : 255;

    while (cinfo->output_scanline < cinfo->output_height) {
        const JDIMENSION y = cinfo->output_scanline;
        JSAMPROW row = target->row;
        if (jpeg_read_scanlines(cinfo, &row, 1) != 1)
            Fail(reinterpret_cast<j_common_ptr>(cinfo), ImageError::Corrupt);
        std::uint8_t* out = image.RowFromTop(y);
        for (JDIMENSION x = 0; x < cinfo->output_width; ++x, out += 3) {
            const JSAMPLE* in = row + static_cast<std::size_t>(x) * components;
            if (components == 1) {
                out[0] = out[1] = out[2] = in[0];
            } else if (components == 3) {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
            } else {
                const unsigned k = in[3] ^ flip;
                out[0] = Product255(in[2] ^ flip, k);
                out[1] = Product255(in[1] ^ flip, k);
                out[2] = Product255(in[0] ^ flip, k);
            }
        }
    }
    // jpeg_finish_decompress is left out: past the last row there is nothing we need, and a
    // missing end marker alone costs no pixel.
    return true;
}

struct Decompressor {
    jpeg_decompress_struct cinfo{};
    ~Decompressor() { jpeg_destroy_decompress(&cinfo); }
};

} // namespace

ImageError DecodeJpeg(ImageSource& source, ImageBuffer& image)
{
    image.Clear();
    unsigned char start[3];
    if (source.Read(start, sizeof start) != sizeof start || start[0] != 0xFF || start[1] != 0xD8 || start[2] != 0xFF)
        return ImageError::NotThisFormat;
    if (!source.Seek(0))
        return ImageError::Corrupt;

    Decompressor decompressor;
    jpeg_decompress_struct* cinfo = &decompressor.cinfo;
    Errors errors{};
    cinfo->err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = OnFatalError;
    errors.manager.emit_message = OnMessage;
    errors.manager.output_message = Silent;
    errors.failure = ImageError::Corrupt;
    jpeg_progress_mgr progress{};
    if (!ReadHeader(cinfo, &errors, &source, &progress))
        return errors.failure;

    if (!ImageSizeAllowed(cinfo->image_width, cinfo->image_height))
        return ImageError::TooLarge;
    J_COLOR_SPACE outSpace = JCS_UNKNOWN;
    int components = 0;
    switch (cinfo->jpeg_color_space) {
    case JCS_GRAYSCALE:
        outSpace = JCS_GRAYSCALE;
        components = 1;
        break;
    case JCS_YCbCr:
    case JCS_RGB:
        outSpace = JCS_RGB;
        components = 3;
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        outSpace = JCS_CMYK;
        components = 4;
        break;
    default:
        return ImageError::Unsupported;
    }
    if (!Start(cinfo, &errors, outSpace))
        return errors.failure;
    if (cinfo->output_width != cinfo->image_width || cinfo->output_height != cinfo->image_height
        || cinfo->output_components != components)
        return ImageError::Unsupported;

    ImageError error = image.Allocate(cinfo->output_width, cinfo->output_height);
    if (error != ImageError::None)
        return error;
    std::vector<JSAMPLE> row(static_cast<std::size_t>(cinfo->output_width) * components);
    Target target{&image, row.data()};
    if (!ReadRows(cinfo, &errors, &target)) {
        image.Clear();
        return errors.failure;
    }
    return ImageError::None;
}
