// SPDX-License-Identifier: GPL-3.0-or-later
#include "options.h"
#include "compare.h"
#include "fuzz.h"
#include "platform.h"
#include "runner.h"
#include "text.h"

#include <algorithm>
#include <charconv>

namespace qvcheck {

// One line a paragraph or option: wrapped() fits it to the terminal.
const char *const usage =
    "usage: qvcheck [options] LIBRARY\n"
    "       qvcheck --compare OLD [options] NEW\n"
    "       qvcheck --fuzz SECONDS [--inputs N] [--seed N] [--jobs N] [--findings DIR] LIBRARY\n"
    "       qvcheck --inputs N [--seed N] [--jobs N] [--findings DIR] LIBRARY\n"
    "       qvcheck --replay FILE LIBRARY\n"
    "Checks the library file LIBRARY (libqorvex.so.1, qorvex.dll) against what qorvex.h promises. "
    "With --compare, NEW against the build OLD: each decodes what the other encoded, every case runs on "
    "both, and both are timed side by side.\n"
    "  --password TEXT   the password of the encoding cases\n"
    "  --scratch DIR     work in a new folder inside DIR (default: the system's temporary folder)\n"
    "  --only PATTERN    only the cases whose id holds PATTERN (* and ? are wildcards); may be given "
    "again\n"
    "  --skip PATTERN    leave out the cases whose id holds PATTERN; may be given again\n"
    "  --list            the ids and names of the cases, without running them\n"
    "  --promises        the promises of qorvex.h, each with the cases that check it or why none does\n"
    "  --case-seconds N  end a case that has not answered in N s (default 60)\n"
    "  --large MIB       add a file of MIB MiB through encode and decode, with time and throughput "
    "(with --compare: the largest size timed, default 256)\n"
    "  --runs N          --compare: timed runs of each build for every size, at least 5 (default 5)\n"
    "  --slower-than R   --compare: fail where NEW runs at less than R times OLD's speed (default 0.9, "
    "0 for never)\n"
    "  --junit FILE      write the results (with --fuzz, one case a decoder) as JUnit XML to FILE\n"
    "  --fuzz SECONDS    feed the decoders damaged encodings for SECONDS instead of the cases\n"
    "  --inputs N        the same for N inputs, after the library's own encodings, which are made first "
    "in full: one --seed gives the same inputs in the same order on any machine (with --fuzz, whichever "
    "ends first)\n"
    "  --seed N          the fuzzer's mutations of an earlier run again (default: a new seed)\n"
    "  --jobs N          the fuzzer's children at a time, each with a batch of inputs (default: one a "
    "core); the inputs and the verdicts are the same for any N\n"
    "  --findings DIR    where the fuzzer saves failing inputs (default: qvcheck-findings)\n"
    "  --replay FILE     one input that the fuzzer saved, through the same check\n"
    "  --help            this text\n"
    "Exit code: 0 when no case fails (a skipped case says why), 1 when one fails or is UNSTABLE, 2 for a "
    "usage error or a library that does not load, or crashes or hangs as it loads. "
    "With --compare, 1 when a case's outcome differs, a build cannot read the other's output, or NEW is "
    "slower than --slower-than allows.\n";

// Going through char8_t makes std::filesystem read the bytes as UTF-8 on every system. From a
// plain char string, Windows would take them in its own narrow code page.
std::filesystem::path pathfromutf8(std::string_view text)
{
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

namespace {

// Takes decimal digits and nothing else: from_chars skips no blanks and accepts no plus sign, and
// for an unsigned no minus either. An empty text or a number too large for an unsigned sets fault.
// The range is tested after number has been written, so 300 for --jobs returns false with 300
// already stored. A caller must therefore drop its settings on false, as parse does.
bool whole(const std::string &text, unsigned least, unsigned most, unsigned &number)
{
    const char *end = text.data() + text.size();
    const auto [stop, fault] = std::from_chars(text.data(), end, number);
    // "12x" parses as 12 but stops at the x, and the test of stop refuses it.
    return fault == std::errc() && stop == end && number >= least && number <= most;
}

// Takes a fraction or an exponent, such as 0.9 or 9e-1. from_chars also reads "nan" and "inf",
// which the comparisons turn away: nan compares false with everything, and inf is above most.
bool decimal(const std::string &text, double most, double &number)
{
    const char *end = text.data() + text.size();
    const auto [stop, fault] = std::from_chars(text.data(), end, number);
    return fault == std::errc() && stop == end && number >= 0 && number <= most;
}

} // namespace

std::vector<std::string> tablearguments(const settings &s)
{
    // Turned back to UTF-8 because parse reads it as UTF-8 in the child. It is passed even when it
    // is the default, so both sides have the same password without relying on that.
    std::vector<std::string> out{"--password", platform::utf16toutf8(s.password)};
    // 0 means that --large was not given. It must be left out then, since parse refuses a 0.
    if (s.largemebibytes > 0)
        out.insert(out.end(), {"--large", std::to_string(s.largemebibytes)});
    // The library goes last as the one argument without an option, in the UTF-8 that pathfromutf8
    // reads. push_back copies the bytes before the temporary u8string goes.
    out.push_back(reinterpret_cast<const char *>(s.library.u8string().c_str()));
    return out;
}

bool fuzzes(const settings &s)
{
    // Each of the three is an optional, so this asks whether it was given, not what it holds.
    return s.fuzzseconds || s.fuzzinputs || s.replay;
}

// Goes through the arguments once, from left to right, and stops at the first fault with error
// set. An option given twice keeps its last value, except --only and --skip, which add up. The
// settings filled in so far are thrown away on a fault, which is why the number checks may write
// straight into them.
std::optional<settings> parse(const std::vector<std::string> &arguments, std::string &error)
{
    settings s;
    bool havelibrary = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        std::string option = arguments[i];
        std::optional<std::string> value;
        // Splits at the first equals sign only, so --only=a=b is the option --only with the value
        // a=b. An argument that does not begin with two dashes is left whole, so a library path
        // may hold an equals sign.
        if (const auto equals = option.find('='); option.starts_with("--") && equals != std::string::npos) {
            // Copied out before the resize, which cuts this part off.
            value = option.substr(equals + 1);
            option.resize(equals);
        }
        // An option that takes a value has to stand here as well as in the chain below. The
        // branches read *value without asking, and this list is what makes sure that there is one.
        const bool valued =
            option == "--password" || option == "--scratch" || option == "--only" || option == "--skip" ||
            option == "--junit" || option == "--large" || option == "--case-seconds" ||
            option == "--compare" || option == "--runs" || option == "--slower-than" || option == "--fuzz" ||
            option == "--inputs" || option == "--seed" || option == "--jobs" || option == "--findings" ||
            option == "--replay" || option == fuzzseedsoption || option == fuzzbatchoption ||
            option == runcaseoption || option == casefolderoption || option == comparetaskoption;
        // The next argument is taken whatever it looks like: after --password, the text --list is
        // the password. Moving i on keeps it from being read again as an option. A value after an
        // equals sign counts even when empty, so --password= gives the empty password.
        if (valued && !value && i + 1 < arguments.size())
            value = arguments[++i];
        // Reached when the option is the last argument and has no equals sign.
        if (valued && !value) {
            error = option + " needs a value";
            return std::nullopt;
        }
        if (option == "--help" || option == "-h") {
            s.help = true;
        } else if (option == "--password") {
            s.password = utf8toutf16(*value);
        } else if (option == "--scratch") {
            s.scratch = pathfromutf8(*value);
            // With an error code, a path that cannot be looked up counts as no folder instead of
            // throwing.
            std::error_code ignored;
            if (!std::filesystem::is_directory(*s.scratch, ignored)) {
                error = "--scratch " + *value + ": no such folder";
                return std::nullopt;
            }
        } else if (option == "--only") {
            s.only.push_back(*value);
        } else if (option == "--skip") {
            s.skip.push_back(*value);
        } else if (option == "--junit") {
            s.junit = pathfromutf8(*value);
        } else if (option == "--large") {
            // 1u << 22 is 4194304 MiB, which is 4 TiB, the figure that the message spells out.
            if (!whole(*value, 1, 1u << 22, s.largemebibytes)) {
                error = "--large takes a whole number of MiB from 1 to 4194304, not " + *value;
                return std::nullopt;
            }
        } else if (option == "--case-seconds") {
            if (!whole(*value, 1, 86400, s.caseseconds)) {
                error = "--case-seconds takes a whole number of seconds from 1 to 86400, not " + *value;
                return std::nullopt;
            }
        } else if (option == "--compare") {
            s.compareold = pathfromutf8(*value);
        } else if (option == "--runs") {
            if (!whole(*value, 5, 1000, s.runs)) {
                error = "--runs takes a whole number from 5 to 1000, not " + *value;
                return std::nullopt;
            }
        } else if (option == "--slower-than") {
            if (!decimal(*value, 100, s.slowerthan)) {
                error = "--slower-than takes a number from 0 to 100, not " + *value;
                return std::nullopt;
            }
        } else if (option == comparetaskoption) {
            s.comparetask = *value;
        } else if (option == "--fuzz") {
            // whole writes to a plain unsigned, so the number goes through a local before it fills
            // the optional.
            unsigned seconds = 0;
            // 7 * 86400 is the 604800 of the message, one week.
            if (!whole(*value, 1, 7 * 86400, seconds)) {
                error = "--fuzz takes a whole number of seconds from 1 to 604800, not " + *value;
                return std::nullopt;
            }
            s.fuzzseconds = seconds;
        } else if (option == "--inputs") {
            unsigned inputs = 0;
            if (!whole(*value, 1, 1000000000, inputs)) {
                error = "--inputs takes a whole number of inputs from 1 to 1000000000, not " + *value;
                return std::nullopt;
            }
            s.fuzzinputs = inputs;
        } else if (option == "--seed") {
            // Parsed here and not by whole, which stops at an unsigned: a seed may be any 64-bit
            // number, 0 included. The optional tells a seed of 0 from none given.
            uint64_t seed = 0;
            const char *end = value->data() + value->size();
            const auto [stop, fault] = std::from_chars(value->data(), end, seed);
            if (fault != std::errc() || stop != end) {
                error = "--seed takes a whole number, not " + *value;
                return std::nullopt;
            }
            s.seed = seed;
        } else if (option == "--jobs") {
            // 0 is refused here because it already means one child a core, the state without the
            // option.
            if (!whole(*value, 1, 256, s.jobs)) {
                error = "--jobs takes a whole number from 1 to 256, not " + *value;
                return std::nullopt;
            }
        } else if (option == "--findings") {
            s.findings = pathfromutf8(*value);
        } else if (option == "--replay") {
            s.replay = pathfromutf8(*value);
        } else if (option == fuzzseedsoption || option == fuzzbatchoption) {
            // Both options name a folder, so the option's own text is kept to tell which of the
            // two jobs the child has.
            s.fuzzjob = option;
            s.fuzzfolder = pathfromutf8(*value);
        } else if (option == "--list") {
            s.list = true;
        } else if (option == "--promises") {
            s.promises = true;
        } else if (option == runcaseoption) {
            s.runcase = *value;
        } else if (option == casefolderoption) {
            s.casefolder = pathfromutf8(*value);
        } else if (option.starts_with("-") && option != "-") {
            // This must come after all the known options, since it takes whatever else begins with
            // a dash. A lone "-" passes on as a library name.
            error = "unknown option " + option;
            return std::nullopt;
        } else if (havelibrary) {
            // With --compare the old build is that option's value, so NEW is the only free
            // argument there too.
            error = "one library at a time, not also " + option;
            return std::nullopt;
        } else {
            s.library = pathfromutf8(option);
            havelibrary = true;
        }
    }
    // Tested after the loop because the library may stand anywhere among the options. The help,
    // the list and the promises can be printed without one.
    if (!havelibrary && !s.help && !s.list && !s.promises) {
        error = s.compareold ? "--compare OLD NEW: no new build named" : "no library named";
        return std::nullopt;
    }
    return s;
}

bool matches(std::string_view pattern, std::string_view name)
{
    // Anywhere in the name: as if the pattern began and ended with *.
    // Appended, not "*" + std::string(pattern): that inlines a
    // std::string::insert in which GCC 12 at -O3 reports a bogus -Wrestrict
    // overlap (GCC bugs 105329 and 105651).
    std::string full;
    // Room for the pattern and the two stars put around it. An empty pattern becomes "**", which
    // matches every name.
    full.reserve(pattern.size() + 2);
    full.append(1, '*').append(pattern).append(1, '*');
    // p and n are the places in the pattern and the name. star is the last star met, and resume is
    // where in the name the text after that star was last tried.
    size_t p = 0, n = 0, star = std::string::npos, resume = 0;
    while (n < name.size()) {
        // The star is tested before the plain comparison, so that a star in the name cannot use up
        // the pattern's star as an ordinary character. It matches nothing at first and grows only
        // when what follows fails.
        if (p < full.size() && full[p] == '*') {
            star = p++;
            resume = n;
        } else if (p < full.size() && (full[p] == '?' || full[p] == name[n])) {
            ++p;
            ++n;
        } else if (star != std::string::npos) {
            // Lets the last star take one more character and tries again behind it. For b?d in
            // "abxbcd" the first try starts at the b in place 1 and fails on the b in place 3.
            // resume moves on to 2 and then 3, where "bcd" matches. Going back to the last star is
            // enough, since a longer match for an earlier one could only leave less of the name
            // for the rest.
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    // The name is used up, so what is left of the pattern matches only if it is all stars.
    while (p < full.size() && full[p] == '*')
        ++p;
    return p == full.size();
}

bool matchesany(const std::vector<std::string> &patterns, std::string_view name)
{
    // No patterns give false. That suits --skip, but an empty --only means every case, so a caller
    // has to test for that itself.
    return std::any_of(patterns.begin(), patterns.end(),
                       [&](const std::string &p) { return matches(p, name); });
}

} // namespace qvcheck
