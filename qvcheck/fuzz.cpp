// SPDX-License-Identifier: GPL-3.0-or-later
#include "fuzz.h"

#include "cases.h"
#include "console.h"
#include "fuzzinputs.h"
#include "platform.h"
#include "report.h"
#include "seal.h"
#include "system.h"
#include "text.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <thread>

namespace qvcheck {

using namespace fuzzing;

namespace {

using clock = std::chrono::steady_clock;

// Inputs a child runs: enough to pay for a process start under wine, few
// enough that the ones after a crash cost little to run again.
constexpr size_t batchsize = 8;
// Bytes past the length of a memory decode's output, which must stay as
// they are.
constexpr size_t guardlength = 64;
constexpr uint8_t guardbyte = 0xA5;
constexpr char separator = '\x1e';
// Failures shown in full; the rest are only saved.
constexpr size_t shownfailures = 10;

std::string utf8(const std::filesystem::path &path)
{
    return reinterpret_cast<const char *>(path.u8string().c_str());
}

std::filesystem::path inputname(const std::filesystem::path &folder, size_t index, target to)
{
    return folder / (std::to_string(index) + "." + suffixof(to));
}

bool isheadercode(int64_t rc)
{
    static constexpr int64_t listed[] = {
        QV_SUCCESS,           QV_FILE_NOT_FOUND, QV_PATH_NOT_FOUND,       QV_ACCESS_DENIED,
        QV_NOT_ENOUGH_MEMORY, QV_INVALID_DATA,   QV_SHARING_VIOLATION,    QV_INVALID_PASSWORD,
        QV_INVALID_PARAMETER, QV_DISK_FULL,      QV_FILENAME_EXCED_RANGE, QV_FILE_INVALID,
        QV_TOO_MANY_LINKS,    QV_CANCELLED};
    return std::find(std::begin(listed), std::end(listed), rc) != std::end(listed);
}

// Empty when the decoder kept its promises for input, else what it broke.
std::string check(const entrypoints &qv, const std::u16string &password, target to, const bytes &input,
                  const std::filesystem::path &folder)
{
    const std::string zero = "0 for an input that differs from every encoding the library made";
    int32_t rc = 0;
    std::string left;
    if (to == target::file) {
        std::filesystem::create_directories(folder);
        const std::filesystem::path source = folder / "encoded", destination = folder / "decoded";
        writefile(source, input);
        rc = qv.decodefile_qv(sys::utf16(source).c_str(), sys::utf16(destination).c_str(), password.c_str(),
                              nullptr);
        std::vector<std::string> names = entries(folder);
        std::erase(names, "encoded");
        if (!names.empty())
            left = "left " + joined(names) + " behind";
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    } else if (to == target::stream) {
        memorystream in(input), out;
        qv_stream *reading = &in, *writing = &out;
        rc = qv.decodeStream_qv(&reading, &writing, password.c_str(), nullptr);
        if (!out.bytes.empty())
            left = "wrote " + std::to_string(out.bytes.size()) + " bytes to the output";
    } else {
        const auto length = uint32_t(input.size());
        bytes in(input), out(input.size() + guardlength, guardbyte);
        in.push_back(0);
        rc = qv.decodeMemory_qv(in.data(), out.data(), length, password.c_str(), nullptr);
        const auto past =
            std::find_if(out.begin() + length, out.end(), [](uint8_t b) { return b != guardbyte; });
        if (past != out.end())
            return "answered " + code(rc) + " and wrote past the length, at byte " +
                   std::to_string(past - out.begin()) + " of " + std::to_string(length);
        if (!std::equal(input.begin(), input.end(), in.begin()))
            return "answered " + code(rc) + " and changed its input";
        return isheadercode(rc) ? "" : "answered " + code(rc) + ", which the header does not list";
    }
    if (rc == QV_SUCCESS)
        return zero;
    if (!isheadercode(rc))
        return "answered " + code(rc) + ", which the header does not list";
    return left.empty() ? "" : "answered " + code(rc) + " and " + left;
}

std::vector<std::pair<size_t, target>> batchinputs(const std::filesystem::path &folder)
{
    std::vector<std::pair<size_t, target>> found;
    for (const std::string &name : entries(folder))
        for (const target to : {target::file, target::stream, target::memory})
            if (name.ends_with(std::string(".") + suffixof(to)))
                found.emplace_back(std::stoul(name), to);
    std::sort(found.begin(), found.end());
    return found;
}

// The child's work on a batch: one verdict an input, in the order of their numbers.
std::string runbatch(const entrypoints &qv, const std::u16string &password,
                     const std::filesystem::path &folder)
{
    std::string verdicts;
    for (const auto &[index, to] : batchinputs(folder)) {
        const bytes input = readfile(inputname(folder, index, to));
        verdicts += check(qv, password, to, input, folder / ("work" + std::to_string(index))) + separator;
    }
    return verdicts;
}

bytes encodestream(const entrypoints &qv, const std::u16string &password, const bytes &plain)
{
    memorystream in(plain), out;
    qv_stream *reading = &in, *writing = &out;
    const int32_t rc = qv.encodeStream_qv(&reading, &writing, password.c_str(), nullptr);
    if (rc != QV_SUCCESS)
        throw std::runtime_error("encodeStream_qv of " + std::to_string(plain.size()) + " bytes answered " +
                                 code(rc));
    return std::move(out.bytes);
}

void saveseed(const std::filesystem::path &folder, size_t &count, target to, const bytes &data)
{
    writefile(inputname(folder, count++, to), data);
}

// The child's work at the start: seeds into folder, and what their sizes
// show of the format as the answer.
std::string makeseeds(const entrypoints &qv, const std::u16string &password,
                      const std::filesystem::path &folder)
{
    structure seen;
    size_t count = 0;
    if (qv.encodeStream_qv) {
        // A chunked format grows by a tag where the input outgrows a
        // record: doubling finds the step, halving pins it.
        const uint64_t small = 1024;
        const bytes first = encodestream(qv, password, content(small, 1));
        const uint64_t overhead = first.size() - small;
        auto grows = [&](uint64_t n) {
            const bytes made = encodestream(qv, password, content(n, 2));
            return made.size() - n > overhead;
        };
        uint64_t below = small, above = 0;
        for (uint64_t n = 2 * small; n <= (16u << 20) && above == 0; n *= 2)
            (grows(n) ? above : below) = n;
        if (above > 0) {
            // below fits one record, above does not: usually a power of two.
            if (grows(below + 1))
                above = below + 1;
            while (above - below > 1) {
                const uint64_t middle = below + (above - below) / 2;
                (grows(middle) ? above : below) = middle;
            }
            const uint64_t chunk = below;
            const bytes two = encodestream(qv, password, content(chunk + 1, 3));
            seen.tag = two.size() - (chunk + 1) - overhead;
            seen.record = chunk + seen.tag;
            seen.prefix = overhead > seen.tag ? overhead - seen.tag : 0;
        }
        saveseed(folder, count, target::stream, encodestream(qv, password, {}));
        saveseed(folder, count, target::stream, first);
        if (seen.record > 0 && seen.record <= (4u << 20))
            saveseed(folder, count, target::stream,
                     encodestream(qv, password, content(2 * (seen.record - seen.tag), 4)));
    }
    if (qv.encodefile_qv) {
        std::vector<uint64_t> sizes{1000};
        if (seen.record > 0 && seen.record <= (4u << 20))
            sizes.push_back(2 * (seen.record - seen.tag) + 100);
        for (const uint64_t n : sizes) {
            const std::filesystem::path plain = folder / "plain", encoded = folder / "encoded";
            writefile(plain, content(n, 5));
            const int32_t rc = qv.encodefile_qv(sys::utf16(plain).c_str(), sys::utf16(encoded).c_str(),
                                                password.c_str(), nullptr);
            if (rc != QV_SUCCESS)
                throw std::runtime_error("encodefile_qv of " + std::to_string(n) + " bytes answered " +
                                         code(rc));
            saveseed(folder, count, target::file, readfile(encoded));
            std::filesystem::remove(plain);
            std::filesystem::remove(encoded);
        }
    }
    if (qv.encodeMemory_qv) {
        const bytes plain = content(1000, 6);
        bytes in(plain), out(plain.size() + 1);
        in.push_back(0);
        const int32_t rc =
            qv.encodeMemory_qv(in.data(), out.data(), uint32_t(plain.size()), password.c_str(), nullptr);
        if (rc != QV_SUCCESS)
            throw std::runtime_error("encodeMemory_qv of 1000 bytes answered " + code(rc));
        out.pop_back();
        saveseed(folder, count, target::memory, out);
    }
    return seen.serialised();
}

std::string described(const sample &s)
{
    return std::string(suffixof(s.to)) + " encoding of " + std::to_string(s.data.size()) + " bytes";
}

std::string hexhash(const bytes &data)
{
    // FNV-1a: a name for the input, not a secret.
    uint64_t h = 0xCBF29CE484222325ull;
    for (const uint8_t b : data)
        h = (h ^ b) * 0x100000001B3ull;
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

std::string elapsed(clock::time_point since)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", std::chrono::duration<double>(clock::now() - since).count());
    return text;
}

class fuzzer
{
public:
    fuzzer(const library &lib, const fuzzsettings &how) : lib(lib), how(how) {}

