/*
 * documents.h - a set of files that between them reach every reader and
 * every mode of the filter, for the tests that run whole streams under
 * faults or on many threads at once, and for the fuzz targets' seed corpus.
 *
 * Each Document is a host file with its file type and name, and the part
 * files beside it when its encoded data continues in them.
 */
#ifndef VS_TEXT_TESTS_DOCUMENTS_H
#define VS_TEXT_TESTS_DOCUMENTS_H

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "memory_io.h"

namespace vstest {

struct Document {
    std::string label;
    int32_t fileId = 0;
    std::string name;  // the host file's name
    std::string bytes;
    std::vector<std::pair<std::string, std::string>> parts;  // name, bytes
    // The bytes of each encoded block, in the order of the markers.
    std::vector<std::string> embedded;
    // Puts the host file and its part files into folder.
    void AddTo(MemoryFolder &folder) const;
};

// Test parameters print as their label.
void PrintTo(const Document &doc, std::ostream *os);

// Plain text of every kind, mail with MIME parts, uuencoded, xxencoded,
// table-encoded and base64 blocks (one of them over two part files), the
// double-byte sets, UTF-16, UTF-8 and EBCDIC.
const std::vector<Document> &Documents();

}  // namespace vstest

#endif
