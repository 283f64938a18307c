// SPDX-License-Identifier: GPL-3.0-or-later
/*
 * qorvex.h - the entry points of the Qorvex file-encryption library.
 *
 * Both the library and the test console compile against this header. Every
 * call is synchronous, runs on the calling thread and returns a result code
 * once its work is finished or given up. The functions and the progress
 * callback use the platform's standard C calling convention.
 *
 * Texts are zero-terminated UTF-16 strings and are never null: an empty text
 * is a pointer to a zero code unit. A password becomes UTF-8 before it is
 * used, an unpaired surrogate as U+FFFD. A path goes to Windows as it is; on
 * other systems it becomes UTF-8, and one with an unpaired surrogate, which
 * has no UTF-8 form, gives QV_INVALID_PARAMETER before any file is opened.
 * The last parameter of every function is a progress callback, or null for
 * no progress reports.
 *
 * The work is spread over threads of the library's own, at most one a core,
 * or at most the count from 1 to 256 in the environment variable
 * QORVEX_THREADS, the one that starts a file's writes to the device
 * included; they live only as long as the call. Where the system lets it
 * start fewer (a low process limit), the call makes do with those it has, or
 * with the calling thread alone, and succeeds all the same. One kind
 * outlives it: on Linux and other POSIX systems, an encodefile_qv or
 * decodefile_qv that is cancelled or fails after writing 64 MiB or more of
 * its output returns once that temporary has lost its name, and a thread of
 * the library's own closes it, which frees its blocks: that takes about
 * 0.2 s a GiB, and its space comes free when the thread ends. The thread calls
 * no callback and touches nothing of the caller's. Once one has started, the
 * library stays loaded until the process ends (dlclose leaves it mapped), so
 * that no unload takes its code from under the thread.
 *
 * The password and the keys are held in libgcrypt's secure memory while its
 * pool has room, and wiped before they are freed. That pool is set up once
 * for the process: from its first call on, the library keeps libgcrypt
 * loaded until the process ends, so that a program that unloads and loads
 * the library again finds the pool it had, and its locked memory does not
 * grow with each load. The cipher handles are closed before the call
 * returns. Each of the library's threads clears the part of its stack that
 * the cipher work used before it ends, and the calling thread before the
 * call returns, so that no key and no AES round key is left in the process's
 * memory once the call is over. That wipe covers up to 64 KiB below the
 * entry point's frame and stops 16 KiB short of the end of the thread's
 * stack, as the system tells it, so that a caller's thread with a small
 * stack (32 KiB, say) may call as well. The key derivation's memory, wiped,
 * stays mapped for the next call of the same cost when it is 64 MiB or less
 * (the last one only): the system may take its pages back whenever it needs
 * them (MADV_FREE, MEM_RESET), and the library unmaps it when it is
 * unloaded. Larger derivations unmap theirs.
 *
 * Apart from what this header tells, nothing of a call outlives it: no
 * thread, no open file or handle, and no memory that the next call does not
 * use again; the process's umask, working folder, signal dispositions and
 * environment are as the call found them.
 *
 * Result codes are Windows system error codes:
 *
 *   0     QV_SUCCESS             the operation completed
 *   2     QV_FILE_NOT_FOUND      the source file does not exist
 *   3     QV_PATH_NOT_FOUND      the destination folder does not exist
 *   5     QV_ACCESS_DENIED       a file or folder may not be read or written
 *   8     QV_NOT_ENOUGH_MEMORY   the library could not allocate what it needs
 *   13    QV_INVALID_DATA        the input is not an encoded file or stream,
 *                                or it is damaged (any changed, missing, added
 *                                or reordered byte)
 *   32    QV_SHARING_VIOLATION   another process holds one of the files
 *   86    QV_INVALID_PASSWORD    the password does not open the input: its
 *                                header's checksum holds but its authenticator
 *                                does not fit the key. The checksum has no key,
 *                                so this proves only that the header is not
 *                                damaged by accident: a header altered on
 *                                purpose, with its checksum computed again,
 *                                gives 86 as well
 *   87    QV_INVALID_PARAMETER   a null pointer, a path with an unpaired
 *                                surrogate (not on Windows), or source and
 *                                destination are the same file (also through
 *                                a link or another spelling of the path)
 *   112   QV_DISK_FULL           the destination ran out of space
 *   206   QV_FILENAME_EXCED_RANGE  a file name or a path is too long for the
 *                                system
 *   1006  QV_FILE_INVALID        the source file changed while it was read
 *                                (its size, modification or change time);
 *                                "The volume for a file has been externally
 *                                altered so that the opened file is no longer
 *                                valid."
 *   1142  QV_TOO_MANY_LINKS      the file to delete has more than one name
 *                                (hard links); it is left as it was
 *   1223  QV_CANCELLED           the caller asked the library to stop
 *
 * The library never returns any other code.
 */
