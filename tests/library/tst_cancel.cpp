// SPDX-License-Identifier: GPL-3.0-or-later
// A cancel at the first, a middle or the last progress call stops every
// operation with QV_CANCELLED, and the call ends there: no further report,
// the destination as it was, no temporary left, the file to delete still
// in place.
#include "qtsupport.h"

#include <gcrypt.h>

#include <QTest>

using namespace qtsupport;

namespace {

const std::u16string password = u"pass";

enum moment
{
    first,
    middle,
    last
};

// More than one record, and more than one piece of the memory transform
// and of the overwrite.
constexpr qint64 size = 9 << 20;

// An encoding whose header asks for the largest derivation that a decoder
// accepts. The checksum has no key, so anyone can write one; its
// authenticator then fails, but only once the key is derived.
QByteArray costliest(QByteArray bytes)
{
    const quint32 fields[3] = {qv::maximummemorykib, qv::maximumpasses, qv::maximumlanes};
    for (int f = 0; f < 3; ++f)
        for (int i = 0; i < 4; ++i)
            bytes[102 + 4 * f + i] = char(fields[f] >> (8 * i));
    gcry_md_hash_buffer(GCRY_MD_SHA256, bytes.data() + 314, bytes.constData(), 314);
    return bytes;
}

} // namespace

class tst_cancel : public QObject
{
    Q_OBJECT

    QByteArray original = pattern(size);
    QByteArray encoded;

private slots:
    void initTestCase()
    {
        memorystream in(original), out;
        qv_stream *inp = &in, *outp = &out;
        QCOMPARE(encodeStream_qv(&inp, &outp, password.c_str(), nullptr), 0);
        encoded = out.bytes;
    }

    void cancel_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<int>("when");
        const char *moments[] = {"first", "middle", "last"};
        for (const auto &info : qv::entrypoints)
            for (int when = first; when <= last; ++when)
                QTest::addRow("%s at the %s call", info.name.data(), moments[when])
                    << int(info.which) << when;
    }
    void cancel()
    {
        QFETCH(int, op);
        QFETCH(int, when);
        const auto which = static_cast<qv::entrypoint>(op);
        const auto &info = qv::infoof(which);

        progresslog log;
        // Slower than the library's interval between reports, so that
        // every record and every piece gets a report to cancel at.
        log.delay = std::chrono::milliseconds(35);
        log.cancelwhen = [when](const progresslog &, uint64_t done, uint64_t total) {
            return when == first ? done == 0 : when == last ? done == total : done > 0 && done < total;
        };

        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("source"));
        const QString destination = dir.filePath(QStringLiteral("destination"));
        // The file and stream decoders need an encoded input; the memory ones take any block.
        const QByteArray input =
            info.direction == qv::direction::decode && info.family != qv::family::memory ? encoded : original;
        writefile(source, input);
        writefile(destination, "previous");
        const auto from = utf16(source), to = utf16(destination);
        const auto in = reinterpret_cast<const uint8_t *>(input.constData());
        QByteArray output(input.size() + 1, 'x');
        const auto out = reinterpret_cast<uint8_t *>(output.data());
        memorystream streamin(input), streamout;

        callinputs inputs{.source = from,
                          .destination = to,
                          .input = &streamin,
                          .output = &streamout,
                          .in = in,
                          .out = out,
                          .length = uint32_t(input.size()),
                          .password = password,
                          .callback = log.callback()};
        const int rc = call(which, inputs);
        QCOMPARE(rc, QV_CANCELLED);

        // The call that cancelled was the last one made.
        QVERIFY(!log.calls.empty());
        const auto &final = log.calls.back();
        QVERIFY2(log.cancelwhen(log, final.done, final.total), qPrintable(QString::number(final.done)));
        for (size_t i = 0; i + 1 < log.calls.size(); ++i)
            QVERIFY(!log.cancelwhen(log, log.calls[i].done, log.calls[i].total));
        QCOMPARE(final.total, uint64_t(input.size()));

        QCOMPARE(entries(dir.path()), QStringList({QStringLiteral("destination"), QStringLiteral("source")}));
        QCOMPARE(readfile(destination), QByteArray("previous"));
        const bool removing = info.direction == qv::direction::remove;
        if (!removing)
            QVERIFY(readfile(source) == input);
        if (removing && when == first)
            QVERIFY(readfile(source) == input);
        if (info.family == qv::family::stream && info.direction == qv::direction::decode && when != last)
            QCOMPARE(streamout.bytes.size(), 0);
        if (info.family == qv::family::memory)
            QVERIFY(output.left(input.size()) == QByteArray(input.size(), 0));
    }

    // The derivation reports while it runs, and a cancel at its first report
    // stops it: without one the call would end in QV_INVALID_PASSWORD.
    void derivation_data()
    {
        QTest::addColumn<bool>("file");
        QTest::newRow("decodefile") << true;
        QTest::newRow("decodestream") << false;
    }
    void derivation()
    {
        QFETCH(bool, file);
        const QByteArray input = costliest(encoded);
        progresslog log;
        log.cancelwhen = [](const progresslog &seen, uint64_t, uint64_t) { return seen.calls.size() == 2; };
        int rc = -1;
        if (file) {
            QTemporaryDir dir;
            const QString source = dir.filePath(QStringLiteral("source"));
            writefile(source, input);
            rc = decodefile_qv(utf16(source).c_str(), utf16(dir.filePath(QStringLiteral("out"))).c_str(),
                               password.c_str(), log.callback());
            QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("source")});
        } else {
            memorystream in(input), out;
            qv_stream *inp = &in, *outp = &out;
            rc = decodeStream_qv(&inp, &outp, password.c_str(), log.callback());
            QCOMPARE(out.bytes.size(), 0);
        }
        QCOMPARE(rc, QV_CANCELLED);
        QCOMPARE(log.calls.size(), size_t(2));
        QCOMPARE(log.calls[1].done, uint64_t(0));
    }
};

QTEST_GUILESS_MAIN(tst_cancel)
#include "tst_cancel.moc"
