// Routine table, instance calls and filter information, through the
// exported entry points.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "frame/textproc.h"
#include "session.h"

namespace {

using vstest::Session;

TEST(Info, SaveAreaSizeIsTheRecordAsBuilt) {
    uint16_t size = 0;
    ASSERT_EQ(VwGetInfo(&size, VW_INFO_SAVE_SIZE, 0), 1);
    EXPECT_EQ(size, sizeof(vstext::TextSave));
    EXPECT_GT(size, 416u);
}

}  // namespace
