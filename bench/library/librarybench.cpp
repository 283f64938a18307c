// SPDX-License-Identifier: GPL-3.0-or-later
// Encodes and decodes one file through the library and, in the same run,
// copies it with cp and encrypts it with openssl enc and age, and prints
// each one's throughput and its speed relative to cp. Not a test: run by
// hand, e.g.
//
//   librarybench [--size MiB] [--runs N] [--dir folder] [--threads N]
//
// Defaults: 1024 MiB, 5 runs (at least 5: each tool's figure is the median
// of its runs, with their spread), a new folder in the given one or in
// $TMPDIR or /tmp, the library once with its default thread count and once
// with 2 threads.
// The file lives on the folder's file system; every tool starts with its
// input in the page cache, nothing dirty waiting to be written, and the
// output of the tool before it written back and removed. The tools take
// turns, in the listed order and then the other way round.
#include "median.h"
#include "qorvex.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace {

namespace fs = std::filesystem;
using clock = std::chrono::steady_clock;

[[noreturn]] void fail(const std::string &why)
{
    std::fprintf(stderr, "librarybench: %s\n", why.c_str());
    std::exit(1);
}

bool run(const std::vector<std::string> &command)
{
    std::vector<char *> argv;
    for (const auto &word : command)
        argv.push_back(const_cast<char *>(word.c_str()));
    argv.push_back(nullptr);
    pid_t child;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string output(const std::string &command)
{
    std::string text;
    if (FILE *pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe))
            text += buffer;
        pclose(pipe);
    }
    return text;
}

// Incompressible enough for tools that do not compress anyway, and fast.
void makeinput(const fs::path &path, uint64_t size)
{
    std::ofstream file(path, std::ios::binary);
    std::vector<uint64_t> block(1 << 17);
    uint64_t state = 0x243F6A8885A308D3ull;
    for (uint64_t written = 0; written < size;) {
        for (auto &word : block) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            word = state;
        }
        const uint64_t n = std::min<uint64_t>(size - written, block.size() * sizeof(uint64_t));
        file.write(reinterpret_cast<const char *>(block.data()), static_cast<std::streamsize>(n));
        written += n;
    }
    if (!file)
        fail("cannot write " + path.string());
}

// The share of a file's pages in the page cache (mincore), 0 to 1.
double cached(const fs::path &path, uint64_t size)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    void *map = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    close(fd);
    if (map == MAP_FAILED)
        return 0;
    const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> resident((size + page - 1) / page);
    uint64_t in = 0;
    if (mincore(map, size, resident.data()) == 0)
        for (const unsigned char r : resident)
            in += r & 1;
    munmap(map, size);
    return static_cast<double>(in) / static_cast<double>(resident.size());
}

// The same start for every tool: memory just touched, nothing dirty, and
// the input cached. On a virtual machine that hands freed memory back to
// its host, the first touch of a page faults in the host, and whichever
// tool came first after a pause would pay for it. The input is read last:
// read before the touch, a file that was only written and read once (the
// encoded file, a decode's input) is the first the kernel evicts to make
// room for it, and the decode that follows reads it from the disk. Returns
// the share of the input that is cached when the tool starts.
double settle(const fs::path &input, uint64_t size)
{
    const size_t touch = std::min<uint64_t>(uint64_t(3) << 30, 2 * size + (uint64_t(512) << 20));
    void *memory = mmap(nullptr, touch, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory != MAP_FAILED) {
        std::memset(memory, 1, touch);
        munmap(memory, touch);
    }
    run({"sync"});
    std::ifstream file(input, std::ios::binary);
    std::vector<char> buffer(1 << 20);
    while (file.read(buffer.data(), static_cast<std::streamsize>(buffer.size())))
        ;
    return cached(input, size);
}

void noprogress(uint64_t, uint64_t, qv_bool *cancel)
{
    *cancel = 0;
}

struct tool
{
    std::string name;
    std::function<bool()> work;
    std::vector<double> seconds = {};
    // The least share of its input that was cached at a start.
    double leastcached = 1;

    double median() const { return ::median(seconds); }
};

} // namespace

