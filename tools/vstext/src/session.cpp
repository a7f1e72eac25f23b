/*
 * session.cpp - loading the filter and the settings every command shares.
 */
#include "session.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include "messages.h"

namespace vs_text::cli {

using vs_text::hostkit::FilterLibrary;
using vs_text::hostkit::LibraryError;
using vs_text::hostkit::LibraryOptions;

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

}  // namespace vs_text::cli
