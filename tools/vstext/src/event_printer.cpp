/*
 * event_printer.cpp - EventPrinter: JSON lines, buffered up to 64 KiB.
 */
#include "event_printer.h"

#include <cstring>

namespace vs_text::cli {

namespace {

// Turns each output callback into one JSON line: begin opens the object, field appends numbers and
// end closes it, all in the shared buffer_. When enough has gathered, end hands it to the sink
// through finish, which the owner must also call after the last event or the remaining lines are
// lost. A failed write sets failed_ for good, and wantsStop then reports it.
constexpr size_t kFlushSize = 64 * 1024;

// How many u32 values the data of a tag of this type holds.
int TagDataWords(uint32_t tagType) {
    if (tagType == VW_TAG_MAIL_FIELD) return 1;
    if (tagType == VW_TAG_ENCODED_FILE) return 3;
    // With 0 the tag prints a null data member even when a pointer came along, so data of another
    // layout is not read.
    return 0;
}

}  // namespace

void EventPrinter::begin(const char *call) {
    buffer_ += "{\"call\":\"";
    buffer_ += call;
    buffer_ += '"';
}

// The leading comma is valid because begin has already written the call member.
void EventPrinter::field(const char *name, long long value) {
    buffer_ += ",\"";
    buffer_ += name;
    buffer_ += "\":";
    buffer_ += std::to_string(value);
}

void EventPrinter::end() {
    buffer_ += "}\n";
    // Checked only after a whole line, so the buffer may pass the limit by part of one line, but
    // no line is split between two writes.
    if (buffer_.size() >= kFlushSize) finish();
}

bool EventPrinter::finish() {
    // After a failure nothing more is written, yet the buffer is still cleared, so later events
    // cannot make it grow without bound.
    if (!failed_ && !buffer_.empty() && !sink_.write(buffer_)) failed_ = true;
    buffer_.clear();
    return !failed_;
}

void EventPrinter::onChar(uint32_t code) {
    begin("OutChar");
    field("code", code);
    end();
}

void EventPrinter::onSpecialChar(uint32_t code) {
    begin("OutSpecialChar");
    field("code", code);
    end();
}

void EventPrinter::onBreak(uint32_t type, uint32_t arg, int32_t answer) {
    begin("OutBreak");
    field("type", type);
    field("arg", arg);
    // Signed, unlike the other arguments: long long keeps -1 as -1 and a uint32_t of 4294967295
    // positive.
    field("answer", answer);
    end();
}

void EventPrinter::onSectionType(uint32_t a, uint32_t b, uint32_t c) {
    begin("OutSectionType");
    field("a", a);
    field("b", b);
    field("c", c);
    end();
}

void EventPrinter::onBailOut(uint32_t code) {
    begin("OutBailOut");
    field("code", code);
    end();
}

void EventPrinter::onTagBegin(uint32_t tagType, uint32_t tagId, const void *data) {
    begin("OutTagBegin");
    field("tagType", tagType);
    field("tagId", tagId);
    int words = data ? TagDataWords(tagType) : 0;
    if (words == 0) {
        buffer_ += ",\"data\":null";
    } else {
        buffer_ += ",\"data\":[";
        for (int i = 0; i < words; ++i) {
            uint32_t word;
            // Copying needs no alignment of data; three words are read from bytes 0, 4 and 8.
            std::memcpy(&word, static_cast<const unsigned char *>(data) + 4 * i, sizeof word);
            buffer_ += (i ? "," : "") + std::to_string(word);
        }
        buffer_ += ']';
    }
    end();
}

void EventPrinter::onTagEnd(uint32_t tagType, uint32_t tagId) {
    begin("OutTagEnd");
    field("tagType", tagType);
    field("tagId", tagId);
    end();
}

void EventPrinter::onSetMode(uint32_t mode, uint32_t value) {
    begin("OutSetMode");
    field("mode", mode);
    field("value", value);
    end();
}

void EventPrinter::onGetValue(uint32_t value) {
    begin("OutGetValue");
    field("value", value);
    end();
}

void EventPrinter::onControl(uint32_t kind, uint32_t a, uint32_t b, uint32_t c) {
    begin("OutControl");
    field("kind", kind);
    field("a", a);
    field("b", b);
    field("c", c);
    end();
}

}  // namespace vs_text::cli
