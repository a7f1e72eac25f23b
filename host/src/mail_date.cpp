/*
 * mail_date.cpp - reading a Date value, step by step as Python's email
 * package reads it (email._parseaddr._parsedate_tz, then the checks of
 * datetime), so that a date reads the same here as in the tools built on
 * it.  The value is cut into words at white space; each step moves or
 * drops words, then five of them are read as day, month, year, time and
 * zone.  No state.
 */
#include "mail_date.h"

#include <array>
#include <cstdio>
#include <cstdint>
#include <vector>

#include "ascii_case.h"

namespace vs_text::hostkit::detail {

namespace {

using Words = std::vector<std::string>;

// Python's white space within ASCII (str.split() without arguments).
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r') || (c >= '\x1c' && c <= '\x1f'); }

Words SplitAtSpace(std::string_view text) {
    Words words;
    size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && IsSpace(text[at])) ++at;
        size_t begin = at;
        while (at < text.size() && !IsSpace(text[at])) ++at;
        if (at > begin) words.emplace_back(text.substr(begin, at - begin));
    }
    return words;
}

// Cuts at every separator, empty pieces kept (Python's str.split(sep)).
Words SplitAt(std::string_view text, char separator) {
    Words pieces;
    for (;;) {
        size_t at = text.find(separator);
        pieces.emplace_back(text.substr(0, at));
        if (at == std::string_view::npos) return pieces;
        text.remove_prefix(at + 1);
    }
}

constexpr std::array<std::string_view, 24> kMonthNames = {
    "jan",     "feb",      "mar",   "apr",   "may",  "jun",  "jul",    "aug",
    "sep",     "oct",      "nov",   "dec",   "january", "february", "march", "april",
    "may",     "june",     "july",  "august", "september", "october", "november", "december"};
constexpr std::array<std::string_view, 7> kDayNames = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};

// The zone names RFC 822 defined (but the military letters other than Z),
// as hours and minutes.
struct ZoneName {
    std::string_view name;
    int hhmm;
};
constexpr ZoneName kZoneNames[] = {
    {"UT", 0},     {"UTC", 0},    {"GMT", 0},    {"Z", 0},      {"AST", -400}, {"ADT", -300}, {"EST", -500},
    {"EDT", -400}, {"CST", -600}, {"CDT", -500}, {"MST", -700}, {"MDT", -600}, {"PST", -800}, {"PDT", -700},
};

// Beyond this a number means nothing in a date; held there, it fails the
// checks of its field without overflowing anything.
constexpr int64_t kHuge = 1'000'000'000'000;

// A decimal integer as Python's int() reads one: a sign, digits, single
// underscores between digits.  nullopt for anything else.
std::optional<int64_t> ReadInteger(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    int64_t value = 0;
    bool afterDigit = false;
    for (char c : text) {
        if (c == '_' && afterDigit) {
            afterDigit = false;
            continue;
        }
        if (c < '0' || c > '9') return std::nullopt;
        value = std::min(kHuge, value * 10 + (c - '0'));
        afterDigit = true;
    }
    if (!afterDigit) return std::nullopt;  // ends with an underscore
    return negative ? -value : value;
}

std::optional<int> MonthNumber(const std::string &lower) {
    for (size_t i = 0; i < kMonthNames.size(); ++i)
        if (lower == kMonthNames[i]) return static_cast<int>(i % 12) + 1;
    return std::nullopt;
}

bool IsDayName(const std::string &lower) {
    for (std::string_view d : kDayNames)
        if (lower == d) return true;
    return false;
}

