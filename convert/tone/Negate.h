// The picture's colours inverted, as a photographic negative: for a dark logo on white that an
// OLED should light, where --invert would only change the stored bits.
#pragma once

class ImageBuffer;

// Every colour channel c becomes 255 - c; alpha is left as it is.
void Negate(ImageBuffer& image);