#ifndef QORVEX_H
#define QORVEX_H

#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#if defined(_WIN32)
#if defined(QORVEX_BUILDING)
#define QORVEX_API __declspec(dllexport)
#else
#define QORVEX_API __declspec(dllimport)
#endif
#else
#define QORVEX_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define QV_SUCCESS 0
#define QV_FILE_NOT_FOUND 2
#define QV_PATH_NOT_FOUND 3
#define QV_ACCESS_DENIED 5
#define QV_NOT_ENOUGH_MEMORY 8
#define QV_INVALID_DATA 13
#define QV_SHARING_VIOLATION 32
#define QV_INVALID_PASSWORD 86
#define QV_INVALID_PARAMETER 87
#define QV_DISK_FULL 112
#define QV_FILENAME_EXCED_RANGE 206
#define QV_FILE_INVALID 1006
#define QV_TOO_MANY_LINKS 1142
#define QV_CANCELLED 1223

/*
 * The 90 bytes at offset 0 of every encoded file and stream: "Veltrane4K", a
 * blank, the maker's 14-character host name, a blank and a fixed notice. No
 * terminator belongs to it. An encoded file is at least QV_MINIMUM_ENCODED_SIZE
 * bytes long, even for an empty input.
 */
#define QV_FILEHEADER                                                                                        \
    "Veltrane4K veltrane4k.net -This File is protected against any kind of unauthorized access-"
#define QV_FILEHEADER_LENGTH 90
#define QV_MINIMUM_ENCODED_SIZE 346

/*
 * The key comes from the password through Argon2id, whose cost an encoded
 * header states. A decoder refuses, with QV_INVALID_DATA and before any
 * work, a header that asks for more than these. The header's checksum has
 * no key, so anyone can write one that asks for all of it: 256 MiB and
 * about 1.5 s of one core's time, less on more. This library writes 64 MiB,
 * 2 passes, 4 lanes.
 */
#define QV_KDF_MAXIMUM_MEMORY_KIB 262144
#define QV_KDF_MAXIMUM_PASSES 4
#define QV_KDF_MAXIMUM_LANES 16

/* A one-byte Boolean: 0 is false, 1 is true. */
typedef uint8_t qv_bool;

/*
 * Progress callback. done and total count bytes of the input; total is the
 * input's full 64-bit size. The library calls it on the calling thread, from
 * inside the call: first with done 0, then about every 30 ms while it works
 * (done stays 0 while the key is derived, which a cancel stops as well),
 * last with done == total when the work is complete and on the device, but
 * before a file output takes its name or a deleted file loses its own: only
 * that step, which takes no time to speak of, follows. After every call it reads *cancel: 1 asks it to stop,
 * and it then returns QV_CANCELLED, the last call included. The caller may pump its event loop inside the
 * callback.
 */
typedef void (*qv_progress)(uint64_t done, uint64_t total, qv_bool *cancel);

/*
 * A seekable byte stream that the caller implements and owns. Every operation
 * gets the stream itself as its first argument. Counts and positions are
 * bytes. Stream functions receive the address of the caller's variable that
 * holds the stream; the library reads and writes through it but never frees
 * or replaces the object. It calls the input's read, seek and size and the
 * output's write, on the calling thread only.
 */
