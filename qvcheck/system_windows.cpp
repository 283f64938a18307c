// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform.h"
#include "system.h"
#include "text.h"

#include <windows.h>

#include <io.h>
#include <shellapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

namespace qvcheck::sys {

namespace {

class windowslibrary : public loadedlibrary
{
public:
    // Never freed, as on POSIX: the library's state lives until the process ends.
    explicit windowslibrary(HMODULE module) : module(module) {}
    void *symbol(const char *name) const override
    {
        // Through void *: FARPROC has no parameters and casts to no type cleanly.
        return reinterpret_cast<void *>(GetProcAddress(module, name));
    }

private:
    HMODULE module;
};

std::string lasterror()
{
    const DWORD code = GetLastError();
    const std::string text = platform::systemmessage(code);
    return "error " + std::to_string(code) + (text.empty() ? "" : ": " + text);
}

} // namespace

std::unique_ptr<loadedlibrary> loadlibrary(const std::filesystem::path &file, std::string &error)
{
    // A full path, so that the DLLs it needs are looked for beside it first.
    std::error_code ignored;
    const std::filesystem::path full = std::filesystem::absolute(file, ignored);
    const HMODULE module = LoadLibraryExW(full.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module) {
        error = lasterror();
        return nullptr;
    }
    return std::make_unique<windowslibrary>(module);
}

std::vector<std::string> arguments(int, char **)
{
    // The 8-bit arguments come in the ANSI code page: the wide ones are exact.
    int count = 0;
    LPWSTR *wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> out;
    for (int i = 1; wide && i < count; ++i)
        out.push_back(platform::utf16toutf8(reinterpret_cast<const char16_t *>(wide[i])));
    LocalFree(wide);
    return out;
}

bool outputisterminal()
{
    return _isatty(_fileno(stdout)) != 0;
}

unsigned umaskbits()
{
    return 0;
}

std::u16string utf16(const std::filesystem::path &path)
{
    static_assert(sizeof(wchar_t) == sizeof(char16_t));
    const std::wstring &wide = path.native();
    return std::u16string(wide.begin(), wide.end());
}

struct foreignlock::child
{
    PROCESS_INFORMATION process{};
    HANDLE release = nullptr;
};

// Windows has no fork: qvcheck runs itself with the hidden option, its
// input and output on pipes.
foreignlock::foreignlock(const std::filesystem::path &path) : holder(std::make_unique<child>())
{
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE inread, inwrite, outread, outwrite;
    if (!CreatePipe(&inread, &inwrite, &inherit, 0))
        return;
    if (!CreatePipe(&outread, &outwrite, &inherit, 0)) {
        CloseHandle(inread);
        CloseHandle(inwrite);
        return;
    }
    SetHandleInformation(inwrite, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(outread, HANDLE_FLAG_INHERIT, 0);

    wchar_t self[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameW(nullptr, self, DWORD(std::size(self)));
    std::wstring option(holdlockoption, holdlockoption + std::char_traits<char>::length(holdlockoption));
    std::wstring command =
        L"\"" + std::wstring(self, length) + L"\" " + option + L" \"" + path.wstring() + L"\"";
    STARTUPINFOW start{};
    start.cb = sizeof(start);
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = inread;
    start.hStdOutput = outwrite;
    start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    const bool started =
        length > 0 && CreateProcessW(self, command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                     nullptr, &start, &holder->process);
    CloseHandle(inread);
    CloseHandle(outwrite);
    holder->release = inwrite;
    char ok = '0';
    DWORD count = 0;
    got = started && ReadFile(outread, &ok, 1, &count, nullptr) && count == 1 && ok == '1';
    CloseHandle(outread);
}

foreignlock::~foreignlock()
{
    if (holder->release)
        CloseHandle(holder->release);
    if (holder->process.hProcess) {
        WaitForSingleObject(holder->process.hProcess, INFINITE);
        CloseHandle(holder->process.hProcess);
        CloseHandle(holder->process.hThread);
    }
}

int holdlock(const std::filesystem::path &path)
{
    const HANDLE file =
        CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const char ok = file != INVALID_HANDLE_VALUE ? '1' : '0';
    DWORD count = 0;
    if (!WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), &ok, 1, &count, nullptr))
        return 1;
    char byte;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &count, nullptr) && count > 0) {
    }
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    return 0;
}

} // namespace qvcheck::sys

