// placeholder until the decoder lands
#include "Decoders.h"
ImageError DecodeGif(std::FILE*, ImageBuffer&) { return ImageError::NotThisFormat; }
