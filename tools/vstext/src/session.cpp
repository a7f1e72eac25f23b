/*
 * session.cpp - loading the filter and the settings every command shares.
 */
#include "session.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "messages.h"

namespace vs_text::cli {

using vs_text::hostkit::FilterLibrary;
using vs_text::hostkit::LibraryError;
using vs_text::hostkit::LibraryOptions;

// Wraps a command's reading with its setup and its output, turning failures to load, open or close
// into CommandError so that they are reported in one form. The order matters: OpenOutput empties
// an existing file at once, so RefuseOutputOverInputs has to run before it. CloseOutput comes
// last, since a failed write may only show there.
std::unique_ptr<FilterLibrary> LoadFilter(const CommonOptions &options) {
    try {
        LibraryOptions settings;
        settings.path = options.library;
        return FilterLibrary::Load(settings);
    } catch (const LibraryError &e) {
        throw CommandError(e.what());
    }
}

vs_text::reading::ReadSettings SettingsOf(const CommonOptions &options, const FilterLibrary &library) {
    vs_text::reading::ReadSettings settings;
    settings.type = vs_text::reading::ParseTypeRequest(options.type, library, options.charSet);
    settings.policy.breaksPerRead = options.chunk;
    return settings;
}

std::unique_ptr<vs_text::hostkit::BufferedWriter> OpenOutput(const std::string &path) {
    if (path.empty()) return std::make_unique<vs_text::hostkit::BufferedWriter>();
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) throw CommandError("cannot write " + Quote(path) + ": " + std::strerror(errno));
    vs_text::hostkit::BufferedWriter::Options options;
    options.owned = true;
    return std::make_unique<vs_text::hostkit::BufferedWriter>(fd, path, options);
}

void CloseOutput(vs_text::hostkit::BufferedWriter &writer) {
    if (writer.close()) return;
    const std::string name = writer.name() == "standard output" ? writer.name() : Quote(writer.name());
    throw CommandError("cannot write " + name + ": " + std::strerror(writer.error()));
}

std::optional<std::pair<dev_t, ino_t>> FileIdentity(const std::string &path) {
    struct stat st {};
    // stat follows symbolic links, so a link and its target give the same pair, as do two
    // spellings of one path.
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return std::nullopt;
    return std::make_pair(st.st_dev, st.st_ino);
}

void RefuseOutputOverInputs(const std::vector<std::string> &inputs, const std::string &output) {
    std::optional<std::pair<dev_t, ino_t>> target = FileIdentity(output);
    // An output that does not exist yet has no identity and cannot be one of the inputs.
    if (!target) return;
    // An input that cannot be examined gives nullopt, which never equals the target, so it passes
    // here and its failure is left to the reading.
    for (const std::string &input : inputs)
        if (input != "-" && FileIdentity(input) == target)
            throw CommandError("cannot write " + Quote(output) + ": it is also an input file");
}

}  // namespace vs_text::cli