int main(int argc, char **argv)
{
    uint64_t mib = 1024;
    int runs = 5;
    unsigned fewthreads = 2;
    fs::path dir;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--size")
            mib = std::strtoull(argv[i + 1], nullptr, 10);
        else if (option == "--runs")
            runs = std::max(5, std::atoi(argv[i + 1]));
        else if (option == "--dir")
            dir = argv[i + 1];
        else if (option == "--threads")
            fewthreads = static_cast<unsigned>(std::max(1, std::atoi(argv[i + 1])));
        else
            fail("unknown option " + option);
    }
    // A folder of its own, which it removes at the end, inside the one
    // given: never the given one, which may hold anything.
    std::string pattern = ((dir.empty() ? fs::temp_directory_path() : dir) / "librarybenchXXXXXX").string();
    if (!mkdtemp(pattern.data()))
        fail("cannot make a folder in " + pattern);
    dir = pattern;
    const uint64_t size = mib << 20;
    const fs::path input = dir / "input", output1 = dir / "output", encoded = dir / "encoded";
    makeinput(input, size);

    // age's passphrase mode needs a terminal: a recipient key instead.
    const fs::path key = dir / "age.key";
    output("age-keygen -o " + key.string() + " 2>&1");
    if (!fs::exists(key))
        fail("age-keygen failed");
    std::string recipient = output("age-keygen -y " + key.string());
    recipient.erase(recipient.find_last_not_of("\r\n") + 1);

    const std::u16string in16 = input.u16string(), out16 = output1.u16string(), enc16 = encoded.u16string();
    const auto library = [&](bool encode, unsigned threads) {
        if (threads)
            setenv("QORVEX_THREADS", std::to_string(threads).c_str(), 1);
        else
            unsetenv("QORVEX_THREADS");
        return encode ? encodefile_qv(in16.c_str(), out16.c_str(), u"benchmark", noprogress) == QV_SUCCESS
                      : decodefile_qv(enc16.c_str(), out16.c_str(), u"benchmark", noprogress) == QV_SUCCESS;
    };
    // The decodes' input, made once and kept: every tool writes the one
    // output file, and only that.
    if (encodefile_qv(in16.c_str(), enc16.c_str(), u"benchmark", nullptr) != QV_SUCCESS)
        fail("cannot encode " + input.string());
    const unsigned cores = std::thread::hardware_concurrency();
    const std::string all = " (all " + std::to_string(cores) + " cores)";
    const std::string few = " (QORVEX_THREADS=" + std::to_string(fewthreads) + ")";

    std::vector<tool> tools = {
        {"cp",
         [&] {
             return run({"cp", input.string(), output1.string()});
         }},
        {"cp, then sync of the copy",
         [&] {
             return run({"cp", input.string(), output1.string()}) && run({"sync", output1.string()});
         }},
        {"qorvex encode" + all, [&] { return library(true, 0); }},
        {"qorvex decode" + all, [&] { return library(false, 0); }},
        {"qorvex encode" + few, [&] { return library(true, fewthreads); }},
        {"qorvex decode" + few, [&] { return library(false, fewthreads); }},
        {"openssl enc -aes-256-ctr -pbkdf2",
         [&] {
             return run({"openssl", "enc", "-aes-256-ctr", "-pbkdf2", "-pass", "pass:benchmark", "-in",
                         input.string(), "-out", output1.string()});
         }},
        {"age -r (X25519)",
         [&] {
             return run({"age", "-r", recipient, "-o", output1.string(), input.string()});
         }},
    };

    for (int r = 0; r < runs; ++r) {
        // In the listed order, then the other way round, so that what one
        // tool leaves falls on every other alike.
        for (size_t turn = 0; turn < tools.size(); ++turn) {
            tool &t = tools[r % 2 ? tools.size() - 1 - turn : turn];
            t.leastcached = std::min(
                t.leastcached, settle(t.name.find("decode") != std::string::npos ? encoded : input, size));
            const auto start = clock::now();
            if (!t.work())
                fail(t.name + " failed");
            t.seconds.push_back(std::chrono::duration<double>(clock::now() - start).count());
            if (t.name.find("decode") != std::string::npos && r == 0 &&
                !run({"cmp", "-s", input.string(), output1.string()}))
                fail("the decoded file differs from the input");
            // Every tool writes a new file, and each starts after the same
            // removal: of the output before it, on the device by then, so
            // that its settling sync waits for the freeing of those blocks
            // (and, where the file system is mounted with discard, for
            // their discard), whichever tool wrote them.
            run({"sync", output1.string()});
            fs::remove(output1);
        }
    }

    std::printf("librarybench: %llu MiB in %s, medians of %d runs, %u cores\n",
                static_cast<unsigned long long>(mib), dir.c_str(), runs, cores);
    std::printf("%-40s %9s %17s %9s %11s %8s\n", "", "seconds", "spread (min-max)", "MB/s", "speed / cp",
                "cached");
    const double cp = tools.front().median();
    for (const auto &t : tools) {
        const auto [low, high] = std::minmax_element(t.seconds.begin(), t.seconds.end());
        std::printf("%-40s %9.3f %8.3f-%-8.3f %9.0f %10.2fx %7.1f%%\n", t.name.c_str(), t.median(), *low,
                    *high, double(size) / 1e6 / t.median(), cp / t.median(), t.leastcached * 100);
    }
    std::printf(
        "cached: the least share of the input in the page cache at a start\n\nevery run, in seconds:\n");
    for (const auto &t : tools) {
        std::printf("%-40s", t.name.c_str());
        for (const double seconds : t.seconds)
            std::printf(" %7.3f", seconds);
        std::printf("\n");
    }

    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return 0;
}
