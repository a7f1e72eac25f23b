/*
 * header_fields_test.cpp - header fields decoded as Python's email package
 * decodes unstructured fields (the fields of the header blocks in
 * python_tables.py, in order), but where the kit's decoder keeps more.
 */
#include "header_fields.h"

#include <gtest/gtest.h>

#include <map>

#include "python_table.h"

namespace hostkit_test {
namespace {

using vs_text::hostkit::detail::DecodeHeaderField;
using vs_text::hostkit::detail::HeaderField;

TEST(HeaderFields, DecodedAsPythonDecodesThemButWhereSaid) {
    // A malformed encoded word stays as it stands (nothing of the value is
    // lost); Python drops it.
    const std::map<std::string, std::string> differences = {
        {"=?utf-8?b?!!!?= x", "=?utf-8?b?!!!?= x"},
    };
    size_t differencesSeen = 0;
    for (const PythonRow &row : ReadPythonTable("header_fields.tsv")) {
        ASSERT_EQ(row.size(), 3u);
        HeaderField field = DecodeHeaderField(row[0].text, row[1].text);
        EXPECT_EQ(field.name, row[0].text);
        auto difference = differences.find(row[1].text);
        if (difference != differences.end()) {
            ++differencesSeen;
            EXPECT_NE(row[2].text, difference->second) << "Python now reads " << row[1].text << " as the kit does";
            EXPECT_EQ(field.value, difference->second);
        } else {
            EXPECT_EQ(field.value, row[2].text) << row[1].text;
        }
    }
    EXPECT_EQ(differencesSeen, differences.size());
}

TEST(HeaderFields, TrimsBothEndsAndKeepsTheInside) {
    HeaderField field = DecodeHeaderField("X-Note", " \t a  b\tc \t");
    EXPECT_EQ(field.value, "a  b\tc");
    EXPECT_EQ(DecodeHeaderField("X-Empty", "   ").value, "");
}

}  // namespace
}  // namespace hostkit_test
