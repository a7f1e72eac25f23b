/*
 * encoders.h - encoders for embedded files, and mail that carries them.
 *
 * Written for the tests and the benchmarks independently of the filter's
 * decoders: uuencode, xxencode and encoding with an alphabet of one's own
 * (the lines of a "table" header), base64, and documents that wrap the
 * encoded lines in mail or plain text with text before and after.
 */
#ifndef VS_TEXT_TESTS_ENCODERS_H
#define VS_TEXT_TESTS_ENCODERS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vstest {

// Reproducible pseudo-random bytes.
std::string RandomBytes(size_t n, uint32_t seed);

// The 64 characters of each alphabet, by value.
extern const char kUuAlphabet[65];  // value 0 is the grave accent
extern const char kXxAlphabet[65];
// A table of its own for the tests: the xx alphabet reversed.
extern const char kOwnTableAlphabet[65];

// Lines with a length character, up to 45 bytes each, padded to whole
// groups, followed by the zero-length line; no line ends.
std::vector<std::string> LengthCharLines(const std::string &data, const char *alphabet);
// Base64 lines of lineChars characters (the last shorter), with padding.
std::vector<std::string> Base64Lines(const std::string &data, size_t lineChars = 76);

enum class Wrapping {
    Uuencode,  // mail with a begin/end block
    Xxencode,
    OwnTable,        // a "table" header with its two lines before the begin line
    Base64Boundary,  // a base64 part of a multipart message
    Base64Single,    // a message that is one base64 part; the data runs to the end
};

struct EncodedDocument {
    std::string text;
    // Position of the line that opens the data: the begin line, or the blank
    // line after the base64 part's headers.
    uint32_t openLinePos = 0;
};

// A mail that carries data under the file name `name`.  lineEnd separates
// all lines; finalLineEnd = false leaves the last line without one.
EncodedDocument EncodedMail(Wrapping wrapping, const std::string &data, const std::string &name,
                            const std::string &lineEnd = "\n", bool finalLineEnd = true);

// The lines, each followed by lineEnd.
std::string JoinLines(const std::vector<std::string> &lines, const std::string &lineEnd = "\n");

}  // namespace vstest

#endif
