// SPDX-License-Identifier: GPL-3.0-or-later
// A cancel at the first, a middle or the last progress call stops every
// operation with QV_CANCELLED, and the call ends there: no further report,
// the destination as it was, no temporary left, the file to delete still
// in place.
#include "support.h"

#include <gcrypt.h>

#include <doctest/doctest.h>

#include <string>

using namespace support;

namespace {

const std::u16string password = u"pass";

enum moment
{
    first,
    middle,
    last
};

// More than one record, and more than one piece of the memory transform
// and of the overwrite.
constexpr size_t size = 9 << 20;

const bytes &original()
{
    static const bytes made = fixture::pattern(size);
    return made;
}

const bytes &encoded()
{
    static const bytes made = encodedform(original(), password);
    return made;
}

// An encoding whose header asks for the largest derivation that a decoder
// accepts. The checksum has no key, so anyone can write one; its
// authenticator then fails, but only once the key is derived.
bytes costliest(bytes encoding)
{
    const uint32_t fields[3] = {qv::maximummemorykib, qv::maximumpasses, qv::maximumlanes};
    for (int f = 0; f < 3; ++f)
        for (int i = 0; i < 4; ++i)
            encoding[102 + 4 * f + i] = uint8_t(fields[f] >> (8 * i));
    gcry_md_hash_buffer(GCRY_MD_SHA256, encoding.data() + 314, encoding.data(), 314);
    return encoding;
}

} // namespace

TEST_CASE("a cancel stops every operation where it is asked")
{
    REQUIRE(encoded().size() > size);
    const char *moments[] = {"first", "middle", "last"};
    for (const auto &info : qv::entrypoints)
        for (int when = first; when <= last; ++when) {
            const std::string name(info.name);
            CAPTURE(name);
            CAPTURE(moments[when]);
            progresslog log;
            // Slower than the library's interval between reports, so that
            // every record and every piece gets a report to cancel at.
            log.delay = std::chrono::milliseconds(35);
            log.cancelwhen = [when](const progresslog &, uint64_t done, uint64_t total) {
                return when == first ? done == 0 : when == last ? done == total : done > 0 && done < total;
            };

            const fixture::folder dir;
            const auto source = dir / L"source", destination = dir / L"destination";
            // The file and stream decoders need an encoded input; the memory ones take any block.
            const bytes &input = info.direction == qv::direction::decode && info.family != qv::family::memory
                                     ? encoded()
                                     : original();
            fixture::writefile(source, input);
            fixture::writefile(destination, text("previous"));
            bytes output(input.size() + 1, 'x');
            memorystream streamin(input), streamout;

            callinputs inputs{.source = fixture::utf16(source),
                              .destination = fixture::utf16(destination),
                              .input = &streamin,
                              .output = &streamout,
                              .in = input.data(),
                              .out = output.data(),
                              .length = uint32_t(input.size()),
                              .password = password,
                              .callback = log.callback()};
            CHECK(call(info.which, inputs) == QV_CANCELLED);

            // The call that cancelled was the last one made.
            CHECK(!log.calls.empty());
            if (log.calls.empty())
                continue;
            const auto &final = log.calls.back();
            CAPTURE(final.done);
            CHECK(log.cancelwhen(log, final.done, final.total));
            for (size_t i = 0; i + 1 < log.calls.size(); ++i)
                CHECK(!log.cancelwhen(log, log.calls[i].done, log.calls[i].total));
            CHECK(final.total == uint64_t(input.size()));

            CHECK(dir.entries() == std::vector<std::wstring>{L"destination", L"source"});
            CHECK(fixture::readfile(destination) == text("previous"));
            const bool removing = info.direction == qv::direction::remove;
            if (!removing)
                CHECK(fixture::readfile(source) == input);
            if (removing && when == first)
                CHECK(fixture::readfile(source) == input);
            if (info.family == qv::family::stream && info.direction == qv::direction::decode && when != last)
                CHECK(streamout.bytes.size() == 0);
            if (info.family == qv::family::memory)
                CHECK(bytes(output.begin(), output.end() - 1) == bytes(input.size(), 0));
        }
}

// The derivation reports while it runs, and a cancel at its first report
// stops it: without one the call would end in QV_INVALID_PASSWORD.
TEST_CASE("a cancel stops the derivation")
{
    const bytes input = costliest(encoded());
    for (const bool file : {true, false}) {
        CAPTURE(file ? "decodefile" : "decodestream");
        progresslog log;
        log.cancelwhen = [](const progresslog &seen, uint64_t, uint64_t) { return seen.calls.size() == 2; };
        int rc = -1;
        if (file) {
            const fixture::folder dir;
            fixture::writefile(dir / L"source", input);
            rc = decodefile_qv(fixture::utf16(dir / L"source").c_str(), fixture::utf16(dir / L"out").c_str(),
                               password.c_str(), log.callback());
            CHECK(dir.entries() == std::vector<std::wstring>{L"source"});
        } else {
            memorystream in(input), out;
            qv_stream *inp = &in, *outp = &out;
            rc = decodeStream_qv(&inp, &outp, password.c_str(), log.callback());
            CHECK(out.bytes.size() == 0);
        }
        CHECK(rc == QV_CANCELLED);
        REQUIRE(log.calls.size() == size_t(2));
        CHECK(log.calls[1].done == uint64_t(0));
    }
}
