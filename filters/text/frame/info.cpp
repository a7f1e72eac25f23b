/*
 * info.cpp - VwGetInfo: numbered questions about the filter.
 */
#include <cstring>

#include "frame/frame.h"

namespace vs_text {

namespace {

// Copying bytes rather than storing through a cast pointer lets the host's buffer have any
// alignment; values keep the machine's own byte order.
void PutU16(void *buffer, uint16_t value) { std::memcpy(buffer, &value, sizeof value); }
void PutU32(void *buffer, uint32_t value) { std::memcpy(buffer, &value, sizeof value); }

// __DATE__ is "Mmm dd yyyy" with a leading space for days below 10, and
// __TIME__ "hh:mm:ss": exactly the forms the host expects.
constexpr char kBuildDate[] = __DATE__;
constexpr char kBuildTime[] = __TIME__;
// Both sizes count the terminating zero, which the copies in GetInfo include, so the host must
// provide 12 and 9 bytes.
static_assert(sizeof kBuildDate == 12 && sizeof kBuildTime == 9);

}  // namespace

int16_t GetInfo(void *buffer, uint32_t infoId) {
    // Only the low 16 bits select the question: 0x10001 is answered as id 1.
    switch (static_cast<uint16_t>(infoId)) {
        case VW_INFO_SAVE_SIZE: PutU16(buffer, sizeof(TextSave)); break;
        case VW_INFO_RESERVED_2: PutU16(buffer, 428); break;
        case VW_INFO_GENINIT_SIZE: PutU16(buffer, VW_GENINIT_SIZE); break;
        case VW_INFO_RESERVED_4: PutU16(buffer, 400); break;
        case VW_INFO_RESERVED_5: PutU16(buffer, 440); break;
        case VW_INFO_TYPE_COUNT: PutU16(buffer, VW_FILE_TYPE_COUNT); break;
        case VW_INFO_TYPE_IDS: {
            auto *out = static_cast<uint8_t *>(buffer);
            // Ids are packed two bytes apart, entry 3 at byte 6, so the buffer must hold twice
            // VW_FILE_TYPE_COUNT bytes.
            for (int i = 0; i < VW_FILE_TYPE_COUNT; ++i)
                PutU16(out + 2 * i, VwGenOverlayId[i].fileId);
            break;
        }
        case VW_INFO_BUILD_DATE: std::memcpy(buffer, kBuildDate, sizeof kBuildDate); break;
        case VW_INFO_BUILD_TIME: std::memcpy(buffer, kBuildTime, sizeof kBuildTime); break;
        case VW_INFO_RESERVED_10: PutU16(buffer, 0); break;
        case VW_INFO_RESERVED_11: PutU16(buffer, 0); break;
        case VW_INFO_SIGNATURE: PutU32(buffer, VW_FILTER_SIGNATURE); break;
        case VW_INFO_RESERVED_13: PutU32(buffer, 0); break;
        // An unknown id leaves the buffer untouched; the 0 returned here differs from an answer
        // whose value is 0, which still returns 1.
        default: return 0;
    }
    return 1;
}

}  // namespace vs_text
