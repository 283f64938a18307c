// SPDX-License-Identifier: GPL-3.0-or-later
// Past 4 GiB: a sparse file of 4 GiB and a bit goes through encode and
// decode with 64-bit totals and offsets, and comes back byte for byte where
// it holds data. Slow: it writes about 8 GiB.
#include "qtsupport.h"

#include <QFile>
#include <QTest>

using namespace qtsupport;

namespace {

const std::u16string password = u"pass";
constexpr qint64 size = (qint64(4) << 30) + chunk + 123;
// Where the bytes that are not holes lie: around 4 GiB and at the ends.
const qint64 marks[] = {0, (qint64(1) << 32) - 7, size - 9};

QByteArray readat(const QString &path, qint64 offset, qint64 length)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(offset))
        return {};
    return file.read(length);
}

// Compares two files a megabyte at a time without holding either.
bool samecontent(const QString &a, const QString &b)
{
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size())
        return false;
    while (!fa.atEnd())
        if (fa.read(1 << 20) != fb.read(1 << 20))
            return false;
    return true;
}

} // namespace

class tst_largefile : public QObject
{
    Q_OBJECT

private slots:
    void beyond4gib()
    {
        QTemporaryDir dir;
        const QString plain = dir.filePath(QStringLiteral("plain"));
        {
            QFile file(plain);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(size));
            for (qint64 at : marks) {
                QVERIFY(file.seek(at));
                QCOMPARE(file.write(pattern(9, uint32_t(at))), qint64(9));
            }
        }
        const auto from = utf16(plain);
        const auto encoded = utf16(dir.filePath(QStringLiteral("encoded")));
        const auto decoded = utf16(dir.filePath(QStringLiteral("decoded")));

        progresslog encoding;
        QCOMPARE(encodefile_qv(from.c_str(), encoded.c_str(), password.c_str(), encoding.callback()), 0);
        QCOMPARE(QString::fromStdString(encoding.wellformed(size)), QString());
        QVERIFY(encoding.calls.back().total > (uint64_t(1) << 32));
        const qint64 records = (size + chunk - 1) / chunk;
        const qint64 encodedsize = prefix + size + records * tag;
        QCOMPARE(QFileInfo(QString::fromStdU16String(encoded)).size(), encodedsize);

        progresslog decoding;
        QCOMPARE(decodefile_qv(encoded.c_str(), decoded.c_str(), password.c_str(), decoding.callback()), 0);
        QCOMPARE(QString::fromStdString(decoding.wellformed(encodedsize)), QString());
        for (qint64 at : marks)
            QCOMPARE(readat(QString::fromStdU16String(decoded), at, 9), pattern(9, uint32_t(at)));
        QVERIFY(samecontent(plain, QString::fromStdU16String(decoded)));
    }
};

QTEST_GUILESS_MAIN(tst_largefile)
#include "tst_largefile.moc"