bool IsLeapYear(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int64_t DaysIn(int64_t year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

void DropTrailingComma(std::string &word) {
    if (!word.empty() && word.back() == ',') word.pop_back();
}

// The zone as seconds east of UTC; nullopt when it does not tell.
std::optional<int64_t> ZoneOffset(const std::string &zone) {
    std::string upper = zone;
    for (char &c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    std::optional<int64_t> hhmm;
    for (const ZoneName &z : kZoneNames)
        if (upper == z.name) hhmm = z.hhmm;
    if (!hhmm) {
        hhmm = ReadInteger(zone);
        if (hhmm == 0 && !zone.empty() && zone[0] == '-') return std::nullopt;  // -0000
    }
    if (!hhmm) return std::nullopt;
    int64_t sign = *hhmm < 0 ? -1 : 1;
    int64_t magnitude = *hhmm * sign;
    return sign * ((magnitude / 100) * 3600 + (magnitude % 100) * 60);
}

}  // namespace

std::optional<MailDate> ParseMailDate(std::string_view value) {
    Words data = SplitAtSpace(value);
    if (data.empty()) return std::nullopt;
    // The weekday, with or without its comma, or what stands before a comma.
    if (data[0].back() == ',' || IsDayName(AsciiLower(data[0]))) {
        data.erase(data.begin());
    } else if (size_t comma = data[0].rfind(','); comma != std::string::npos) {
        data[0].erase(0, comma + 1);
    }
    if (data.size() == 3) {  // RFC 850: "Friday, 05-Jan-24 16:30:00 GMT"
        Words stuff = SplitAt(data[0], '-');
        if (stuff.size() == 3) {
            stuff.insert(stuff.end(), data.begin() + 1, data.end());
            data = std::move(stuff);
        }
    }
    if (data.size() == 4) {  // the zone written onto the time, or none
        const std::string s = data[3];
        size_t sign = s.find('+');
        if (sign == std::string::npos) sign = s.find('-');
        if (sign != std::string::npos && sign > 0) {
            data[3] = s.substr(0, sign);
            data.push_back(s.substr(sign));
        } else {
            data.emplace_back();
        }
    }
    if (data.size() < 5) return std::nullopt;
    std::string dd = data[0], mm = AsciiLower(data[1]), yy = data[2], tm = data[3], tz = data[4];
    if (dd.empty() || mm.empty() || yy.empty()) return std::nullopt;
    std::optional<int> month = MonthNumber(mm);
    if (!month) {
        std::string swapped = AsciiLower(dd);
        dd = mm;
        month = MonthNumber(swapped);
        if (!month) return std::nullopt;
    }
    DropTrailingComma(dd);
    if (size_t colon = yy.find(':'); colon != std::string::npos && colon > 0) std::swap(yy, tm);
    if (yy.back() == ',') {
        yy.pop_back();
        if (yy.empty()) return std::nullopt;
    }
    if (yy[0] < '0' || yy[0] > '9') std::swap(yy, tz);
    DropTrailingComma(tm);
    Words clock = SplitAt(tm, ':');
    if (clock.size() == 1 && tm.find('.') != std::string::npos) clock = SplitAt(tm, '.');  // "16.30"
    if (clock.size() == 2) clock.emplace_back("0");
    if (clock.size() != 3) return std::nullopt;

    std::optional<int64_t> year = ReadInteger(yy), day = ReadInteger(dd), hour = ReadInteger(clock[0]),
                           minute = ReadInteger(clock[1]), second = ReadInteger(clock[2]);
    if (!year || !day || !hour || !minute || !second) return std::nullopt;
    if (*year < 100) *year += *year > 68 ? 1900 : 2000;
    std::optional<int64_t> offset = ZoneOffset(tz);

    // What a datetime with that offset accepts.
    if (*year < 1 || *year > 9999 || *day < 1 || *day > DaysIn(*year, *month) || *hour < 0 || *hour > 23 ||
        *minute < 0 || *minute > 59 || *second < 0 || *second > 59)
        return std::nullopt;
    if (offset && (*offset <= -86400 || *offset >= 86400)) return std::nullopt;

    MailDate date;
    date.year = static_cast<int>(*year);
    date.month = *month;
    date.day = static_cast<int>(*day);
    date.hour = static_cast<int>(*hour);
    date.minute = static_cast<int>(*minute);
    date.second = static_cast<int>(*second);
    if (offset) date.offsetMinutes = static_cast<int>(*offset / 60);
    return date;
}

std::string FormatRfc3339(const MailDate &date) {
    int offset = date.offsetMinutes.value_or(0);
    char sign = !date.offsetMinutes || offset < 0 ? '-' : '+';
    int magnitude = offset < 0 ? -offset : offset;
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", date.year, date.month, date.day,
                  date.hour, date.minute, date.second, sign, magnitude / 60, magnitude % 60);
    return text;
}

std::optional<std::string> MailDateIso(std::string_view value) {
    std::optional<MailDate> date = ParseMailDate(value);
    if (!date) return std::nullopt;
    return FormatRfc3339(*date);
}

}  // namespace vs_text::hostkit::detail
