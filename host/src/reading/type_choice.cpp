/*
 * type_choice.cpp - resolving --type against the filter's own type table.
 */
#include "vs_text/reading/type_choice.h"

#include <algorithm>
#include <cctype>

#include "vs_text/hostkit/detect.h"
#include "vs_text/reading/error.h"

namespace vs_text::reading {

namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool AllDigits(const std::string &text) {
    return !text.empty() && text.size() <= 5 &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

}  // namespace

TypeRequest ParseTypeRequest(const std::string &text, const vs_text::hostkit::FilterLibrary &library) {
    if (Lower(text) == "auto") return {};
    for (const FileTypeRecord &type : library.fileTypes()) {
        bool byId = AllDigits(text) && std::stoi(text) == type.fileId;
        if (byId || Lower(text) == Lower(library.typeName(type.fileId))) return {false, type.fileId};
    }
    throw ReadingError("unknown file type " + Quote(text) + " (see 'vstext types')");
}

TypeChoice ChooseType(const TypeRequest &request, const vs_text::hostkit::FileIo &file,
                      const vs_text::hostkit::FilterLibrary &library) {
    if (!request.automatic) return GivenType(request.fileId, "given with --type", library);
    TypeChoice choice;
    vs_text::hostkit::Detection found = vs_text::hostkit::DetectType(file);
    choice.fileId = found.fileId;
    choice.name = library.typeName(found.fileId);
    choice.reason = "auto: " + found.reason;
    choice.littleEndianWithoutMark = found.littleEndianWithoutMark;
    if (found.runnerUpId != 0) {
        choice.runnerUpId = found.runnerUpId;
        choice.runnerUpName = library.typeName(found.runnerUpId);
        choice.runnerUpReason = found.runnerUpReason;
    }
    return choice;
}

TypeChoice GivenType(int fileId, std::string reason, const vs_text::hostkit::FilterLibrary &library) {
    TypeChoice choice;
    choice.fileId = fileId;
    choice.name = library.typeName(fileId);
    choice.reason = std::move(reason);
    return choice;
}

IoObject *StreamInput(const TypeChoice &choice, IoObject *io, std::unique_ptr<vs_text::hostkit::PrefixedIo> &holder) {
    if (!choice.littleEndianWithoutMark) return io;
    holder = std::make_unique<vs_text::hostkit::PrefixedIo>(io, "\xFF\xFE");
    return holder->io();
}

}  // namespace vs_text::reading
