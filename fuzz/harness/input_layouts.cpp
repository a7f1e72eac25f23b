/*
 * input_layouts.cpp - the tables behind the targets' settings bytes.
 */
#include "input_layouts.h"

#include <cstdio>

namespace vsfuzz {

// Holds the tables of types, read sizes and names, with PartName() to expand a naming row and
// FileTypeIndex() to turn a file id back into its position. Reordering a type table changes what a
// stored index selects.
const int32_t kFileTypes[] = {4000, 4004, 4002, 4005, 4007, 4008, 4003, 4013, 4009, 4014,
                              4010, 4011, 4012, 1118, 1119, 1132, 4022, 4023, 4024, 4015,
                              4018, 4021, 4025, 1184, 4026, 4027, 4028, 4029, 4030, 4031,
                              4032, 4033, 4034, 4035, 4036, 4037, 1999};
const size_t kFileTypeCount = sizeof kFileTypes / sizeof kFileTypes[0];

const int32_t kLineTypes[] = {1132, 4005, 4000, 4004, 4009, 4011, 4014, 4022, 4023, 1999, 4003};
const size_t kLineTypeCount = sizeof kLineTypes / sizeof kLineTypes[0];

const uint32_t kReadSizes[8] = {0, 1, 2, 3, 7, 100, 2047, 2049};

const Naming kNamings[] = {
    {"mail07.txt", "mail%02u.txt", 8}, {"part1of3.uue", "part%uof3.uue", 2},
    {"x9.b64", "x%u.b64", 10},        {"a00099.uue", "a%05u.uue", 100},
    {"notes.txt", nullptr, 0},        {"2004.txt", "2%03u.txt", 5},
    {"", nullptr, 0},                 {"dir7/f1.uu", "dir7/f%u.uu", 2},
};
const size_t kNamingCount = sizeof kNamings / sizeof kNamings[0];

const char kPartSeparator[] = "\n%%part%%\n";

std::string PartName(const Naming &naming, size_t index) {
    char name[64];
    // naming.parts must not be null here. Row 0 with index 1 gives 8 + 1, "mail09.txt"; names are
    // cut at 63 characters.
    std::snprintf(name, sizeof name, naming.parts, naming.first + static_cast<unsigned>(index));
    return name;
}

uint8_t FileTypeIndex(const int32_t *table, size_t count, int32_t fileId) {
    for (size_t i = 0; i < count; ++i)
        if (table[i] == fileId) return static_cast<uint8_t>(i);
    // An absent id is indistinguishable from the first entry, 4000 in kFileTypes and 1132 in
    // kLineTypes.
    return 0;
}

}  // namespace vsfuzz
