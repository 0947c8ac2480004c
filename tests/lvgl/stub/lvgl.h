/* A stand-in for LVGL's lvgl.h, for tests only: just the image types that generated sources use,
 * written from LVGL's documented image layouts (9.0-9.5 and 8.3), not from LVGL's own headers.
 * Choose the layout as an LVGL build would: LVGL_VERSION_MAJOR 8 or 9 (default 9),
 * LVGL_VERSION_MINOR (default 5 for 9, 3 for 8), and for 8 LV_COLOR_DEPTH (default 16) and
 * LV_COLOR_16_SWAP (default 0). */
#ifndef PELMORIN_TEST_LVGL_STUB_H
#define PELMORIN_TEST_LVGL_STUB_H

/* LVGL's header brings the standard types and NULL with it. */
#include <stddef.h>
#include <stdint.h>

#ifndef LVGL_VERSION_MAJOR
#define LVGL_VERSION_MAJOR 9
#endif

#if LVGL_VERSION_MAJOR == 9

#ifndef LVGL_VERSION_MINOR
#define LVGL_VERSION_MINOR 5
#endif

#define LV_IMAGE_HEADER_MAGIC 0x19

/* An enum, as in LVGL: usable in initialisers, not in #if. */
typedef enum {
    LV_COLOR_FORMAT_L8 = 0x06,
    LV_COLOR_FORMAT_I1 = 0x07,
    LV_COLOR_FORMAT_I2 = 0x08,
    LV_COLOR_FORMAT_I4 = 0x09,
    LV_COLOR_FORMAT_I8 = 0x0A,
    LV_COLOR_FORMAT_A8 = 0x0E,
    LV_COLOR_FORMAT_RGB888 = 0x0F,
    LV_COLOR_FORMAT_ARGB8888 = 0x10,
    LV_COLOR_FORMAT_XRGB8888 = 0x11,
    LV_COLOR_FORMAT_RGB565 = 0x12,
#if LVGL_VERSION_MINOR >= 1
    LV_COLOR_FORMAT_ARGB8565 = 0x13, /* not in 9.0 */
#endif
    LV_COLOR_FORMAT_RGB565A8 = 0x14
} lv_color_format_t;

/* Bit-fields in this order make the 12 bytes of the binary file's header on little-endian machines. */
typedef struct {
    uint32_t magic : 8;
    uint32_t cf : 8;
    uint32_t flags : 16;
    uint32_t w : 16;
    uint32_t h : 16;
    uint32_t stride : 16;
    uint32_t reserved_2 : 16;
} lv_image_header_t;

typedef struct {
    lv_image_header_t header;
    uint32_t data_size;
    const uint8_t *data;
#if LVGL_VERSION_MINOR >= 1
    const void *reserved;
#endif
#if LVGL_VERSION_MINOR >= 3
    const void *reserved_2;
#endif
} lv_image_dsc_t;

#define LV_IMAGE_DECLARE(var) extern const lv_image_dsc_t var

#elif LVGL_VERSION_MAJOR == 8

#ifndef LVGL_VERSION_MINOR
#define LVGL_VERSION_MINOR 3
#endif
#ifndef LV_COLOR_DEPTH
#define LV_COLOR_DEPTH 16
#endif
#ifndef LV_COLOR_16_SWAP
#define LV_COLOR_16_SWAP 0
#endif

enum {
    LV_IMG_CF_TRUE_COLOR = 4,
    LV_IMG_CF_TRUE_COLOR_ALPHA = 5,
    LV_IMG_CF_INDEXED_1BIT = 7,
    LV_IMG_CF_INDEXED_2BIT = 8,
    LV_IMG_CF_INDEXED_4BIT = 9,
    LV_IMG_CF_INDEXED_8BIT = 10,
    LV_IMG_CF_ALPHA_8BIT = 14,
    LV_IMG_CF_RGB565A8 = 20
};
typedef uint8_t lv_img_cf_t;

/* One 32-bit word: cf in bits 0-4, w in bits 10-20, h in bits 21-31. */
typedef struct {
    uint32_t cf : 5;
    uint32_t always_zero : 3;
    uint32_t reserved : 2;
    uint32_t w : 11;
    uint32_t h : 11;
} lv_img_header_t;

typedef struct {
    lv_img_header_t header;
    uint32_t data_size;
    const uint8_t *data;
} lv_img_dsc_t;

#define LV_IMG_DECLARE(var) extern const lv_img_dsc_t var

#else
#error "LVGL_VERSION_MAJOR must be 8 or 9 for this stand-in"
#endif

#endif
