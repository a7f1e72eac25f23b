/*
 * types_command.cpp - "vstext types": the file types of the loaded filter
 * (its VwGenOverlayId table) with the character set of each.
 */
#include <cstdio>

#include "commands.h"
#include "messages.h"
#include "session.h"
#include "vs_text/hostkit/charset.h"

namespace vs_text::cli {

// Prints the loaded filter's type table to standard output, one row per type, looking up name and
// character set in the library by the type's id. An exception from any step, from loading the
// filter to the final flush, goes to ReportFailure, whose result becomes the exit code.
int RunTypes(const CommonOptions &options) {
    try {
        auto library = LoadFilter(options);
        std::printf("%5s  %-36s  %s\n", "ID", "NAME", "CHARACTER SET");
        for (const FileTypeRecord &type : library->fileTypes()) {
            std::string charSet = "?";
            // A type without a character set still gets its row and keeps the "?".
            if (auto id = library->charSetOf(type.fileId)) {
                char hex[16];
                std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(*id));
                charSet = vs_text::hostkit::DescribeCharSet(*id).name + " (" + hex + ")";
            }
            std::printf("%5u  %-36s  %s\n", static_cast<unsigned>(type.fileId),
                        library->typeName(type.fileId).c_str(), charSet.c_str());
        }
        // Output is buffered, so a write error may surface only here; without this check a
        // truncated listing could still return kExitOk.
        if (std::fflush(stdout) != 0) throw CommandError("cannot write to standard output");
    } catch (const std::exception &e) {
        return ReportFailure("cannot list the types", e);
    }
    return kExitOk;
}

}  // namespace vs_text::cli
