// SPDX-License-Identifier: GPL-3.0-or-later
// Keys go to the window they were pressed for: a box takes none before it
// is active, and the window under it none of Return, Enter and Space
// between the box closing and the window being active again. Each step
// runs before the window system's queued activation is handled, so the
// order of events decides, not the time.
#include "boxkeys.h"

#include <QDialog>
#include <QGuiApplication>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <memory>

namespace {

// What exec does for a modal box, and a window manager for a shown one:
// the box gets the keys, once the window system has handled the request.
void givekeys(QWidget &box)
{
    box.activateWindow();
    QTRY_COMPARE(QGuiApplication::focusWindow(), box.windowHandle());
}

} // namespace

class tst_boxkeys : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void keybeforeactive_data();
    void keybeforeactive();
    void keybeforewindowback_data();
    void keybeforewindowback();

private:
    // The window under the box, with a button that counts its clicks.
    std::unique_ptr<QWidget> window;
    QPushButton *button = nullptr;
    int clicks = 0;
};

void tst_boxkeys::init()
{
    window = std::make_unique<QWidget>();
    window->setObjectName(QStringLiteral("window"));
    button = new QPushButton(QStringLiteral("Start"), window.get());
    clicks = 0;
    connect(button, &QPushButton::clicked, this, [this] { ++clicks; });
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    button->setFocus();
}

void tst_boxkeys::cleanup()
{
    window.reset();
}

void tst_boxkeys::keybeforeactive_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Escape") << int(Qt::Key_Escape);
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
}

// Shown, the box is not active until the window system says so: a key it
// gets before that leaves it up, and the same key once it is active
// answers it.
void tst_boxkeys::keybeforeactive()
{
    QFETCH(int, key);
    QDialog box(window.get());
    auto *ok = new QPushButton(QStringLiteral("OK"), &box);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, &box, &QDialog::accept);
    // Modal, as the program's boxes are.
    box.setWindowModality(Qt::ApplicationModal);
    boxkeys::guard(box);
    box.show();
    QVERIFY(!box.isActiveWindow());
    QTest::keyClick(&box, Qt::Key(key));
    QVERIFY(box.isVisible());
    givekeys(box);
    QVERIFY(box.isVisible());
    QTest::keyClick(&box, Qt::Key(key));
    QVERIFY(!box.isVisible());
}

void tst_boxkeys::keybeforewindowback_data()
{
    QTest::addColumn<bool>("answered");
    QTest::newRow("the box answered") << true;
    // Never active, it took nothing meant for the window.
    QTest::newRow("the box never active") << false;
}

// Closed, the box gives the window back; Space on the window's button
// before that was meant for the box and clicks nothing, after it clicks.
void tst_boxkeys::keybeforewindowback()
{
    QFETCH(bool, answered);
    {
        QDialog box(window.get());
        // Modal, as the program's boxes are.
        box.setWindowModality(Qt::ApplicationModal);
        boxkeys::guard(box);
        box.show();
        if (answered)
            givekeys(box);
        box.hide();
    }
    QTest::keyClick(button, Qt::Key_Space);
    QCOMPARE(clicks, answered ? 0 : 1);
    QTRY_COMPARE(QGuiApplication::focusWindow(), window->windowHandle());
    QTest::keyClick(button, Qt::Key_Space);
    QCOMPARE(clicks, answered ? 1 : 2);
}

QTEST_MAIN(tst_boxkeys)
#include "tst_boxkeys.moc"
