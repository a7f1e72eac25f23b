/*
 * messages.cpp - writing error lines.
 */
#include "messages.h"

#include <cstdio>

namespace vs_text::cli {

void ReportError(std::string_view message) {
    std::fprintf(stderr, "vstext: %.*s\n", static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
}

}  // namespace vs_text::cli
