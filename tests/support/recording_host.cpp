/*
 * recording_host.cpp - the recording output routines.
 *
 * The filter passes user1 and user2 with every call; user1 indexes a table of
 * live hosts and user2 is a check value derived from it, so that a call that
 * carries the wrong user values is noticed rather than recorded elsewhere.
 */
#include "recording_host.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace vstest {

namespace {

// Free functions turn each output call into a Call record and pass it to the RecordingHost whose
// table slot is user1. The constructor claims the slot and Install gives the user values to a
// TextProc, so the host must outlive the calls made through that TextProc. Record stores the call
// and then answers it: a break by the policy, anything else with 0. Render and Text read the
// stored calls later without changing them.
constexpr size_t kMaxHosts = 4096;
std::array<std::atomic<RecordingHost *>, kMaxHosts> hosts{};
std::mutex hostsMutex;
constexpr uint32_t kCheck = 0x5EC0DE00u;

// Slot 0 is never handed out, so a call whose user1 was left at 0 finds no host and aborts in
// Dispatch. The lock keeps two constructors from claiming the same slot between the load and the
// store; lookups read the atomics without it. With slots 1 to 4095 all taken, the process aborts.
uint32_t Register(RecordingHost *host) {
    std::lock_guard<std::mutex> lock(hostsMutex);
    for (size_t i = 1; i < kMaxHosts; ++i) {
        if (hosts[i].load() == nullptr) {
            hosts[i].store(host);
            return static_cast<uint32_t>(i);
        }
    }
    std::abort();
}

// The host is found by user1 alone; a wrong user2 still arrives there, and Record counts it. The
// range test comes first because user1 may hold any 32-bit value.
int32_t Dispatch(Call call) {
    RecordingHost *host = call.user1 < kMaxHosts ? hosts[call.user1].load() : nullptr;
    if (host == nullptr) std::abort();  // a call with user values nobody gave
    return host->Record(std::move(call));
}

// At most four values fit in Call::args. Those not given stay 0, which keeps records comparable
// with ==.
Call Make(int routine, std::initializer_list<uint32_t> args, uint32_t u1, uint32_t u2) {
    Call c;
    c.routine = routine;
    size_t i = 0;
    for (uint32_t a : args) c.args[i++] = a;
    c.user1 = u1;
    c.user2 = u2;
    return c;
}

int32_t OnChar(uint32_t ch, uint32_t u1, uint32_t u2) {
    return Dispatch(Make(VW_OUT_CHAR, {ch}, u1, u2));
}
int32_t OnSpecial(uint32_t code, uint32_t u1, uint32_t u2) {
    return Dispatch(Make(VW_OUT_SPECIAL_CHAR, {code}, u1, u2));
}
int32_t OnBreak(uint32_t type, uint32_t zero, uint32_t u1, uint32_t u2) {
    return Dispatch(Make(VW_OUT_BREAK, {type, zero}, u1, u2));
}
int32_t OnSection(uint32_t a, uint32_t b, uint32_t c, uint32_t u1, uint32_t u2) {
    return Dispatch(Make(VW_OUT_SECTION_TYPE, {a, b, c}, u1, u2));
}
int32_t OnBailOut(uint32_t code, uint32_t u1, uint32_t u2) {
    return Dispatch(Make(VW_OUT_BAIL_OUT, {code}, u1, u2));
}
int32_t OnTagBegin(uint32_t type, uint32_t id, const void *data, uint32_t u1, uint32_t u2) {
    Call c = Make(VW_OUT_TAG_BEGIN, {type, id}, u1, u2);
    // An encoded-file tag must point at three u32 words and other tags at one. A null pointer
    // leaves the record's data empty.
    size_t words = type == VW_TAG_ENCODED_FILE ? 3 : 1;
    if (data != nullptr) {
        c.data.resize(words);
        std::memcpy(c.data.data(), data, words * sizeof(uint32_t));
    }
    return Dispatch(std::move(c));
}
int32_t OnTagEnd(uint32_t type, uint32_t id, uint32_t u1, uint32_t u2) {
    return Dispatch(Make(VW_OUT_TAG_END, {type, id}, u1, u2));
}
int32_t OnSetMode(uint32_t mode, uint32_t value, uint32_t u1, uint32_t u2) {
    return Dispatch(Make(VW_OUT_SET_MODE, {mode, value}, u1, u2));
}
int32_t OnGetValue(uint32_t *out, uint32_t u1, uint32_t u2) {
    // Looked up here as well because the value goes out through a pointer, which Dispatch does not
    // handle. A missing host is left for Dispatch to abort on.
    RecordingHost *host = u1 < kMaxHosts ? hosts[u1].load() : nullptr;
    if (host != nullptr && out != nullptr) *out = host->getValue;
    return Dispatch(Make(VW_OUT_GET_VALUE, {}, u1, u2));
}
int32_t OnControl(uint32_t kind, uint32_t a, uint32_t b, uint32_t c, uint32_t u1, uint32_t u2) {
    return Dispatch(Make(VW_OUT_CONTROL, {kind, a, b, c}, u1, u2));
}

// The cast hides the signature from the compiler, so Install must pair each routine id with the
// function that has its parameters.
template <typename Fn>
VwRoutine R(Fn fn) {
    return reinterpret_cast<VwRoutine>(fn);
}

std::string Hex(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%X", v);
    return buf;
}

std::string TagName(uint32_t type) {
    if (type == VW_TAG_MAIL_FIELD) return "mail";
    if (type == VW_TAG_ENCODED_FILE) return "file";
    return Hex(type);
}

}  // namespace

