/*
 * mail_date_test.cpp - Date values read as Python's parsedate_to_datetime
 * reads them (the table python_tables.py writes: every RFC 5322 and
 * obsolete form, and what is not a date), and the typed date behind the
 * RFC 3339 text.
 */
#include "mail_date.h"

#include <gtest/gtest.h>

#include "python_table.h"

namespace hostkit_test {
namespace {

using vs_text::hostkit::detail::FormatRfc3339;
using vs_text::hostkit::detail::MailDate;
using vs_text::hostkit::detail::MailDateIso;
using vs_text::hostkit::detail::ParseMailDate;

TEST(MailDate, ReadsEveryValueAsPythonDoes) {
    for (const PythonRow &row : ReadPythonTable("mail_dates.tsv")) {
        ASSERT_EQ(row.size(), 2u);
        const std::string &value = row[0].text;
        std::optional<std::string> iso = MailDateIso(value);
        if (row[1].kind == PythonField::Kind::None) {
            EXPECT_EQ(iso, std::nullopt) << value;
        } else {
            EXPECT_EQ(iso, std::optional<std::string>(row[1].text)) << value;
        }
    }
}

TEST(MailDate, KeepsTheFieldsAndTellsAnUnknownOffset) {
    std::optional<MailDate> date = ParseMailDate("Tue, 05 Jan 99 04:05 -0330");
    ASSERT_TRUE(date);
    EXPECT_EQ(date->year, 1999);
    EXPECT_EQ(date->month, 1);
    EXPECT_EQ(date->day, 5);
    EXPECT_EQ(date->hour, 4);
    EXPECT_EQ(date->minute, 5);
    EXPECT_EQ(date->second, 0);
    EXPECT_EQ(date->offsetMinutes, -210);

    date = ParseMailDate("Fri, 05 Jan 2024 16:30:00 -0000");
    ASSERT_TRUE(date);
    EXPECT_EQ(date->offsetMinutes, std::nullopt);
    EXPECT_EQ(FormatRfc3339(*date), "2024-01-05T16:30:00-00:00");
    date->offsetMinutes = 0;
    EXPECT_EQ(FormatRfc3339(*date), "2024-01-05T16:30:00+00:00");
}

}  // namespace
}  // namespace hostkit_test
