// pelmorin-cli's command line: its options with their help, and parsing into what to do.
#pragma once

#include "SameFile.h"

#include "convert/Pipeline.h"

#include <string>
#include <vector>

struct CommandLine {
    enum class Action { Convert, Help, Version, WriteDecoder };

    Action action = Action::Convert;
    PipelineOptions options;
    // Batch: every path is a source and targets are named after them in this folder.
    std::string outDir;
    std::vector<std::string> sources;
    // Batch: the targets' extension, empty for the default.
    std::string extension;
    // One source: its target, empty when only a preview is asked for.
    std::string target;
    // TARGET was on the command line, even if as an empty string, which no file can have.
    bool targetGiven = false;
    bool previewScaleGiven = false;
    // Where to write what the targets were made from, for Make and Ninja; empty: nowhere.
    std::string depfile;
    // Asked for on the command line; otherwise the format's own (see ParseCommandLine).
    bool topDownGiven = false, bottomUpGiven = false, bitOrderGiven = false, fixedBitGiven = false;
    bool frameCountGiven = false;
    // WriteDecoder: the folder pelmorin_decode.h and .c go to (made if missing).
    std::string decoderDir;
};

// The short usage text shown with a usage error.
extern const char kUsage[];

// Parses the arguments after the program name; false with a one-line problem on a usage error.
bool ParseCommandLine(const std::vector<std::string>& args, CommandLine& line, std::string& problem);

// The --help text: usage, what the tool does, every option with an example, the exit status.
std::string HelpText();

// Every option's spellings ("-f", "--format", ...), for checks of the documentation.
std::vector<std::string> OptionSpellings();

// The extension a batch gives raw targets when --ext does not choose: image viewers would take a
// ".bmp" of headerless words for a broken picture.
constexpr const char kBatchRawExtension[] = "raw";

// The file extension of targets in a batch: --ext, else "raw", "c" for C arrays.
std::string BatchExtension(const CommandLine& line);

// An extension as --ext takes it ("raw" or ".raw"): false with a one-line problem when it is not
// one file name's tail.
bool ParseExtension(const std::string& value, std::string& extension, std::string& problem);

// The files a run's arguments name, sources first, then TARGET, --c-header, --preview, --depfile
// (a batch's targets are made from its sources, not named).
std::vector<RunFile> FilesNamed(const CommandLine& line);
