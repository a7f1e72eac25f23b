/*
 * mail_fuzzer.cpp - a differential oracle for mail: the input describes a
 * mail (a mailbox of messages, nested multiparts, forwarded messages,
 * quoted-printable text, base64 attachments with their bytes, line lengths
 * and line ends), the target writes that mail, reads it through the filter
 * as a host does (the whole file first), then opens every block in a random
 * order and requires each to hold exactly the bytes of the attachment it
 * was written from, also under random seeks.
 *
 * Input: one byte of settings (line end, messages in the mailbox), one seed
 * byte, then the description, read as it is needed (harness/mail_writer.h).
 * What the writer makes is what the filter promises to read: at most eight
 * levels of multipart, an outer delimiter after an inner level left open,
 * every message of a mailbox but the last one a multipart.
 */
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "mail_writer.h"
#include "session.h"
#include "substream_client.h"

namespace {

using vsfuzz::Require;
using vsfuzz::Rng;
using vstest::SubStream;

constexpr size_t kRandomSeeks = 12;

void CheckBlock(TextProc *proc, const vstest::BlockMarker &marker, const std::string &want,
                Rng &rng, size_t index) {
    const std::string where = "block " + std::to_string(index);
    SubStream s(proc, marker.position, marker.flags);
    Require(s.ok(), where + ": VwDoSpecial stored no stream");
    bool overran = false;
    const std::string got = vstest::ReadToEnd(s, 1 + rng.Below(5000), want.size() + 8192, &overran);
    Require(!overran && got.size() == want.size(), where + " has another length than its attachment");
    Require(got == want, where + " holds other bytes than its attachment");
    if (want.empty()) return;
    for (size_t k = 0; k < kRandomSeeks; ++k) {
        const uint32_t at = rng.Below(static_cast<uint32_t>(want.size()));
        const uint32_t n = 1 + rng.Below(6000);
        Require(s.Seek(0, static_cast<int32_t>(at)) == 0, where + ": a seek inside the data failed");
        std::string part;
        s.Read(n, &part);
        Require(part == want.substr(at, n), where + ": bytes after a seek differ");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    vsfuzz::FuzzInput in(data, size);
    const vsfuzz::WrittenMail mail = vsfuzz::WriteMail(in);
    vstest::Session session(mail.bytes, VW_TYPE_TEXT_MAIL);
    session.ReadAll();
    Require(!session.host.overrun, "the main stream did not end");
    const std::vector<vstest::BlockMarker> markers = vstest::MarkersOf(session.host.calls);
    Require(markers.size() == mail.attachments.size(),
            "the filter found " + std::to_string(markers.size()) + " blocks, the mail has " +
                std::to_string(mail.attachments.size()) + " attachments");
    Rng rng(mail.seed);
    std::vector<size_t> order(markers.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    for (size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[rng.Below(static_cast<uint32_t>(i))]);
    for (size_t i : order) CheckBlock(session.proc, markers[i], mail.attachments[i], rng, i);
    return 0;
}
