// A pelmorin-cli run from its arguments to its exit status.
#include "Run.h"
#include "Terminal.h"

#include "convert/emit/DecoderFiles.h"
#include "framework/File.h"

#include <exception>
#include <filesystem>
#include <string>

namespace {
// The decoder's files as the tool holds them, into `dir`: both new, or both as they were.
int WriteDecoder(const std::string& dir, std::FILE* errors)
{
    std::error_code ignored; // a folder that cannot be made is told by the first file's refusal
    std::filesystem::create_directories(std::filesystem::u8path(dir), ignored);
    SystemFiles files;
    std::string path;
    long osError = 0;
    bool written = true;
    for (const EmittedFile& file : DecoderFiles()) {
        path = JoinPath(dir, std::string(file.name));
        try {
            written = files.Write(path, file.text.data(), file.text.size(), osError);
        } catch (const CFileException& error) {
            written = false;
            osError = error.m_lOsError;
        }
        if (!written)
            break;
    }
    if (written && files.Commit(path, osError))
        return kExitOk;
    const JobResult refusal{Outcome::TargetNotCreated, path, osError != 0 ? SystemErrorText(osError).str() : std::string()};
    std::fprintf(errors, "%s%s\n", kProgram, JobMessageInContext(refusal, Geometry()).c_str());
    return kExitRefused;
}
} // namespace

int RunCommandLine(const std::vector<std::string>& args, const StandardStreams& streams, std::FILE* errors)
{
    const auto usageError = [errors](const std::string& problem) {
        std::fputs(UsageErrorText(problem).c_str(), errors);
        return kExitUsage;
    };
    CommandLine line;
    std::string problem;
    if (!ParseCommandLine(args, line, problem))
        return usageError(problem);
    if (line.action == CommandLine::Action::WriteDecoder)
        return WriteDecoder(line.decoderDir, errors);
    if (line.action != CommandLine::Action::Convert) {
        std::fputs(SpokenText(line).c_str(), streams.out);
        return kExitOk;
    }
    // As compressors do: bytes meant for a file would only garble the terminal.
    const bool binaryOut = (line.target == kStandardStream && line.options.targetKind == TargetKind::Raw)
                        || line.options.previewPath == kStandardStream;
    if (binaryOut && IsTerminal(streams.out))
        return usageError("not writing binary output to a terminal: redirect standard output to a file or a pipe, "
                          "or name a file instead of -");
    try {
        return line.outDir.empty() ? RunSingle(line, errors, streams) : RunBatch(line, errors);
    } catch (const std::exception& error) {
        // Out of memory, say: still a refusal with a reason, never an abort.
        std::fprintf(errors, "%s%s\n", kProgram, error.what());
        return kExitRefused;
    }
}

std::string UsageErrorText(const std::string& problem)
{
    return kProgram + problem + "\n" + kUsage + "Try 'pelmorin-cli --help' for more information.\n";
}

std::string SpokenText(const CommandLine& line)
{
    return line.action == CommandLine::Action::Help ? HelpText() : std::string(PELMORIN_VERSION_LINE) + "\n";
}
