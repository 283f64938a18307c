// SPDX-License-Identifier: GPL-3.0-or-later
// A destination that runs out of room gives QV_DISK_FULL and leaves nothing
// behind: a file it replaces keeps its content; and a sparse file larger
// than the disk deletes. The room is a small tmpfs that CTest mounts around
// the test when it runs as root (on Windows reached through wine's drive
// Z:); without it the test says so.
#include "fixture.h"
#include "qorvex.h"

#include <doctest/doctest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace {

// The small disk, emptied of what a run stopped half-way (the wine server
// lost, say) left there; empty when none is mounted.
std::filesystem::path smalldisk()
{
    const char *root = std::getenv("TESTBENCH_SMALLDISK");
    if (!root || !std::filesystem::exists(std::filesystem::path(root) / "mounted"))
        return {};
    const std::filesystem::path disk = root;
    for (const auto &entry : std::filesystem::directory_iterator(disk))
        if (entry.path().filename() != "mounted")
            std::filesystem::remove_all(entry.path());
    return disk;
}

std::vector<std::wstring> namesin(const std::filesystem::path &folder)
{
    std::vector<std::wstring> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().wstring());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST_CASE("a full disk gives 112, and the destination's folder keeps only what it had")
{
    const std::filesystem::path disk = smalldisk();
    if (disk.empty()) {
        MESSAGE("no small disk mounted: nothing checked");
        return;
    }
    fixture::folder dir;
    fixture::writefile(dir / L"plain.bin", fixture::pattern(3 << 20));
    const char16_t password[] = u"pass";
    REQUIRE(encodefile_qv(fixture::utf16(dir / L"plain.bin").c_str(),
                          fixture::utf16(dir / L"plain.enc").c_str(), password, nullptr) == QV_SUCCESS);
    const fixture::bytes previous = fixture::pattern(100 << 10, 9);
    for (const bool decoding : {false, true}) {
        for (const bool existing : {false, true}) {
            CAPTURE(decoding);
            CAPTURE(existing);
            const auto destination = disk / L"destination";
            if (existing)
                fixture::writefile(destination, previous);
            const auto from = fixture::utf16(dir / (decoding ? L"plain.enc" : L"plain.bin"));
            const auto to = fixture::utf16(destination);
            CHECK((decoding ? decodefile_qv(from.c_str(), to.c_str(), password, nullptr)
                            : encodefile_qv(from.c_str(), to.c_str(), password, nullptr)) == QV_DISK_FULL);
            CHECK(namesin(disk) == (existing ? std::vector<std::wstring>{L"destination", L"mounted"}
                                             : std::vector<std::wstring>{L"mounted"}));
            if (existing) {
                CHECK(fixture::readfile(destination) == previous);
                std::filesystem::remove(destination);
            }
        }
    }
}

// A sparse file far larger than the disk deletes without filling it: only
// its few bytes of data are overwritten, and progress counts those. Not
// under wine, whose answer to FSCTL_QUERY_ALLOCATED_RANGES is the whole
// file (the call then writes it all and gives 112, as before on Linux).
#ifndef _WIN32
TEST_CASE("a sparse file larger than the disk deletes, and progress counts its data alone")
{
    const std::filesystem::path disk = smalldisk();
    if (disk.empty()) {
        MESSAGE("no small disk mounted: nothing checked");
        return;
    }
    const auto victim = disk / L"sparse";
    {
        std::ofstream file(victim, std::ios::binary);
        file.seekp(50'000'000);
        file << "secret";
    }
    std::filesystem::resize_file(victim, 100 << 20);
    static uint64_t lasttotal, lastdone;
    lasttotal = lastdone = UINT64_MAX;
    const qv_progress callback = [](uint64_t done, uint64_t total, qv_bool *cancel) {
        lastdone = done;
        lasttotal = total;
        *cancel = 0;
    };
    CHECK(deletefile_qv(fixture::utf16(victim).c_str(), callback) == QV_SUCCESS);
    CHECK(!std::filesystem::exists(victim));
    CHECK(namesin(disk) == std::vector<std::wstring>{L"mounted"});
    // One page or block of data, not the 100 MiB the file claims.
    CHECK(lasttotal >= 6);
    CHECK(lasttotal <= 64 << 10);
    CHECK(lastdone == lasttotal);
}
#endif
