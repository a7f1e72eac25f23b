/*
 * mail_date.h - the Date field of a mail as a point in time with the mail's
 * own offset, read as Python's email.utils.parsedate_to_datetime reads it
 * (the reading mail tools and indexers built on Python agree with).
 * Private to the host kit.
 *
 * The reading is lenient the way RFC 822 software had to be: the weekday is
 * skipped whether it is right or not; day and month may be swapped, the
 * year and the time too; seconds may be missing; two-digit years are
 * 1969-1999 and 2000-2068; the zone is a numeric offset, one of the names
 * UT, UTC, GMT, Z, EST, EDT, CST, CDT, MST, MDT, PST, PDT, AST, ADT, or
 * anything else, which leaves the offset unknown (as -0000 does, RFC 5322's
 * "no information about the local offset", and military letters other than
 * Z, whose signs RFC 822 had backwards).  A date that names no real day or
 * time of day, or an offset of a day or more, is not read.
 */
#ifndef VS_TEXT_HOSTKIT_MAIL_DATE_H
#define VS_TEXT_HOSTKIT_MAIL_DATE_H

#include <optional>
#include <string>
#include <string_view>

namespace vs_text::hostkit::detail {

struct MailDate {
    int year = 0;      // 1 to 9999
    int month = 0;     // 1 to 12
    int day = 0;       // 1 to the month's last day
    int hour = 0;      // 0 to 23
    int minute = 0;    // 0 to 59
    int second = 0;    // 0 to 59
    // Minutes east of UTC (-60 for -0100); nullopt when the mail does not
    // tell (-0000, no zone, an unknown zone name): the time is then the
    // time as written, in an unknown zone.
    std::optional<int> offsetMinutes;
};

// The date of a Date field's unfolded value; nullopt when it cannot be read.
std::optional<MailDate> ParseMailDate(std::string_view value);

// RFC 3339 with the date's own offset: "2024-01-05T16:30:00+01:00"; an
// unknown offset is RFC 3339's "-00:00".
std::string FormatRfc3339(const MailDate &date);

// ParseMailDate and FormatRfc3339 in one; nullopt when the date cannot be read.
std::optional<std::string> MailDateIso(std::string_view value);

}  // namespace vs_text::hostkit::detail

#endif
