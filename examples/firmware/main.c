/* Prints each converted picture's size, format and a CRC-32 of its words as the display gets them. */
#include "battery.h"
#include "logo.h"

#include <stdint.h>
#include <stdio.h>

/* CRC-32 as zlib and gzip compute it, over a word's bytes low byte first: the bytes a
 * little-endian controller holds, so the sum equals that of pelmorin-cli's raw file. */
static uint32_t crc32_word(uint32_t crc, uint32_t word, unsigned bytes)
{
    unsigned i, bit;
    for (i = 0; i < bytes; ++i) {
        crc ^= (word >> (8 * i)) & 0xFFu;
        for (bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc;
}

static void show(const char *name, int width, int height, int format, uint32_t crc, uintptr_t address)
{
    printf("%s %dx%d format %d crc32 %08lx address %% 16 = %u\n", name, width, height, format,
           (unsigned long)(crc ^ 0xFFFFFFFFu), (unsigned)(address % 16));
}

int main(void)
{
    uint32_t crc = 0xFFFFFFFFu;
    size_t i;

    for (i = 0; i < sizeof logo / sizeof logo[0]; ++i)
        crc = crc32_word(crc, logo[i], sizeof logo[0]);
    show("logo", LOGO_WIDTH, LOGO_HEIGHT, LOGO_FORMAT, crc, (uintptr_t)logo);

    crc = 0xFFFFFFFFu;
    for (i = 0; i < sizeof battery / sizeof battery[0]; ++i)
        crc = crc32_word(crc, battery[i], sizeof battery[0]);
    show("battery", BATTERY_WIDTH, BATTERY_HEIGHT, BATTERY_FORMAT, crc, (uintptr_t)battery);
    return 0;
}
