// SPDX-License-Identifier: GPL-3.0-or-later
// What a desktop user expects of the window: files dropped on the file edits,
// Escape as Cancel, an outcome box whose text can be copied, and a password
// toggle that stays visible on a dark palette.
#include "Test1.h"
#include "Test1state.h"
#include "answerboxes.h"
#include "fakeqorvex.h"
#include "fontwarnings.h"
#include "identity.h"
#include "memo.h"
#include "messagebox.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// How the file manager hands over files: URLs, and the same as text.
std::unique_ptr<QMimeData> urldrop(const QList<QUrl> &urls)
{
    auto data = std::make_unique<QMimeData>();
    data->setUrls(urls);
    QStringList text;
    for (const QUrl &url : urls)
        text << url.toString();
    data->setText(text.join(u'\n'));
    return data;
}

// True when the edit took the drag; the drop then runs.
bool drop(QLineEdit *edit, const QMimeData *data)
{
    const QPoint at = edit->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent dropped(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit, &dropped);
    return dropped.isAccepted();
}

double luminance(const QColor &colour)
{
    const auto linear = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The icon drawn over the edit's base colour, as the edit shows it; the
// contrast of its strongest pixel against that base.
double iconcontrast(const QLineEdit *edit, const QAction *action)
{
    const QColor base = edit->palette().color(QPalette::Active, QPalette::Base);
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(base);
    QPainter painter(&image);
    action->icon().paint(&painter, image.rect());
    painter.end();
    double best = 1.0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            best = std::max(best, contrast(image.pixelColor(x, y), base));
    return best;
}

QPalette darkpalette()
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    dark.setColor(QPalette::WindowText, QColor(0xe6, 0xe6, 0xe6));
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::Text, QColor(0xe6, 0xe6, 0xe6));
    dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::ButtonText, QColor(0xe6, 0xe6, 0xe6));
    return dark;
}

} // namespace

class tst_desktop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void filedrop_data();
    void filedrop();
    void escapecancels_data();
    void escapecancels();
    void outcomeboxselectable();
    void revealcontrast_data();
    void revealcontrast();
    void opentypewarningdropped();
    void desktopentry();

private:
    QTemporaryDir dir;
};

void tst_desktop::initTestCase()
{
    QVERIFY(dir.isValid());
    for (const QString &name : {u"report.bin"_s, u"second.bin"_s, u"r\u00E9 port #1%.bin"_s}) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("data") == 4);
    }
}

void tst_desktop::init()
{
    fakeqorvex::reset();
    cancelrequested = false;
}

void tst_desktop::filedrop_data()
{
    QTest::addColumn<QStringList>("dropped");
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("after");
    const QString report = dir.filePath(u"report.bin"_s);
    const QString odd = dir.filePath(u"r\u00E9 port #1%.bin"_s);
    // The edit shows the path in the system's own separators, as a choice in
    // the file dialog does.
    const QString created = dir.filePath(u"new.bin"_s);
    QTest::newRow("local file") << QStringList{report} << u"old"_s << true
                                << QDir::toNativeSeparators(report);
    QTest::newRow("percent-encoded in its URL")
        << QStringList{odd} << QString() << true << QDir::toNativeSeparators(odd);
    QTest::newRow("several files: the first") << QStringList{report, dir.filePath(u"second.bin"_s)}
                                              << u"old"_s << true << QDir::toNativeSeparators(report);
    QTest::newRow("not yet existing")
        << QStringList{created} << u"old"_s << true << QDir::toNativeSeparators(created);
    QTest::newRow("remote URL refused")
        << QStringList{u"https://example.org/report.bin"_s} << u"old"_s << false << u"old"_s;
}

// Each of the three file edits takes the path; a taken drop refreshes the
// window as typing would.
void tst_desktop::filedrop()
{
    QFETCH(QStringList, dropped);
    QFETCH(QString, before);
    QFETCH(bool, taken);
    QFETCH(QString, after);
    QList<QUrl> urls;
    for (const QString &each : dropped)
        urls << (each.contains(u"://"_s) ? QUrl(each) : QUrl::fromLocalFile(each));
    const auto data = urldrop(urls);
    TForm1 form;
    for (QLineEdit *edit : {form.Edit1, form.Edit2, form.Edit3}) {
        edit->setText(before);
        QCOMPARE(drop(edit, data.get()), taken);
        QCOMPARE(edit->text(), after);
    }
    QCOMPARE(form.Button1->isEnabled(), QFile::exists(after));
    QCOMPARE(form.Button2->isEnabled(), QFile::exists(after));
}

void tst_desktop::escapecancels_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<bool>("callback");
    QTest::addColumn<bool>("cancelled");
    QTest::newRow("in the input text") << u"Memo1"_s << true << true;
    QTest::newRow("in the output") << u"Memo2"_s << true << true;
    QTest::newRow("in the log") << u"Memo3"_s << true << true;
    QTest::newRow("on Cancel itself") << u"Button3"_s << true << true;
    // Without the callback Cancel is disabled and nothing reaches the call.
    QTest::newRow("no callback") << u"Memo1"_s << false << false;
}

