// JPEG fixtures written with libjpeg: grey, colour, CMYK and YCCK, baseline or progressive.
#include "Fixtures.h"

#include <cstdio>
#include <cstdlib>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include <csetjmp>

namespace fixtures {
namespace {

// Encodes samples to JPEG in memory and writes the file only after the whole stream succeeded.
// WriteJpeg checks the image, chooses colour space, markers and ink inversion, and owns the
// samples and row pointers; RunJpegJob drives libjpeg from the plain values of a JpegJob. The
// split matters because libjpeg errors leave by longjmp, which must not cross the vectors' frame.
// The encoded buffer comes back through the job, and WriteJpeg frees it.
struct JpegJob {
    JDIMENSION width, height;
    int components;
    J_COLOR_SPACE inSpace;
    bool ycck, progressive, subsampled, adobeMarker;
    JpegHeader header;
    int quality;
    JSAMPARRAY rows;
    unsigned char* output;
    unsigned long outputSize;
};

// manager must stay the first member: JumpOnError casts libjpeg's pointer to it back to the whole
// struct.
struct ErrorJump {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// libjpeg requires that error_exit does not return; its default ends the process, which would take
// the test program down.
void JumpOnError(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<ErrorJump*>(cinfo->err)->jump, 1);
}

void Silent(j_common_ptr) {}

// Only plain data lives in this frame, so the longjmp on error skips no destructor.
bool RunJpegJob(JpegJob& job)
{
    jpeg_compress_struct cinfo;
    ErrorJump error;
    cinfo.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JumpOnError;
    error.manager.output_message = Silent;
    // A null buffer makes jpeg_mem_dest allocate its own with malloc, which is why the caller uses
    // std::free.
    job.output = nullptr;
    job.outputSize = 0;
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &job.output, &job.outputSize);
    cinfo.image_width = job.width;
    cinfo.image_height = job.height;
    cinfo.input_components = job.components;
    cinfo.in_color_space = job.inSpace;
    jpeg_set_defaults(&cinfo);
    // The defaults keep CMYK input as CMYK in the file, so YCCK has to be asked for, and before
    // the progression script, which depends on the colour space.
    if (job.ycck)
        jpeg_set_colorspace(&cinfo, JCS_YCCK);
    jpeg_set_quality(&cinfo, job.quality, TRUE);
    if (job.progressive)
        jpeg_simple_progression(&cinfo);
    if (!job.subsampled)
        for (int i = 0; i < cinfo.num_components; ++i)
            cinfo.comp_info[i].h_samp_factor = cinfo.comp_info[i].v_samp_factor = 1;
    // The calls above set both marker flags from the colour space, so these choices must come
    // after them.
    cinfo.write_JFIF_header = job.header == JpegHeader::Jfif ? TRUE : FALSE;
    cinfo.write_Adobe_marker = job.adobeMarker ? TRUE : FALSE;
    jpeg_start_compress(&cinfo, TRUE);
    // Extra markers may be written only between the start call and the first scanline.
    if (job.header == JpegHeader::Exif) {
        static const JOCTET kExif[] = {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 0};
        jpeg_write_marker(&cinfo, JPEG_APP0 + 1, kExif, sizeof kExif);
    }
    while (cinfo.next_scanline < cinfo.image_height)
        jpeg_write_scanlines(&cinfo, job.rows + cinfo.next_scanline, cinfo.image_height - cinfo.next_scanline);
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

} // namespace

JpegImage JpegFromRgb(const RgbImage& image, int quality)
{
    JpegImage jpeg;
    jpeg.width = image.width;
    jpeg.height = image.height;
    jpeg.colour = JpegColour::Rgb;
    jpeg.samples = image.rgb;
    jpeg.quality = quality;
    return jpeg;
}

bool WriteJpeg(const std::string& path, const JpegImage& image)
{
    JpegJob job{};
    job.width = image.width;
    job.height = image.height;
    job.quality = image.quality;
    job.progressive = image.progressive;
    job.subsampled = image.subsampled;
    job.header = image.header;
    bool invert = false;
    switch (image.colour) {
    case JpegColour::Grey:
        job.components = 1;
        job.inSpace = JCS_GRAYSCALE;
        break;
    case JpegColour::Rgb:
        job.components = 3;
        job.inSpace = JCS_RGB;
        break;
    case JpegColour::Cmyk:
        job.components = 4;
        job.inSpace = JCS_CMYK;
        // Marker and inversion go together: an ink of 40 is stored as 215 with the Adobe marker,
        // or as 40 without it.
        job.adobeMarker = invert = image.adobeInverted;
        break;
    case JpegColour::Ycck:
        job.components = 4;
        job.inSpace = JCS_CMYK;
        job.ycck = job.adobeMarker = invert = true;
        break;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(image.width) * job.components;
    if (image.width == 0 || image.height == 0 || image.samples.size() != rowBytes * image.height)
        return false;

    // A copy, since image is const and the inversion works in place. The row pointers lead into
    // it, so it must not be resized afterwards.
    std::vector<JSAMPLE> data(image.samples.begin(), image.samples.end());
    if (invert)
        for (JSAMPLE& sample : data)
            sample = static_cast<JSAMPLE>(255 - sample);
    std::vector<JSAMPROW> rows(image.height);
    for (std::uint32_t y = 0; y < image.height; ++y)
        rows[y] = data.data() + y * rowBytes;
    job.rows = rows.data();

    bool encoded = RunJpegJob(job);
    std::vector<std::uint8_t> bytes;
    if (encoded)
        bytes.assign(job.output, job.output + job.outputSize);
    std::free(job.output);
    return encoded && WriteBytes(path, bytes);
}

bool WriteJpeg(const std::string& path, const RgbImage& image, int quality)
{
    return WriteJpeg(path, JpegFromRgb(image, quality));
}

JpegImage JpegWithoutJfif::WithJfif() const
{
    JpegImage twin = jpeg;
    // Only the header changes; colour, quality and the Adobe setting stay, and so does the coded
    // data.
    twin.header = JpegHeader::Jfif;
    return twin;
}

std::vector<JpegWithoutJfif> JpegsWithoutJfif(const RgbImage& image)
{
    JpegImage exif = JpegFromRgb(image, 90);
    exif.header = JpegHeader::Exif;
    JpegImage bare = JpegFromRgb(image, 90);
    bare.header = JpegHeader::None;
    // Inks for the colours under a black of 40, so that K darkens every colour.
    JpegImage cmyk = bare;
    cmyk.colour = JpegColour::Cmyk;
    // bare brought three samples a pixel, but four are needed here. Red (255, 0, 0) becomes inks
    // 0, 255, 255 and 40.
    cmyk.samples.clear();
    for (std::size_t i = 0; i < image.rgb.size(); i += 3)
        cmyk.samples.insert(cmyk.samples.end(), {static_cast<std::uint8_t>(255 - image.rgb[i]),
                                                 static_cast<std::uint8_t>(255 - image.rgb[i + 1]),
                                                 static_cast<std::uint8_t>(255 - image.rgb[i + 2]), 40});
    JpegImage ycck = cmyk;
    ycck.colour = JpegColour::Ycck;
    // JPEG_APP0 is 0xE0, so the codes are 0xE1 for Exif and 0xEE for Adobe. The CMYK entry relies
    // on adobeInverted keeping its default of true, or it would have no Adobe marker.
    return {
        {"Exif", exif, JPEG_APP0 + 1},
        {"NoAppMarker", bare, 0xDB}, // DQT
        {"AdobeCmyk", cmyk, JPEG_APP0 + 14},
        {"AdobeYcck", ycck, JPEG_APP0 + 14},
    };
}

} // namespace fixtures
