// SPDX-License-Identifier: GPL-3.0-or-later
// The window as a screen reader finds it through Qt's accessibility tree:
// a frame whose every interactive control has a name of its own, labels tied
// to their controls, and Memo2's text, caret and selection readable.
#include "testtext.h"
#include "textfixture.h"
#include "windowfixture.h"

#include <QAccessible>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// Roles a user acts on or reads a value from.
bool interactive(const QAccessibleInterface *node)
{
    switch (node->role()) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::EditableText:
    case QAccessible::ProgressBar:
        return true;
    default:
        return node->state().focusable;
    }
}

// Every node under root, depth first.
void walk(QAccessibleInterface *root, const std::function<void(QAccessibleInterface *)> &visit)
{
    visit(root);
    for (int at = 0; at < root->childCount(); ++at)
        if (QAccessibleInterface *child = root->child(at))
            walk(child, visit);
}

QAccessibleInterface *of(QObject *object)
{
    return QAccessible::queryAccessibleInterface(object);
}

} // namespace

class tst_accessibility : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everycontrolnamed();
    void names_data();
    void names();
    void labels_data();
    void labels();
    void windowisaframe();
    void memo2text();
    void memo2caretandselection();
    void memo1offsets_data();
    void memo1offsets();
    void memo1generatedtext();
    void outcomename_data();
    void outcomename();

private:
    std::unique_ptr<TForm1> form;
};

void tst_accessibility::initTestCase()
{
    form = shownwindow();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
}

// A walk of the tree finds no interactive control without a name, and no
// two of them with the same name.
void tst_accessibility::everycontrolnamed()
{
    QStringList unnamed;
    QMap<QString, QString> seen;
    QStringList twice;
    QStringList reached;
    walk(of(form.get()), [&](QAccessibleInterface *node) {
        if (!interactive(node) || node->role() == QAccessible::ScrollBar)
            return;
        const QString objectname = node->object() ? node->object()->objectName() : u"(no object)"_s;
        reached << objectname;
        const QString name = node->text(QAccessible::Name);
        if (name.isEmpty())
            unnamed << objectname;
        else if (seen.contains(name))
            twice << name + u": "_s + seen[name] + u", "_s + objectname;
        seen.insert(name, objectname);
    });
    QVERIFY2(unnamed.isEmpty(), qPrintable(u"unnamed: "_s + unnamed.join(u", "_s)));
    QVERIFY2(twice.isEmpty(), qPrintable(u"named twice: "_s + twice.join(u"; "_s)));
    // The walk reaches every control of the tab order.
    QStringList missed;
    for (const QString &control : expectedwindow::tabnames())
        if (!reached.contains(control))
            missed << control;
    QCOMPARE(missed.join(u' '), QString());
}

void tst_accessibility::names_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("role");
    const struct
    {
        const char *control;
        const char16_t *name;
        QAccessible::Role role;
    } rows[] = {
        {"Edit1", u"InFile", QAccessible::EditableText},
        {"Edit2", u"File to delete", QAccessible::EditableText},
        {"Edit3", u"OutFile", QAccessible::EditableText},
        {"Edit4", u"Password", QAccessible::EditableText},
        {"revealbutton", u"Show password", QAccessible::CheckBox},
        {"Button1", u"Encode File", QAccessible::PushButton},
        {"Button2", u"Delete File", QAccessible::PushButton},
        {"Button3", u"Cancel", QAccessible::PushButton},
        {"Button4", u"Decode File", QAccessible::PushButton},
        {"Button5", u"Encode Stream", QAccessible::PushButton},
        {"Button6", u"Decode Stream", QAccessible::PushButton},
        {"Button7", u"Ecode Memory", QAccessible::PushButton},
        {"Button8", u"Decode Memory", QAccessible::PushButton},
        {"Button9", u"File for InFile", QAccessible::PushButton},
        {"Button10", u"File for File to delete", QAccessible::PushButton},
        {"CheckBox1", u"Use CallBack", QAccessible::CheckBox},
        {"Memo1", u"Test text", QAccessible::EditableText},
        {"Memo2", u"Output", QAccessible::EditableText},
        {"Memo3", u"Result", QAccessible::EditableText},
        {"ProgressBar1", u"Progress", QAccessible::ProgressBar},
    };
    for (const auto &row : rows)
        QTest::newRow(row.control) << QString::fromLatin1(row.control) << QString::fromUtf16(row.name)
                                   << int(row.role);
}

