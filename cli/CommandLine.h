// pelmorin-cli's command line: its options with their help, and parsing into what to do.
#pragma once

#include "convert/Pipeline.h"

#include <string>
#include <vector>

struct CommandLine {
    enum class Action { Convert, Help, Version };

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
};

// The short usage text shown with a usage error.
extern const char kUsage[];

// Parses the arguments after the program name; false with a one-line problem on a usage error.
bool ParseCommandLine(const std::vector<std::string>& args, CommandLine& line, std::string& problem);

// The --help text: usage, what the tool does, every option with an example, the exit status.
std::string HelpText();

// Every option's spellings ("-f", "--format", ...), for checks of the documentation.
std::vector<std::string> OptionSpellings();

// The file extension of targets in a batch: --ext, else "bmp" as the dialog's Save As gives, "c" for C arrays.
std::string BatchExtension(const CommandLine& line);
