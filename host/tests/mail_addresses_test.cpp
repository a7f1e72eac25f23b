/*
 * mail_addresses_test.cpp - address fields read as Python's
 * email.headerregistry reads them (the table python_tables.py writes:
 * names plain, quoted and encoded, groups, comments, routes, garbage), and
 * each case the kit reads otherwise, with the reason.
 */
#include "mail_addresses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>

#include "python_table.h"

namespace hostkit_test {
namespace {

using vs_text::hostkit::detail::MailAddress;
using vs_text::hostkit::detail::ParseAddressList;

// "name|address; ..." with "-" for no name: the readings compared.
std::string Show(const std::vector<MailAddress> &addresses) {
    std::string shown;
    for (const MailAddress &a : addresses) {
        if (!shown.empty()) shown += "; ";
        shown += (a.name ? *a.name : "-") + "|" + a.address;
    }
    return shown;
}

std::string ShowPython(const PythonRow &row) {
    std::vector<MailAddress> addresses;
    for (size_t i = 1; i + 1 < row.size(); i += 2) {
        MailAddress a;
        if (row[i].kind == PythonField::Kind::Text) a.name = row[i].text;
        a.address = row[i + 1].text;
        addresses.push_back(a);
    }
    return Show(addresses);
}

struct Difference {
    const char *expected;  // as Show writes it
    const char *why;
};

// Where the kit does not read a value as Python does.
const std::map<std::string, Difference> kDifferences = {
    // RFC 2047 (6.2): white space between two encoded words is not text.
    // Python keeps it in names (not in unstructured fields).
    {"=?utf-8?q?a?= =?utf-8?q?b?= <x@y.example>", {"ab|x@y.example", "no space between encoded words"}},
    // The bytes of adjacent words are joined before they are converted
    // (E2 2A: a broken sequence, then "*"); Python converts each alone.
    {"=?utf-8?b?4o?= =?utf-8?b?Ks?= <x@y.example>", {"\xEF\xBF\xBD*|x@y.example", "words joined before conversion"}},
    // The kit decodes an encoded word wherever it stands, as mail readers
    // do; Python only where it begins a word.
    {"abc=?utf-8?q?x?= <x@y.example>", {"abcx|x@y.example", "encoded word inside a word"}},
    // Python raises AttributeError on text after a group's ";".  The kit
    // reads it as the next address.
    {"G: a@b.example; junk", {"-|a@b.example; -|junk", "Python fails"}},
    {"empty: ; x@y.example", {"-|x@y.example", "Python fails"}},
    // Python writes an address it cannot read as "<>".  The kit gives an
    // empty address with the name, and leaves out an entry with neither.
    {"@@@", {"", "no address"}},
    {"<>", {"", "no address"}},
    {"Name <>", {"Name|", "no address"}},
    {"<<a@b.example>>", {"", "no address"}},
    // A domain that ends with a dot: Python loses the whole address, the
    // kit keeps it as written.
    {"a@b.example.", {"-|a@b.example.", "trailing dot kept"}},
    // A backslash outside quotes: Python gives up on the name-addr and
    // reads the backslash as an address; the kit reads it as part of the name.
    {"\\x <a@b.example>", {"\\x|a@b.example", "backslash in a name"}},
};

TEST(MailAddresses, ReadsEveryValueAsPythonDoesButWhereSaid) {
    size_t differencesSeen = 0;
    for (const PythonRow &row : ReadPythonTable("mail_addresses.tsv")) {
        const std::string &value = row[0].text;
        std::string ours = Show(ParseAddressList(value));
        auto difference = kDifferences.find(value);
        if (difference != kDifferences.end()) {
            ++differencesSeen;
            EXPECT_EQ(ours, difference->second.expected) << value << " (" << difference->second.why << ")";
            EXPECT_TRUE(row.size() > 1 && (row[1].kind == PythonField::Kind::Failed || ShowPython(row) != ours))
                << value << ": Python now reads it as the kit does";
            continue;
        }
        ASSERT_FALSE(row.size() == 2 && row[1].kind == PythonField::Kind::Failed) << value << ": Python fails";
        EXPECT_EQ(ours, ShowPython(row)) << value;
    }
    EXPECT_EQ(differencesSeen, kDifferences.size()) << "a difference names a value the table lacks";
}

TEST(MailAddresses, NamesAreNullWhenAbsentOrEmpty) {
    std::vector<MailAddress> got = ParseAddressList("a@b.example, \"\" <c@d.example>, (x) <e@f.example>");
    ASSERT_EQ(got.size(), 3u);
    for (const MailAddress &a : got) EXPECT_EQ(a.name, std::nullopt) << a.address;
}

TEST(MailAddresses, RawEightBitNamesAreReadLikeOtherHeaderText) {
    // UTF-8 as it stands; windows-1252 when it is not UTF-8.
    EXPECT_EQ(Show(ParseAddressList("J\xC3\xB6rg <j@x.example>, J\xF6rg <k@x.example>")),
              "J\xC3\xB6rg|j@x.example; J\xC3\xB6rg|k@x.example");
}

// Long values read in time proportional to their length: a list with no
// white space, and one of word starts that never end.
// Four times the addresses take about four times as long, not sixteen: a
// ratio, so that a slow machine or a sanitizer build cannot fail it.
TEST(MailAddresses, LongValuesReadInLinearTime) {
    auto seconds = [](const std::string &piece, int count) {
        std::string value;
        for (int i = 0; i < count; ++i) value += piece;
        double best = 1e9;
        for (int run = 0; run < 3; ++run) {
            auto start = std::chrono::steady_clock::now();
            EXPECT_EQ(ParseAddressList(value).size(), static_cast<size_t>(count));
            best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        return best;
    };
    for (const char *piece : {"a@b.example,", "=?x,"}) {
        SCOPED_TRACE(piece);
        const double small = seconds(piece, 10000), large = seconds(piece, 40000);
        EXPECT_LT(large, 8 * small + 0.05) << small << " s for 10000, " << large << " s for 40000";
    }
}

}  // namespace
}  // namespace hostkit_test
