/*
 * vstext_run.cpp - spawning vstext with files for its standard streams.
 */
#include "vstext_run.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

// Runs a program as a child process with files as its standard streams, and hands back its exit
// code, output and peak memory. RunVstext and RunShell both go through RunProgram, which writes
// the input file, builds the environment, spawns, waits and only then reads the output files.
// Those files sit in a TempDir of the call's own, so they are gone once the result is returned.
extern char **environ;

namespace vs_text::cli_test {

namespace {

// Names in options.env are dropped from the inherited entries first, then those with a value are
// appended. A changed variable thus appears once, and one mapped to nullopt not at all.
std::vector<std::string> ChangedEnvironment(const RunOptions &options) {
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('='));
        if (options.env.count(name) == 0) env.push_back(entry);
    }
    for (const auto &[name, value] : options.env)
        if (value) env.push_back(name + "=" + *value);
    return env;
}

// The pointers reach into the strings given, so the vector must outlive them unchanged. The
// closing null ends the array for posix_spawn.
std::vector<char *> Pointers(std::vector<std::string> &strings) {
    std::vector<char *> pointers;
    for (std::string &s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Files instead of pipes let the child write output of whatever size without blocking while the
// parent only waits.
RunResult RunProgram(const char *program, std::vector<std::string> argv, const RunOptions &options) {
    TempDir streams;
    WriteFile(streams / "in", options.input);
    std::vector<std::string> env = ChangedEnvironment(options);
    std::vector<char *> argvp = Pointers(argv), envp = Pointers(env);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, (streams / "in").c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (streams / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, (streams / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // File actions run in the order added, so the stream files are opened before the folder
    // changes.
    if (!options.workingDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.workingDir.c_str());
    pid_t pid = 0;
    int rc = posix_spawn(&pid, program, &actions, nullptr, argvp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself, so rc is read here and not errno.
    if (rc != 0) throw std::runtime_error(std::string("cannot run ") + program + ": " + std::strerror(rc));
    int status = 0;
    struct rusage usage {};
    // wait4 reports the usage of this child, where getrusage would mix in earlier ones; a wait cut
    // short by a signal is repeated.
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    RunResult result;
    // A child killed by signal 9 gives 137, as a shell would report it.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.peakKilobytes = usage.ru_maxrss;
    result.out = ReadFile(streams / "out");
    result.err = ReadFile(streams / "err");
    return result;
}

}  // namespace

RunResult RunVstext(const std::vector<std::string> &args, const RunOptions &options) {
    std::vector<std::string> argv{VSTEXT_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(VSTEXT_BINARY, std::move(argv), options);
}

RunResult RunShell(const std::string &script, const RunOptions &options) {
    RunOptions withVstext = options;
    // Set on a copy, replacing a VSTEXT the caller may have given.
    withVstext.env["VSTEXT"] = VSTEXT_BINARY;
    return RunProgram("/bin/sh", {"/bin/sh", "-c", script}, withVstext);
}

TempDir::TempDir() {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/vstext-test-XXXXXX";
    // mkdtemp writes the chosen name over the X's in place, so pattern then holds the real path.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
}

TempDir::~TempDir() {
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void WriteFile(const std::string &path, const std::string &bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!f) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) throw std::runtime_error("cannot read " + path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

bool Exists(const std::string &path) {
    struct stat st {};
    // A dangling symbolic link counts as existing.
    return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> ListFolder(const std::string &path) {
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(path))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no set order, so sorting makes the lists comparable.
    std::sort(names.begin(), names.end());
    return names;
}

std::string FilterLibraryPath() { return VSTEXT_FILTER_LIBRARY; }

}  // namespace vs_text::cli_test
