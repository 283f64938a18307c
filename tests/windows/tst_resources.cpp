// SPDX-License-Identifier: GPL-3.0-or-later
// The program's resources as Windows reads them: linked into this test,
// they must give the version 1.0.0.1, a 256 x 256 icon in 32-bit colour and
// the manifest's settings.
#include <doctest/doctest.h>

#include <windows.h>

#include <string>

namespace {

std::string resourcetext(LPCWSTR name, LPCWSTR type)
{
    const HRSRC found = FindResourceW(nullptr, name, type);
    if (!found)
        return {};
    const HGLOBAL loaded = LoadResource(nullptr, found);
    return std::string(static_cast<const char *>(LockResource(loaded)), SizeofResource(nullptr, found));
}

} // namespace

TEST_CASE("the version block gives 1.0.0.1")
{
    const std::string block = resourcetext(MAKEINTRESOURCEW(VS_VERSION_INFO), MAKEINTRESOURCEW(16));
    REQUIRE(block.size() > sizeof(VS_FIXEDFILEINFO));
    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT length = 0;
    REQUIRE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void **>(&fixed), &length));
    CHECK(fixed->dwSignature == 0xFEEF04BDu);
    CHECK(fixed->dwFileVersionMS == MAKELONG(0, 1));
    CHECK(fixed->dwFileVersionLS == MAKELONG(1, 0));
    CHECK(fixed->dwFileType == VFT_APP);
}

TEST_CASE("the icon is one picture of 256 x 256 in 32-bit colour")
{
    const std::string group = resourcetext(L"MAINICON", MAKEINTRESOURCEW(14));
    // The group header: reserved, type 1 (icon), count; then one entry.
    REQUIRE(group.size() == 6 + 14);
    CHECK(group[2] == 1);
    CHECK(group[4] == 1);
    // Width and height 0 stand for 256; then the bit count of the entry.
    CHECK(group[6] == 0);
    CHECK(group[7] == 0);
    CHECK(group[12] == 32);
    const auto icon =
        static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), L"MAINICON", IMAGE_ICON, 256, 256, 0));
    REQUIRE(icon);
    ICONINFO info;
    REQUIRE(GetIconInfo(icon, &info));
    BITMAP colour;
    REQUIRE(GetObjectW(info.hbmColor, sizeof colour, &colour));
    CHECK(colour.bmWidth == 256);
    CHECK(colour.bmHeight == 256);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);
}

TEST_CASE("the manifest asks for what the program needs")
{
    const std::string manifest = resourcetext(MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    for (const char *setting :
         {"name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"", "level=\"asInvoker\"",
          ">true</dpiAware>", ">system</dpiAwareness>", ">false</longPathAware>",
          "{e2011457-1546-43c5-a5fe-008deee3d3f0}", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"}) {
        CAPTURE(setting);
        CHECK(manifest.find(setting) != std::string::npos);
    }
}