typedef struct qv_stream qv_stream;

#define QV_SEEK_SET 0
#define QV_SEEK_CUR 1
#define QV_SEEK_END 2

struct qv_stream
{
    /* Reads up to count bytes at the position and advances it; returns the
       number read (0 at the end), or -1 on error. */
    int64_t (*read)(qv_stream *stream, void *buffer, int64_t count);
    /* Writes count bytes at the position, growing the stream as needed, and
       advances it; returns the number written, or -1 on error. */
    int64_t (*write)(qv_stream *stream, const void *buffer, int64_t count);
    /* Moves the position relative to QV_SEEK_SET, QV_SEEK_CUR or QV_SEEK_END;
       returns the new position, or -1 on error. */
    int64_t (*seek)(qv_stream *stream, int64_t offset, int origin);
    /* The stream's size in bytes, or -1 on error. */
    int64_t (*size)(qv_stream *stream);
};

/*
 * Encodes the file source into the file destination under password. The
 * source is never changed. The output is written to a temporary file in the
 * destination's folder and takes the destination's name only when all of it
 * has been written and flushed to the device; on any failure or cancel the
 * temporary is removed (its space may come free a little later, as told
 * above) and an existing destination is left as it was. The
 * output gets the permissions of the destination it replaces, or those of a
 * new file (0666 less the umask); until then only its owner may read it.
 * On POSIX a replaced file's owner and group stay as they were where the
 * caller may give them (root may; others keep only a group of theirs). Its
 * sticky bit stays too, and its setgid bit where the output keeps its group
 * and the caller may set it (a member of that group, or root); its setuid
 * bit never carries over, as the output is not the program it marked. A
 * destination that is a symbolic link is not written through: the output
 * replaces the link itself, takes the permissions (and on POSIX the owner)
 * of the file it pointed to, and that file stays as it was. On
 * Linux the temporary has no name while it is written: a new destination is
 * its first name, given once the output is complete, so that a crash leaves
 * nothing behind; to replace a file, it gets a name of its own just before
 * the rename, and a crash in that moment leaves it under that name with mode
 * 0600. Where the file system has no unnamed files, and on other systems, a
 * process killed during the call leaves a temporary ".qv<24 hex digits>.tmp"
 * in the destination's folder, on POSIX with mode 0600. A source that changes
 * while it is read (its size, modification or change time, as fine as the
 * file system keeps them) gives QV_FILE_INVALID and no output; on Windows
 * nobody else may open it for writing anyway. The library holds an exclusive
 * advisory lock (flock, or no sharing on Windows) on the source, the
 * temporary and an existing destination while it works,
 * and answers QV_SHARING_VIOLATION when another process holds one of them.
 * A destination that is a folder, or a file that may not be written, gives
 * QV_ACCESS_DENIED.
 */
QORVEX_API int32_t encodefile_qv(const char16_t *source, const char16_t *destination,
                                 const char16_t *password, qv_progress callback);

/*
 * Decodes the encoded file source into destination. A damaged input gives
 * QV_INVALID_DATA and a wrong password QV_INVALID_PASSWORD, both before any
 * output is written. No byte that failed to authenticate ever reaches the
 * destination name: the output replaces it only after the whole input,
 * its last chunk included, has been authenticated. The output, its
 * temporary and the source's stability are as for encodefile_qv.
 */
QORVEX_API int32_t decodefile_qv(const char16_t *source, const char16_t *destination,
                                 const char16_t *password, qv_progress callback);

