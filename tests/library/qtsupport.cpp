// SPDX-License-Identifier: GPL-3.0-or-later
#include "qtsupport.h"

#include <QFile>
#include <QTest>

namespace qtsupport {

std::u16string utf16(const QString &text)
{
    return text.toStdU16String();
}

namespace {

QByteArray qbytes(const support::bytes &bytes)
{
    // This QByteArray constructor makes a deep copy, so the result outlives the vector it came
    // from.
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

} // namespace

QByteArray pattern(qint64 size, uint32_t seed)
{
    return qbytes(fixture::pattern(static_cast<size_t>(size), seed));
}

QByteArray readfile(const QString &path)
{
    QFile file(path);
    // A file that can't be opened reads like an empty one; a test that must tell them apart has to
    // check that it exists.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void writefile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // On failure QVERIFY2 records it and returns from this function only; the calling test goes
    // on.
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

QStringList entries(const QString &folder)
{
    // Sorted by name, so that a test can compare the whole list with an expected one.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

int runfile(int op, const QString &source, const QString &destination, qv_progress callback)
{
    return support::runfile(op, utf16(source), utf16(destination), callback);
}

QByteArray encodedform(const QByteArray &bytes, const std::u16string &password)
{
    return qbytes(support::encodedform(support::bytes(bytes.begin(), bytes.end()), password));
}

// The lock works on the file name's bytes in the system's encoding, hence encodeName rather than
// UTF-16.
foreignlock::foreignlock(const QString &path) : support::foreignlock(QFile::encodeName(path).toStdString()) {}

bool lockable(const QString &path)
{
    return support::lockable(QFile::encodeName(path).toStdString());
}

} // namespace qtsupport
