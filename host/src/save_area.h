/*
 * save_area.h - what the host kit reads in the filter's save area, for
 * reading one file as several streams (pieces, windows that move on).
 *
 * The save area is opaque to a host that only keeps copies of it.  Carrying
 * a stream's state into another instance (the same file read on through a
 * window further on) or comparing the states of two instances needs three
 * things of its layout: the position at its start, the one address in it
 * (the instance's input, different in every instance and meaningless in
 * another), and the mail-header bits.  SaveAreaLayout mirrors the record
 * field by field; Usable() checks its size against the size the library
 * reports, and piece reading falls back to one sequential stream when they
 * differ.
 */
#ifndef VS_TEXT_HOSTKIT_SAVE_AREA_H
#define VS_TEXT_HOSTKIT_SAVE_AREA_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vs_text::hostkit::save_area {

struct MimeText {
    uint8_t length;
    char text[81];
};

struct Layout {
    uint32_t streamPos;    // where the next read begins
    int16_t prevChar;
    struct {
        uint16_t scanFlags;
        void *input;       // the instance's own input object
        uint16_t encoding;
        uint16_t mimeState;
        MimeText mimeName, boundary, closeBoundary;
        uint8_t decodeTable[128];
        uint16_t contentTypeCont;
        uint16_t boundaryDepth;      // open multipart levels
        uint16_t nestFlags;
        MimeText enclosing[7];       // the boundaries of the levels around the innermost
        uint8_t base64Pending;       // a base64 group left unfinished (sub-streams only)
        uint8_t base64Values[3];
    } scan;
    uint32_t blockReserved;
    uint32_t blockLinePos;
    uint16_t blockTagId;
    uint16_t flags;        // decoder and mail-header bits
    uint16_t dbcsFileId;
};

constexpr uint16_t kFlagHeaderEnd = 0x0001;  // a blank line ended the mail header
constexpr uint16_t kFlagUtf16 = 0x0200;
constexpr uint16_t kFlagEbcdic = 0x8000;

using Area = std::vector<unsigned char>;

// True when areas of this size have the layout above.
inline bool Usable(size_t size) { return size == sizeof(Layout); }

template <typename T>
T Field(const Area &area, size_t offset) {
    T value;
    std::memcpy(&value, area.data() + offset, sizeof value);
    return value;
}
template <typename T>
void SetField(Area &area, size_t offset, T value) {
    std::memcpy(area.data() + offset, &value, sizeof value);
}

inline uint16_t Flags(const Area &area) { return Field<uint16_t>(area, offsetof(Layout, flags)); }

// The state with what belongs to one instance and one window taken out:
// the position and the input address are zero.  Two streams whose normal
// forms are equal read the bytes ahead of them alike.
inline Area Normal(const Area &area) {
    Area normal = area;
    SetField<uint32_t>(normal, offsetof(Layout, streamPos), 0);
    SetField<void *>(normal, offsetof(Layout, scan.input), nullptr);
    return normal;
}

// area, taken in another instance, made valid for the instance whose own
// area is own, at position `position` of that instance's input.
inline Area Adopted(const Area &area, const Area &own, uint32_t position) {
    Area adopted = area;
    SetField<uint32_t>(adopted, offsetof(Layout, streamPos), position);
    SetField<void *>(adopted, offsetof(Layout, scan.input), Field<void *>(own, offsetof(Layout, scan.input)));
    return adopted;
}

}  // namespace vs_text::hostkit::save_area

#endif