/*
 * Renames the file to a random name in its folder, which proves that the
 * caller may remove it: if that fails (QV_ACCESS_DENIED), nothing has been
 * touched. Then overwrites its contents once with random bytes, flushes
 * them, cuts the file to nothing and removes it. Only the ranges that hold
 * data are overwritten: the holes of a sparse file have no blocks on the
 * device, and writing them would fill it. Progress counts the bytes that
 * have reached the device out of the data ranges' total, and the last report
 * comes once the file is cut, so that it ends when the call does. Cutting
 * frees the file's blocks, about 0.1 s a GiB: it goes from the file's end in
 * steps of 256 MiB with reports between them, during which done stays short
 * of total by the last piece overwritten. A path through a symbolic link
 * means the file it points to. A file with more than one name (hard links)
 * gives QV_TOO_MANY_LINKS and is not touched: overwriting it would destroy
 * the content under every other name, and removing this name alone would
 * destroy nothing. The count of names is asked again after the first report,
 * just before the first byte is overwritten, so that a name made until then
 * is refused too; one made later loses the content with the file. After a
 * cancel or a failure the file is back under its own name, though its
 * contents may already be overwritten; after a cancel during the cut it is
 * shorter, and after a cancel at the last report it is empty. A process
 * killed during the call leaves the file in its folder under
 * ".qvdelete<24 hex digits>", partly overwritten. The code is returned as
 * an unsigned 32-bit value.
 *
 * What this does not promise: on copy-on-write or journaling file systems,
 * on snapshots, and on flash storage with wear levelling, earlier copies of
 * the data may survive elsewhere on the device. It is a best effort against
 * undelete tools, not a guarantee against forensic recovery.
 */
QORVEX_API uint32_t deletefile_qv(const char16_t *path, qv_progress callback);

/*
 * Encode or decode the whole content of *input, wherever its position stands,
 * and write the result into *output at its position. The encoded form is the
 * same as that of a file. A decode writes nothing into *output unless the
 * whole input has been authenticated: it reads the input twice, and each pass
 * counts for half of the progress. An input that reads differently the second
 * time fails to authenticate there and gives QV_INVALID_DATA with part of the
 * output already written. An encode that fails may have written part of its
 * output.
 *
 * QV_INVALID_PARAMETER when a pointer or a stream function that the call uses
 * is null, or *input and *output are one stream; QV_ACCESS_DENIED when the
 * input fails to read, seek or tell its size, ends before that size, or a
 * read answers more bytes than it was asked for; QV_DISK_FULL when the
 * output takes fewer bytes than it was given or answers more. After such an
 * answer the call makes no further call of that stream.
 */
QORVEX_API int32_t encodeStream_qv(qv_stream **input, qv_stream **output, const char16_t *password,
                                   qv_progress callback);
QORVEX_API int32_t decodeStream_qv(qv_stream **input, qv_stream **output, const char16_t *password,
                                   qv_progress callback);

/*
 * Encode or decode length bytes of input into exactly length bytes of output
 * (both buffers hold at least length + 1 bytes; the library touches only the
 * first length of output). The transform is length-preserving and
 * deterministic: one password and one input always give the same output, and
 * decodeMemory_qv inverts encodeMemory_qv for every length from 0 to
 * 2^32 - 1. It is a keyed wide-block permutation, so every output byte
 * depends on every input byte and on the password, and two inputs under one
 * password do not reveal their XOR.
 *
 * What it does not protect: there is no room for a salt or a tag, so equal
 * inputs under one password give equal outputs, the length is not hidden, and
 * a change to the encoded bytes is not detected: a wrong password or damaged
 * data decodes to garbage with QV_SUCCESS. The key comes from the password
 * and one fixed salt, the same for everyone: a single dictionary run over
 * passwords serves against every memory output there is, which the random
 * salt of a file or a stream prevents. Each call derives the key from the
 * password again (Argon2id over 64 MiB). After a cancel or a failure the
 * first length bytes of output are zero, unless output is input.
 */
QORVEX_API int32_t encodeMemory_qv(const uint8_t *input, uint8_t *output, uint32_t length,
                                   const char16_t *password, qv_progress callback);
QORVEX_API int32_t decodeMemory_qv(const uint8_t *input, uint8_t *output, uint32_t length,
                                   const char16_t *password, qv_progress callback);

#ifdef __cplusplus
}
#endif

#endif