    // Empty when the seeds were made, else why not.
    std::string seed()
    {
        const std::filesystem::path folder = how.scratch / "seeds";
        std::filesystem::create_directories(folder);
        std::vector<std::string> arguments{fuzzseedsoption, utf8(folder)};
        arguments.insert(arguments.end(), how.childarguments.begin(), how.childarguments.end());
        const sys::childend end = sys::runapart(
            [&] {
                try {
                    return "=" + makeseeds(lib.functions(), how.password, folder);
                } catch (const std::exception &e) {
                    return std::string("!") + e.what();
                }
            },
            arguments, how.caseseconds * 4);
        if (!end.answer)
            return "making the encodings " + end.failure;
        if (end.answer->starts_with("!"))
            return end.answer->substr(1);
        seen = structure::parsed(end.answer->substr(1));
        for (const auto &[index, to] : batchinputs(folder)) {
            sample s{to, readfile(inputname(folder, index, to)), ""};
            s.how = described(s);
            seeds.push_back(std::move(s));
        }
        seen.fields = fieldsof(seeds);
        seen.resealing =
            std::any_of(seeds.begin(), seeds.end(), [](const sample &s) { return s.to != target::memory; }) &&
            std::all_of(seeds.begin(), seeds.end(),
                        [](const sample &s) { return s.to == target::memory || format::sealed(s.data); });
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        return seeds.empty() ? "the library has no encoder to start from" : "";
    }

