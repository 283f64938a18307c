// SPDX-License-Identifier: GPL-3.0-or-later
// The fixed cost of a call against the key derivation's own hashing time,
// and how soon a cancel ends the largest derivation a header may ask for,
// for two builds of the library side by side in one run. Not a test: run by
// hand, e.g.
//
//   kdfbench [--before OLD/libqorvex.so.1] [--runs N] [--dir folder]
//
// The current build is the libqorvex beside the benchmark's own build;
// --before adds an earlier one, loaded beside it. Each measure interleaves
// the builds (ABAB...) and prints medians with their spread. QORVEX_THREADS
// sets the threads of both, as for any call. An earlier build, e.g. the
// last one with libgcrypt's Argon2id:
//
//   mkdir /tmp/before && git archive 8a7ebdb | tar -x -C /tmp/before
//   cmake -S /tmp/before -B /tmp/before/build -G Ninja
//         -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESTBENCH_CONSOLE=OFF
//   cmake --build /tmp/before/build --target qorvex
//   kdfbench --before /tmp/before/build/qorvex/libqorvex.so.1
#include "argon2.h"
#include "bytestream.h"
#include "crypto.h"
#include "kdf.h"
#include "largememory.h"
#include "median.h"
#include "progress.h"
#include "qorvex.h"
#include "qorvexentrypoints.h"
#include "workerpool.h"

#include <dlfcn.h>
#include <gcrypt.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using clock = std::chrono::steady_clock;

[[noreturn]] void fail(const std::string &why)
{
    std::fprintf(stderr, "kdfbench: %s\n", why.c_str());
    std::exit(1);
}

double since(clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(clock::now() - start).count();
}

// The process's processor time, every thread's, user and system: the work
// a call does, whatever else loads the machine.
double cputime()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval &t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The processor time of the last timed piece.
double s_cpu = 0;

struct spread
{
    double median, low, high;
};

spread summary(const std::vector<double> &values)
{
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return {median(values), *low, *high};
}

// One build's entry points, from the list.
struct build
{
    std::string name;
    void *handle = nullptr;
#define QORVEX_MEMBER(function, ...) decltype(&::function) function = nullptr;
    QORVEX_ENTRYPOINTS(QORVEX_MEMBER)
#undef QORVEX_MEMBER

