/*
 * save_area.h - comparing and carrying save areas between instances, for
 * reading one file as several streams (pieces, windows that move on).
 *
 * The save area is opaque to the host; only two things of it are relied on
 * here.  Its first four bytes are the position where the next read begins
 * (the filter's contract for VwStreamTell).  And some bytes belong to the
 * instance rather than to the reading (the address of the instance's own
 * input): they are found by opening two streams on the same bytes and
 * seeing which aligned words of their save areas differ, so no layout is
 * assumed beyond the position's place and an address's alignment.
 * A state taken in one instance is valid in another once those bytes are
 * the other's own and the position is that of the other's window.
 */
#ifndef VS_TEXT_HOSTKIT_SAVE_AREA_H
#define VS_TEXT_HOSTKIT_SAVE_AREA_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vs_text::hostkit::save_area {

using Area = std::vector<unsigned char>;

constexpr size_t kPositionBytes = 4;  // the position leads the save area

// The bytes of a save area that belong to the instance.
class InstanceBytes {
public:
    InstanceBytes() = default;
    // a and b: the areas of two instances just opened on the same bytes.
    // An address fills an aligned word of its own, and two addresses may
    // share their upper bytes: a differing byte marks its whole word.
    InstanceBytes(const Area &a, const Area &b) {
        constexpr size_t kWord = sizeof(void *);
        for (size_t word = 0; word + kWord <= a.size() && word + kWord <= b.size(); word += kWord) {
            if (std::memcmp(a.data() + word, b.data() + word, kWord) == 0) continue;
            for (size_t i = std::max(word, kPositionBytes); i < word + kWord; ++i) offsets_.push_back(i);
        }
    }

    // The state with the position and the instance's bytes set to zero: two
    // streams whose normal forms are equal read the bytes ahead alike.
    Area normal(const Area &area) const {
        Area out = area;
        std::memset(out.data(), 0, kPositionBytes);
        for (size_t i : offsets_) out[i] = 0;
        return out;
    }

    // area, taken in another instance, made valid for the instance whose own
    // area is own, at position `position` of that instance's input.
    Area adopted(const Area &area, const Area &own, uint32_t position) const {
        Area out = area;
        std::memcpy(out.data(), &position, kPositionBytes);
        for (size_t i : offsets_) out[i] = own[i];
        return out;
    }

private:
    std::vector<size_t> offsets_;
};

inline uint32_t Position(const Area &area) {
    uint32_t pos = 0;
    std::memcpy(&pos, area.data(), kPositionBytes);
    return pos;
}

}  // namespace vs_text::hostkit::save_area

#endif