    const structure &format() const { return seen; }
    const std::vector<sample> &encodings() const { return seeds; }

    // Whether input is one that the library made, which must decode.
    bool isseed(const sample &input) const
    {
        return std::any_of(seeds.begin(), seeds.end(),
                           [&](const sample &s) { return s.to == input.to && s.data == input.data; });
    }

    // The verdict of every input of the batches, in their order, each batch
    // in a child of its own, as many at once as the jobs. A batch's
    // verdicts rest on its inputs alone, not on what runs beside it.
    std::vector<std::string> run(const std::vector<std::vector<sample>> &batches)
    {
        std::vector<std::vector<std::string>> verdicts = runtogether(batches);
        // A crash or a hang: each input of that batch alone, to find which.
        std::vector<std::vector<sample>> alone;
        for (size_t b = 0; b < batches.size(); ++b)
            if (verdicts[b].size() != batches[b].size())
                for (const sample &input : batches[b])
                    alone.push_back({input});
        const std::vector<std::vector<std::string>> again = runtogether(alone);
        std::vector<std::string> all;
        for (size_t b = 0, next = 0; b < batches.size(); ++b) {
            if (verdicts[b].size() == batches[b].size()) {
                all.insert(all.end(), verdicts[b].begin(), verdicts[b].end());
                continue;
            }
            for (size_t i = 0; i < batches[b].size(); ++i, ++next)
                all.push_back(again[next].size() == 1 ? again[next].front() : verdicts[b].front());
        }
        return all;
    }

private:
    // For each batch one verdict an input, or one text that says why its
    // child did not answer; children of as many batches at once as the jobs.
    std::vector<std::vector<std::string>> runtogether(const std::vector<std::vector<sample>> &batches)
    {
        std::vector<std::vector<std::string>> verdicts;
        for (size_t first = 0; first < batches.size(); first += how.jobs) {
            const size_t end = std::min<size_t>(batches.size(), first + how.jobs);
            std::vector<std::filesystem::path> folders;
            std::vector<sys::apartjob> jobs;
            for (size_t b = first; b < end; ++b) {
                const std::filesystem::path &folder =
                    folders.emplace_back(how.scratch / ("batch" + std::to_string(++made)));
                std::filesystem::create_directories(folder);
                for (size_t i = 0; i < batches[b].size(); ++i)
                    writefile(inputname(folder, i, batches[b][i].to), batches[b][i].data);
                std::vector<std::string> arguments{fuzzbatchoption, utf8(folder)};
                arguments.insert(arguments.end(), how.childarguments.begin(), how.childarguments.end());
                jobs.push_back({[this, folder] { return runbatch(lib.functions(), how.password, folder); },
                                std::move(arguments)});
            }
            const std::vector<sys::childend> ends = sys::runaparttogether(jobs, how.caseseconds);
            for (size_t b = first; b < end; ++b) {
                std::error_code ignored;
                std::filesystem::remove_all(folders[b - first], ignored);
                verdicts.push_back(answered(ends[b - first], batches[b].size()));
            }
        }
        return verdicts;
    }

