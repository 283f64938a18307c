// The text Memo1 starts with: consecutive UTF-16 code units, 36 a line,
// each line converted to UTF-8 by the platform's converter.
#include "Test1.h"
#include "platform.h"

#include <future>
#include <string>

namespace {

QByteArray maketesttext()
{
    constexpr int repetitions = 1067008;
    constexpr int linelength = 36;
    QByteArray text;
    text.reserve(3224418);
    std::u16string line;
    bool first = true;
    const auto addline = [&] {
        if (!first)
            text += "\r\n";
        first = false;
        text += platform::utf16toutf8(line);
        line.clear();
    };
    unsigned int c = 33;
    int n = 0;
    for (int i = 0; i < repetitions; ++i) {
        line += static_cast<char16_t>(c);
        ++c;
        ++n;
        if (n > linelength - 1) {
            addline();
            n = 0;
        }
        if (c > 0xFFFC) {
            // n goes on: the line after a wrap ends early.
            c = 33;
            addline();
        }
    }
    return text;
}

std::future<QByteArray> prepared;

} // namespace

void preparetesttext()
{
    prepared = std::async(std::launch::async, maketesttext);
}

QByteArray testtext()
{
    return prepared.valid() ? prepared.get() : maketesttext();
}
