/*
 * Loads a library, reads the command line and holds a file open from a second process, through
 * Win32 calls. A foreignlock starts a child process joined to it by two pipes: the child sends one
 * byte saying whether it got the file, then keeps it until its input ends. holdlock is the child's
 * half of that exchange and the constructor and destructor are the parent's, so a change to one
 * half needs the matching change in the other.
 */
#include "platform.h"
#include "system.h"

#include <windows.h>

#include <io.h>
#include <shellapi.h>

#include <cstdio>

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
    // Read before anything else here, since a later system call may overwrite the thread's error
    // code.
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
    // This flag's behaviour is undefined for a relative path, so full must stay absolute.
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
    // Starts at 1 to leave out the program's name; when the split fails wide is null and the list
    // stays empty.
    for (int i = 1; wide && i < count; ++i)
        out.push_back(platform::utf16toutf8(reinterpret_cast<const char16_t *>(wide[i])));
    LocalFree(wide);
    return out;
}

bool outputisterminal()
{
    return _isatty(_fileno(stdout)) != 0;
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
    // The child must not inherit these two ends: with its own copy of inwrite its input would
    // never end, and the destructor would wait for ever.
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
    // CreateProcessW may modify the command line, so it gets command's own writable buffer.
    const bool started =
        length > 0 && CreateProcessW(self, command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                     nullptr, &start, &holder->process);
    // With the parent's copy of outwrite closed, the read below fails instead of blocking when the
    // child exits without sending its byte.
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
    // Closing comes before waiting: the closed pipe is what ends the child's read loop, and the
    // wait then makes sure that its handle on the file is gone.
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
    // Share mode 0 refuses other opens for reading, writing or deleting while this handle lives,
    // and this open fails if the file is already open that way.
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
