/*
 * message_ids_test.cpp - Message-ID against Python's reading of a msg-id
 * (python_tables.py), with the values Python finds defects in read as mail
 * readers read them; In-Reply-To and References lists.
 */
#include "message_ids.h"

#include <gtest/gtest.h>

#include <map>

#include "python_table.h"

namespace hostkit_test {
namespace {

using vs_text::hostkit::detail::ParseMessageId;
using vs_text::hostkit::detail::ParseMessageIds;

// Values in which Python finds a defect, and the id the kit reads.
const std::map<std::string, std::optional<std::string>> kDefective = {
    {"<a@b.example", "a@b.example"},                // unclosed: to the end (Python reads the same)
    {"a@b.example", "a@b.example"},                 // no brackets
    {"<a b@c.example>", "ab@c.example"},            // a fold inside the id (Python: "a")
    {"<a@b.example><c@d.example>", "a@b.example"},  // the first of two
    {"<abc>", "abc"},                               // no "@"
    {"<\"q\"@b.example>", "\"q\"@b.example"},       // quoted, as written
    {"", std::nullopt},
    {"junk <a@b.example>", "a@b.example"},          // text before the id
    {"<a@b.example.>", "a@b.example."},
    {"<a..b@c.example>", "a..b@c.example"},
};

TEST(MessageIds, MessageIdAsPythonReadsItOrAsMailReadersDo) {
    size_t defectiveSeen = 0;
    for (const PythonRow &row : ReadPythonTable("message_ids.tsv")) {
        ASSERT_EQ(row.size(), 2u);
        const std::string &value = row[0].text;
        if (row[1].kind == PythonField::Kind::Failed) {
            auto expected = kDefective.find(value);
            ASSERT_NE(expected, kDefective.end()) << value << ": Python finds a defect the test does not list";
            EXPECT_EQ(ParseMessageId(value), expected->second) << value;
            ++defectiveSeen;
        } else {
            EXPECT_EQ(ParseMessageId(value), std::optional<std::string>(row[1].text)) << value;
        }
    }
    EXPECT_EQ(defectiveSeen, kDefective.size());
}

TEST(MessageIds, ListsEveryIdInOrder) {
    struct Case {
        const char *value;
        std::vector<std::string> ids;
    };
    const Case cases[] = {
        {"<a@x.example> <b@x.example>\t<c@x.example>", {"a@x.example", "b@x.example", "c@x.example"}},
        {"<a@x.example><b@x.example>", {"a@x.example", "b@x.example"}},
        {"<a@x.example> (the first) <b@x.example>", {"a@x.example", "b@x.example"}},
        {"<a@x.example> <a@x.example>", {"a@x.example", "a@x.example"}},
        // In-Reply-To as old mail programs wrote it.
        {"Your message of \"Fri, 05 Jan 2024 <not an id>\" <a@x.example>", {"a@x.example"}},
        {"<a@x.example> (John Doe's message of Fri, 05 Jan 2024 16:30:00 +0100)", {"a@x.example"}},
        {"(comment <not@an.id>) <a@x.example>", {"a@x.example"}},
        // Folds inside and between ids, as unfolding leaves them.
        {"<a@x.example> <b@x.\r\n example>", {"a@x.example", "b@x.example"}},
        // No brackets: the words with an "@".
        {"a@x.example, b@x.example; c", {"a@x.example", "b@x.example"}},
        {"a@x.example> b@x.example>>", {"a@x.example", "b@x.example"}},  // stray brackets
        {"no ids here", {}},
        {"<>", {}},
        {"", {}},
    };
    for (const Case &c : cases) EXPECT_EQ(ParseMessageIds(c.value), c.ids) << c.value;
}

}  // namespace
}  // namespace hostkit_test
