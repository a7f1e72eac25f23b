/*
 * record_json.h - a DocumentRecord as one line of JSON Lines (vstext
 * extract), and the pieces of it that "vstext info --json" shares: the
 * type, the character set and the fields.  What the line holds is the
 * record's shape (record_shape.h), which the Python module's dicts follow
 * too.
 *
 * The id comes first, so that --resume finds it at the start of the line,
 * and the text last, so that it can be copied from its spool in pieces.
 * A failed document has an "error" object where the text would be.
 */
#ifndef VS_TEXT_READING_RECORD_JSON_H
#define VS_TEXT_READING_RECORD_JSON_H

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "vs_text/reading/record.h"
#include "vs_text/reading/type_choice.h"

namespace vs_text::reading {

// "type":{"id":...,"name":...,"reason":...}, with "runnerUp" (null or an
// object of the same three) when withRunnerUp.
void AppendTypeJson(std::string &out, const TypeChoice &type, bool withRunnerUp);
// "charSet":{"id":...,"name":...}
void AppendCharSetJson(std::string &out, uint32_t charSet);
// The fields: "from":...,"subject":...,"date":... (null when absent).
void AppendFieldsJson(std::string &out, const DocumentFields &fields);

// An attachment's "contentType":...,"contentId":...,"disposition":... (the
// last two null when the part does not say).
void AppendAttachmentTypeJson(std::string &out, const AttachmentEntry &attachment);

// The record as one JSON Lines line, newline included.  The text goes out
// last, in pieces, so a large one is never copied whole: write receives the
// pieces in order and returns false to stop.  The spool must hold it
// escaped (TextSpool::Form::JsonEscaped).
bool WriteRecordJson(const DocumentRecord &record, const std::function<bool(std::string_view)> &write);
// Formats the record's line ahead of its turn in the output (into
// record.json), so that the turn only copies it out.  The record must not
// change afterwards.
void PrepareRecordJson(DocumentRecord &record);
// Appends the pieces of a prepared record's line, in order, when all of them
// are in memory (they stay valid while the record lives); false, with nothing
// appended, when it is not prepared or its text was spilled to a file, which
// only WriteRecordJson copies out.
bool PreparedJsonPieces(const DocumentRecord &record, std::vector<std::string_view> &pieces);
std::string RecordJson(const DocumentRecord &record);

}  // namespace vs_text::reading

#endif
