// SPDX-License-Identifier: GPL-3.0-or-later
// The library's fixtures in Qt's types, for the tests still on QtTest: the
// calls, progress and child processes are support's, here under the same
// names; texts, files, streams and locks take QString and QByteArray.
#pragma once

#include "support.h"

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace qtsupport {

using support::call;
using support::callinputs;
using support::decoding;
using support::deleting;
using support::encoding;
using support::filepassword;
using support::inchild;
using support::nobody;
using support::progresslog;
using support::runfile;

// In qint64, as Qt's sizes are.
constexpr qint64 chunk = support::chunk;
constexpr qint64 prefix = support::prefix;
constexpr qint64 tag = support::tag;

std::u16string utf16(const QString &text);

// Size bytes that differ from one seed to the next.
QByteArray pattern(qint64 size, uint32_t seed = 1);

QByteArray readfile(const QString &path);
void writefile(const QString &path, const QByteArray &bytes);

// The names in a folder, hidden ones included: what a failed call leaves.
QStringList entries(const QString &folder);

int runfile(int op, const QString &source, const QString &destination, qv_progress callback = nullptr);

// bytes as encodeStream_qv encodes them under password.
QByteArray encodedform(const QByteArray &bytes, const std::u16string &password = filepassword);

// A growable in-memory stream, as the console hands them over.
using memorystream = qv::bytestream<QByteArray>;

class foreignlock : public support::foreignlock
{
public:
    explicit foreignlock(const QString &path);
};

bool lockable(const QString &path);

} // namespace qtsupport
