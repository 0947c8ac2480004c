/* Prints the converted logo's LVGL 9 descriptor, as lv_image_set_src(image, &logo) would take it,
 * and a CRC-32 of its data. No LVGL function is called, so only LVGL's headers are needed. */
#include "logo.h"

#include <stdint.h>
#include <stdio.h>

/* CRC-32 as zlib and gzip compute it. */
static uint32_t crc32_of(const uint8_t *bytes, uint32_t size)
{
    uint32_t crc = 0xFFFFFFFFu, i;
    unsigned bit;
    for (i = 0; i < size; ++i) {
        crc ^= bytes[i];
        for (bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

int main(void)
{
    const lv_image_header_t *header = &logo.header;
    printf("logo: magic 0x%02x cf 0x%02x flags %u w %u h %u stride %u data_size %lu crc32 %08lx\n",
           (unsigned)header->magic, (unsigned)header->cf, (unsigned)header->flags, (unsigned)header->w,
           (unsigned)header->h, (unsigned)header->stride, (unsigned long)logo.data_size,
           (unsigned long)crc32_of(logo.data, logo.data_size));
    return 0;
}
