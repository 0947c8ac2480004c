// placeholder until the decoder lands
#include "Decoders.h"
ImageError DecodePng(std::FILE*, ImageBuffer&) { return ImageError::NotThisFormat; }
