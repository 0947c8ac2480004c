// placeholder until the decoder lands
#include "Decoders.h"
ImageError DecodeJpeg(std::FILE*, ImageBuffer&) { return ImageError::NotThisFormat; }
