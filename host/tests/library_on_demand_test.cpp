/*
 * library_on_demand_test.cpp - LibraryOnDemand: a function found on first
 * use by threads racing to open the library, and the errors for a library
 * that is not there and a name the library lacks.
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

    LibraryOnDemand libm("libm.so.6");
    EXPECT_EQ(SymbolError(libm, "vs_text_no_such_function"), "libm.so.6 has no function vs_text_no_such_function");
    EXPECT_EQ(SymbolError(libm, "hypot"), "(found)");
}

}  // namespace
}  // namespace hostkit_test
