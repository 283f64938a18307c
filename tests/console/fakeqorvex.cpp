// SPDX-License-Identifier: GPL-3.0-or-later
#include "fakeqorvex.h"

#include "qorvexentrypoints.h"

#include <algorithm>
#include <cstring>

namespace fakeqorvex {
namespace {

// Defines the library's entry points so that they record their arguments and play back a script.
// The macros at the end generate each function, which calls named, and overload resolution on the
// parameters leads to filecall, streamcall or memorycall. These add a call to s_calls, run the
// progress through report and answer from s_script. A test sets the script through next()
// beforehand and reads calls() afterwards. The script is not used up by a call: it holds until it
// is changed or reset() clears it along with the record.
script s_script;
std::vector<call> s_calls;

// Sets isnull for a null pointer but never clears it, so one flag can gather the result of several
// arguments.
std::u16string text(const char16_t *value, bool &isnull)
{
    if (!value) {
        isnull = true;
        return {};
    }
    return value;
}

// Notes the caller's position before rewinding, then reads from the start whatever that position
// was. The stream is left where the read ended, and a failed read gives an empty array.
QByteArray readall(qv_stream *stream, int64_t &position)
{
    position = stream->seek(stream, 0, QV_SEEK_CUR);
    QByteArray bytes(stream->size(stream), '\0');
    stream->seek(stream, 0, QV_SEEK_SET);
    const int64_t got = bytes.isEmpty() ? 0 : stream->read(stream, bytes.data(), bytes.size());
    bytes.truncate(std::max<int64_t>(got, 0));
    return bytes;
}

// Reports the scripted progress; false when the call was cancelled. Works on
// an index: a call made from inside the callback may grow the record.
bool report(size_t index, qv_progress callback)
{
    // A copy, so that the callback or during can change the script through next() without
    // disturbing this loop. The callers read s_script again after report, so such a change does
    // reach the code and output of the running call.
    const script scripted = s_script;
    bool ran = false;
    if (callback) {
        for (const step &at : scripted.progress) {
            qv_bool cancel = 0;
            callback(at.done, at.total, &cancel);
            s_calls[index].cancels.push_back(cancel != 0);
            // Runs once, after the first callback and before its cancel is acted on, so it happens
            // even when that first step cancels.
            if (!ran && scripted.during) {
                ran = true;
                scripted.during();
            }
            if (cancel && scripted.honourcancel)
                return false;
        }
    }
    // With no callback or no progress steps the loop never got to it, so it runs here instead.
    if (!ran && scripted.during)
        scripted.during();
    return true;
}

// Runs before report, so code called during the progress already finds this call in the record.
size_t record(call &&made, qv_progress callback)
{
    made.callback = callback != nullptr;
    s_calls.push_back(std::move(made));
    return s_calls.size() - 1;
}

int32_t filecall(const char *function, const char16_t *source, const char16_t *destination,
                 const char16_t *password, qv_progress callback)
{
    call made;
    made.function = function;
    made.source = text(source, made.nulltext);
    made.destination = text(destination, made.nulltext);
    made.password = text(password, made.nulltext);
    return report(record(std::move(made), callback), callback) ? s_script.code : QV_CANCELLED;
}

// The input is read in full before any progress, and a cancelled call returns before anything is
// written to the output.
int32_t streamcall(const char *function, qv_stream **input, qv_stream **output, const char16_t *password,
                   qv_progress callback)
{
    call made;
    made.function = function;
    made.password = text(password, made.nulltext);
    made.input = readall(*input, made.inputposition);
    if (!report(record(std::move(made), callback), callback))
        return QV_CANCELLED;
    const QByteArray bytes = s_script.output;
    if (!bytes.isEmpty())
        (*output)->write(*output, bytes.constData(), bytes.size());
    // Held in a local so that the function may replace the script while it is running. The code
    // returned below is read after it.
    if (const auto streams = s_script.streams)
        streams(input, output);
    return s_script.code;
}

int32_t memorycall(const char *function, const uint8_t *input, uint8_t *output, uint32_t length,
                   const char16_t *password, qv_progress callback)
{
    call made;
    made.function = function;
    made.password = text(password, made.nulltext);
    made.input = QByteArray(reinterpret_cast<const char *>(input), length);
    made.length = length;
    if (!report(record(std::move(made), callback), callback))
        return QV_CANCELLED;
    const QByteArray bytes = s_script.output;
    // Copies at most length + 1 bytes: with a length of 16, up to 17, which output must have room
    // for. Widening to size_t first keeps the largest uint32_t from wrapping to 0. A shorter
    // script output leaves the rest of the buffer untouched.
    std::memcpy(output, bytes.constData(), std::min<size_t>(bytes.size(), size_t{length} + 1));
    return s_script.code;
}

// Depends on the template's parameters, so the static_assert below fires only when that overload
// is instantiated, not whenever this file is compiled.
template <class...> constexpr bool noshape = false;

// One overload a shape of the entry points, by their parameters.
struct named
{
    const char *function;

    // A shape with no overload below: an exact one wins over this.
    template <class... Parameters> int32_t operator()(Parameters...) const
    {
        static_assert(
            noshape<Parameters...>,
            "a shape of qorvexentrypoints.h with no overload of named in tests/console/fakeqorvex.cpp");
        return 0;
    }

    int32_t operator()(const char16_t *source, const char16_t *destination, const char16_t *password,
                       qv_progress callback) const
    {
        return filecall(function, source, destination, password, callback);
    }
    int32_t operator()(const char16_t *path, qv_progress callback) const
    {
        // Empty texts rather than null pointers, so that nulltext tells of path alone.
        const char16_t none = 0;
        return filecall(function, path, &none, &none, callback);
    }
    int32_t operator()(qv_stream **input, qv_stream **output, const char16_t *password,
                       qv_progress callback) const
    {
        return streamcall(function, input, output, password, callback);
    }
    int32_t operator()(const uint8_t *input, uint8_t *output, uint32_t length, const char16_t *password,
                       qv_progress callback) const
    {
        return memorycall(function, input, output, length, password, callback);
    }
};

} // namespace

script &next()
{
    return s_script;
}

// The reference shows later calls too, but a reference to one element may not outlive the next
// call, which can reallocate the vector.
const std::vector<call> &calls()
{
    return s_calls;
}

void reset()
{
    s_script = script{};
    s_calls.clear();
}

} // namespace fakeqorvex

// Every entry point of the list, each recorded under its own name.
#define FAKE_DEFINE(name, result, parameters, arguments)                                                     \
    result name parameters                                                                                   \
    {                                                                                                        \
        return static_cast<result>(fakeqorvex::named{#name} arguments);                                      \
    }
#define FAKE_ENTRYPOINT(name, family, direction) QORVEX_SHAPE(FAKE_DEFINE, name, family, direction)
extern "C" {
// An entry point added to the list gets its fake here with no further code, unless its shape is
// new, which stops the build at the static_assert in named.
QORVEX_ENTRYPOINTS(FAKE_ENTRYPOINT)
}