// Escape pressed while the library reports progress: the next report
// answers cancel and the outcome is the cancel code, as after a click.
void tst_desktop::escapecancels()
{
    QFETCH(QString, focus);
    QFETCH(bool, callback);
    QFETCH(bool, cancelled);
    TForm1 form;
    form.show();
    form.Memo1->settext("text to encode");
    form.CheckBox1->setChecked(callback);
    answerboxes boxes;
    auto &script = fakeqorvex::next();
    script.progress = {{1, 4}, {2, 4}, {3, 4}, {4, 4}};
    script.output = "encoded";
    script.during = [&] {
        auto *target = form.findChild<QWidget *>(focus);
        QVERIFY(target);
        QTest::keyClick(target, Qt::Key_Escape);
    };
    QTest::mouseClick(form.Button5, Qt::LeftButton);
    QCOMPARE(fakeqorvex::calls().size(), size_t{1});
    const std::vector<bool> &answers = fakeqorvex::calls().front().cancels;
    QCOMPARE(std::find(answers.begin(), answers.end(), true) != answers.end(), cancelled);
    QCOMPARE(boxes.boxes.size(), size_t{1});
    QCOMPARE(boxes.boxes.front().text.startsWith(u"240 "_s), cancelled);
}

// The box's code and text can be selected with the mouse and the keyboard,
// and so copied.
void tst_desktop::outcomeboxselectable()
{
    std::vector<Qt::TextInteractionFlags> flags;
    messagebox::setanswerer([&](QMessageBox &box) { flags.push_back(box.textInteractionFlags()); });
    messagebox::showmessage(nullptr, u"0 The operation completed successfully."_s);
    messagebox::showerror(nullptr, u"Out of memory"_s);
    messagebox::setanswerer({});
    QCOMPARE(flags.size(), size_t{2});
    for (const Qt::TextInteractionFlags each : flags) {
        QVERIFY(each.testFlag(Qt::TextSelectableByMouse));
        QVERIFY(each.testFlag(Qt::TextSelectableByKeyboard));
    }
}

void tst_desktop::revealcontrast_data()
{
    QTest::addColumn<QPalette>("palette");
    QTest::addColumn<bool>("beforestart");
    QTest::newRow("light") << QApplication::palette() << true;
    QTest::newRow("dark at start") << darkpalette() << true;
    QTest::newRow("dark while shown") << darkpalette() << false;
}

// Both pictures, hidden and shown, stand out from the edit's base colour
// (3:1, the usual floor for a control's picture).
void tst_desktop::revealcontrast()
{
    QFETCH(QPalette, palette);
    QFETCH(bool, beforestart);
    const QPalette original = QApplication::palette();
    if (beforestart)
        QApplication::setPalette(palette);
    {
        TForm1 form;
        form.show();
        if (!beforestart)
            QApplication::setPalette(palette);
        auto *reveal = form.Edit4->findChild<QAction *>(u"revealpassword"_s);
        QVERIFY(reveal);
        for (const bool shown : {false, true}) {
            reveal->setChecked(shown);
            QCOMPARE(form.Edit4->echoMode(), shown ? QLineEdit::Normal : QLineEdit::Password);
            const double measured = iconcontrast(form.Edit4, reveal);
            QVERIFY2(measured >= 3.0, qPrintable(u"contrast %1, shown %2"_s.arg(measured).arg(shown)));
        }
    }
    QApplication::setPalette(original);
}

namespace {

QStringList passed;

void keep(QtMsgType, const QMessageLogContext &, const QString &message)
{
    passed << message;
}

} // namespace

// Qt's "OpenType support missing" warning is dropped, as Qt words it and
// when Qt really prints it, drawing Thaana; every other message passes.
void tst_desktop::opentypewarningdropped()
{
    const QtMessageHandler testlog = qInstallMessageHandler(keep);
    fontwarnings::install();
    qWarning("  OpenType support missing for \"Noto Sans\", script 10");
    qWarning("OpenType support missing for \"\", script 66");
    qWarning("Another warning");
    qDebug("OpenType support missing for a debug line");
    QString thaana;
    for (char16_t code = 0x0780; code <= 0x07B1; ++code)
        thaana += QChar(code);
    QImage image(800, 40, QImage::Format_ARGB32);
    QPainter painter(&image);
    QFont font(u"Courier New"_s);
    font.setStyleHint(QFont::TypeWriter);
    painter.setFont(font);
    painter.drawText(0, 30, thaana);
    painter.end();
    qInstallMessageHandler(testlog);
    QCOMPARE(passed, (QStringList{u"Another warning"_s, u"OpenType support missing for a debug line"_s}));
}

// The program's desktop file name is its desktop entry's, and its
// application name, the window's class, is the entry's StartupWMClass.
void tst_desktop::desktopentry()
{
#ifdef TESTBENCH_DESKTOP_ENTRY
    const QString testname = QCoreApplication::applicationName();
    identity::apply();
    const QString desktopfile = QGuiApplication::desktopFileName();
    const QString applicationname = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(testname);

    QFile entry(QStringLiteral(TESTBENCH_DESKTOP_ENTRY));
    QVERIFY(entry.open(QIODevice::ReadOnly | QIODevice::Text));
    QCOMPARE(desktopfile + u".desktop"_s, QFileInfo(entry).fileName());
    QString startupclass;
    for (const QByteArray &line : entry.readAll().split('\n'))
        if (line.startsWith("StartupWMClass="))
            startupclass = QString::fromUtf8(line.sliced(15));
    QCOMPARE(applicationname, startupclass);
#else
    QSKIP("the program has no desktop entry here");
#endif
}

QTEST_MAIN(tst_desktop)
#include "tst_desktop.moc"
