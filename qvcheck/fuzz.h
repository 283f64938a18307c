// SPDX-License-Identifier: GPL-3.0-or-later
// qvcheck --fuzz and --replay: a black-box mutation fuzzer of the three
// decoders. It starts from encodings that the library itself makes, changes
// them where the format can be seen from outside (behind the header's
// checksum too, sealing it again, where the build writes docs/format.md),
// and runs every input in a child process, a batch a child and several
// children at once, so that a crash or a hang is pinned to the input that
// caused it.
#pragma once

#include "library.h"
#include "options.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qvcheck {

struct fuzzsettings
{
    // The run ends at whichever of the two comes first; one at least is set.
    // The count leaves out the library's own encodings, made first in full.
    std::optional<unsigned> seconds;
    std::optional<uint64_t> inputs;
    uint64_t seed = 0;
    // Children that run a batch each at the same time.
    unsigned jobs = 1;
    std::filesystem::path scratch;
    // Where failing inputs are saved, made at the first one.
    std::filesystem::path findings;
    std::u16string password;
    unsigned caseseconds = 60;
    bool showprogress = false;
    // One JUnit case a decoder, for a CI.
    std::optional<std::filesystem::path> junit;
    // The library as the reproduction command names it.
    std::string libraryname;
    // What a child that qvcheck starts itself needs besides its folder.
    std::vector<std::string> childarguments;
};

// --fuzz or --replay as the command line asks, in the run's scratch folder.
int runfuzz(const library &lib, const settings &s, const std::filesystem::path &scratch);

// Exit code: 0 when no input failed, 1 when one did, 2 when the library
// could not make the encodings to start from.
int fuzz(const library &lib, const fuzzsettings &how);
// One saved input again, to the same check; the entry point it goes to
// begins its name. Exit code 0 when it passes, 1 when it fails.
int replay(const library &lib, const std::filesystem::path &input, const fuzzsettings &how);

// The child's side where it cannot fork: makes the encodings to start from
// (fuzzseedsoption), or runs the batch of inputs in the folder
// (fuzzbatchoption), and answers.
int answerfuzz(const library &lib, const settings &s);
constexpr const char *fuzzseedsoption = "--fuzz-seeds";
constexpr const char *fuzzbatchoption = "--fuzz-batch";

} // namespace qvcheck
