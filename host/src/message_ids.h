/*
 * message_ids.h - the message ids of Message-ID, In-Reply-To and
 * References, for threading.  Private to the host kit.
 *
 * Ids are read as mail readers read them for threading: every "<...>" in
 * order, without its brackets and without the white space a fold left in
 * it; comments and quoted text between ids are skipped (In-Reply-To often
 * holds a phrase about the message replied to).  A value with no bracketed
 * id gives its words that hold an "@" (ids written without brackets).
 */
#ifndef VS_TEXT_HOSTKIT_MESSAGE_IDS_H
#define VS_TEXT_HOSTKIT_MESSAGE_IDS_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vs_text::hostkit::detail {

// The ids of an unfolded In-Reply-To or References value, in order (as
// written: an id named twice is there twice).
std::vector<std::string> ParseMessageIds(std::string_view value);

// The id of a Message-ID value: its first id; nullopt when it has none.
std::optional<std::string> ParseMessageId(std::string_view value);

}  // namespace vs_text::hostkit::detail

#endif