RecordingHost::RecordingHost() {
    user1_ = Register(this);
    // Slot 5, for example, gets 0x5EC0DE05.
    user2_ = kCheck ^ user1_;
}

// Frees the slot for the next host, which then gets the same user1 and user2.
RecordingHost::~RecordingHost() { hosts[user1_].store(nullptr); }

void RecordingHost::Install(TextProc *proc) {
    uint32_t handle = 0;
    VwLocalUp(7, &handle, proc);
    VwSetSoRtn(VW_OUT_CHAR, R(&OnChar), proc);
    VwSetSoRtn(VW_OUT_SPECIAL_CHAR, R(&OnSpecial), proc);
    VwSetSoRtn(VW_OUT_BREAK, R(&OnBreak), proc);
    VwSetSoRtn(VW_OUT_SECTION_TYPE, R(&OnSection), proc);
    VwSetSoRtn(VW_OUT_BAIL_OUT, R(&OnBailOut), proc);
    VwSetSoRtn(VW_OUT_TAG_BEGIN, R(&OnTagBegin), proc);
    VwSetSoRtn(VW_OUT_TAG_END, R(&OnTagEnd), proc);
    VwSetSoRtn(VW_OUT_SET_MODE, R(&OnSetMode), proc);
    VwSetSoRtn(VW_OUT_GET_VALUE, R(&OnGetValue), proc);
    VwSetSoRtn(VW_OUT_CONTROL, R(&OnControl), proc);
    VwSetUser(user1_, user2_, proc);
}

int32_t RecordingHost::AnswerBreak(uint32_t type) {
    // Counts the calls held since the last Clear, not those of one read, and overrides the policy.
    // With a limit of 10, a break that is the 11th call is answered 1.
    if (calls.size() > callLimit) {
        overrun = true;
        return 1;
    }
    switch (policy) {
        case BreakPolicy::AlwaysOne: return 1;
        case BreakPolicy::NeverOne:
            if (type != VW_BREAK_END_OF_INPUT) return 0;
            // With endOfInputZeroes at 2, the first two end-of-input breaks get 0 and the third
            // gets 1. Clear does not reset this count.
            if (endZeroesGiven_ < endOfInputZeroes) {
                ++endZeroesGiven_;
                return 0;
            }
            return 1;
        case BreakPolicy::Scripted:
            // The script position carries on from read to read, and Clear does not rewind it.
            if (scriptAt_ < script.size()) return script[scriptAt_++];
            return afterScript;
        // Calling an empty std::function would throw, so without a callback the break ends the
        // read.
        case BreakPolicy::Callback: return answer ? answer(type) : 1;
    }
    return 1;
}

int32_t RecordingHost::Record(Call call) {
    if (call.user1 != user1_ || call.user2 != user2_) ++userMismatches;
    const bool isBreak = call.routine == VW_OUT_BREAK;
    const uint32_t type = call.args[0];
    // Stored before the answer is worked out, so a callback finds its own break at calls.back()
    // and the call limit includes it.
    calls.push_back(std::move(call));
    return isBreak ? AnswerBreak(type) : 0;
}

