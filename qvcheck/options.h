// SPDX-License-Identifier: GPL-3.0-or-later
// The command line: the library to check and how.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvcheck {

struct settings
{
    std::filesystem::path library;
    std::u16string password = u"qvcheck 90725146";
    std::optional<std::filesystem::path> scratch;
    // --only and --skip, each as often as given: a case runs when any
    // --only pattern matches it (or none is given) and no --skip does.
    std::vector<std::string> only;
    std::vector<std::string> skip;
    std::optional<std::filesystem::path> junit;
    unsigned largemebibytes = 0;
    unsigned caseseconds = 60;
    bool list = false;
    bool promises = false;
    bool help = false;
    // --compare OLD: library is then the new build.
    std::optional<std::filesystem::path> compareold;
    unsigned runs = 5;
    double slowerthan = 0.9;
    // --fuzz SECONDS and --inputs N, either or both (whichever ends
    // first), or --replay FILE, with the seed of the mutations and the
    // folder of the failing inputs.
    std::optional<unsigned> fuzzseconds;
    std::optional<unsigned> fuzzinputs;
    std::optional<std::filesystem::path> replay;
    std::optional<uint64_t> seed;
    // --jobs N: the fuzzer's children at a time; 0 for one a core.
    unsigned jobs = 0;
    std::filesystem::path findings = "qvcheck-findings";
    // Set in the child that runs one case, or the fuzzer's work, on Windows.
    std::string fuzzjob;
    std::filesystem::path fuzzfolder;
    std::string runcase;
    std::filesystem::path casefolder;
    std::string comparetask;
};

// The options that make a child's table the same as its parent's.
std::vector<std::string> tablearguments(const settings &s);

// Whether the command line asks for the fuzzer rather than the cases.
bool fuzzes(const settings &s);

extern const char *const usage;

// Empty, with error set, when the command line is not one qvcheck takes.
std::optional<settings> parse(const std::vector<std::string> &arguments, std::string &error);

// A path given in UTF-8.
std::filesystem::path pathfromutf8(std::string_view text);

// Whether name holds a run that pattern matches: * stands for any
// characters, ? for one. Written out since the standard library has no
// wildcard match, and a regular expression would make every dot special.
bool matches(std::string_view pattern, std::string_view name);

// Whether any of patterns matches name.
bool matchesany(const std::vector<std::string> &patterns, std::string_view name);

} // namespace qvcheck
