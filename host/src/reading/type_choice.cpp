/*
 * type_choice.cpp - resolving --type against the filter's own type table.
 */
#include "vs_text/reading/type_choice.h"

#include <algorithm>
#include <cctype>

#include "vs_text/hostkit/charset.h"
#include "vs_text/hostkit/detect.h"
#include "vs_text/reading/error.h"

namespace vs_text::reading {

namespace {

std::string Lower(std::string text) {
    // Each character goes through unsigned char because std::tolower is undefined for the negative
    // values that a plain char can give for bytes beyond ASCII.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The limit of five digits bounds the number at 99999, so the std::stoi in ParseTypeRequest cannot
// overflow an int and throw.
bool AllDigits(const std::string &text) {
    return !text.empty() && text.size() <= 5 &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

}  // namespace

// An empty result means the name is usable. NamedCharSetId gives 0 for a name it cannot use, and
// its explanation then becomes part of the message.
std::string CharSetOptionError(const std::string &name) {
    std::string why;
    if (vs_text::hostkit::NamedCharSetId(name, &why) != 0) return "";
    return Quote(name) + ": " + why + " (any single-byte set ICU knows, such as ISO-8859-7)";
}

// The types whose bytes the filter passes on as they are, one a character.
bool IsEightBitType(int fileId) {
    switch (fileId) {
    case VW_TYPE_ASCII_8BIT: case VW_TYPE_ANSI_8BIT: case VW_TYPE_MAC_7BIT: case VW_TYPE_MAC_8BIT:
    case VW_TYPE_LATIN2: case VW_TYPE_HEBREW: case VW_TYPE_ARABIC: case VW_TYPE_CENTRAL_EUROPEAN:
    case VW_TYPE_CYRILLIC_1251: case VW_TYPE_CYRILLIC_KOI8R: case VW_TYPE_TEXT_MAIL: case VW_TYPE_GENERIC_TEXT:
        return true;
    default: return false;
    }
}

TypeRequest ParseTypeRequest(const std::string &text, const vs_text::hostkit::FilterLibrary &library,
                             const std::string &charSet) {
    TypeRequest request;
    // The character set is settled before the type, since both the "auto" return and the 8-bit
    // check below depend on it.
    if (!charSet.empty()) {
        std::string error = CharSetOptionError(charSet);
        if (!error.empty()) throw ReadingError("--charset " + error);
        request.charSetId = vs_text::hostkit::NamedCharSetId(charSet);
        request.automatic = false;
        request.fileId = VW_TYPE_ANSI_8BIT;  // the plain 8-bit type, unless --type names another
    }
    // After a --charset, "auto" no longer asks for detection: the request returned here is already
    // fixed to VW_TYPE_ANSI_8BIT.
    if (Lower(text) == "auto") return request;
    for (const FileTypeRecord &type : library.fileTypes()) {
        bool byId = AllDigits(text) && std::stoi(text) == type.fileId;
        // Digits are compared by value, so "007" matches id 7. Text that is no matching id is
        // still tried as a name, without regard to case, and the first match in the table wins.
        if (!byId && Lower(text) != Lower(library.typeName(type.fileId))) continue;
        // A character set has a meaning only where each byte is one character, so the combination
        // is refused rather than the set silently dropped.
        if (request.charSetId != 0 && !IsEightBitType(type.fileId))
            throw ReadingError("--charset " + Quote(charSet) + " needs an 8-bit type, not " +
                               Quote(library.typeName(type.fileId)));
        request.automatic = false;
        request.fileId = type.fileId;
        return request;
    }
    throw ReadingError("unknown file type " + Quote(text) + " (see 'vstext types')");
}

TypeChoice ChooseType(const TypeRequest &request, const vs_text::hostkit::FileIo &file,
                      const vs_text::hostkit::FilterLibrary &library) {
    // A fixed request never looks at the file. A reason already in the request goes before the
    // option names.
    if (!request.automatic) {
        std::string reason = !request.reason.empty() ? request.reason
                             : request.charSetId != 0 ? "given with --charset"
                                                      : "given with --type";
        TypeChoice given = GivenType(request.fileId, std::move(reason), library);
        // GivenType knows nothing of character sets, so the set must be copied over afterwards or
        // the --charset would be lost.
        given.charSetId = request.charSetId;
        return given;
    }
    TypeChoice choice;
    vs_text::hostkit::Detection found = vs_text::hostkit::DetectType(file);
    choice.fileId = found.fileId;
    choice.name = library.typeName(found.fileId);
    choice.reason = "auto: " + found.reason;
    choice.littleEndianWithoutMark = found.littleEndianWithoutMark;
    choice.binary = found.binary;
    if (!found.charSetName.empty()) choice.charSetId = vs_text::hostkit::NamedCharSetId(found.charSetName);
    // A runner-up id of 0 means there is no second candidate, and the three runner-up fields keep
    // their defaults.
    if (found.runnerUpId != 0) {
        choice.runnerUpId = found.runnerUpId;
        choice.runnerUpName = library.typeName(found.runnerUpId) +
                              (found.runnerUpCharSetName.empty() ? "" : ", read as " + found.runnerUpCharSetName);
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

// The holder owns the wrapper that puts the UTF-16 little-endian mark FF FE before the input, so
// it must outlive the returned pointer. Without that need, io comes back as it is and the holder
// is untouched.
IoObject *StreamInput(const TypeChoice &choice, IoObject *io, std::unique_ptr<vs_text::hostkit::PrefixedIo> &holder) {
    if (!choice.littleEndianWithoutMark) return io;
    holder = std::make_unique<vs_text::hostkit::PrefixedIo>(io, "\xFF\xFE");
    return holder->io();
}

}  // namespace vs_text::reading
