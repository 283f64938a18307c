// SPDX-License-Identifier: GPL-3.0-or-later
#include "promises.h"

#include "console.h"

#include <algorithm>
#include <map>

namespace qvcheck {

namespace {

using enum seenon;

// In the header's order. A row with neither cases nor nocase is a promise
// that no case checks yet.
const promise table[] = {
    {"call.exports", "exports every entry point by name, in the platform's C calling convention", both},
    {"call.synchronous",
     "every call is synchronous, on the calling thread, and returns once its work is finished or given up",
     both},
    {"text.empty", "an empty text is a pointer to a zero code unit: an empty password works as any other",
     both},
    {"password.utf8",
     "a password becomes UTF-8 before it is used: every character counts, in and beyond the Basic "
     "Multilingual Plane, however long",
     both},
    {"password.surrogate", "an unpaired surrogate in a password counts as U+FFFD", both},
    {"path.windows", "a path goes to Windows as it is", windowsonly},
    {"path.utf8", "on other systems a path becomes UTF-8", linuxonly},
    {"path.surrogate", "a path with an unpaired surrogate gives 87 before any file is opened", linuxonly},
    {"progress.optional", "the last parameter is a progress callback, or null for no progress reports", both},
    {"threads.count",
     "the work runs on at most one thread a core, or at most QORVEX_THREADS (1 to 256), the writer "
     "included",
     both},
    {"threads.lifetime", "the library's threads live only as long as the call", both},
    {"threads.fewer", "where the system lets it start fewer threads, the call makes do and succeeds",
     linuxonly},
    {"threads.closer",
     "a file call cancelled or failed past 64 MiB of output returns once its temporary has lost its name; "
     "the thread that frees it calls no callback and touches nothing of the caller's",
     linuxonly},
    {"threads.staysloaded", "once such a thread has started, the library stays loaded until the process ends",
     linuxonly},
    {"memory.secure",
     "the password and the keys are held in libgcrypt's secure memory while its pool has room", both,
     "which allocator holds a buffer is the library's inside; what it leaves is memory.wiped's"},
    {"memory.wiped",
     "the password and the keys are wiped before they are freed: none is left in the process's memory once "
     "the call is over",
     both},
    {"memory.pool",
     "libgcrypt stays loaded from the first call on, so that loading the library again does not grow the "
     "locked memory",
     linuxonly},
    {"memory.handles", "the cipher handles are closed before the call returns", both,
     "a cipher handle is libgcrypt's memory in the process: a leak of one is process.untouched's"},
    {"memory.stackwipe",
     "each thread clears the stack that its cipher work used, the calling thread before the call returns",
     both,
     "the keys and round keys are the library's own: no outside check tells them from other bytes (the "
     "password is memory.wiped's)"},
    {"memory.smallstack", "a caller's thread with a small stack (32 KiB) may call as well", both},
    {"memory.kdfkept",
     "the key derivation's memory of 64 MiB or less stays mapped, wiped, for the next call of its cost (the "
     "last only) until the library is unloaded; larger ones are unmapped",
     both},
    {"process.untouched",
     "apart from what the header tells, nothing of a call outlives it (thread, file, handle, memory not used "
     "again), and the umask, working folder, signal dispositions and environment are as it found them",
     both},
    {"codes.filenotfound", "2: the source file does not exist", both},
    {"codes.pathnotfound", "3: the destination folder does not exist", both},
    {"codes.notenoughmemory", "8: the library could not allocate what it needs", both},
    {"codes.invaliddata",
     "13: not an encoded input, or damaged (a byte changed, missing, added or reordered)", both},
    {"codes.sharingviolation", "32: another process holds one of the files", both},
    {"codes.invalidpassword", "86: the password does not open the input", both},
    {"codes.resealed", "86 too for a header altered on purpose with its checksum computed again", both},
    {"codes.nullpointer", "87: a null pointer", both},
    {"codes.samefile",
     "87: source and destination are the same file, also through a link or another spelling", both},
    {"codes.diskfull", "112: the destination ran out of space", both},
    {"codes.toolong", "206: a file name or a path is too long for the system", linuxonly},
    {"codes.only", "the library never returns a code that the header does not list", both},
    {"format.header", "the 90-byte header at offset 0 of every encoded file and stream", both},
    {"format.minimumsize", "an encoded file is at least 346 bytes long, even for an empty input", both},
    {"format.salt", "a file or a stream gets a random salt of its own", both},
    {"kdf.argon2id", "the key comes from the password through Argon2id, whose cost the header states", both,
     "qvcheck may not load libgcrypt, which the library shares, and no other library it may use computes "
     "Argon2id, so it cannot derive a key to compare; the library's own tests check its derivation against "
     "libgcrypt's and against encodings made before (tests/library/tst_argon2.cpp, tst_knownanswers.cpp). "
     "Decoding one of those encodings would check it from outside for the stand-in's format only; no case "
     "does yet"},
    {"kdf.limits",
     "a decoder refuses with 13, before any work, a header that asks for more than 256 MiB, 4 passes or 16 "
     "lanes",
     both},
    {"kdf.accepted", "a header that asks for no more than those limits decodes", both},
    {"kdf.cost", "the most a header may ask for costs about 1.5 s of one core", both,
     "a time that rests on the machine, and no verdict does"},
    {"kdf.written", "this library writes 64 MiB, 2 passes, 4 lanes", both},
    {"progress.thread", "the callback is called on the calling thread, from inside the call", both},
    {"progress.counts", "done and total count bytes of the input; total is the input's full 64-bit size",
     both},
    {"progress.first", "the first report has done 0", both},
    {"progress.cadence", "then a report about every 30 ms while the call works", both},
    {"progress.kdfzero", "done stays 0 while the key is derived", both},
    {"progress.last", "the last report has done == total, once the work is complete and on the device", both},
    {"progress.beforename",
     "only a file output's naming, or a deleted file's losing its name, follows the last report", both},
    {"cancel.stops",
     "after every report it reads *cancel: 1 asks it to stop, and it returns 1223, the last report included",
     both},
    {"cancel.kdf", "a cancel stops the key derivation as well", both},
    {"progress.eventloop",
     "the caller may pump its event loop inside the callback",
     both,
     {},
     "a build that balks at a callback that takes its time is told apart by time alone"},
    {"stream.owned",
     "the library reads and writes through the caller's stream variables but never frees or replaces the "
     "objects",
     both},
    {"stream.callsused",
     "it calls only the input's read, seek and size and the output's write, on the calling "
     "thread",
     both},
    {"encodefile.encodes", "encodes the file source into the file destination under password", both},
    {"encodefile.sourcekept", "the source is never changed", both},
    {"encodefile.atomic",
     "the output takes the destination's name only when complete; on a failure or a cancel the temporary is "
     "removed and an existing destination left as it was (decodefile_qv too)",
     both},
    {"encodefile.flushed", "the output is flushed to the device before it takes its name", both,
     "what the device keeps through a power cut cannot be seen from the running system"},
    {"encodefile.mode",
     "the output gets the permissions of the destination it replaces, or 0666 less the umask (decodefile_qv "
     "too)",
     linuxonly},
    {"encodefile.private", "until it takes its name only its owner may read the output", linuxonly},
    {"encodefile.owner", "a replaced file's owner and group stay where the caller may give them", linuxonly},
    {"encodefile.specialbits",
     "its sticky bit stays, its setgid bit where the group stays and may be set, its setuid bit never",
     linuxonly},
    {"encodefile.symlink",
     "a destination that is a symbolic link is replaced, not written through: the output takes the "
     "permissions and owner of the file it pointed to, which stays as it was",
     both},
    {"encodefile.unnamed",
     "on Linux the temporary has no name while it is written: a crash leaves nothing, or a 0600 file under "
     "a name of its own just before it replaces one",
     linuxonly},
    {"encodefile.leftover",
     "where files cannot be unnamed, a process killed in the call leaves \".qv<24 hex digits>.tmp\"",
     windowsonly},
    {"encodefile.sourcechanged",
     "a source whose size, modification or change time changes while it is read gives 1006 and no output",
     linuxonly},
    {"encodefile.sourceshared", "on Windows nobody else may open the source for writing", windowsonly},
    {"encodefile.lock",
     "an exclusive lock on the source, the temporary and an existing destination while it works; 32 when "
     "another process holds one",
     both},
    {"encodefile.accessdenied", "a destination that is a folder, or a file that may not be written, gives 5",
     both},
    {"decodefile.decodes", "decodes the encoded file source into destination", both},
    {"decodefile.refusesfirst", "a damaged input gives 13, a wrong password 86, before any output is written",
     both},
    {"decodefile.authenticated",
     "the output replaces the destination only after the whole input, its last chunk included, is "
     "authenticated",
     both},
    {"deletefile.renamefirst",
     "the file is first renamed in its folder: if that fails (5) nothing is touched", both},
    {"deletefile.removes", "the file is overwritten, flushed, cut to nothing and removed", both},
    {"deletefile.overwrites", "its contents are overwritten once with random bytes", linuxonly},
    {"deletefile.sparse", "only the ranges that hold data are overwritten: a sparse file's holes stay holes",
     linuxonly},
    {"deletefile.progress",
     "progress counts bytes on the device out of the data ranges' total; the last report comes once the "
     "file is cut",
     both},
    {"deletefile.cutsteps",
     "the cut goes from the end in steps of 256 MiB with reports between, done short of total", both},
    {"deletefile.symlink", "a path through a symbolic link means the file it points to", both},
    {"deletefile.hardlinks", "a file with more than one name gives 1142 and is not touched", both},
    {"deletefile.linkrecount",
     "the names are counted again after the first report: one made until then is "
     "refused too",
     both},
    {"deletefile.cancel",
     "after a cancel or a failure the file is back under its own name; empty after a cancel at the last "
     "report",
     both},
    {"deletefile.leftover", "a process killed in the call leaves the file as \".qvdelete<24 hex digits>\"",
     both},
    {"deletefile.unsigned", "the code is returned as an unsigned 32-bit value", both,
     "every code is below 2^31, where both types hold the same bits"},
    {"stream.wholeinput", "the whole content of *input is encoded or decoded, wherever its position stands",
     both},
    {"stream.outputposition", "the result is written into *output at its position", both},
    {"stream.sameform", "the encoded form is the same as that of a file", both},
    {"stream.authenticatedfirst", "a decode writes nothing unless the whole input has been authenticated",
     both},
    {"stream.halfprogress", "a decode reads the input twice, each pass half of the progress", both},
    {"stream.secondpass", "an input that reads differently the second time gives 13", both},
    {"stream.encodefails", "an encode that fails may have written part of its output", both,
     "it allows, it does not promise"},
    {"stream.invalid",
     "87 when a pointer or a stream function that the call uses is null, or one stream is both", both},
    {"stream.inputfails",
     "5 when the input fails to read, seek or tell its size, ends before that size, or reads more than "
     "asked",
     both},
    {"stream.outputfails", "112 when the output takes fewer bytes than it was given or answers more", both},
    {"stream.noretry", "after such an answer the call makes no further call of that stream", both},
    {"memorypair.length", "exactly length bytes of output, and only the first length bytes touched", both},
    {"memorypair.inverse", "decodeMemory_qv inverts encodeMemory_qv for every length from 0 to 2^32 - 1",
     both},
    {"memorypair.deterministic", "one password and one input always give the same output", both},
    {"memorypair.permutation",
     "a keyed wide-block permutation: every output byte depends on every input byte and on the password, "
     "and two outputs do not reveal their inputs' XOR",
     both},
    {"memorypair.nodetect", "a wrong password or damaged data decodes to garbage with 0", both},
    {"memorypair.fixedsalt", "the key comes from the password and one fixed salt, the same for everyone",
     both},
    {"memorypair.rederive", "each call derives the key from the password again", both,
     "a kept key gives the same bytes, only sooner, and no verdict rests on time"},
    {"memorypair.cancelzero",
     "after a cancel or a failure the first length bytes of output are zero, unless output is input", both},
    {"memorypair.inplace", "output may be input", both},
};

// Gives the word for the "seen on" column, which is seven characters wide, the length of
// "windows". A longer word would be cut by the resize in printpromises. Whatever is neither of the
// two single systems reads as "both".
const char *seentext(seenon where)
{
    switch (where) {
    case linuxonly:
        return "linux";
    case windowsonly:
        return "windows";
    default:
        return "both";
    }
}

// "a.b.x a.b.y c" as "a.b.{x, y} c": the cases of one promise are often a
// family that differs in the last part alone.
std::vector<std::string> grouped(const std::vector<std::string> &ids)
{
    // Each entry is one word for wrapped, so a family may break across lines: "a.b.x", "a.b.y" and
    // "c" give the three words "a.b.{x,", "y}" and "c". Only neighbours are joined, so ids should
    // come sorted. An empty list gives no words.
    std::vector<std::string> out;
    // i has no step in the loop's head: it jumps past a whole run at the end of the body. j starts
    // at i + 1, so each round takes at least one id and the loop ends.
    for (size_t i = 0; i < ids.size();) {
        // The stem keeps its dot: "a.b.x" has its last dot in place 3 and the stem "a.b.". An id
        // without a dot gets an empty stem.
        const size_t dot = ids[i].rfind('.');
        const std::string stem = dot == std::string::npos ? std::string() : ids[i].substr(0, dot + 1);
        size_t j = i + 1;
        // An id belongs to the run when it begins with the stem and has no further dot behind it,
        // so "a.b.x.z" ends a run of "a.b.". The test for an empty stem comes first because every
        // text starts with an empty one, and unrelated ids without dots would otherwise land in
        // one pair of braces.
        while (!stem.empty() && j < ids.size() && ids[j].starts_with(stem) &&
               ids[j].find('.', stem.size()) == std::string::npos)
            ++j;
        // An id without a family is printed whole, since braces around a single member would only
        // make it harder to search for.
        if (j - i == 1) {
            out.push_back(ids[i]);
        } else {
            // A word a member, so that a long family wraps.
            for (size_t k = i; k < j; ++k)
                out.push_back((k == i ? stem + "{" : std::string()) + ids[k].substr(stem.size()) +
                              (k + 1 < j ? "," : "}"));
        }
        // j is the first id outside the run, and the next run starts there.
        i = j;
    }
    return out;
}

// Words into lines of at most width columns, the first after indent
// columns of what precedes it, the rest indented by as many blanks.
std::string wrapped(const std::vector<std::string> &words, size_t indent, size_t width)
{
    // text holds the finished lines, and line the words of the one still open. The indent is not
    // part of line, so the test below adds it each time.
    std::string text, line;
    for (const std::string &word : words) {
        // The 1 is the blank before the word. With indent 4 and width 20, "promise header" takes 4
        // + 14 = 18 columns, and a one-letter word more makes 20, which still fits; another one
        // would make 22 and starts a new line. The test for an empty line keeps a word wider than
        // the width from leaving an empty line before it: such a word stands alone and sticks out.
        if (!line.empty() && indent + line.size() + 1 + word.size() > width) {
            // The blanks for the next line go into text at once, behind the line break. The first
            // line gets none, because the caller has already filled those columns.
            text += line + "\n" + std::string(indent, ' ');
            line.clear();
        }
        // The blank goes between words only, so no line begins or ends with one.
        line += (line.empty() ? "" : " ") + word;
    }
    // The open line has not been added yet, so it goes on here. The result ends in a line break in
    // every case, and without words it is the line break alone, so a caller can start its next
    // line straight away.
    return text + line + "\n";
}

// Splits at blanks only, so a tab or a line break would stay inside its word. The words are
// copies, which lets printpromises pass in a text that is gone after the statement.
std::vector<std::string> words(std::string_view text)
{
    std::vector<std::string> out;
    for (size_t at = 0; at < text.size();) {
        // Behind the last blank find returns npos, and min turns that into the end of the text, so
        // the last word needs no case of its own.
        const size_t end = std::min(text.find(' ', at), text.size());
        // Two blanks in a row give no empty word. In "no  case" the second round has at and end
        // both at 3 and adds nothing, and the third starts at the c.
        if (end > at)
            out.emplace_back(text.substr(at, end - at));
        // Steps over the blank. After the last word this is one past the text's size, which ends
        // the loop as well.
        at = end + 1;
    }
    return out;
}

} // namespace

// Holds the table and the cases against each other and returns every mismatch as a sentence, so
// that one run shows them all. Empty means that they agree. A promise that no case names is not a
// fault here: printpromises shows it as "no case yet".
std::vector<std::string> untraced(const std::vector<testcase> &cases)
{
    std::vector<std::string> faults;
    // The keys and the pointers refer to the table, which lasts as long as the process, so nothing
    // is copied.
    std::map<std::string_view, const promise *> byid;
    // emplace leaves the first entry in place when the id is there already, and its false is what
    // reveals the double. The checks below then go by the first of the two rows.
    for (const promise &p : table)
        if (!byid.emplace(p.id, &p).second)
            faults.push_back("the table has two promises " + std::string(p.id));
    // A case without promises is reported, and the inner loop then has nothing to do for it.
    for (const testcase &c : cases) {
        if (c.promises.empty())
            faults.push_back("case " + c.id + " names no promise");
        for (std::string_view id : c.promises) {
            // An unknown id has to be sorted out first, because the second test reads the promise
            // through found. A case that names a promise with a nocase reason is a fault since the
            // two contradict each other, and printpromises would show the reason and leave the
            // case out.
            const auto found = byid.find(id);
            if (found == byid.end())
                faults.push_back("case " + c.id + " names " + std::string(id) + ", which is no promise");
            else if (!found->second->nocase.empty())
                faults.push_back("case " + c.id + " checks " + std::string(id) +
                                 ", which the table says no "
                                 "case can");
        }
    }
    return faults;
}

void printpromises(std::FILE *out, const std::vector<testcase> &cases, size_t width)
{
    // The cases name their promises, but the list needs it the other way round: for each promise
    // the ids of its cases. An id that the table lacks gets an entry here too, which no row
    // prints; untraced is what reports it.
    std::map<std::string_view, std::vector<std::string>> checkers;
    for (const testcase &c : cases)
        for (std::string_view id : c.promises)
            checkers[id].push_back(c.id);
    // The longest id sets the width of the first column, so a longer one added to the table moves
    // the other columns along.
    size_t idwidth = 0;
    for (const promise &p : table)
        idwidth = std::max(idwidth, p.id.size());
    // The id column and two blanks, seven for the "seen on" column and two blanks again. The
    // longest id, stream.authenticatedfirst, has 25 characters, so the third column starts after
    // 25 + 2 + 7 + 2 = 36. With a width below that, wrapped puts one word on each line.
    const size_t indent = idwidth + 2 + 7 + 2;
    // For a line that starts in the third column with nothing before it, since wrapped indents
    // only the lines after its first.
    const std::string margin(indent, ' ');
    // The 7 is the length of "promise", so the heading takes up exactly the id column and its two
    // blanks. The widths are unsigned, so the longest id must have at least 5 characters for the
    // subtraction to hold. "seen on" is seven long as well and needs no padding.
    std::string text = "promise" + std::string(idwidth + 2 - 7, ' ') + "seen on  checked by\n" +
                       "    what the header promises\n";
    // Goes through the table and not through checkers, which keeps the header's order and shows
    // the promises without a case too.
    for (const promise &p : table) {
        std::string seen = seentext(p.where);
        // Pads with blanks to the column's width: "linux" gets two and "both" three.
        seen.resize(7, ' ');
        // Every id is padded to the longest one plus two blanks. The row now stands at indent
        // columns, which is what wrapped expects of the text before it.
        text += std::string(p.id) + std::string(idwidth + 2 - p.id.size(), ' ') + seen + "  ";
        // The reason comes before any cases, so a promise that has one shows no cases even if some
        // name it.
        if (!p.nocase.empty()) {
            text += wrapped(words("no case: " + std::string(p.nocase)), indent, width);
        } else if (auto found = checkers.find(p.id); found != checkers.end()) {
            // grouped joins neighbours only: "a.b.x", "c.d", "a.b.y" would come out as three
            // separate ids in the order of the cases. Sorted, the two of "a.b." meet. A deeper id
            // such as "a.b.x.z" still sorts between them and keeps them apart.
            std::sort(found->second.begin(), found->second.end());
            text += wrapped(grouped(found->second), indent, width);
        } else {
            // Short enough to go without wrapped, so it brings its own line break as the other two
            // branches do.
            text += "no case yet\n";
        }
        // Each branch above has ended its line, so this one starts at column 0 and needs the
        // margin. It comes in addition to the cases, not in their place: the promise is checked,
        // and the text tells why no broken build goes with it.
        if (!p.nobroken.empty())
            text += margin + wrapped(words("no broken build: " + std::string(p.nobroken)), indent, width);
        // The four blanks written here and the indent of 4 have to agree, or the sentence's later
        // lines would not stand under its first.
        text += "    " + wrapped(words(p.sentence), 4, width);
    }
    // The whole list is gathered in text and handed over in one call, after the last row is done.
    write(out, text);
}

} // namespace qvcheck
