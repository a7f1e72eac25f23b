/*
 * recording_host.h - output routines that record every call, for the tests.
 *
 * A RecordingHost installs the ten output routines the filter calls into a
 * TextProc, keeps every call with its arguments and checks the user values,
 * answers breaks by a policy, and renders the calls compactly so that a test
 * states an expected stream in one short line:
 *
 *   "abc"           OutChar of printable ASCII, merged
 *   C(E9)           OutChar of anything else, hex
 *   S1 S4 S5        OutSpecialChar
 *   B1 B2 B11       OutBreak
 *   M(1,0)          OutSetMode
 *   X               OutSectionType (0,0,0)
 *   BAIL(0)         OutBailOut
 *   TB(mail,0,4)    OutTagBegin of a mail field with its u32 data
 *   TB(file,3,0/77/0)  OutTagBegin of an encoded-file marker, three u32
 *   TE(mail,0)      OutTagEnd
 *   V               OutGetValue
 *   K(193,256,10,65542)  OutControl
 *   !U              the call came with the wrong user values
 *
 * Render() leaves out the OutSetMode (1, 0) that begins every read unless
 * asked to keep it.
 */
#ifndef VS_TEXT_TESTS_RECORDING_HOST_H
#define VS_TEXT_TESTS_RECORDING_HOST_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "vs_text/vs_text_api.h"

namespace vstest {

struct Call {
    int routine = 0;             // output routine id
    uint32_t args[4] = {};       // the routine's own arguments
    std::vector<uint32_t> data;  // the tag data, copied at the call
    uint32_t user1 = 0, user2 = 0;
    bool operator==(const Call &) const = default;
};

enum class BreakPolicy {
    AlwaysOne,  // every break ends the read
    NeverOne,   // no break ends the read, but end of input (type 2) does
    Scripted,   // answers from `script`, then `afterScript`
    Callback    // answers from `answer` (type of the break in, answer out)
};

class RecordingHost {
public:
    RecordingHost();
    ~RecordingHost();
    RecordingHost(const RecordingHost &) = delete;
    RecordingHost &operator=(const RecordingHost &) = delete;

    // VwLocalUp, VwSetSoRtn for the ten routines, VwSetUser.
    void Install(TextProc *proc);

    BreakPolicy policy = BreakPolicy::NeverOne;
    std::vector<int32_t> script;
    int32_t afterScript = 1;
    std::function<int32_t(uint32_t type)> answer;
    // With NeverOne: the first n breaks of type 2 are answered 0 as well.
    int endOfInputZeroes = 0;
    uint32_t getValue = 77;  // what OutGetValue stores
    // A read that makes more calls than this is taken for a hang: every break
    // is then answered 1 and `overrun` is set.
    size_t callLimit = 50'000'000;
    bool overrun = false;

    std::vector<Call> calls;
    int userMismatches = 0;

    void Clear() { calls.clear(); }
    std::string Render(bool keepReadModes = false) const;
    static std::string Render(const std::vector<Call> &calls, bool keepReadModes = false);
    // The text of the OutChar calls of printable ASCII and of tabs/breaks as
    // \t and \n; convenient for long streams.
    std::string Text() const;
    int CountBreaks(uint32_t type) const;

    // Entry used by the static routines.
    int32_t Record(Call call);
    uint32_t user1() const { return user1_; }
    uint32_t user2() const { return user2_; }

private:
    int32_t AnswerBreak(uint32_t type);
    uint32_t user1_;
    uint32_t user2_;
    size_t scriptAt_ = 0;
    int endZeroesGiven_ = 0;
};

}  // namespace vstest

#endif