    build(std::string label, const std::string &path) : name(std::move(label))
    {
        handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            fail(dlerror());
#define QORVEX_LOAD(function, ...)                                                                           \
    function = reinterpret_cast<decltype(function)>(dlsym(handle, #function));                               \
    if (!function)                                                                                           \
        fail(path + " has no " #function);
        QORVEX_ENTRYPOINTS(QORVEX_LOAD)
#undef QORVEX_LOAD
    }
};

// The library of the build tree this benchmark belongs to.
std::string besidethis()
{
    const fs::path tree = fs::canonical("/proc/self/exe").parent_path().parent_path().parent_path();
    return (tree / "qorvex" / "libqorvex.so.1").string();
}

using bytesstream = qv::bytestream<std::vector<uint8_t>>;

const char16_t *password = u"benchmark";

// The lanes alone: the library's own Argon2id on memory that is mapped and
// faulted in already, so that only the hashing is timed.
double hashingtime(const qv::kdfparams &params, qv::workerpool &pool, qv::largememory &memory)
{
    const qv::argon2::geometry shape(params);
    qv::argon2::instance work(shape, static_cast<qv::argon2::block *>(memory.data()));
    const uint8_t salt[32] = {};
    work.prehash(reinterpret_cast<const uint8_t *>("x"), 1, salt, sizeof salt, nullptr, 0);
    std::atomic<bool> stop = false;
    const double cpu = cputime();
    const auto start = clock::now();
    for (uint32_t pass = 0; pass < shape.passes; ++pass)
        for (uint32_t slice = 0; slice < qv::argon2::slices; ++slice) {
            qv::taskgroup lanes(pool);
            for (uint32_t lane = 0; lane < shape.lanes; ++lane)
                lanes.run([&, pass, slice, lane] { work.fill(pass, slice, lane, stop); });
            lanes.wait();
        }
    const double wall = since(start);
    s_cpu = cputime() - cpu;
    return wall;
}

// libgcrypt's Argon2id, as the library called it before it had its own.
double libgcrypttime(const qv::kdfparams &params, qv::workerpool &pool)
{
    const unsigned long settings[4] = {qv::kdflength, params.passes, params.memorykib, params.lanes};
    const auto start = clock::now();
    gcry_kdf_hd_t handle = nullptr;
    if (gcry_kdf_open(&handle, GCRY_KDF_ARGON2, GCRY_KDF_ARGON2ID, settings, 4, "Px", 2, "salt----salt----",
                      16, nullptr, 0, "qorvex file", 11))
        fail("gcry_kdf_open");
    qv::taskgroup lanes(pool);
    const gcry_kdf_thread_ops_t ops{&lanes,
                                    [](void *group, gcry_kdf_job_fn_t job, void *argument) {
                                        static_cast<qv::taskgroup *>(group)->run([=] { job(argument); });
                                        return 0;
                                    },
                                    [](void *group) {
                                        static_cast<qv::taskgroup *>(group)->wait();
                                        return 0;
                                    }};
    uint8_t key[qv::kdflength];
    if (gcry_kdf_compute(handle, &ops) || gcry_kdf_final(handle, sizeof key, key))
        fail("gcry_kdf_compute");
    gcry_kdf_close(handle);
    return since(start);
}

double thelibrarys(const qv::kdfparams &params, qv::workerpool &pool)
{
    qv::secret passwordbytes(1), key;
    passwordbytes.data()[0] = 'x';
    qv::progress none(nullptr, 0);
    const uint8_t salt[32] = {};
    const auto start = clock::now();
    if (qv::argon2id(passwordbytes, salt, sizeof salt, "qorvex file", params, pool, none, key) != QV_SUCCESS)
        fail("argon2id");
    return since(start);
}

// One call of a build, timed.
using call = std::function<double(const build &)>;

double timed(const std::function<int32_t()> &body)
{
    const double cpu = cputime();
    const auto start = clock::now();
    if (body() != QV_SUCCESS)
        fail("a call failed");
    const double wall = since(start);
    s_cpu = cputime() - cpu;
    return wall;
}

// Encode and decode calls of 0 and 1 bytes; what they decode, maker
// encoded.
std::vector<std::pair<std::string, call>> calls(const fs::path &dir, const build &maker)
{
    std::vector<std::pair<std::string, call>> table;
    for (int size : {0, 1}) {
        const std::string bytes = " " + std::to_string(size) + " B";
        const fs::path source = dir / ("source" + std::to_string(size));
        const fs::path encoded = dir / ("encoded" + std::to_string(size));
        std::ofstream(source, std::ios::binary).write("x", size);
        const std::u16string from = source.u16string(), to = (dir / "destination").u16string(),
                             sealed = encoded.u16string();
        if (maker.encodefile_qv(from.c_str(), sealed.c_str(), password, nullptr) != QV_SUCCESS)
            fail("encodefile_qv");
        const std::vector<uint8_t> plain(size_t(size), 'x');
        bytesstream plainin(plain), encodedout;
        qv_stream *inp = &plainin, *outp = &encodedout;
        if (maker.encodeStream_qv(&inp, &outp, password, nullptr) != QV_SUCCESS)
            fail("encodeStream_qv");
        const std::vector<uint8_t> stream = encodedout.bytes;

        table.emplace_back("encode file," + bytes, [=](const build &b) {
            return timed([&] { return b.encodefile_qv(from.c_str(), to.c_str(), password, nullptr); });
        });
        table.emplace_back("decode file," + bytes, [=](const build &b) {
            return timed([&] { return b.decodefile_qv(sealed.c_str(), to.c_str(), password, nullptr); });
        });
        table.emplace_back("encode stream," + bytes, [=](const build &b) {
            bytesstream in(plain), out;
            qv_stream *i = &in, *o = &out;
            return timed([&] { return b.encodeStream_qv(&i, &o, password, nullptr); });
        });
        table.emplace_back("decode stream," + bytes, [=](const build &b) {
            bytesstream in(stream), out;
            qv_stream *i = &in, *o = &out;
            return timed([&] { return b.decodeStream_qv(&i, &o, password, nullptr); });
        });
    }
    table.emplace_back("encode memory, 1 B", [](const build &b) {
        uint8_t in[2] = {'x'}, out[2] = {};
        return timed([&] { return b.encodeMemory_qv(in, out, 1, password, nullptr); });
    });
    table.emplace_back("decode memory, 1 B", [](const build &b) {
        uint8_t in[2] = {'x'}, out[2] = {};
        return timed([&] { return b.decodeMemory_qv(in, out, 1, password, nullptr); });
    });
    return table;
}

// The header of an encoding, set to the largest derivation that a decoder
// accepts, with its unkeyed checksum made to fit.
std::vector<uint8_t> costliest(const build &b)
{
    bytesstream in, out;
    qv_stream *inp = &in, *outp = &out;
    if (b.encodeStream_qv(&inp, &outp, password, nullptr) != QV_SUCCESS)
        fail("encodeStream_qv");
    const uint32_t fields[3] = {qv::maximummemorykib, qv::maximumpasses, qv::maximumlanes};
    for (int f = 0; f < 3; ++f)
        for (int i = 0; i < 4; ++i)
            out.bytes[102 + 4 * f + i] = uint8_t(fields[f] >> (8 * i));
    gcry_md_hash_buffer(GCRY_MD_SHA256, out.bytes.data() + 314, out.bytes.data(), 314);
    return out.bytes;
}

// One stream decode of the costliest header, with a click delay into the
// call (none: never): how long the call took, the longest time without a
// report (from the start, between two, to the return), and the times from the click and from the report that
// answered it to the return. A build that reads no answer during the derivation returns only at its end, and
// answers no report.
clock::time_point s_click;
clock::time_point s_answered;
clock::time_point s_lastreport;
double s_longestgap;

struct derivationrun
{
    double total;
    double longestgap;
    double click;
    double answer;
};

derivationrun costliestcall(const build &b, const std::vector<uint8_t> &header, double delay)
{
    bytesstream in(header), out;
    qv_stream *inp = &in, *outp = &out;
    const auto start = clock::now();
    s_click = delay > 0 ? start + std::chrono::microseconds(int64_t(delay * 1000)) : clock::time_point::max();
    s_answered = {};
    s_lastreport = start;
    s_longestgap = 0;
    const qv_progress callback = [](uint64_t, uint64_t, qv_bool *cancel) {
        const auto now = clock::now();
        s_longestgap =
            std::max(s_longestgap, std::chrono::duration<double, std::milli>(now - s_lastreport).count());
        s_lastreport = now;
        if (now >= s_click) {
            *cancel = 1;
            s_answered = now;
        }
    };
    const int32_t rc = b.decodeStream_qv(&inp, &outp, u"wrong", callback);
    const auto end = clock::now();
    s_longestgap =
        std::max(s_longestgap, std::chrono::duration<double, std::milli>(end - s_lastreport).count());
    if (rc != QV_CANCELLED && rc != QV_INVALID_PASSWORD)
        fail("decodeStream_qv gave " + std::to_string(rc));
    const auto ms = [](clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    // Negative: the call had ended before the click.
    const double click = delay > 0 ? ms(end - s_click) : 0;
    return {ms(end - start), s_longestgap, click, rc == QV_CANCELLED ? ms(end - s_answered) : click};
}

// Each build's median and range, and against a time when one is given.
void printrow(const std::string &what, const std::vector<std::vector<double>> &times,
              const std::vector<build> &builds, double against)
{
    std::printf("%-24s", what.c_str());
    if (against > 0)
        std::printf("  %7.1f ms", against);
    else
        std::printf("  %10s", "");
    for (size_t i = 0; i < builds.size(); ++i) {
        const spread s = summary(times[i]);
        std::printf("  %8.1f ms (%6.1f-%6.1f)", s.median, s.low, s.high);
        if (against > 0)
            std::printf(" %5.2fx", s.median / against);
        else
            std::printf("       ");
    }
    if (builds.size() == 2)
        std::printf("  after/before %.2f", summary(times[0]).median / summary(times[1]).median);
    std::printf("\n");
}

} // namespace

int main(int argc, char **argv)
{
    std::string before;
    int runs = 11;
    fs::path dir;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--before" && i + 1 < argc)
            before = argv[++i];
        else if (arg == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--dir" && i + 1 < argc)
            dir = argv[++i];
        else
            fail("usage: kdfbench [--before LIBRARY] [--runs N] [--dir folder]");
    }
    if (!qv::crypto::ready())
        fail("libgcrypt");
    std::vector<build> builds;
    builds.emplace_back("after", besidethis());
    if (!before.empty())
        builds.emplace_back("before", before);
    const bool made = dir.empty();
    if (made) {
        dir = fs::temp_directory_path() / ("kdfbench" + std::to_string(getpid()));
        fs::create_directories(dir);
    }

    // The derivation of the library's own cost, three ways.
    qv::workerpool pool(qv::workercount());
    const qv::argon2::geometry production(qv::productionkdf);
    qv::largememory resident(production.blocks * qv::argon2::blockbytes);
    std::memset(resident.data(), 0, production.blocks * qv::argon2::blockbytes);
    std::vector<double> hashing, library, gcrypt;
    for (int r = 0; r < runs; ++r) {
        hashing.push_back(hashingtime(qv::productionkdf, pool, resident));
        library.push_back(thelibrarys(qv::productionkdf, pool));
        gcrypt.push_back(libgcrypttime(qv::productionkdf, pool));
    }
    const double hash = summary(hashing).median;
    std::printf("Argon2id, 64 MiB, 2 passes, 4 lanes, %u threads, %d runs: median (range), against the "
                "hashing alone\n",
                pool.size(), runs);
    const auto row = [&](const char *what, const std::vector<double> &t) {
        const spread s = summary(t);
        std::printf("  %-34s %7.1f ms (%5.1f-%5.1f) %5.2fx\n", what, s.median, s.low, s.high,
                    s.median / hash);
    };
    row("hashing alone (memory resident)", hashing);
    row("the library's derivation", library);
    row("libgcrypt's, as called before", gcrypt);

    // Each row's hashing alone is timed between its calls, so that a load
    // that changes during the run weighs on both. One call of each kind and
    // build first, untimed: a build's first call also starts libgcrypt.
    std::printf("\nWhole calls, builds interleaved with the hashing alone: median (range) and against "
                "the row's hashing alone\n");
    std::printf("%-24s  %-10s", "", "hashing");
    for (const auto &b : builds)
        std::printf("  %-38s", b.name.c_str());
    std::printf("\n");
    const auto table = calls(dir, builds[0]);
    for (const auto &[what, run] : table)
        for (const auto &b : builds)
            run(b);
    std::vector<std::pair<std::vector<std::vector<double>>, double>> processor;
    for (const auto &[what, run] : table) {
        std::vector<std::vector<double>> times(builds.size()), cpu(builds.size());
        std::vector<double> alone, alonecpu;
        for (int r = 0; r < runs; ++r) {
            alone.push_back(hashingtime(qv::productionkdf, pool, resident));
            alonecpu.push_back(s_cpu);
            for (size_t i = 0; i < builds.size(); ++i) {
                times[i].push_back(run(builds[i]));
                cpu[i].push_back(s_cpu);
            }
        }
        printrow(what, times, builds, summary(alone).median);
        processor.emplace_back(cpu, summary(alonecpu).median);
    }
    std::printf("\nThe same calls' processor time, all threads, user and system\n");
    for (size_t row = 0; row < table.size(); ++row)
        printrow(table[row].first, processor[row].first, builds, processor[row].second);

    // The costliest derivation whole, then cancelled early and late: at
    // three and at seven tenths of the current build's whole call.
    std::printf(
        "\nA stream decode whose header asks for 256 MiB, 4 passes, 16 lanes, with a wrong password:\n"
        "median (range)\n");
    const auto header = costliest(builds[0]);
    std::vector<std::vector<double>> totals(builds.size()), gaps(builds.size());
    for (int r = 0; r < runs; ++r)
        for (size_t i = 0; i < builds.size(); ++i) {
            const derivationrun d = costliestcall(builds[i], header, 0);
            totals[i].push_back(d.total);
            gaps[i].push_back(d.longestgap);
        }
    printrow("uncancelled call", totals, builds, 0);
    printrow("longest without report", gaps, builds, 0);
    for (const double delay : {0.3 * summary(totals[0]).median, 0.7 * summary(totals[0]).median}) {
        std::printf("Cancel %.0f ms into it\n", delay);
        std::vector<std::vector<double>> clicks(builds.size()), answers(builds.size());
        int early = 0;
        for (int r = 0; r < runs; ++r)
            for (size_t i = 0; i < builds.size(); ++i) {
                const derivationrun d = costliestcall(builds[i], header, delay);
                clicks[i].push_back(d.click);
                answers[i].push_back(d.answer);
                early += d.click < 0;
            }
        if (early)
            std::printf("  (%d calls ended before the click, counted as negative)\n", early);
        printrow("click to return", clicks, builds, 0);
        printrow("answer to return", answers, builds, 0);
    }

    if (made)
        fs::remove_all(dir);
    return 0;
}
