/*
 * document_fuzzer.cpp - the host kit's readers of a document's fields on
 * hostile values: address lists, message ids, dates, header fields, the
 * choice of a part's character set, HTML as text, and the binary-data
 * judgement.  Every reader sees the whole input.  Oracles:
 *   - every text they give is valid UTF-8;
 *   - a date is a real day and time with an offset of less than a day, and
 *     its RFC 3339 text is the 25 characters of that form;
 *   - an id holds no white space and no '>'; an address entry has a name or
 *     an address;
 *   - a part's set is never empty, and UTF-8 is chosen for 8-bit bytes
 *     without a label only when they are valid UTF-8;
 *   - HTML text ends with a line end and has no space before one outside
 *     preformatted text (checked only when the input has no "pre");
 *   - a binary judgement gives a reason exactly when it says binary.
 */
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "binary_input.h"
#include "charset_choice.h"
#include "header_fields.h"
#include "html_text.h"
#include "mail_addresses.h"
#include "mail_date.h"
#include "message_ids.h"
#include "part_charset.h"

namespace {

namespace kit = vs_text::hostkit::detail;

void Check(bool ok, const char *what) {
    if (!ok) {
        std::fprintf(stderr, "oracle broken: %s\n", what);
        std::abort();
    }
}

void CheckDate(std::string_view value) {
    std::optional<kit::MailDate> date = kit::ParseMailDate(value);
    if (!date) return;
    Check(date->year >= 1 && date->year <= 9999 && date->month >= 1 && date->month <= 12 && date->day >= 1 &&
              date->day <= 31 && date->hour >= 0 && date->hour <= 23 && date->minute >= 0 && date->minute <= 59 &&
              date->second >= 0 && date->second <= 59,
          "a date is a real day and time");
    Check(!date->offsetMinutes || (*date->offsetMinutes > -1440 && *date->offsetMinutes < 1440),
          "an offset is less than a day");
    Check(kit::FormatRfc3339(*date).size() == 25, "RFC 3339 has 25 characters");
}

void CheckIds(std::string_view value) {
    for (const std::string &id : kit::ParseMessageIds(value)) {
        Check(kit::IsValidUtf8(id), "ids are UTF-8");
        Check(!id.empty() && id.find_first_of(" \t\r\n>") == std::string::npos, "ids hold no space and no '>'");
    }
}

void CheckAddresses(std::string_view value) {
    for (const kit::MailAddress &a : kit::ParseAddressList(value)) {
        Check(a.name || !a.address.empty(), "an entry has a name or an address");
        Check(!a.name || (!a.name->empty() && kit::IsValidUtf8(*a.name)), "names are UTF-8, null when empty");
        Check(kit::IsValidUtf8(a.address), "addresses are UTF-8");
    }
}

void CheckCharset(std::string_view label, std::string_view bytes) {
    bool detected = false;
    kit::PartCharset chosen = kit::ChoosePartCharset(label, bytes, [&](std::string_view) {
        detected = true;
        return std::string("windows-1252");
    });
    Check(!chosen.icuName.empty(), "a part is read in some set");
    Check(kit::IsValidUtf8(chosen.reason), "reasons are UTF-8");
    if (label.empty() && !detected && chosen.icuName == "UTF-8" && !bytes.starts_with("\xEF\xBB\xBF"))
        Check(kit::IsValidUtf8(bytes), "UTF-8 is chosen only for valid UTF-8");
}

void CheckHtml(std::string_view html) {
    std::string text = kit::HtmlToText(html);
    Check(kit::IsValidUtf8(text), "HTML text is UTF-8");
    Check(text.empty() || text.back() == '\n', "HTML text ends with a line end");
    bool mayPreserve = html.find("pre") != std::string_view::npos || html.find("PRE") != std::string_view::npos ||
                       html.find("textarea") != std::string_view::npos || html.find("xmp") != std::string_view::npos ||
                       html.find("listing") != std::string_view::npos || html.find("plaintext") != std::string_view::npos;
    if (!mayPreserve) Check(text.find(" \n") == std::string::npos, "no space before a line end");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    CheckDate(input);
    CheckIds(input);
    CheckAddresses(input);
    kit::HeaderField field = kit::DecodeHeaderField("X-Fuzz", input);
    Check(kit::IsValidUtf8(field.value), "header values are UTF-8");
    // The label is the input up to its first line end; the bytes the rest.
    size_t cut = std::min(input.find('\n'), input.size());
    CheckCharset(input.substr(0, cut), input.substr(cut));
    CheckHtml(input);
    kit::BinaryJudgement judgement = kit::JudgeBinary(input, true);
    Check(judgement.binary == !judgement.reason.empty(), "a reason exactly for binary data");
    return 0;
}
