/*
 * text_collector.cpp - TextCollector: rendering the output stream as text.
 *
 * State: the UTF-8 buffer not yet given to the sink, whether the text stands
 * at the start of a line, and where characters go (the text, or the tagged
 * run being received: a mail field or a marker's name).  The text's
 * characters are written into the buffer by the document's direct routine,
 * a table look-up and a fixed-size copy each; onChar takes them only when the
 * decoder has no direct form (ISO-2022-JP) and during tagged runs.
 */
#include "vs_text/hostkit/text_collector.h"

#include <cstring>

namespace vs_text::hostkit {

namespace {

uint32_t TagValue(const void *data) {
    uint32_t value = 0;
    if (data) std::memcpy(&value, data, sizeof value);
    return value;
}

}  // namespace

std::string MarkerText(const std::string &name) {
    // Control characters would act on a terminal: they are shown as '?'.
    std::string shown = name;
    for (char &c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return shown.empty() ? "[attachment]" : "[attachment: " + shown + "]";
}

std::string EncodingName(uint32_t flags) {
    switch (flags & 0xFFFF) {
    case 2: return "uuencode";
    case 3: return "xxencode";
    case 4:
    case 5: return "table";
    case 6: return "base64";
    default: return "unknown";
    }
}

TextCollector::TextCollector(TextSink *sink)
    : sink_(sink), text_(std::make_unique<CharSetDecoder>(VW_CS_UNKNOWN)),
      buffer_(new char[kFlushSize + CharSetDecoder::kMaxBytesPerCode]),
      lineStart_(buffer_.get()) {
    out_.use(text_.get());
    out_.end = buffer_.get();
    out_.limit = buffer_.get() + kFlushSize;
}

TextCollector::~TextCollector() = default;

void TextCollector::start(uint32_t charSet) {
    charSet_ = charSet;
    text_ = std::make_unique<CharSetDecoder>(charSet);
    out_.use(text_.get());
}

void TextCollector::onChar(uint32_t code) {
    if (route_ != Route::Text) {
        onTaggedChar(code);
        return;
    }
    out_.end = text_->put(code, out_.end);
    if (out_.end >= out_.limit) finish();
}

void TextCollector::onTaggedChar(uint32_t code) {
    if (route_ == Route::MarkerName)
        markerName_.push_back((code & 0xFFFF) < 0x80 ? static_cast<char>(code & 0x7F) : '?');
    else
        field_->put(code, fieldText_);
}

void TextCollector::append(std::string_view bytes) {
    for (char c : bytes) {
        *out_.end++ = c;
        if (out_.end >= out_.limit) finish();
    }
}

void TextCollector::onSpecialChar(uint32_t code) {
    char c;
    switch (code) {
    case VW_SPECIAL_TAB: c = '\t'; break;
    case VW_SPECIAL_PAGE_BREAK: c = '\f'; break;
    case VW_SPECIAL_LINE_SEPARATOR: c = '\n'; break;
    default: return;
    }
    if (route_ == Route::MarkerName) {
        markerName_.push_back(c);
    } else if (route_ == Route::Field) {
        field_->endLine(fieldText_);
        fieldText_.push_back(c);
    } else if (c == '\n') {
        newLine();
    } else {
        out_.end = text_->endRun(out_.end);
        append(std::string_view(&c, 1));
    }
}

void TextCollector::onBreak(uint32_t type, uint32_t, int32_t) {
    switch (type & 0xFFFF) {
    case VW_BREAK_LINE: newLine(); break;
    case VW_BREAK_END_OF_INPUT:
        out_.end = text_->finish(out_.end);
        finish();
        break;
    default: break;  // a line cut at the size limit goes on
    }
}

void TextCollector::newLine() {
    out_.end = text_->endLine(out_.end);
    *out_.end++ = '\n';  // room for a code beyond limit, as for append
    if (out_.end >= out_.limit) finish();
    lineStart_ = out_.end;
}

void TextCollector::onTagBegin(uint32_t tagType, uint32_t tagId, const void *data) {
    if (tagType == VW_TAG_MAIL_FIELD && TagValue(data) != VW_MAIL_DATA_PREAMBLE &&
        tagId <= VW_MAIL_TAG_DATE) {
        route_ = Route::Field;
        fieldId_ = static_cast<int>(tagId);
        fieldText_.clear();
        field_ = std::make_unique<CharSetDecoder>(charSet_);
    } else if (tagType == VW_TAG_ENCODED_FILE) {
        if (!atLineStart()) newLine();
        route_ = Route::MarkerName;
        markerName_.clear();
    }
}

void TextCollector::onTagEnd(uint32_t tagType, uint32_t) {
    if (tagType == VW_TAG_MAIL_FIELD && route_ == Route::Field) endField();
    if (tagType == VW_TAG_ENCODED_FILE && route_ == Route::MarkerName) endMarker();
}

void TextCollector::endField() {
    field_->finish(fieldText_);
    std::optional<std::string> *slot = fieldId_ == VW_MAIL_TAG_FROM      ? &fields_.from
                                       : fieldId_ == VW_MAIL_TAG_SUBJECT ? &fields_.subject
                                                                         : &fields_.date;
    if (!*slot) *slot = fieldText_;
    route_ = Route::Text;
    field_.reset();
}

void TextCollector::endMarker() {
    route_ = Route::Text;
    markers_.push_back({static_cast<unsigned>(markers_.size() + 1), markerName_, pendingPosition_,
                        pendingFlags_});
    append(MarkerText(markerName_));
}

void TextCollector::onControl(uint32_t kind, uint32_t a, uint32_t b, uint32_t c) {
    if (kind == VW_CONTROL_BLOCK_START && a == VW_CONTROL_BLOCK_START_ARG) {
        pendingPosition_ = b;
        pendingFlags_ = c;
    }
}

bool TextCollector::finish() {
    size_t size = static_cast<size_t>(out_.end - buffer_.get());
    lineStart_ = out_.end == lineStart_ ? buffer_.get() : nullptr;
    out_.end = buffer_.get();
    if (failed_) return false;
    if (sink_ && size > 0 && !sink_->write(std::string_view(buffer_.get(), size))) failed_ = true;
    return !failed_;
}

}  // namespace vs_text::hostkit