    static std::vector<std::string> answered(const sys::childend &end, size_t inputs)
    {
        if (!end.answer)
            return {end.failure};
        std::vector<std::string> verdicts;
        for (size_t at = 0, next; (next = end.answer->find(separator, at)) != std::string::npos;
             at = next + 1)
            verdicts.push_back(end.answer->substr(at, next - at));
        if (verdicts.size() != inputs)
            return {"an unreadable answer from the child"};
        return verdicts;
    }

    const library &lib;
    const fuzzsettings &how;
    structure seen;
    std::vector<sample> seeds;
    size_t made = 0;
};

// The run's inputs one after another: the structural mutations in their
// fixed order, then random ones from the seed. The same for one seed
// whatever the machine's speed, since nothing here looks at a clock.
class inputmaker
{
public:
    inputmaker(const library &lib, const fuzzer &f, uint64_t seed)
        : lib(lib), f(f), fixed(structural(f.encodings(), f.format())), random(seed)
    {
    }

    sample next()
    {
        for (;;) {
            sample s = made < fixed.size() ? fixed[made++]() : mutated(f.encodings(), f.format(), random);
            // A mutation that gave back an encoding unchanged must decode;
            // one input made twice (a cut to 0 of every seed) runs once.
            if (!f.isseed(s) && lib.has(entrypointof(s.to)) &&
                seen.insert(std::string(suffixof(s.to)) + hexhash(s.data)).second)
                return s;
        }
    }

