/* The device's decoder as a firmware with the lz4 library builds it, beside the engine's own copy
 * under another name, so that one program can hold both. */
#define PELMORIN_DECODE_USE_LZ4 1
#define pelmorin_decode pelmorin_decode_lz4lib
#include "convert/emit/decoder/pelmorin_decode.c"