std::string RecordingHost::Render(bool keepReadModes) const { return Render(calls, keepReadModes); }

std::string RecordingHost::Render(const std::vector<Call> &calls, bool keepReadModes) {
    std::string out;
    bool inText = false;
    // Closes an open quoted run before the next item and puts a space between items, but none at
    // the start.
    auto sep = [&] {
        if (inText) {
            out += '"';
            inText = false;
        }
        if (!out.empty()) out += ' ';
    };
    for (const Call &c : calls) {
        const uint32_t *a = c.args;
        // The quote character is written as C(22), so a quote in the output always marks the start
        // or end of a run.
        if (c.routine == VW_OUT_CHAR && a[0] >= 0x20 && a[0] <= 0x7E && a[0] != '"') {
            if (!inText) {
                if (!out.empty()) out += ' ';
                out += '"';
                inText = true;
            }
            out += static_cast<char>(a[0]);
            continue;
        }
        // Skipped before sep() so that it does not split a run: a, mode (1,0), b renders as "ab",
        // but as "a" M(1,0) "b" when read modes are kept.
        if (c.routine == VW_OUT_SET_MODE && a[0] == 1 && a[1] == 0 && !keepReadModes) continue;
        sep();
        switch (c.routine) {
            case VW_OUT_CHAR: out += "C(" + Hex(a[0]) + ")"; break;
            case VW_OUT_SPECIAL_CHAR: out += "S" + std::to_string(a[0]); break;
            case VW_OUT_BREAK:
                out += "B" + std::to_string(a[0]);
                if (a[1] != 0) out += "(" + std::to_string(a[1]) + ")";
                break;
            case VW_OUT_SECTION_TYPE:
                // Plain X means that all three arguments are 0. Otherwise only the first is shown,
                // so (0,1,0) gives X(0).
                out += (a[0] | a[1] | a[2]) == 0 ? "X" : "X(" + std::to_string(a[0]) + ")";
                break;
            case VW_OUT_BAIL_OUT: out += "BAIL(" + std::to_string(a[0]) + ")"; break;
            case VW_OUT_TAG_BEGIN: {
                out += "TB(" + TagName(a[0]) + "," + std::to_string(a[1]) + ",";
                for (size_t i = 0; i < c.data.size(); ++i)
                    out += (i ? "/" : "") + std::to_string(c.data[i]);
                out += ")";
                break;
            }
            case VW_OUT_TAG_END: out += "TE(" + TagName(a[0]) + "," + std::to_string(a[1]) + ")"; break;
            case VW_OUT_SET_MODE:
                out += "M(" + std::to_string(a[0]) + "," + std::to_string(a[1]) + ")";
                break;
            case VW_OUT_GET_VALUE: out += "V"; break;
            case VW_OUT_CONTROL:
                out += "K(" + std::to_string(a[0]) + "," + std::to_string(a[1]) + "," +
                       std::to_string(a[2]) + "," + std::to_string(a[3]) + ")";
                break;
            default: out += "?" + std::to_string(c.routine); break;
        }
    }
    if (inText) out += '"';
    return out;
}

std::string RecordingHost::Text() const {
    std::string out;
    for (const Call &c : calls) {
        if (c.routine == VW_OUT_CHAR) {
            // Control characters pass through unchanged; only codes from 0x80 up become a question
            // mark.
            out += c.args[0] < 0x80 ? static_cast<char>(c.args[0]) : '?';
        } else if (c.routine == VW_OUT_SPECIAL_CHAR) {
            out += c.args[0] == VW_SPECIAL_TAB ? '\t' : c.args[0] == VW_SPECIAL_PAGE_BREAK ? '\f' : '\n';
        } else if (c.routine == VW_OUT_BREAK && c.args[0] != VW_BREAK_CUT) {
            out += '\n';
        }
    }
    return out;
}

int RecordingHost::CountBreaks(uint32_t type) const {
    int n = 0;
    for (const Call &c : calls)
        if (c.routine == VW_OUT_BREAK && c.args[0] == type) ++n;
    return n;
}

}  // namespace vstest
