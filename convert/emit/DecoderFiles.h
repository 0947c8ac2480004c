// The decoder for the device that pelmorin-cli --write-decoder writes: the files of
// convert/emit/decoder, built in byte for byte (cmake/EmbedText.cmake). The engine compiles the
// same pelmorin_decode.c to read compressed images back.
#pragma once

#include <array>
#include <string_view>

struct EmittedFile {
    std::string_view name;
    std::string_view text;
};

// pelmorin_decode.h, then pelmorin_decode.c.
const std::array<EmittedFile, 2>& DecoderFiles();
