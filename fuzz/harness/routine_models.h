/*
 * routine_models.h - plain models of the filter's small routines, written
 * from their documented behaviour, for the routines fuzz target.
 *
 * Each model works on std::string and ordinary integers, with nothing shared
 * with the filter's code but the record layouts, so that a routine and its
 * model disagree whenever the routine goes wrong.  Where the behaviour is a
 * choice of this filter (a byte of 128 or more has no value in a decode
 * table; a length character without a value gives no bytes; names that do
 * not fit 255 bytes are refused), the model states the choice.
 */
#ifndef VS_TEXT_FUZZ_ROUTINE_MODELS_H
#define VS_TEXT_FUZZ_ROUTINE_MODELS_H

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "scan/lines.h"

namespace vsmodel {

// The text a line's routines may read: len bytes (at most 1024), then
// zeros.
std::string TrustedText(const LineRecord &line);

int16_t Strcmpn(const std::string &a, const std::string &b, uint16_t n);
// The index of the first occurrence, or nothing.
std::optional<uint16_t> Msubstr(const std::string &hay, const std::string &needle);
std::string Lower(const std::string &s, size_t n = SIZE_MAX);

uint16_t CalcCodedLen(uint16_t count, bool padded);
bool ValidateData(const std::string &text, const uint8_t *table);
uint16_t ValidUueData(const std::string &text, const ScanState &scan);

// The decoded bytes, or nothing when the routine leaves the line alone.
struct Decoded {
    bool result = false;    // DecodeLine and DecodeMimeLine
    bool changed = false;   // text and len replaced, LINE_DECODED set
    bool emptied = false;   // len set to 0, nothing else
    std::string bytes;
    // DecodeBase64: the 6-bit values of the group left unfinished, which the
    // scan state keeps for the next line.
    std::string pending;
};
Decoded DecodeLine(const LineRecord &line, const ScanState &scan);
Decoded DecodeBase64(const LineRecord &line, const ScanState &scan);
Decoded DecodeQuoted(const LineRecord &line);
Decoded DecodeMimeLine(const LineRecord &line, const ScanState &scan);
// FlushBase64: the bytes of the unfinished group held in scan, appended to
// the line's text.
std::string FlushBase64(const LineRecord &line, const ScanState &scan);

std::string UueFilename(const LineRecord &line);

// The lines the line scanner cuts from bytes, until the first that meets the
// end of input: where each begins, its text, how it ended and where the
// input stands after it.
struct CutLine {
    uint32_t pos = 0;
    std::string text;
    vs_text::ScanResult result = vs_text::ScanResult::kLineEnded;
    uint32_t after = 0;
};
std::vector<CutLine> CutLines(const std::string &bytes);

// Name templates: the marker byte stands for the part number's digits.
std::string FillTemplate(const std::string &nameTemplate, uint16_t number);
struct TemplateChoice {
    std::string nameTemplate;
    uint16_t partNumber = 0;
    std::vector<std::string> asked;  // the names tried beside the host file
};
TemplateChoice MakeTemplate(const std::string &name, const std::set<std::string> &existing);

}  // namespace vsmodel

#endif
