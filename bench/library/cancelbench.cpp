// SPDX-License-Identifier: GPL-3.0-or-later
// How soon encodefile_qv and decodefile_qv return once the progress callback
// has answered a late cancel, for one or more builds of the library side by
// side in one run. Not a test: run by hand, e.g.
//
//   cancelbench [--sizes 1,4,16] [--rounds N] [--dir folder] [--late 0.9]
//               [--library file]...
//
// Defaults: 1, 4 and 16 GiB, 5 rounds, a new folder in $TMPDIR or /tmp,
// the cancel at the first report past 90 % of the input, and the library
// of this build. Each --library adds a build (e.g. one of another branch);
// the builds take turns, in alternating order, on the same files. For each
// size and direction it prints the median and the worst time from the
// callback's answer to the call's return, and the median time until the
// process has no more threads than before the call: the part-written
// output's blocks are free by then, whether the call freed them before it
// returned or left that to a thread of its own. Input and outputs of one size at a time live in the
// folder; make sure it has room for twice the largest size.
#include "median.h"
#include "qorvex.h"

#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using clock = std::chrono::steady_clock;
using filecall = int32_t (*)(const char16_t *, const char16_t *, const char16_t *, qv_progress);

[[noreturn]] void fail(const std::string &why)
{
    std::fprintf(stderr, "cancelbench: %s\n", why.c_str());
    std::exit(1);
}

struct library
{
    std::string path;
    filecall encode = nullptr;
    filecall decode = nullptr;
};

library load(const std::string &path)
{
    // RTLD_LOCAL and a path each: two builds of one soname live side by side.
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        fail(dlerror());
    library lib{path, reinterpret_cast<filecall>(dlsym(handle, "encodefile_qv")),
                reinterpret_cast<filecall>(dlsym(handle, "decodefile_qv"))};
    if (!lib.encode || !lib.decode)
        fail(path + " lacks encodefile_qv or decodefile_qv");
    return lib;
}

// The same random mebibyte again and again: the library does not compress.
void makeinput(const fs::path &path, uint64_t size)
{
    std::vector<uint64_t> block(1 << 17);
    std::mt19937_64 random(7);
    for (auto &word : block)
        word = random();
    FILE *file = std::fopen(path.c_str(), "wb");
    if (!file)
        fail("cannot write " + path.string());
    for (uint64_t written = 0; written < size; written += 1 << 20)
        if (std::fwrite(block.data(), 1, 1 << 20, file) != 1 << 20)
            fail("cannot write " + path.string());
    if (std::fclose(file) != 0)
        fail("cannot write " + path.string());
}

int threads()
{
    int count = 0;
    if (DIR *dir = opendir("/proc/self/task")) {
        while (readdir(dir))
            ++count;
        closedir(dir);
    }
    return count;
}

double s_late = 0.9;
clock::time_point s_answered;

void cancellate(uint64_t done, uint64_t total, qv_bool *cancel)
{
    *cancel = done >= s_late * static_cast<double>(total);
    if (*cancel && s_answered == clock::time_point{})
        s_answered = clock::now();
}

double milliseconds(clock::duration span)
{
    return std::chrono::duration<double, std::milli>(span).count();
}

struct figures
{
    std::vector<double> toreturn, tofree;
};

// One cancelled call: the answer to the return, and to the blocks' release.
void cancelonce(filecall call, const fs::path &from, const fs::path &to, figures &into)
{
    ::sync();
    const int before = threads();
    s_answered = {};
    const int32_t code = call(from.u16string().c_str(), to.u16string().c_str(), u"benchmark", cancellate);
    const auto returned = clock::now();
    if (code != QV_CANCELLED || s_answered == clock::time_point{})
        fail("a call ended with " + std::to_string(code) + " instead of a cancel");
    while (threads() > before)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    const auto freed = clock::now();
    if (fs::exists(to))
        fail("a cancelled call left " + to.string());
    into.toreturn.push_back(milliseconds(returned - s_answered));
    into.tofree.push_back(milliseconds(freed - s_answered));
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<uint64_t> sizes = {1, 4, 16};
    int rounds = 5;
    fs::path dir;
    std::vector<library> builds;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i], value = argv[i + 1];
        if (option == "--sizes") {
            sizes.clear();
            std::istringstream list(value);
            for (std::string gib; std::getline(list, gib, ',');)
                sizes.push_back(std::strtoull(gib.c_str(), nullptr, 10));
        } else if (option == "--rounds") {
            rounds = std::max(1, std::atoi(value.c_str()));
        } else if (option == "--dir") {
            dir = value;
        } else if (option == "--late") {
            s_late = std::clamp(std::atof(value.c_str()), 0.0, 1.0);
        } else if (option == "--library") {
            builds.push_back(load(value));
        } else {
            fail("unknown option " + option);
        }
    }
    if (builds.empty())
        builds.push_back(load(QORVEX_BUILT));
    std::string pattern = ((dir.empty() ? fs::temp_directory_path() : dir) / "cancelbenchXXXXXX").string();
    if (!mkdtemp(pattern.data()))
        fail("cannot make a folder in " + pattern);
    dir = pattern;
    const fs::path input = dir / "input", encoded = dir / "encoded", output = dir / "output";

    std::printf("cancelbench: %s, cancel at %.0f %%, %d rounds, %u cores\n", dir.c_str(), s_late * 100,
                rounds, std::thread::hardware_concurrency());
    for (size_t b = 0; b < builds.size(); ++b)
        std::printf("build %zu: %s\n", b + 1, builds[b].path.c_str());
    std::printf("%5s %-7s %5s %14s %12s %14s\n", "GiB", "", "build", "answer-return", "worst",
                "answer-freed");
    for (const uint64_t gib : sizes) {
        const uint64_t size = gib << 30;
        makeinput(input, size);
        for (const bool encoding : {true, false}) {
            if (!encoding) {
                // The encoded file from the first build; then only it and
                // the output are in the folder.
                if (builds.front().encode(input.u16string().c_str(), encoded.u16string().c_str(),
                                          u"benchmark", nullptr) != QV_SUCCESS)
                    fail("cannot encode " + input.string());
                fs::remove(input);
            }
            std::vector<figures> results(builds.size());
            for (int round = 0; round < rounds; ++round)
                for (size_t turn = 0; turn < builds.size(); ++turn) {
                    const size_t b = round % 2 ? builds.size() - 1 - turn : turn;
                    const library &lib = builds[b];
                    cancelonce(encoding ? lib.encode : lib.decode, encoding ? input : encoded, output,
                               results[b]);
                }
            for (size_t b = 0; b < builds.size(); ++b) {
                const figures &f = results[b];
                std::printf("%5llu %-7s %5zu %11.1f ms %9.1f ms %11.1f ms\n",
                            static_cast<unsigned long long>(gib), encoding ? "encode" : "decode", b + 1,
                            median(f.toreturn), *std::max_element(f.toreturn.begin(), f.toreturn.end()),
                            median(f.tofree));
            }
            std::fflush(stdout);
        }
        fs::remove(encoded);
    }
    fs::remove_all(dir);
    return 0;
}
