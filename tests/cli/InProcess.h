// pelmorin-cli run in the test's own process, and the pictures with alpha the format tests feed it.
#pragma once

#include "Oracle.h"
#include "Scene.h"

#include <cstdio>
#include <string>
#include <vector>

namespace inprocess {
using Args = std::vector<std::string>;

struct ToolRun {
    int status = 0;
    std::string message; // standard error
};

// pelmorin-cli in this process, its messages kept; `input` is its standard input.
ToolRun RunTool(const Args& args, const oracle::Bytes& input = oracle::Bytes());

Args With(Args args, const Args& more);

// What a stream (a tmpfile the tool wrote to) holds, from its start.
oracle::Bytes StreamBytes(std::FILE* stream);

// A picture with alpha as an RGBA PNG.
bool WritePicture(const std::string& path, const oracle::Picture& picture);
// `args` turn `source` into `target` (a name in `scene`) holding `expected`, with a preview; read
// back with --from-raw, the target gives itself again and the same preview.
void ExpectWrittenAndReadBack(const fixtures::Scene& scene, const Args& args, const std::string& source,
                              const std::string& target, const oracle::Bytes& expected);
} // namespace inprocess
