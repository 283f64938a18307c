// SPDX-License-Identifier: GPL-3.0-or-later
// The window from the keyboard: focus at start-up and in the design's tab
// order, where focus is while an operation runs and where it goes after each
// operation, and the password's eye.
#include "answerboxes.h"
#include "windowfixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <memory>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

QString nameof(const QWidget *widget)
{
    return widget ? widget->objectName() : u"(none)"_s;
}

// Runs the program's boxes for real: atshow as each box is shown, before
// the window system has made it active, and once it is active a click of
// answer on its OK button.
class answerbykey : public QObject
{
public:
    answerbykey(Qt::Key answer, std::function<void(QMessageBox &)> atshow)
        : answer(answer), atshow(std::move(atshow))
    {
        qApp->installEventFilter(this);
    }
    ~answerbykey() override { qApp->removeEventFilter(this); }

    // Each box's text, and whether it was still up when it became active.
    QStringList shown;
    QList<bool> upwhenactive;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *box = qobject_cast<QMessageBox *>(watched);
        if (!box)
            return false;
        // Once shown and ready for keys, before the window system has given
        // it any.
        if (event->type() == QEvent::ShowToParent) {
            shown << box->text();
            atshow(*box);
        } else if (event->type() == QEvent::Hide) {
            // A box closed inside its own show leaves exec waiting for a
            // close that already happened: ended here, so the test goes on
            // to say what went wrong.
            QMetaObject::invokeMethod(
                box,
                [box] {
                    if (box->isVisible())
                        return;
                    box->show();
                    box->done(QDialog::Rejected);
                },
                Qt::QueuedConnection);
        } else if (event->type() == QEvent::WindowActivate) {
            upwhenactive << box->isVisible();
            QPointer<QAbstractButton> ok = box->button(QMessageBox::Ok);
            QMetaObject::invokeMethod(
                box,
                [ok, key = answer] {
                    if (ok)
                        QTest::keyClick(ok, key);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    Qt::Key answer;
    std::function<void(QMessageBox &)> atshow;
};

} // namespace

class tst_keyboard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void startup();
    void taborder();
    void afteroperation_data();
    void afteroperation();
    void usermovedfocus();
    void eyebykeyboard();
    void keybeforeoutcome();

private:
    QString path(const QString &name) const { return QDir::toNativeSeparators(dir.filePath(name)); }
    void writefile(const QString &name, const QByteArray &bytes);

    QTemporaryDir dir;
    std::unique_ptr<TForm1> form;
};

void tst_keyboard::writefile(const QString &name, const QByteArray &bytes)
{
    QFile file(path(name));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

void tst_keyboard::initTestCase()
{
    QVERIFY(dir.isValid());
    form = shownwindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
}

void tst_keyboard::init()
{
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    idlewindow(*form);
    writefile(u"plain.bin"_s, "plain");
    writefile(u"encoded.bin"_s, QByteArray(fileheader.data(), fileheader.size()) + QByteArray(300, 'x'));
    writefile(u"victim.bin"_s, "victim");
    QFile::remove(path(u"Decoded_encoded.bin"_s));
    form->Edit1->setText(path(u"plain.bin"_s));
    form->Edit3->setText(path(u"encoded.bin"_s));
    form->Edit2->setText(path(u"victim.bin"_s));
    form->Memo1->settext("text to work on");
    resultbuffer = "encoded";
    form->Memo2->setText("shown");
    form->refreshcontrols();
}

// Focus starts in InFile, the first control of the tab order, whichever
// control was made last.
void tst_keyboard::startup()
{
    TForm1 fresh;
    fresh.show();
    QVERIFY(QTest::qWaitForWindowActive(&fresh));
    QCOMPARE(nameof(QApplication::focusWidget()), u"Edit1"_s);
}

// Tab walks the design's order, the eye right after the password, and
// comes round to the first; disabled controls are passed over, so all of
// them are enabled here.
void tst_keyboard::taborder()
{
    for (QWidget *widget : form->findChildren<QWidget *>())
        widget->setEnabled(true);
    const QStringList order = expectedwindow::tabnames();
    auto *first = form->findChild<QWidget *>(order.front());
    QVERIFY(first);
    first->setFocus();
    QStringList walked;
    for (qsizetype step = 0; step <= order.size(); ++step) {
        walked << nameof(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    for (const QString &name : walked)
        QVERIFY2(order.contains(name),
                 qPrintable(name + u" is not in taborder in tests/console/expectedwindow.h"_s));
    QCOMPARE(walked, order + QStringList{order.front()});
}

void tst_keyboard::afteroperation_data()
{
    QTest::addColumn<bool>("callback");
    QTest::addColumn<QString>("button");
    // What the call takes from the inputs: a file, or Memo1's text.
    QTest::addColumn<QString>("removed");
    QTest::addColumn<QString>("focusafter");
    struct row
    {
        const char *name;
        const char *button;
        const char *removed;
        const char *focusafter;
    };
    const row rows[] = {
        {"Encode File", "Button1", "", "Button1"},
        {"Encode File, its input gone", "Button1", "plain.bin", "Button4"},
        // Decode File writes the decoded name into Edit1, which names no file
        // yet; its own button stays.
        {"Decode File", "Button4", "", "Button4"},
        {"Decode File, its input gone", "Button4", "encoded.bin", "Button9"},
        {"Delete File", "Button2", "", "Button2"},
        {"Delete File, the file gone", "Button2", "victim.bin", "Button10"},
        {"Encode Stream", "Button5", "", "Button5"},
        {"Encode Stream, its text gone", "Button5", "Memo1", "Button6"},
        {"Decode Stream", "Button6", "", "Button6"},
        {"Encode Memory", "Button7", "", "Button7"},
        {"Encode Memory, its text gone", "Button7", "Memo1", "Button8"},
        {"Decode Memory", "Button8", "", "Button8"},
    };
    for (bool callback : {true, false})
        for (const row &each : rows)
            QTest::addRow("%s, %s", each.name, callback ? "callback" : "no callback")
                << callback << QString::fromLatin1(each.button) << QString::fromLatin1(each.removed)
                << QString::fromLatin1(each.focusafter);
}

// Started with Space, an operation parks focus on the window, so a key
// pressed during the call edits nothing, and gives it back afterwards: to
// its own button, or when that is disabled now to the next enabled control
// of its group. Typing on after the outcome never reaches a memo.
void tst_keyboard::afteroperation()
{
    QFETCH(bool, callback);
    QFETCH(QString, button);
    QFETCH(QString, removed);
    QFETCH(QString, focusafter);
    form->CheckBox1->setChecked(callback);
    auto *starter = form->findChild<QPushButton *>(button);
    QVERIFY(starter && starter->isEnabled());
    starter->setFocus();
    const QByteArray memo1 = form->Memo1->text();
    const QByteArray memo3before = form->Memo3->text();

    fakeqorvex::next().progress = {{1, 2}};
    fakeqorvex::next().output = "out";
    QString focusduring;
    fakeqorvex::next().during = [&] {
        focusduring = nameof(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_X);
        if (removed == u"Memo1"_s)
            form->Memo1->clear();
        else if (!removed.isEmpty())
            QVERIFY(QFile::remove(path(removed)));
    };
    answerboxes answers;
    QTest::keyClick(starter, Qt::Key_Space);
    QCOMPARE(answers.outcomes().size(), 1);
    QCOMPARE(fakeqorvex::calls().size(), size_t{1});
    QCOMPARE(focusduring, u"Form1"_s);
    QCOMPARE(nameof(QApplication::focusWidget()), focusafter);
    QCOMPARE(form->Memo1->text(), removed == u"Memo1"_s ? QByteArray() : memo1);
    QVERIFY(form->Memo3->text().startsWith(memo3before));
}

// Focus that the user puts into a memo during a call, which the callback
// lets through, stays there: only the window's parking place gives it back.
void tst_keyboard::usermovedfocus()
{
    form->CheckBox1->setChecked(true);
    form->Button5->setFocus();
    fakeqorvex::next().progress = {{1, 2}};
    fakeqorvex::next().during = [&] { form->Memo3->setFocus(Qt::MouseFocusReason); };
    answerboxes answers;
    QTest::keyClick(form->Button5, Qt::Key_Space);
    QCOMPARE(answers.outcomes().size(), 1);
    QCOMPARE(nameof(QApplication::focusWidget()), u"Memo3"_s);
}

// Tab from the password reaches the eye; Space shows the password and hides
// it again, and focus stays on the eye.
void tst_keyboard::eyebykeyboard()
{
    form->Edit4->setFocus();
    QTest::keyClick(form->Edit4, Qt::Key_Tab);
    auto *eye = qobject_cast<QToolButton *>(QApplication::focusWidget());
    QVERIFY(eye);
    QCOMPARE(eye->objectName(), u"revealbutton"_s);
    QCOMPARE(eye->parentWidget(), form->Edit4);
    QTest::keyClick(eye, Qt::Key_Space);
    QCOMPARE(form->Edit4->echoMode(), QLineEdit::Normal);
    QCOMPARE(eye->text(), u"Hide password"_s);
    QTest::keyClick(eye, Qt::Key_Space);
    QCOMPARE(form->Edit4->echoMode(), QLineEdit::Password);
    QCOMPARE(QApplication::focusWidget(), eye);
    // A click leaves the caret in the edit.
    QCOMPARE(eye->focusPolicy(), Qt::TabFocus);
}

// Escape meant to cancel the call, arriving as the call ends and reaching
// the outcome box before it was active, does not dismiss it: the box stays
// until a key pressed for it once it is active.
void tst_keyboard::keybeforeoutcome()
{
    form->Button5->setFocus();
    fakeqorvex::next().progress = {{1, 2}};
    answerbykey boxes(Qt::Key_Escape, [](QMessageBox &box) { QTest::keyClick(&box, Qt::Key_Escape); });
    QTest::keyClick(form->Button5, Qt::Key_Space);
    QCOMPARE(boxes.shown, QStringList{withmessage(0)});
    QCOMPARE(boxes.upwhenactive, QList<bool>{true});
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

QTEST_MAIN(tst_keyboard)
#include "tst_keyboard.moc"