void tst_accessibility::names()
{
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(int, role);
    auto *widget = form->findChild<QWidget *>(control);
    QVERIFY(widget);
    QAccessibleInterface *node = of(widget);
    QVERIFY(node);
    QCOMPARE(node->text(QAccessible::Name), name);
    QCOMPARE(int(node->role()), role);
}

void tst_accessibility::labels_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("control");
    QTest::newRow("Password") << u"Label2"_s << u"Edit4"_s;
    QTest::newRow("Result") << u"Label1"_s << u"Memo3"_s;
    QTest::newRow("Non-displayable characters") << u"Label3"_s << u"Memo2"_s;
}

// The label is the control's buddy, and the control says it is labelled by it.
void tst_accessibility::labels()
{
    QFETCH(QString, label);
    QFETCH(QString, control);
    auto *caption = form->findChild<QLabel *>(label);
    auto *widget = form->findChild<QWidget *>(control);
    QVERIFY(caption && widget);
    QCOMPARE(caption->buddy(), widget);
    bool labelled = false;
    for (const auto &[other, relation] : of(widget)->relations(QAccessible::Label))
        labelled = labelled || other->object() == caption;
    QVERIFY(labelled);
}

void tst_accessibility::windowisaframe()
{
    QAccessibleInterface *window = of(form.get());
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(window->text(QAccessible::Name), u"Test Qorvex DLL"_s);
}

// What is shown is what is read: UTF-8 as its characters, a control byte as
// its picture, an invalid byte as U+FFFD, line breaks as they are.
void tst_accessibility::memo2text()
{
    form->Memo2->setText("caf\xC3\xA9\r\n\x01z\xFF");
    QAccessibleTextInterface *text = of(form->Memo2)->textInterface();
    QVERIFY(text);
    const QString expected = u"caf\u00E9\r\n\u2401z\uFFFD"_s;
    QCOMPARE(text->characterCount(), expected.size());
    QCOMPARE(text->text(0, text->characterCount()), expected);
    QCOMPARE(text->text(3, 4), u"\u00E9"_s);
    QCOMPARE(of(form->Memo2)->text(QAccessible::Value), expected);
    QVERIFY(of(form->Memo2)->state().readOnly);

    form->Memo2->setText("other");
    QCOMPARE(text->text(0, text->characterCount()), u"other"_s);
}

// Caret and selection in characters, both ways: the view's byte offsets of
// a two-byte character count as one.
void tst_accessibility::memo2caretandselection()
{
    form->Memo2->setText("\xC3\xA9t\xC3\xA9 day");
    QAccessibleTextInterface *text = of(form->Memo2)->textInterface();
    QCOMPARE(text->selectionCount(), 0);
    QCOMPARE(text->cursorPosition(), 0);
    form->Memo2->select(2, 5);
    QCOMPARE(text->selectionCount(), 1);
    int start = -1;
    int end = -1;
    text->selection(0, &start, &end);
    QCOMPARE(start, 1);
    QCOMPARE(end, 3);
    QCOMPARE(text->cursorPosition(), 3);

    text->setSelection(0, 4, 7);
    QCOMPARE(form->Memo2->selectedtext(), u"day"_s);
    text->setCursorPosition(2);
    QCOMPARE(form->Memo2->caretat(), 3);
    QVERIFY(!form->Memo2->hasselection());
}

