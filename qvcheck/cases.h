// SPDX-License-Identifier: GPL-3.0-or-later
// The table of black-box cases. Each names what it expects and says what it
// got in the same words: the case passes when the two are the same text.
#pragma once

#include "fixtures.h"
#include "library.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qvcheck {

// Whether qvcheck runs under AddressSanitizer, whose quarantine and shadow
// memory are mappings, heap and address space of the process's own: the
// cases that count those, or limit them, cannot judge the library there.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool sanitized = true;
#else
inline constexpr bool sanitized = false;
#endif
#else
inline constexpr bool sanitized = false;
#endif

// The stand-in's record size, which the format documents (qorvex/format.h)
// but the header does not promise; the sizes around it are where a chunked
// format changes.
constexpr size_t chunk = 1 << 20;
// The stand-in's 346-byte prefix before the first record (also
// QV_MINIMUM_ENCODED_SIZE, the least size of an encoded file).
constexpr size_t firstrecord = QV_MINIMUM_ENCODED_SIZE;

// What a case works with: the library, a fresh empty folder of its own and
// inputs shared by the cases of one run.
class context
{
public:
    context(const entrypoints &qv, std::u16string password) : qv(qv), password(std::move(password)) {}

    const entrypoints &qv;
    const std::u16string password;
    std::filesystem::path folder;

    std::filesystem::path file(const char *name) const { return folder / name; }
    // The plain input of the decode cases and its encoded form, made once
    // by encodeStream_qv; throws when the library cannot make it.
    const bytes &plainsample();
    const bytes &encodedsample();
    // The encoded sample made elsewhere, by a child process of the run.
    void setencodedsample(bytes made) { encoded = std::move(made); }

private:
    std::optional<bytes> plain, encoded;
};

struct observation
{
    std::string got;
    // Figures that are not compared, such as a throughput.
    std::string note;
    // Why the case could not be decided with this library; empty when it ran.
    std::string skipped;
};

struct testcase
{
    // Short and stable: what --only, --list, JUnit and the tests name.
    std::string id;
    std::string name;
    std::string expected;
    // The entry points it calls, its input's making included.
    std::vector<std::string_view> needs;
    // Empty when the expectation is a promise of qorvex.h; otherwise the
    // part of the stand-in's own design it rests on.
    std::string design;
    std::function<observation(context &)> run;
    // The ids of the promises it checks, from the table of promises.h: at
    // least one.
    std::vector<std::string_view> promises = {};
    // Whether the verdict rests on a time (a report owed after so much
    // work, a cancel within an interval): a failure is run again before it
    // counts, since a loaded machine stretches every time.
    bool timed = false;
};

// A size of the round trips; the memory pair has no chunks, and its round
// trips leave out the sizes around them.
struct sizerow
{
    size_t bytes;
    const char *id;
    const char *label;
    bool aroundchunk;
};
std::span<const sizerow> roundtripsizes();

// A result code as the table shows it.
std::string code(int64_t rc);

// The id part of an entry point: its name without "_qv", in lower case.
std::string idof(std::string_view entrypointname);

// The groups of the table, in the order they run.
void addexports(std::vector<testcase> &table);
void addroundtrips(std::vector<testcase> &table);
void addrefusals(std::vector<testcase> &table);
void addcancels(std::vector<testcase> &table);
void addfilecases(std::vector<testcase> &table);
void addprogress(std::vector<testcase> &table);
void addcadence(std::vector<testcase> &table);
void addnulls(std::vector<testcase> &table);
void addmemorycases(std::vector<testcase> &table);
void addfilesystemcases(std::vector<testcase> &table);
void addstreamcases(std::vector<testcase> &table);
void addprocesscases(std::vector<testcase> &table);
void addlinkcases(std::vector<testcase> &table);
void addprivilegecases(std::vector<testcase> &table);
void addeachreportcases(std::vector<testcase> &table);
void addpasswordcases(std::vector<testcase> &table);
void addkdfcases(std::vector<testcase> &table);
void addtextcases(std::vector<testcase> &table);
void addtemporarycases(std::vector<testcase> &table);
// The process that a case kills in the middle of a file call where it
// cannot fork one: qvcheck runs itself with the option, the library's file,
// the operation's id, the source, the destination and the password. It
// answers only when the call ends with no report between its ends.
constexpr const char *killedcalloption = "--killed-call";
int runkilledcall(const std::vector<std::string> &arguments);
void addresourcecases(std::vector<testcase> &table);
void addthreadcases(std::vector<testcase> &table);
void addlarge(std::vector<testcase> &table, unsigned mebibytes);

} // namespace qvcheck
