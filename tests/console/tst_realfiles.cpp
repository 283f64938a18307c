// SPDX-License-Identifier: GPL-3.0-or-later
// Encode File, Decode File and Delete File through the window with the real
// library: the bytes come back, a wrong password and a cancel leave no
// output, an output that exists is replaced only on Yes, and a deleted file
// is gone, on Yes only, with its size in the log.
#include "answerboxes.h"
#include "opendialog.h"
#include "windowfixture.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

QByteArray pattern(qint64 size)
{
    QByteArray bytes(size, '\0');
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7919) >> 3);
    return bytes;
}

bool writefile(const QString &name, const QByteArray &bytes)
{
    QFile file(name);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray contents(const QString &name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable");
}

// True when the file holds blocks copies of block and nothing else.
bool holdsblocks(const QString &name, const QByteArray &block, int blocks)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly) || file.size() != block.size() * qint64{blocks})
        return false;
    for (int i = 0; i < blocks; ++i)
        if (file.read(block.size()) != block)
            return false;
    return true;
}

} // namespace

class tst_realfiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void roundtrip_data();
    void roundtrip();
    void wrongpassword();
    void cancellarge();
    void deletefile();
    void replaceonlyonyes();

private:
    // Picks source with Button9: Edit1 gets it, Edit3 its Encoded_ name.
    void pick(const QString &source);
    // The outcome and error boxes; the questions asked, answered with reply,
    // go to asked.
    QStringList click(QPushButton *button, QMessageBox::StandardButton reply = QMessageBox::Yes);
    QStringList entries() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }
    // Names as the file choice gives them, with the system's separators.
    QString path(const QString &name) const { return QDir::toNativeSeparators(dir.filePath(name)); }

    QTemporaryDir dir;
    const std::unique_ptr<TForm1> form = shownwindow();
    QStringList asked;
};

void tst_realfiles::initTestCase()
{
    QVERIFY(dir.isValid());
}

void tst_realfiles::init()
{
    for (const QString &name : entries())
        QFile::remove(path(name));
    form->Edit4->setText(u"90725146"_s);
    form->Memo3->clear();
}

void tst_realfiles::pick(const QString &source)
{
    TOpenDialog::setnextanswer(source);
    form->Button9->click();
    QCOMPARE(form->Edit1->text(), source);
}

QStringList tst_realfiles::click(QPushButton *button, QMessageBox::StandardButton reply)
{
    answerboxes answers;
    answers.reply = reply;
    button->click();
    asked = answers.questions();
    return answers.outcomes();
}

void tst_realfiles::roundtrip_data()
{
    QTest::addColumn<qint64>("size");
    QTest::newRow("empty") << qint64{0};
    QTest::newRow("one byte") << qint64{1};
    QTest::newRow("a few MiB and an odd tail") << qint64{(3 << 20) + 17};
}

void tst_realfiles::roundtrip()
{
    QFETCH(qint64, size);
    const QByteArray original = pattern(size);
    const QString source = path(u"report.bin"_s);
    QFile file(source);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(original) == size);
    file.close();
    pick(source);
    QCOMPARE(form->Edit3->text(), path(u"Encoded_report.bin"_s));

    QCOMPARE(click(form->Button1), QStringList{withmessage(0)});
    const QByteArray encoded = contents(path(u"Encoded_report.bin"_s));
    QVERIFY(encoded.startsWith(QByteArray(fileheader.data(), fileheader.size())));
    QVERIFY(form->Button4->isEnabled());

    QCOMPARE(click(form->Button4), QStringList{withmessage(0)});
    QCOMPARE(form->Edit1->text(), path(u"Decoded_Encoded_report.bin"_s));
    QCOMPARE(contents(path(u"Decoded_Encoded_report.bin"_s)), original);
    QCOMPARE(contents(source), original);
    const QList<QByteArray> log = form->Memo3->text().split('\n');
    QVERIFY(log.contains("FileSize: " + QByteArray::number(size) + " Byte\r"));
    QVERIFY(log.contains("FileSize: " + QByteArray::number(encoded.size()) + " Byte\r"));
}

void tst_realfiles::wrongpassword()
{
    const QString source = path(u"secret.bin"_s);
    QFile file(source);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(pattern(5000)) == 5000);
    file.close();
    pick(source);
    QCOMPARE(click(form->Button1), QStringList{withmessage(0)});
    form->Edit4->setText(u"90725147"_s);
    QCOMPARE(click(form->Button4), QStringList{withmessage(86)});
    QCOMPARE(entries(), (QStringList{u"Encoded_secret.bin"_s, u"secret.bin"_s}));
}

