// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform.h"
#include "system.h"
#include "text.h"

#include <windows.h>

#include <io.h>
#include <shellapi.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <mutex>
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
    // Read before anything else here, since a later system call may overwrite the thread's error
    // code.
    const DWORD code = GetLastError();
    const std::string text = platform::systemmessage(code);
    return "error " + std::to_string(code) + (text.empty() ? "" : ": " + text);
}

} // namespace

std::unique_ptr<loadedlibrary> loadlibrary(const std::filesystem::path &file, std::string &error,
                                           bool &crashed)
{
    // A full path, so that the DLLs it needs are looked for beside it first.
    std::error_code ignored;
    const std::filesystem::path full = std::filesystem::absolute(file, ignored);
    const HMODULE module = LoadLibraryExW(full.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module) {
        // An access violation in its DllMain, which the loader caught.
        crashed = GetLastError() == ERROR_NOACCESS;
        error = lasterror();
        return nullptr;
    }
    crashed = false;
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
        length > 0 && CreateProcessW(self, command.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS, nullptr,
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

namespace qvcheck::sys {

namespace {

// The child's answer goes through a pipe of its own, whose handle it finds
// in this variable: its standard output and error are the library's.
constexpr wchar_t answervariable[] = L"QVCHECK_ANSWER_HANDLE";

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

struct channel
{
    HANDLE read = nullptr;
    received got{std::string::npos};

    void drain()
    {
        DWORD available = 0;
        while (PeekNamedPipe(read, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
            char buffer[65536];
            DWORD count = 0;
            if (!ReadFile(read, buffer, std::min<DWORD>(available, sizeof buffer), &count, nullptr) ||
                count == 0)
                return;
            got.add(buffer, count);
        }
    }
};

// A pipe whose write end the child inherits.
bool childpipe(channel &c, HANDLE &write)
{
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    if (!CreatePipe(&c.read, &write, &inherit, 1 << 16))
        return false;
    SetHandleInformation(c.read, HANDLE_FLAG_INHERIT, 0);
    return true;
}

// A job whose processes all end when its last handle closes.
HANDLE killingjob()
{
    const HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (!job)
        return nullptr;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    return job;
}

// The processes of the job still running, but for the one named: the job's
// own count may still hold a process that has just ended.
unsigned runningbesides(HANDLE job, DWORD besides)
{
    struct
    {
        JOBOBJECT_BASIC_PROCESS_ID_LIST list;
        ULONG_PTR more[255];
    } ids{};
    ids.list.NumberOfAssignedProcesses = 256;
    if (!QueryInformationJobObject(job, JobObjectBasicProcessIdList, &ids, sizeof ids, nullptr))
        return 0;
    unsigned running = 0;
    for (DWORD i = 0; i < ids.list.NumberOfProcessIdsInList; ++i) {
        const DWORD id = DWORD(ids.list.ProcessIdList[i]);
        if (id == besides)
            continue;
        const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
        if (!process)
            continue;
        running += WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
        CloseHandle(process);
    }
    return running;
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
    wchar_t value[32];
    if (GetEnvironmentVariableW(answervariable, value, DWORD(std::size(value))) == 0)
        return;
    const HANDLE pipe = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(std::wcstoull(value, nullptr, 10)));
    // Marked, so that an empty answer is told from none.
    const std::string framed = "=" + text;
    for (size_t at = 0; at < framed.size();) {
        DWORD count = 0;
        if (!WriteFile(pipe, framed.data() + at, DWORD(std::min<size_t>(framed.size() - at, 1 << 20)), &count,
                       nullptr) ||
            count == 0)
            return;
        at += count;
    }
}

childend runapart(const std::function<std::string()> &, const std::vector<std::string> &selfarguments,
                  unsigned seconds)
{
    // From the pipes' making to the closing of the child's ends, one child
    // at a time: the answer's handle goes through the process's environment,
    // and a child inherits every inheritable handle there is.
    static std::mutex starting;
    std::unique_lock startinglock(starting);
    channel answered, out, err;
    HANDLE answerwrite = nullptr, outwrite = nullptr, errwrite = nullptr;
    const auto closeall = [&] {
        for (HANDLE h : {answered.read, out.read, err.read, answerwrite, outwrite, errwrite})
            if (h)
                CloseHandle(h);
        answered.read = out.read = err.read = answerwrite = outwrite = errwrite = nullptr;
    };
    if (!childpipe(answered, answerwrite) || !childpipe(out, outwrite) || !childpipe(err, errwrite)) {
        const std::string why = lasterror();
        closeall();
        return {std::nullopt, "no pipe: " + why};
    }
    out.got.limit = err.got.limit = outputkept;
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    const HANDLE nothing = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                       OPEN_EXISTING, 0, nullptr);
    const HANDLE job = killingjob();

    wchar_t self[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameW(nullptr, self, DWORD(std::size(self)));
    std::wstring command = quoted(std::wstring(self, length));
    for (const std::string &argument : selfarguments)
        command += L" " + quoted(wide(argument));
    STARTUPINFOW start{};
    start.cb = sizeof(start);
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = nothing;
    start.hStdOutput = outwrite;
    start.hStdError = errwrite;
    // A case that starts a child of its own answers through its own handle
    // after it: the variable gets that back.
    wchar_t outer[32];
    const DWORD outerlength = GetEnvironmentVariableW(answervariable, outer, DWORD(std::size(outer)));
    SetEnvironmentVariableW(answervariable,
                            std::to_wstring(reinterpret_cast<uintptr_t>(answerwrite)).c_str());
    // Suspended until it is in the job, so that nothing it starts escapes;
    // with no console, so that no console host runs beside it in the job.
    PROCESS_INFORMATION process{};
    const bool started =
        length > 0 && CreateProcessW(self, command.data(), nullptr, nullptr, TRUE,
                                     DETACHED_PROCESS | CREATE_SUSPENDED, nullptr, nullptr, &start, &process);
    SetEnvironmentVariableW(answervariable,
                            outerlength > 0 && outerlength < std::size(outer) ? outer : nullptr);
    CloseHandle(answerwrite);
    CloseHandle(outwrite);
    CloseHandle(errwrite);
    answerwrite = outwrite = errwrite = nullptr;
    if (nothing != INVALID_HANDLE_VALUE)
        CloseHandle(nothing);
    startinglock.unlock();
    if (!started) {
        const std::string why = lasterror();
        closeall();
        if (job)
            CloseHandle(job);
        return {std::nullopt, "no child process: " + why};
    }
    if (job)
        AssignProcessToJobObject(job, process.hProcess);
    ResumeThread(process.hThread);

    // Read while it runs, so that a full pipe never stops it.
    childend end;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        for (channel *c : {&answered, &out, &err})
            c->drain();
        ended = WaitForSingleObject(process.hProcess, 20) == WAIT_OBJECT_0;
    }
    if (!ended) {
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, INFINITE);
    }
    for (channel *c : {&answered, &out, &err})
        c->drain();
    if (job) {
        // What it started and left running ends with the job.
        if (ended)
            end.leftrunning = runningbesides(job, process.dwProcessId);
        TerminateJobObject(job, 1);
        CloseHandle(job);
    }
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    end.output = out.got.shown();
    end.errors = err.got.shown();
    closeall();

    if (!ended) {
        end.timedout = true;
        end.failure = "no answer in " + std::to_string(seconds) + " s";
    } else if (code >= 0xC0000000u) {
        char text[32];
        std::snprintf(text, sizeof text, "exception 0x%08lX", static_cast<unsigned long>(code));
        end.crash = text;
        end.failure = "crashed with " + end.crash;
    } else if (answered.got.text.starts_with("="))
        end.answer = answered.got.text.substr(1);
    else
        end.failure = "ended with code " + std::to_string(code) + " without an answer";
    return end;
}

// Windows has no fork: qvcheck runs itself with the hidden option, which
// answers in its exit code.
bool othercanwrite(const std::filesystem::path &path)
{
    wchar_t self[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameW(nullptr, self, DWORD(std::size(self)));
    std::wstring command = quoted(std::wstring(self, length)) + L" " + wide(openforwritingoption) + L" " +
                           quoted(path.wstring());
    STARTUPINFOW start{};
    start.cb = sizeof(start);
    PROCESS_INFORMATION process{};
    if (length == 0 || !CreateProcessW(self, command.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS,
                                       nullptr, nullptr, &start, &process))
        return false;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return code == 0;
}

int openforwriting(const std::filesystem::path &path)
{
    const HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    CloseHandle(file);
    return 0;
}

std::filesystem::path libraryholding(const void *function)
{
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(function), &module))
        return {};
    wchar_t file[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameW(module, file, DWORD(std::size(file)));
    return length > 0 && length < std::size(file) ? std::filesystem::path(std::wstring(file, length))
                                                  : std::filesystem::path();
}

void killself()
{
    TerminateProcess(GetCurrentProcess(), 9);
    std::abort();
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
