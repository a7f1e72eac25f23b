/*
 * input_layouts.h - how the fuzz targets read their inputs, in one place, so
 * that the seed corpus writer lays seeds out exactly as the targets take
 * them apart.
 *
 * main_stream: [type] [options] [schedule parameter] [seed] file
 * substream:   [type] [naming] [options] [seed] host file, then part files,
 *              each after kPartSeparator
 * routines:    [routine] arguments
 * The options byte: bit 0 no FilterInfo, bits 1-2 the break schedule, bits
 * 3-5 the host's read size (main_stream only).
 */
#ifndef VS_TEXT_FUZZ_INPUT_LAYOUTS_H
#define VS_TEXT_FUZZ_INPUT_LAYOUTS_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace vsfuzz {

// The 36 file types of the filter and 1999.
extern const int32_t kFileTypes[];
extern const size_t kFileTypeCount;

// The types read line by line, where encoded blocks are found.
extern const int32_t kLineTypes[];
extern const size_t kLineTypeCount;

// Host read sizes: whole buffers, and short reads.
extern const uint32_t kReadSizes[8];

// A host file's name and how its part files are named: printf with the part
// number, from `first` on; null: no part files.
struct Naming {
    const char *host;
    const char *parts;
    unsigned first;
};
extern const Naming kNamings[];
extern const size_t kNamingCount;
std::string PartName(const Naming &naming, size_t index);

extern const char kPartSeparator[];

constexpr uint8_t kNoFilterInfo = 1;
constexpr uint8_t ScheduleBits(uint8_t kind) { return static_cast<uint8_t>((kind & 3) << 1); }
constexpr uint8_t ReadSizeBits(uint8_t index) { return static_cast<uint8_t>((index & 7) << 3); }

// Index of fileId in the table (0 when absent).
uint8_t FileTypeIndex(const int32_t *table, size_t count, int32_t fileId);

}  // namespace vsfuzz

#endif
