// What qvcheck needs from the system: a library loaded by its path, the
// command line as UTF-8, whether the output is a terminal, paths in UTF-16
// as the library takes them, and a file held by another process.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace qvcheck::sys {

class loadedlibrary
{
public:
    virtual ~loadedlibrary() = default;
    // The address of an exported function, null when there is none.
    virtual void *symbol(const char *name) const = 0;
};

// Null with error set when the file cannot be loaded.
std::unique_ptr<loadedlibrary> loadlibrary(const std::filesystem::path &file, std::string &error);

// The arguments after the program's name, in UTF-8.
std::vector<std::string> arguments(int argc, char **argv);

bool outputisterminal();

// A path as the library's functions take it.
std::u16string utf16(const std::filesystem::path &path);

// The lock that the library's documentation names (flock, or an open
// without sharing on Windows), taken by another process and held until
// this object goes.
class foreignlock
{
public:
    explicit foreignlock(const std::filesystem::path &path);
    foreignlock(const foreignlock &) = delete;
    foreignlock &operator=(const foreignlock &) = delete;
    ~foreignlock();
    // Whether the other process got the lock.
    bool held() const { return got; }

private:
    bool got = false;
    struct child;
    std::unique_ptr<child> holder;
};

// The other process's side, when qvcheck runs itself for it: takes the lock
// on path, answers 1 or 0 on its output, and holds it until its input ends.
constexpr const char *holdlockoption = "--hold-lock";
int holdlock(const std::filesystem::path &path);

} // namespace qvcheck::sys
