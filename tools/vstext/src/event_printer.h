/*
 * event_printer.h - every output call of the filter as one JSON object per
 * line, for debugging hosts and for tests:
 *   {"call":"OutChar","code":233}
 *   {"call":"OutBreak","type":1,"arg":0,"answer":0}
 *   {"call":"OutTagBegin","tagType":2684420100,"tagId":1,"data":[5]}
 * Every routine shows all its own arguments (the user values, which are the
 * host's, are left out); OutBreak also shows the host's answer and
 * OutGetValue the value the host stored.
 */
#ifndef VSTEXT_EVENT_PRINTER_H
#define VSTEXT_EVENT_PRINTER_H

#include <string>

#include "vs_text/hostkit/document.h"
#include "vs_text/hostkit/text_collector.h"

namespace vs_text::cli {

class EventPrinter : public vs_text::hostkit::OutputHandler {
public:
    explicit EventPrinter(vs_text::hostkit::TextSink &sink) : sink_(sink) {}
    // Writes what is still buffered; false when the sink failed.
    bool finish();

    void onChar(uint32_t code) override;
    void onSpecialChar(uint32_t code) override;
    void onBreak(uint32_t type, uint32_t arg, int32_t answer) override;
    void onSectionType(uint32_t a, uint32_t b, uint32_t c) override;
    void onBailOut(uint32_t code) override;
    void onTagBegin(uint32_t tagType, uint32_t tagId, const void *data) override;
    void onTagEnd(uint32_t tagType, uint32_t tagId) override;
    void onSetMode(uint32_t mode, uint32_t value) override;
    void onGetValue(uint32_t value) override;
    void onControl(uint32_t kind, uint32_t a, uint32_t b, uint32_t c) override;
    bool wantsStop() const override { return failed_; }

private:
    // Starts a line: {"call":"NAME"
    void begin(const char *call);
    void field(const char *name, long long value);
    void end();

    vs_text::hostkit::TextSink &sink_;
    std::string buffer_;
    bool failed_ = false;
};

}  // namespace vs_text::cli

#endif