    // How many of the structural mutations were made, of how many.
    size_t structuraldone() const { return std::min(made, fixed.size()); }
    size_t structuraltotal() const { return fixed.size(); }

private:
    const library &lib;
    const fuzzer &f;
    const std::vector<std::function<sample()>> fixed;
    generator random;
    size_t made = 0;
    std::set<std::string> seen;
};

std::string replaycommand(const fuzzsettings &how, const std::filesystem::path &saved)
{
    // The encodings were made under the run's password; another one would
    // give other verdicts.
    const std::string password = how.password == settings{}.password
                                     ? ""
                                     : " --password \"" + platform::utf16toutf8(how.password) + "\"";
    return "qvcheck --replay " + utf8(saved) + password + " " + how.libraryname;
}

// Saves a failing input and its reproduction command beside it; returns
// the input's path, or empty when it could not be saved.
std::filesystem::path save(const fuzzsettings &how, const sample &input, const std::string &verdict)
{
    const std::filesystem::path saved =
        how.findings / (std::string(entrypointof(input.to)) + "-" + hexhash(input.data) + ".bin");
    try {
        std::filesystem::create_directories(how.findings);
        writefile(saved, input.data);
        std::ofstream note(std::filesystem::path(saved).replace_extension(".txt"));
        note << entrypointof(input.to) << ": " << verdict << "\ninput: " << input.how << "\n"
             << replaycommand(how, saved) << "\n";
    } catch (const std::exception &) {
        return {};
    }
    return saved;
}

void showprogress(double seconds, size_t tried, size_t failures)
{
    char text[120];
    std::snprintf(text, sizeof text, "\r%.0f s: %zu inputs, %.1f execs/s, %zu failures  ", seconds, tried,
                  seconds > 0 ? double(tried) / seconds : 0.0, failures);
    write(stdout, text);
}

// The run's limits as its first line names them.
std::string budget(const fuzzsettings &how)
{
    const std::string seconds = how.seconds ? "for " + std::to_string(*how.seconds) + " s" : "";
    if (!how.inputs)
        return seconds;
    return std::to_string(*how.inputs) + " inputs" +
           (seconds.empty() ? "" : " or " + seconds + ", whichever ends first");
}

} // namespace

int fuzz(const library &lib, const fuzzsettings &how)
{
    const auto start = clock::now();
    write(stdout,
          wrapped("fuzz " + budget(how) + ", seed " + std::to_string(how.seed) + " (--seed " +
                      std::to_string(how.seed) + " repeats the run's inputs), " + std::to_string(how.jobs) +
                      (how.jobs == 1 ? " child" : " children") + " at a time\n",
                  terminalcolumns()));
    fuzzer f(lib, how);
    if (const std::string why = f.seed(); !why.empty()) {
        write(stdout, "cannot start: " + why + "\n");
        return 2;
    }
    std::map<target, size_t> kinds;
    for (const sample &s : f.encodings())
        ++kinds[s.to];
    const structure &seen = f.format();
    std::string layout = seen.record > 0 ? "records of " + std::to_string(seen.record) + " bytes (a " +
                                               std::to_string(seen.tag) + "-byte tag) after " +
                                               std::to_string(seen.prefix) + " bytes"
                                         : "no record size seen";
    write(stdout,
          wrapped("start: " + std::to_string(kinds[target::file]) + " file, " +
                      std::to_string(kinds[target::stream]) + " stream and " +
                      std::to_string(kinds[target::memory]) + " memory encodings in " + elapsed(start) +
                      " s; " + layout + ", " + std::to_string(seen.fields.size()) + " fields\n",
                  terminalcolumns()));
    write(
        stdout,
        wrapped(seen.resealing
                    ? "checksum: the library's encodings verify under the checksum of docs/format.md: header "
                      "mutations are sealed again, to reach the decoder behind it\n"
                    : "checksum: THE LIBRARY WRITES ANOTHER FORMAT: its encodings do not verify under the "
                      "checksum of docs/format.md, so its mutations stay in front of the checksum\n",
                terminalcolumns()));

    inputmaker maker(lib, f, how.seed);
    const uint64_t budgeted = how.inputs.value_or(UINT64_MAX);
    const auto deadline = how.seconds ? start + std::chrono::seconds(*how.seconds) : clock::time_point::max();
    size_t tried = 0, failures = 0, checksummed = 0;
    std::map<target, size_t> perkind, failedkind;
    std::map<target, std::string> firstfailure;
    const auto fuzzstart = clock::now();
    auto lastshown = fuzzstart;
    // One round of batches at least, however long the start took; the last
    // one holds what is left of the count. The inputs are made and judged
    // in one order, whatever the count of jobs.
    do {
        std::vector<std::vector<sample>> batches;
        for (uint64_t planned = tried; batches.size() < how.jobs && planned < budgeted;) {
            std::vector<sample> &inputs = batches.emplace_back();
            while (inputs.size() < std::min<uint64_t>(batchsize, budgeted - planned)) {
                inputs.push_back(maker.next());
                ++planned;
            }
        }
        const std::vector<std::string> verdicts = f.run(batches);
        std::vector<sample> inputs;
        for (const std::vector<sample> &batch : batches)
            inputs.insert(inputs.end(), batch.begin(), batch.end());
        for (size_t i = 0; i < inputs.size(); ++i) {
            ++tried;
            ++perkind[inputs[i].to];
            if (inputs[i].to != target::memory && format::sealed(inputs[i].data))
                ++checksummed;
            if (verdicts[i].empty())
                continue;
            ++failures;
            if (firstfailure[inputs[i].to].empty())
                firstfailure[inputs[i].to] = verdicts[i] + " (" + inputs[i].how + ")";
            ++failedkind[inputs[i].to];
            const std::filesystem::path saved = save(how, inputs[i], verdicts[i]);
            if (failures > shownfailures) {
                if (failures == shownfailures + 1)
                    write(stdout, "(more failures are saved, not shown)\n");
                continue;
            }
            if (how.showprogress)
                write(stdout, "\r" + std::string(60, ' ') + "\r");
            write(stdout, wrapped("fail  " + std::string(entrypointof(inputs[i].to)) + ": " + verdicts[i] +
                                      "\n      input " + std::to_string(tried) + " at " + elapsed(start) +
                                      " s: " + inputs[i].how + "\n      " +
                                      (saved.empty() ? std::string("could not be saved")
                                                     : "again: " + replaycommand(how, saved)) +
                                      "\n",
                                  terminalcolumns()));
        }
        if (how.showprogress && clock::now() - lastshown > std::chrono::seconds(1)) {
            lastshown = clock::now();
            showprogress(std::chrono::duration<double>(lastshown - fuzzstart).count(), tried, failures);
        }
    } while (tried < budgeted && clock::now() < deadline);
    if (how.showprogress)
        write(stdout, "\r" + std::string(60, ' ') + "\r");
    const double seconds = std::chrono::duration<double>(clock::now() - fuzzstart).count();
    char summary[256];
    std::snprintf(summary, sizeof summary,
                  "%zu inputs in %.1f s, %.1f execs/s (decodefile_qv %zu, decodeStream_qv %zu, "
                  "decodeMemory_qv %zu; %zu of %zu structural), %zu failed\n",
                  tried, seconds, seconds > 0 ? double(tried) / seconds : 0.0, perkind[target::file],
                  perkind[target::stream], perkind[target::memory], maker.structuraldone(),
                  maker.structuraltotal(), failures);
    write(stdout, wrapped(summary, terminalcolumns()));
    write(stdout, wrapped(std::to_string(checksummed) + " of " +
                              std::to_string(perkind[target::file] + perkind[target::stream]) +
                              " file and stream inputs passed the checksum\n",
                          terminalcolumns()));
    if (failures > 0)
        write(stdout, wrapped("failing inputs saved in " + utf8(how.findings) + "\n", terminalcolumns()));
    if (how.junit) {
        std::vector<testcase> decoders;
        for (const target to : {target::file, target::stream, target::memory})
            decoders.push_back(testcase{"fuzz." + idof(entrypointof(to)),
                                        std::string("fuzz, ") + entrypointof(to),
                                        "no failing input",
                                        {},
                                        "",
                                        {}});
        std::vector<result> results;
        for (const testcase &c : decoders) {
            const target to = target(&c - decoders.data());
            const std::string got = failedkind[to] == 0
                                        ? c.expected
                                        : std::to_string(failedkind[to]) + " failing inputs, saved in " +
                                              utf8(how.findings) + "; the first: " + firstfailure[to];
            results.push_back(result{&c, got, std::to_string(perkind[to]) + " inputs", "", seconds / 3});
        }
        if (!writejunit(*how.junit, how.libraryname, results)) {
            std::fprintf(stderr, "qvcheck: cannot write %s\n", utf8(*how.junit).c_str());
            return 2;
        }
    }
    return failures > 0 ? 1 : 0;
}

int replay(const library &lib, const std::filesystem::path &input, const fuzzsettings &how)
{
    const std::string name = utf8(input.filename());
    std::optional<target> to;
    for (const target t : {target::file, target::stream, target::memory})
        if (name.starts_with(entrypointof(t)))
            to = t;
    if (!to) {
        std::fprintf(stderr,
                     "qvcheck: %s: the name begins with none of decodefile_qv, decodeStream_qv, "
                     "decodeMemory_qv\n",
                     name.c_str());
        return 2;
    }
    std::error_code error;
    if (!std::filesystem::is_regular_file(input, error)) {
        std::fprintf(stderr, "qvcheck: no file %s\n", utf8(input).c_str());
        return 2;
    }
    fuzzer f(lib, how);
    const std::vector<std::string> verdict = f.run({{sample{*to, readfile(input), name}}});
    const std::string &what = verdict.front();
    write(stdout, wrapped(std::string(what.empty() ? "pass  " : "fail  ") + entrypointof(*to) + ": " +
                              (what.empty() ? "refused as the header promises" : what) + "\n",
                          terminalcolumns()));
    return what.empty() ? 0 : 1;
}

int runfuzz(const library &lib, const settings &s, const std::filesystem::path &scratch)
{
    fuzzsettings how;
    how.seconds = s.fuzzseconds;
    how.inputs = s.fuzzinputs;
    how.seed = s.seed ? *s.seed : std::random_device()();
    how.scratch = scratch;
    how.findings = s.findings;
    how.password = s.password;
    how.caseseconds = s.caseseconds;
    how.jobs = s.jobs > 0 ? s.jobs : std::max(1u, std::thread::hardware_concurrency());
    how.showprogress = sys::outputisterminal();
    how.libraryname = utf8(s.library);
    how.junit = s.junit;
    how.childarguments = tablearguments(s);
    return s.replay ? replay(lib, *s.replay, how) : fuzz(lib, how);
}

int answerfuzz(const library &lib, const settings &s)
{
    try {
        sys::answer(s.fuzzjob == fuzzseedsoption ? "=" + makeseeds(lib.functions(), s.password, s.fuzzfolder)
                                                 : runbatch(lib.functions(), s.password, s.fuzzfolder));
    } catch (const std::exception &e) {
        sys::answer(std::string("!") + e.what());
    }
    return 0;
}

} // namespace qvcheck