// Every offset is a UTF-16 unit of what the memo holds: a noncharacter
// (three bytes Scintilla takes as invalid) one, a pair two, an invalid byte
// one U+FFFD, CR and LF one each.
void tst_accessibility::memo1offsets_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("byte");
    QTest::newRow("start") << 0 << 0;
    QTest::newRow("after the noncharacter") << 2 << 4;
    QTest::newRow("after the pair") << 5 << 9;
    QTest::newRow("after the invalid byte") << 7 << 11;
    QTest::newRow("after the line break") << 9 << 13;
    QTest::newRow("end") << 12 << 16;
}

void tst_accessibility::memo1offsets()
{
    QFETCH(int, offset);
    QFETCH(int, byte);
    form->Memo1->settext("a\xEF\xB7\x90"
                         "b\xF0\x9F\x98\x80"
                         "c\xFF\r\nend");
    QAccessibleTextInterface *text = of(form->Memo1)->textInterface();
    QVERIFY(text);
    const QString expected = u"a\uFDD0b\U0001F600c\uFFFD\r\nend"_s;
    QCOMPARE(text->characterCount(), expected.size());
    QCOMPARE(text->text(0, text->characterCount()), expected);
    QCOMPARE(text->text(offset, expected.size()), expected.mid(offset));
    text->setCursorPosition(offset);
    QCOMPARE(form->Memo1->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS), long(byte));
    QCOMPARE(text->cursorPosition(), offset);
    text->setSelection(0, 0, offset);
    int start = -1;
    int end = -1;
    text->selection(0, &start, &end);
    QCOMPARE(end, offset);
    QCOMPARE(text->selectionCount(), offset > 0 ? 1 : 0);
}

// The generated text holds 512 noncharacters: the count is what the text
// gives, its last characters read back, and the caret goes far into it.
void tst_accessibility::memo1generatedtext()
{
    const QByteArray bytes = QByteArray::fromStdString(core::testtext());
    form->Memo1->settext(bytes);
    const QString expected = QString::fromUtf8(bytes);
    QAccessibleTextInterface *text = of(form->Memo1)->textInterface();
    QCOMPARE(text->characterCount(), expected.size());
    const int count = text->characterCount();
    QCOMPARE(text->text(count - 40, count), expected.right(40));
    QCOMPARE(text->text(0, count), expected);
    text->setCursorPosition(1000000);
    QCOMPARE(text->cursorPosition(), 1000000);
    QCOMPARE(text->text(1000000, 1000010), expected.mid(1000000, 10));
    text->setCursorPosition(count);
    QCOMPARE(text->cursorPosition(), count);
}

// The box is named after what it holds, the result of the operation, and
// reads out the code and its text; its title is the program's.
void tst_accessibility::outcomename_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("name");
    QTest::newRow("Encode File") << u"Button1"_s << u"Result of Encode File"_s;
    QTest::newRow("Encode Stream") << u"Button5"_s << u"Result of Encode Stream"_s;
    // The button's caption has the letter missing; the operation has not.
    QTest::newRow("Encode Memory") << u"Button7"_s << u"Result of Encode Memory"_s;
}

void tst_accessibility::outcomename()
{
    QFETCH(QString, button);
    QFETCH(QString, name);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile source(dir.filePath(u"plain.bin"_s));
    QVERIFY(source.open(QIODevice::WriteOnly));
    source.write("plain");
    source.close();
    idlewindow(*form, "text to work on");
    form->Edit1->setText(QDir::toNativeSeparators(source.fileName()));
    form->Edit3->setText(QDir::toNativeSeparators(dir.filePath(u"out.bin"_s)));
    auto *start = form->findChild<QPushButton *>(button);
    QVERIFY(start && start->isEnabled());
    answerboxes answers;
    start->click();
    QCOMPARE(answers.boxes.size(), size_t{1});
    QCOMPARE(answers.boxes[0].accessiblename, name);
    QCOMPARE(answers.boxes[0].accessibledescription, withmessage(0));
    QCOMPARE(answers.boxes[0].text, withmessage(0));
}

QTEST_MAIN(tst_accessibility)
#include "tst_accessibility.moc"
