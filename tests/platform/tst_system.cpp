// SPDX-License-Identifier: GPL-3.0-or-later
// The platform layer's system services: the tick count, the system's texts
// for result codes, and the path rules, each on the rules of its system.
#include "platform.h"
#include "qorvex.h"

#include <doctest/doctest.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>

#ifdef _WIN32
TEST_CASE("tick count: milliseconds that go forward")
{
    const int64_t first = platform::tickcount();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const int64_t second = platform::tickcount();
    // The system's tick moves in steps of about 16 ms.
    CHECK(second - first >= 30);
    CHECK(second - first < 60000);
}

TEST_CASE("system message texts: the system's table, no trailing line break, empty when it has none")
{
    for (const uint32_t code : {0u, 2u, 5u, 32u, 86u, 87u, 112u, 206u, 1006u, 1142u, 1223u}) {
        CAPTURE(code);
        const std::string text = platform::systemmessage(code);
        CHECK_FALSE(text.empty());
        CHECK(text.find_last_of("\r\n") != text.size() - 1);
    }
    CHECK(platform::systemmessage(2) != platform::systemmessage(3));
    // 240 has a text on Windows; what wine has for it is shown, not checked.
    MESSAGE("240: \"" << platform::systemmessage(240) << "\"");
    CHECK(platform::systemmessage(240).find_last_of("\r\n") == std::string::npos);
    CHECK(platform::systemmessage(0x20001234u).empty());
}

TEST_CASE("path rules: backslash, slash and colon end a folder part; backslash joins")
{
    CHECK(platform::ispathseparator('\\'));
    CHECK(platform::ispathseparator('/'));
    CHECK(platform::ispathseparator(':'));
    CHECK_FALSE(platform::ispathseparator('.'));
    CHECK(platform::preferredseparator() == '\\');
}
#else
TEST_CASE("tick count: milliseconds, with a lower bound and a loose upper one")
{
    // Seconds or microseconds would miss.
    const int64_t start = platform::tickcount();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const int64_t elapsed = platform::tickcount() - start;
    CHECK(elapsed >= 100);
    CHECK(elapsed < 10000);
}

namespace {

// Every code the library may return, and the one the console shows for a
// cancelled call.
const uint32_t documented[] = {QV_SUCCESS,
                               QV_FILE_NOT_FOUND,
                               QV_PATH_NOT_FOUND,
                               QV_ACCESS_DENIED,
                               QV_NOT_ENOUGH_MEMORY,
                               QV_INVALID_DATA,
                               QV_SHARING_VIOLATION,
                               QV_INVALID_PASSWORD,
                               QV_INVALID_PARAMETER,
                               QV_DISK_FULL,
                               QV_FILENAME_EXCED_RANGE,
                               QV_FILE_INVALID,
                               QV_TOO_MANY_LINKS,
                               QV_CANCELLED,
                               240};

} // namespace

TEST_CASE("the documented codes have texts of one line, each its own")
{
    // The console puts the text after the code and a blank, on one line.
    std::set<std::string> texts;
    for (const uint32_t code : documented) {
        CAPTURE(code);
        const std::string text = platform::systemmessage(code);
        CHECK_FALSE(text.empty());
        CHECK(text.find_first_of("\r\n") == std::string::npos);
        CHECK(text.find_first_not_of(" \t\v\f") == 0);
        CHECK(text.find_last_not_of(" \t\v\f") == text.size() - 1);
        texts.insert(text);
    }
    CHECK(texts.size() == std::size(documented));
}

TEST_CASE("other codes have no text")
{
    for (const uint32_t code : {1u, 4u, 239u, 241u, 1222u, 1224u, 0x80000002u, 0xFFFFFFFFu}) {
        CAPTURE(code);
        CHECK(platform::systemmessage(code).empty());
    }
}

TEST_CASE("path rules: only the slash ends a folder part, and joins")
{
    // Backslash and colon are ordinary name characters here.
    const struct
    {
        char c;
        bool separator;
    } cases[] = {{'/', true}, {'\\', false}, {':', false}, {'a', false}};
    for (const auto &c : cases) {
        CAPTURE(c.c);
        CHECK(platform::ispathseparator(c.c) == c.separator);
    }
    CHECK(platform::preferredseparator() == '/');
}
#endif