namespace qvcheck::sys {

namespace {

// Ends the child's answer on its output: what the library itself prints
// comes before it.
constexpr char answermark[] = "\x1eqvcheck answer\x1e";

// One argument as the C runtime's parser reads it back.
std::wstring quoted(const std::wstring &argument)
{
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return argument;
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        out.push_back(c);
    }
    out.append(2 * backslashes, L'\\');
    return out + L"\"";
}

std::wstring wide(const std::string &text)
{
    const std::u16string converted = utf8toutf16(text);
    return std::wstring(converted.begin(), converted.end());
}

LONG WINAPI endwithcode(EXCEPTION_POINTERS *exception)
{
    TerminateProcess(GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

void drain(HANDLE pipe, std::string &received)
{
    DWORD available = 0;
    while (PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
        char buffer[65536];
        DWORD count = 0;
        if (!ReadFile(pipe, buffer, std::min<DWORD>(available, sizeof buffer), &count, nullptr) || count == 0)
            return;
        received.append(buffer, count);
    }
}

} // namespace

bool childinherits()
{
    return false;
}

void becomechild()
{
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(endwithcode);
}

void answer(const std::string &text)
{
    const std::string framed = answermark + text;
    DWORD count = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), framed.data(), DWORD(framed.size()), &count, nullptr);
}

childend runapart(const std::function<std::string()> &, const std::vector<std::string> &selfarguments,
                  unsigned seconds)
{
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE outread, outwrite;
    if (!CreatePipe(&outread, &outwrite, &inherit, 1 << 16))
        return {std::nullopt, "no pipe: " + lasterror()};
    SetHandleInformation(outread, HANDLE_FLAG_INHERIT, 0);
    const HANDLE nothing = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                       OPEN_EXISTING, 0, nullptr);

    wchar_t self[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameW(nullptr, self, DWORD(std::size(self)));
    std::wstring command = quoted(std::wstring(self, length));
    for (const std::string &argument : selfarguments)
        command += L" " + quoted(wide(argument));
    STARTUPINFOW start{};
    start.cb = sizeof(start);
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = nothing;
    // The library's own notes (libgcrypt's among them) go into the pipe
    // with the answer, not into the table.
    start.hStdOutput = outwrite;
    start.hStdError = outwrite;
    PROCESS_INFORMATION process{};
    const bool started = length > 0 && CreateProcessW(self, command.data(), nullptr, nullptr, TRUE,
                                                      CREATE_NO_WINDOW, nullptr, nullptr, &start, &process);
    CloseHandle(outwrite);
    if (nothing != INVALID_HANDLE_VALUE)
        CloseHandle(nothing);
    if (!started) {
        const std::string why = lasterror();
        CloseHandle(outread);
        return {std::nullopt, "no child process: " + why};
    }

    // Read while it runs, so that a full pipe never stops it.
    std::string received;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        drain(outread, received);
        ended = WaitForSingleObject(process.hProcess, 20) == WAIT_OBJECT_0;
    }
    if (!ended) {
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, INFINITE);
    }
    drain(outread, received);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    CloseHandle(outread);

    if (!ended)
        return {std::nullopt, "no answer in " + std::to_string(seconds) + " s"};
    const size_t mark = received.rfind(answermark);
    if (mark != std::string::npos)
        return {received.substr(mark + sizeof answermark - 1), ""};
    char text[64];
    if (code >= 0xC0000000u)
        std::snprintf(text, sizeof text, "crashed with exception 0x%08lX", static_cast<unsigned long>(code));
    else
        std::snprintf(text, sizeof text, "ended with code %lu without an answer",
                      static_cast<unsigned long>(code));
    return {std::nullopt, text};
}

// Each child is a new process, which inherits no thread's lock: one thread
// a child waits for its end.
std::vector<childend> runaparttogether(const std::vector<apartjob> &jobs, unsigned seconds)
{
    std::vector<childend> ends(jobs.size());
    std::vector<std::jthread> waiting;
    for (size_t i = 0; i < jobs.size(); ++i)
        waiting.emplace_back([&, i] { ends[i] = runapart(jobs[i].work, jobs[i].selfarguments, seconds); });
    waiting.clear();
    return ends;
}

} // namespace qvcheck::sys