// Cancelled part-way through a file large enough to report in the middle:
// 240, no output and no leftovers, the source as it was. A machine that
// encodes the file before its second report gets one twice the size.
void tst_realfiles::cancellarge()
{
    const QString source = path(u"large.bin"_s);
    const QByteArray block = pattern(1 << 20);
    for (int blocks = 128; blocks <= 1024; blocks *= 2) {
        init();
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        for (int i = 0; i < blocks; ++i)
            QCOMPARE(file.write(block), block.size());
        file.close();
        pick(source);

        // Clicked as soon as the bar has moved: in the middle of the work.
        int clickedat = -1;
        const auto connection =
            connect(form->ProgressBar1, &QProgressBar::valueChanged, this, [&](int value) {
                if (value > 0 && clickedat < 0) {
                    clickedat = value;
                    QTest::mouseClick(form->Button3, Qt::LeftButton);
                }
            });
        const QStringList shown = click(form->Button1);
        disconnect(connection);
        if (clickedat == form->ProgressBar1->maximum())
            continue;
        QVERIFY(clickedat > 0);
        QCOMPARE(shown, QStringList{withmessage(240)});
        QCOMPARE(entries(), QStringList{u"large.bin"_s});
        QVERIFY(holdsblocks(source, block, blocks));
        return;
    }
    QFAIL("every file was encoded before its second progress report");
}

void tst_realfiles::deletefile()
{
    const QString victim = path(u"victim.bin"_s);
    QFile file(victim);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(pattern(123457)) == 123457);
    file.close();
    TOpenDialog::setnextanswer(victim);
    form->Button10->click();
    QVERIFY(form->Button2->isEnabled());
    const QStringList question{u"Delete "_s + victim + u" for good? It cannot be recovered."_s};
    QVERIFY(click(form->Button2, QMessageBox::No).isEmpty());
    QCOMPARE(asked, question);
    QCOMPARE(contents(victim), pattern(123457));
    QVERIFY(form->Memo3->text().isEmpty());
    QCOMPARE(click(form->Button2), QStringList{withmessage(0)});
    QCOMPARE(asked, question);
    QVERIFY(entries().isEmpty());
    QVERIFY(!form->Button2->isEnabled());
    const QList<QByteArray> log = form->Memo3->text().split('\n');
    QCOMPARE(log.mid(0, 3),
             (QList<QByteArray>{"========================= Delete File ========================\r",
                                "Filename: \"" + victim.toUtf8() + "\"\r", "FileSize: 123457 Byte\r"}));
}

// A decode or an encode onto a file that exists, one edited since, say:
// No keeps it as it is, Yes replaces it.
void tst_realfiles::replaceonlyonyes()
{
    const QString source = path(u"report.txt"_s);
    const QString encoded = path(u"Encoded_report.txt"_s);
    const QString decoded = path(u"Decoded_Encoded_report.txt"_s);
    QVERIFY(writefile(source, pattern(70000)));
    pick(source);
    QCOMPARE(click(form->Button1), QStringList{withmessage(0)});
    QCOMPARE(click(form->Button4), QStringList{withmessage(0)});
    QVERIFY(asked.isEmpty());
    QVERIFY(writefile(decoded, "edited by hand"));
    const QByteArray encodedbefore = contents(encoded);
    const QByteArray log = form->Memo3->text();

    form->Edit1->setText(path(u"elsewhere.txt"_s));
    QVERIFY(click(form->Button4, QMessageBox::No).isEmpty());
    QCOMPARE(asked, QStringList{decoded + u" exists. Replace it?"_s});
    QCOMPARE(contents(decoded), QByteArray("edited by hand"));
    QCOMPARE(form->Edit1->text(), path(u"elsewhere.txt"_s));
    QCOMPARE(form->Memo3->text(), log);

    pick(source);
    QVERIFY(click(form->Button1, QMessageBox::No).isEmpty());
    QCOMPARE(asked, QStringList{encoded + u" exists. Replace it?"_s});
    QCOMPARE(contents(encoded), encodedbefore);
    QCOMPARE(form->Memo3->text(), log);

    // Encoded anew: another salt, so other bytes, that decode the same.
    QCOMPARE(click(form->Button1), QStringList{withmessage(0)});
    QVERIFY(contents(encoded) != encodedbefore);
    QCOMPARE(click(form->Button4), QStringList{withmessage(0)});
    QCOMPARE(asked, QStringList{decoded + u" exists. Replace it?"_s});
    QCOMPARE(contents(decoded), pattern(70000));
}

QTEST_MAIN(tst_realfiles)
#include "tst_realfiles.moc"
