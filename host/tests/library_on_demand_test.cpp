/*
 * library_on_demand_test.cpp - LibraryOnDemand: a function found on first
 * use by threads racing to open the library, the errors for a library that
 * is not there and a name the library lacks, and the failures noted inside a
 * read for its reader.
 */
#include "library_on_demand.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "vs_text/hostkit/library.h"

namespace hostkit_test {
namespace {

using vs_text::hostkit::LibraryError;
using vs_text::hostkit::detail::LibraryOnDemand;
using vs_text::hostkit::detail::NoteMissingFunction;
using vs_text::hostkit::detail::TakeMissingFunction;

std::string SymbolError(LibraryOnDemand &library, const char *name) {
    try {
        library.Symbol(name);
    } catch (const LibraryError &e) {
        return e.what();
    }
    return "(found)";
}

TEST(LibraryOnDemand, ThreadsRacingToTheFirstUseAllGetTheFunction) {
    LibraryOnDemand libm("libm.so.6");
    constexpr int kThreads = 8;
    std::vector<void *> found(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&libm, &found, i] { found[i] = libm.Symbol("hypot"); });
    for (std::thread &t : threads) t.join();
    for (void *address : found) EXPECT_EQ(address, found[0]);
    auto hypot = reinterpret_cast<double (*)(double, double)>(found[0]);
    ASSERT_NE(hypot, nullptr);
    EXPECT_EQ(hypot(3.0, 4.0), 5.0);
}

TEST(LibraryOnDemand, AMissingLibraryOrNameIsALibraryError) {
    LibraryOnDemand missing("libvs_text_no_such_library.so.0");
    const std::string expected =
        "cannot load libvs_text_no_such_library.so.0: libvs_text_no_such_library.so.0: "
        "cannot open shared object file: No such file or directory";
    EXPECT_EQ(SymbolError(missing, "f"), expected);
    // The failed open is kept, and reported alike, not tried again.
    EXPECT_EQ(SymbolError(missing, "g"), expected);

    EXPECT_EQ(missing.Find("f"), nullptr);
    EXPECT_EQ(missing.Failure("f"), expected);

    LibraryOnDemand libm("libm.so.6");
    EXPECT_EQ(SymbolError(libm, "vs_text_no_such_function"), "libm.so.6 has no function vs_text_no_such_function");
    EXPECT_EQ(libm.Find("vs_text_no_such_function"), nullptr);
    EXPECT_EQ(SymbolError(libm, "hypot"), "(found)");
}

// A reader takes the first failure noted on its own thread, once.
TEST(LibraryOnDemand, FailuresNotedInsideAReadWaitForItsThread) {
    TakeMissingFunction();
    NoteMissingFunction("first");
    NoteMissingFunction("second");
    std::string other = "(not run)";
    std::thread([&other] { other = TakeMissingFunction(); }).join();
    EXPECT_EQ(other, "");
    EXPECT_EQ(TakeMissingFunction(), "first");
    EXPECT_EQ(TakeMissingFunction(), "");
}

}  // namespace
}  // namespace hostkit_test
