/*
 * vstext_run.h - running the built vstext from the tests, and the temporary
 * folders and files they work in.
 */
#ifndef VSTEXT_TESTS_VSTEXT_RUN_H
#define VSTEXT_TESTS_VSTEXT_RUN_H

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vs_text::cli_test {

struct RunResult {
    int exitCode = -1;  // the exit status, or 128 + signal
    std::string out;    // standard output
    std::string err;    // standard error
    long peakKilobytes = 0;  // the most memory it had resident (KiB)
};

struct RunOptions {
    std::string input;       // standard input
    std::string workingDir;  // "" for the test's own
    // Environment changes: a value sets the variable, nullopt removes it.
    std::map<std::string, std::optional<std::string>> env;
};

// Runs the vstext under test with these arguments.
RunResult RunVstext(const std::vector<std::string> &args, const RunOptions &options = {});

// Runs a /bin/sh script, in which $VSTEXT is the vstext under test.
RunResult RunShell(const std::string &script, const RunOptions &options = {});

// A fresh folder under the system's temporary folder, removed with all its
// contents at the end of its scope.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return path_; }
    std::string operator/(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

void WriteFile(const std::string &path, const std::string &bytes);
std::string ReadFile(const std::string &path);
bool Exists(const std::string &path);  // without following a final symbolic link
// The entries of a folder, sorted.
std::vector<std::string> ListFolder(const std::string &path);
std::string FilterLibraryPath();

}  // namespace vs_text::cli_test

#endif
