/*
 * session.cpp - loading the filter and the settings every command shares.
 */
#include "session.h"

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
    settings.type = vs_text::reading::ParseTypeRequest(options.type, library);
    settings.policy.breaksPerRead = options.chunk;
    return settings;
}

}  // namespace vs_text::cli
