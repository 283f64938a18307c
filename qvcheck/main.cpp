// SPDX-License-Identifier: GPL-3.0-or-later
// qvcheck: checks a build of the library, named on the command line,
// against the promises of qorvex.h with a table of black-box cases.
#include "compare.h"
#include "console.h"
#include "fuzz.h"
#include "options.h"
#include "promises.h"
#include "runner.h"
#include "text.h"

#include <algorithm>
#include <chrono>
#include <random>

using namespace qvcheck;

namespace {

std::vector<testcase> alltable(const settings &s)
{
    std::vector<testcase> all;
    addexports(all);
    addroundtrips(all);
    addmemorycases(all);
    addrefusals(all);
    addcancels(all);
    addfilecases(all);
    addfilesystemcases(all);
    addlinkcases(all);
    addprivilegecases(all);
    addeachreportcases(all);
    addstreamcases(all);
    addprocesscases(all);
    addnulls(all);
    addprogress(all);
    addpasswordcases(all);
    addkdfcases(all);
    addtextcases(all);
    addtemporarycases(all);
    addresourcecases(all);
    addthreadcases(all);
    addcadence(all);
    if (s.largemebibytes > 0)
        addlarge(all, s.largemebibytes);
    return all;
}

std::vector<testcase> table(const settings &s)
{
    std::vector<testcase> chosen;
    for (auto &c : alltable(s))
        if ((s.only.empty() || matchesany(s.only, c.id)) && !matchesany(s.skip, c.id))
            chosen.push_back(std::move(c));
    return chosen;
}

// The child that qvcheck starts to run one case where it cannot fork.
int runonecase(const settings &s)
{
    sys::becomechild();
    if (s.runcase == probecase) {
        sys::answer(answerprobe(s.library));
        return 0;
    }
    std::string error;
    const std::unique_ptr<library> lib = library::loadhere(s.library, error);
    if (!lib) {
        sys::answer(std::string("cannot load the library: ") + error + "\x1f\x1f");
        return 0;
    }
    if (!s.fuzzjob.empty())
        return answerfuzz(*lib, s);
    for (const testcase &c : alltable(s))
        if (c.id == s.runcase)
            return answercase(*lib, c, s.password, s.casefolder);
    sys::answer("no case " + s.runcase + "\x1f\x1f");
    return 0;
}

// A folder of this run's own, inside the one given or the system's temporary one.
std::filesystem::path scratchfolder(const settings &s)
{
    const std::filesystem::path inside = s.scratch ? *s.scratch : std::filesystem::temp_directory_path();
    std::random_device random;
    std::filesystem::path folder;
    // create_directory returns false when the name already exists, and then another number is
    // tried. The folder is therefore new, and removing it after the run takes nothing that was
    // there before. Other failures throw, which main turns into exit code 2.
    do
        folder = inside / ("qvcheck-" + std::to_string(random()));
    while (!std::filesystem::create_directory(folder));
    return folder;
}

// --compare: the table without the large case, whose size is the speed's there.
int comparebuilds(const settings &s)
{
    settings cases = s;
    cases.largemebibytes = 0;
    const std::vector<testcase> chosen = table(cases);
    if (chosen.empty()) {
        std::fprintf(stderr, "qvcheck: no case matches the options\n");
        return 2;
    }
    std::filesystem::path scratch;
    try {
        scratch = scratchfolder(s);
    } catch (const std::filesystem::filesystem_error &e) {
        std::fprintf(stderr, "qvcheck: no scratch folder: %s\n", e.what());
        return 2;
    }
    const int code = compare(s, chosen, scratch);
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
    return code;
}

} // namespace

int main(int argc, char **argv)
{
    const std::vector<std::string> arguments = sys::arguments(argc, argv);
    if (arguments.size() == 2 && arguments[0] == sys::holdlockoption)
        return sys::holdlock(pathfromutf8(arguments[1]));
    if (arguments.size() == 2 && arguments[0] == sys::openforwritingoption)
        return sys::openforwriting(pathfromutf8(arguments[1]));
    if (!arguments.empty() && arguments[0] == killedcalloption)
        return runkilledcall(arguments);

    std::string error;
    const std::optional<settings> s = parse(arguments, error);
    if (!s) {
        print(stderr, "qvcheck: %s\n%s", error.c_str(), wrapped(usage, textcolumns()).c_str());
        return 2;
    }
    if (s->help) {
        write(stdout, wrapped(usage, textcolumns()));
        return 0;
    }
    if (!s->runcase.empty() || !s->fuzzjob.empty())
        return runonecase(*s);
    // Every case, the large one included, checks promises of the table.
    settings whole = *s;
    whole.largemebibytes = std::max(whole.largemebibytes, 1u);
    const std::vector<testcase> every = alltable(whole);
    if (const std::vector<std::string> faults = untraced(every); !faults.empty()) {
        for (const std::string &fault : faults)
            print(stderr, "qvcheck: %s\n", fault.c_str());
        return 2;
    }
    if (s->promises) {
        printpromises(stdout, every, 80);
        return 0;
    }
    if (!s->comparetask.empty())
        return answercomparetask(*s);
    // From here on, every process that loads the library is a child.
    sys::becomeorchestrator();
    if (s->compareold && !s->list)
        return comparebuilds(*s);
    const std::vector<testcase> cases = table(*s);
    if (cases.empty()) {
        print(stderr, "qvcheck: no case matches the options\n");
        return 2;
    }
    if (s->list) {
        printlist(stdout, cases);
        return 0;
    }
    const std::string libraryname = reinterpret_cast<const char *>(s->library.u8string().c_str());
    const probe found = probelibrary(s->library, s->caseseconds, tablearguments(*s));
    if (!found.failure.empty()) {
        print(stderr, "qvcheck: %s\n%s", found.failure.c_str(),
              outputshown("what it wrote while loading", found.output).c_str());
        return 2;
    }
    const library &lib = *found.lib;

    std::string heading = "qvcheck " + libraryname + "\n";
    for (std::string_view name : entrypointnames())
        if (!lib.has(name))
            heading += "missing entry point: " + std::string(name) + "\n";
    heading += outputshown("what it wrote while loading", found.output);
    write(stdout, heading);

    runsettings how;
    how.password = s->password;
    how.showprogress = sys::outputisterminal();
    if (const size_t width = terminalcolumns(); width > 0)
        how.width = width;
    how.caseseconds = s->caseseconds;
    how.childarguments = tablearguments(*s);
    try {
        how.scratch = scratchfolder(*s);
    } catch (const std::filesystem::filesystem_error &e) {
        print(stderr, "qvcheck: no scratch folder: %s\n", e.what());
        return 2;
    }
    std::error_code ignored;
    if (fuzzes(*s)) {
        const int rc = runfuzz(lib, *s, how.scratch);
        std::filesystem::remove_all(how.scratch, ignored);
        return rc;
    }
    const std::vector<result> results = runall(lib, cases, how);
    std::filesystem::remove_all(how.scratch, ignored);

    printsummary(stdout, results, how.width);
    if (s->junit && !writejunit(*s->junit, libraryname, results)) {
        print(stderr, "qvcheck: cannot write %s\n",
              reinterpret_cast<const char *>(s->junit->u8string().c_str()));
        return 2;
    }
    // A skipped case is undecided, not failed; an unstable one is no pass.
    const bool nonefailed = std::none_of(results.begin(), results.end(),
                                         [](const result &r) { return r.failed() || r.wasunstable(); });
    return nonefailed ? 0 : 1;
}
