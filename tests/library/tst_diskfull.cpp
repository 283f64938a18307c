// A destination that runs out of room gives QV_DISK_FULL and leaves nothing
// behind: a file it replaces keeps its content. The room is a small tmpfs
// that CTest mounts around the test when it runs as root (on Windows reached
// through wine's drive Z:); without it the test says so.
#include "fixture.h"
#include "qorvex.h"

#include <doctest/doctest.h>

#include <algorithm>
#include <cstdlib>

TEST_CASE("a full disk gives 112, and the destination's folder keeps only what it had")
{
    const char *root = std::getenv("TESTBENCH_SMALLDISK");
    const std::filesystem::path disk = root ? root : "";
    if (!root || !std::filesystem::exists(disk / "mounted")) {
        MESSAGE("no small disk mounted: nothing checked");
        return;
    }
    // A run stopped half-way (the wine server lost, say) leaves its partial
    // file here: the disk is emptied first.
    for (const auto &entry : std::filesystem::directory_iterator(disk))
        if (entry.path().filename() != "mounted")
            std::filesystem::remove_all(entry.path());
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
            std::vector<std::wstring> left;
            for (const auto &entry : std::filesystem::directory_iterator(disk))
                left.push_back(entry.path().filename().wstring());
            std::sort(left.begin(), left.end());
            CHECK(left == (existing ? std::vector<std::wstring>{L"destination", L"mounted"}
                                    : std::vector<std::wstring>{L"mounted"}));
            if (existing) {
                CHECK(fixture::readfile(destination) == previous);
                std::filesystem::remove(destination);
            }
        }
    }
}
