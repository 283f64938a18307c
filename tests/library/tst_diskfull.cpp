// A destination that runs out of room gives 112 and leaves nothing behind.
// The room is a small tmpfs of the machine that runs wine, reached through
// wine's drive Z:; without it (mounting needs root) the test says so.
#include "fixture.h"
#include "qorvex.h"

#include <doctest/doctest.h>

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
        if (entry.path().filename() != L"mounted")
            std::filesystem::remove_all(entry.path());
    fixture::folder dir;
    fixture::writefile(dir / L"plain.bin", fixture::pattern(3 << 20));
    const char16_t password[] = u"pass";
    CHECK(encodefile_qv(fixture::utf16(dir / L"plain.bin").c_str(), fixture::utf16(disk / L"out.enc").c_str(),
                        password, nullptr) == QV_DISK_FULL);
    REQUIRE(encodefile_qv(fixture::utf16(dir / L"plain.bin").c_str(),
                          fixture::utf16(dir / L"plain.enc").c_str(), password, nullptr) == QV_SUCCESS);
    CHECK(decodefile_qv(fixture::utf16(dir / L"plain.enc").c_str(), fixture::utf16(disk / L"out.bin").c_str(),
                        password, nullptr) == QV_DISK_FULL);
    std::vector<std::wstring> left;
    for (const auto &entry : std::filesystem::directory_iterator(disk))
        left.push_back(entry.path().filename().wstring());
    CHECK(left == std::vector<std::wstring>{L"mounted"});
}
