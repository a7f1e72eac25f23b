/*
 * fuzz_input.cpp - input splitting and failure reports of the fuzz targets.
 */
#include "fuzz_input.h"

#include <cstdio>
#include <cstdlib>

namespace vsfuzz {

// Derives repeatable values from a fresh Rng on each call, cuts inputs at a separator, and ends
// the process when a check fails.
uint64_t Mix(uint64_t seed, uint64_t index) {
    Rng rng(seed ^ (index * 0xD1B54A32D192ED03ull));
    return rng.Next();
}

std::vector<std::string> SplitParts(const std::string &bytes, const std::string &separator,
                                    size_t maxParts) {
    std::vector<std::string> parts;
    size_t from = 0;
    // One place is kept for the rest, so a maxParts of 0 or 1 returns the input whole.
    while (parts.size() + 1 < maxParts) {
        const size_t at = bytes.find(separator, from);
        if (at == std::string::npos) break;
        parts.push_back(bytes.substr(from, at - from));
        from = at + separator.size();
    }
    // Runs even after a closing separator, so the result is never empty.
    parts.push_back(bytes.substr(from));
    return parts;
}

void Fail(const std::string &what) {
    std::fprintf(stderr, "\n*** oracle failed: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

}  // namespace vsfuzz
