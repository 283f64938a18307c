// SPDX-License-Identifier: GPL-3.0-or-later
// The window fits the person's font and screen: the design's geometry at the
// reference font, every caption whole from 8 to 24 pt, and a window inside
// the screen's free area whose every control can be scrolled to. Run on
// several screens; each run checks against its own.
#include "Test1.h"
#include "fakeqorvex.h"
#include "memo.h"
#include "opendialog.h"
#include "textview.h"
#include "windowfit.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

using namespace Qt::Literals::StringLiterals;

namespace {

// Sets the application's font for one test, as a desktop setting would.
class fontsize
{
public:
    explicit fontsize(double points) : original(QApplication::font())
    {
        QFont font = original;
        font.setPointSizeF(points);
        QApplication::setFont(font);
    }
    ~fontsize() { QApplication::setFont(original); }
    fontsize(const fontsize &) = delete;
    fontsize &operator=(const fontsize &) = delete;

private:
    QFont original;
};

QList<QWidget *> controls(const TForm1 &form)
{
    return form.findChild<QWidget *>(u"formcontent"_s)->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
}

// Where an edit draws its text.
QRect textroom(QLineEdit *edit)
{
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
    return edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
}

// Every control on the form and where the design draws it at the
// reference font.
struct drawncontrol
{
    const char *name;
    QRect drawn;
};
const drawncontrol design[] = {
    {"Button1", {25, 128, 128, 25}},      {"Button10", {496, 174, 37, 25}}, {"Button2", {25, 208, 99, 25}},
    {"Button3", {25, 576, 462, 25}},      {"Button4", {552, 128, 128, 25}}, {"Button5", {25, 264, 143, 25}},
    {"Button6", {560, 264, 133, 25}},     {"Button7", {24, 528, 119, 25}},  {"Button8", {560, 528, 160, 25}},
    {"Button9", {496, 96, 37, 25}},       {"CheckBox1", {25, 8, 85, 19}},   {"Edit1", {24, 96, 463, 23}},
    {"Edit2", {24, 176, 463, 23}},        {"Edit3", {552, 96, 463, 23}},    {"Edit4", {24, 48, 463, 23}},
    {"Label1", {25, 624, 32, 15}},        {"Label2", {25, 32, 50, 15}},     {"Label3", {712, 265, 245, 15}},
    {"Memo1", {25, 296, 528, 213}},       {"Memo2", {560, 296, 528, 213}},  {"Memo3", {25, 648, 1063, 152}},
    {"ProgressBar1", {1, 812, 1104, 20}},
};

// The names of the form's controls, sorted, for comparing with the design's.
QStringList sortednames(const QList<QWidget *> &widgets)
{
    QStringList names;
    for (const QWidget *widget : widgets)
        names << widget->objectName();
    names.sort();
    return names;
}

QStringList designnames()
{
    QStringList names;
    for (const drawncontrol &each : design)
        names << QLatin1String(each.name);
    names.sort();
    return names;
}

// The controls that draw text of the window's font in a box of their own.
bool holdscaption(QWidget *control)
{
    return !windowfit::caption(control).isEmpty();
}

} // namespace

class tst_windowfit : public QObject
{
    Q_OBJECT

private slots:
    void init() { fakeqorvex::reset(); }
    void place_data();
    void place();
    void designgeometry();
    void captionsfit_data();
    void captionsfit();
    void fitsscreen_data();
    void fitsscreen();
    void lefttoright();
    void filedialogfits_data();
    void filedialogfits();
};

void tst_windowfit::place_data()
{
    QTest::addColumn<QSize>("form");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QRect>("expected");
    const QSize design(1106, 833);
    const QMargins none, framed(4, 30, 4, 4);
    // clang-format off
    QTest::newRow("fits: as designed")      << design << QRect(0, 0, 1920, 1080) << none << QRect(619, 126, 1106, 833);
    QTest::newRow("fits with a frame")      << design << QRect(0, 0, 1920, 1080) << framed << QRect(623, 156, 1106, 833);
    QTest::newRow("size fits, place not")   << design << QRect(0, 0, 1280, 1024) << none << QRect(174, 126, 1106, 833);
    QTest::newRow("just fits")              << design << QRect(0, 0, 1725, 959) << none << QRect(619, 126, 1106, 833);
    QTest::newRow("place one pixel short")  << design << QRect(0, 0, 1725, 958) << none << QRect(619, 125, 1106, 833);
    QTest::newRow("size one pixel short")   << design << QRect(0, 0, 1725, 832) << none << QRect(604, 0, 1121, 832);
    QTest::newRow("too low: scrolls")       << design << QRect(0, 0, 1366, 768) << none << QRect(245, 0, 1121, 768);
    QTest::newRow("too low, framed")        << design << QRect(0, 0, 1366, 768) << framed << QRect(241, 30, 1121, 734);
    QTest::newRow("panel above")            << design << QRect(0, 40, 1366, 728) << none << QRect(245, 40, 1121, 728);
    QTest::newRow("too small both ways")    << design << QRect(0, 0, 960, 540) << none << QRect(0, 0, 960, 540);
    QTest::newRow("too narrow only")        << design << QRect(0, 0, 1024, 1080) << none << QRect(0, 126, 1024, 848);
    QTest::newRow("larger font, large screen") << QSize(1750, 1318) << QRect(0, 0, 1920, 1080) << none << QRect(155, 0, 1765, 1080);
    // clang-format on
}

// Where the window goes, for a 15-pixel scroll bar.
void tst_windowfit::place()
{
    QFETCH(QSize, form);
    QFETCH(QRect, available);
    QFETCH(QMargins, frame);
    QFETCH(QRect, expected);
    const QRect client = windowfit::place(form, QPoint(619, 126), available, frame, 15);
    QCOMPARE(client, expected);
    QVERIFY(available.contains(client.marginsAdded(frame)));
}

// At the reference font every control stands where it was drawn; a caption
// that the installed font would cut may only grow about it.
void tst_windowfit::designgeometry()
{
    fontsize reference(windowfit::referencepointsize);
    TForm1 form;
    for (const QString &name : sortednames(controls(form)))
        QVERIFY2(designnames().contains(name),
                 qPrintable(name + u" has no row in design in tests/console/tst_windowfit.cpp"_s));
    QCOMPARE(sortednames(controls(form)), designnames());
    for (const auto &[name, drawn] : design) {
        auto *control = form.findChild<QWidget *>(QLatin1String(name));
        QVERIFY2(control, name);
        const QRect at = control->geometry();
        if (holdscaption(control)) {
            QVERIFY2(at.left() == drawn.left() && at.contains(drawn), name);
            QVERIFY2(std::abs(at.center().y() - drawn.center().y()) <= 1, name);
        } else {
            QVERIFY2(at == drawn, name);
        }
    }
    QCOMPARE(form.findChild<QWidget *>(u"formcontent"_s)->size(), QSize(1106, 833));
}

void tst_windowfit::captionsfit_data()
{
    QTest::addColumn<double>("points");
    for (const double points : {8.0, 9.0, 10.0, 11.0, 12.0, 14.0, 16.0, 20.0, 24.0})
        QTest::addRow("%g pt", points) << points;
}

// Every caption whole in its control, every edit tall enough for its text,
// no control over another, all of them on the form; the form grows with
// the font.
void tst_windowfit::captionsfit()
{
    QFETCH(double, points);
    fontsize chosen(points);
    TForm1 form;
    form.show();
    const QWidget *content = form.findChild<QWidget *>(u"formcontent"_s);
    const QList<QWidget *> all = controls(form);
    QCOMPARE(sortednames(all), designnames());
    for (QWidget *control : all) {
        const QByteArray objectname = control->objectName().toUtf8();
        const char *name = objectname.constData();
        const QFontMetrics metrics(control->font());
        if (holdscaption(control)) {
            const QRect room = windowfit::captionroom(control);
            QVERIFY2(metrics.horizontalAdvance(windowfit::caption(control)) <= room.width(), name);
            QVERIFY2(metrics.height() <= room.height(), name);
        }
        if (auto *edit = qobject_cast<QLineEdit *>(control))
            QVERIFY2(metrics.height() <= textroom(edit).height(), name);
        QVERIFY2(content->rect().contains(control->geometry()), name);
        for (QWidget *other : all)
            QVERIFY2(other == control || !control->geometry().intersects(other->geometry()),
                     qPrintable(control->objectName() + u" over "_s + other->objectName()));
    }
    const double scale = windowfit::fontscale(form.font());
    QCOMPARE(content->size(), windowfit::scaled(QRect(0, 0, 1106, 833), scale).size());
    if (points > 10)
        QVERIFY(scale > 1.05);
}

void tst_windowfit::fitsscreen_data()
{
    QTest::addColumn<double>("points");
    QTest::newRow("9 pt") << 9.0;
    QTest::newRow("14 pt") << 14.0;
}

// The whole window inside the free area; the design's size and place when
// they fit; else every control can be scrolled into view, wholly or, when it
// is larger than the view, across the whole view.
void tst_windowfit::fitsscreen()
{
    QFETCH(double, points);
    fontsize chosen(points);
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QRect available = form.screen()->availableGeometry();
    QTRY_VERIFY2(available.contains(form.frameGeometry()),
                 qPrintable(u"%1,%2 %3x%4"_s.arg(form.frameGeometry().x())
                                .arg(form.frameGeometry().y())
                                .arg(form.frameGeometry().width())
                                .arg(form.frameGeometry().height())));
    QCOMPARE(form.minimumSize(), form.maximumSize());
    auto *area = form.findChild<QScrollArea *>(u"formscroll"_s);
    QVERIFY(area);
    const QSize content = area->widget()->size();
    const QMargins frame(form.geometry().left() - form.frameGeometry().left(),
                         form.geometry().top() - form.frameGeometry().top(), 0, 0);
    if (QRect(QPoint(619, 126), content).marginsAdded(frame + frame).bottom() <= available.bottom() &&
        QRect(QPoint(619, 126), content).marginsAdded(frame + frame).right() <= available.right()) {
        QCOMPARE(form.size(), content);
        QCOMPARE(form.pos(), QPoint(619, 126));
        QVERIFY(!area->horizontalScrollBar()->isVisible() && !area->verticalScrollBar()->isVisible());
        return;
    }
    QVERIFY(form.width() < content.width() || form.height() < content.height());
    const QRect view = area->viewport()->rect();
    for (QWidget *control : controls(form)) {
        const QRect at = control->geometry();
        area->ensureVisible(at.center().x(), at.center().y(), at.width() / 2, at.height() / 2);
        const QRect shown = QRect(control->mapTo(area->viewport(), QPoint()), control->size()) & view;
        QVERIFY2(shown.width() >= std::min(at.width(), view.width()) - 1 &&
                     shown.height() >= std::min(at.height(), view.height()) - 1,
                 qPrintable(control->objectName()));
    }
}

// Under a right-to-left locale or -reverse the window stays as drawn: every
// control, its check mark and its scroll bars read left to right, the memo
// draws its text as it does otherwise, and the file dialog reads the same way.
void tst_windowfit::lefttoright()
{
    QImage drawn;
    {
        TForm1 form;
        form.show();
        drawn = form.Memo1->grab().toImage();
    }
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    const auto restore = qScopeGuard([] { QGuiApplication::setLayoutDirection(Qt::LeftToRight); });
    TForm1 form;
    form.show();
    QFileDialog *dialog = form.OpenDialog1->dialog();
    QList<QWidget *> all = form.findChildren<QWidget *>() + dialog->findChildren<QWidget *>();
    all << &form << dialog;
    for (const QWidget *widget : all)
        QVERIFY2(
            widget->layoutDirection() == Qt::LeftToRight,
            qPrintable(widget->objectName() + u' ' + QString::fromUtf8(widget->metaObject()->className())));

    QStyleOptionButton check;
    check.initFrom(form.CheckBox1);
    const QStyle *style = form.CheckBox1->style();
    QVERIFY(style->subElementRect(QStyle::SE_CheckBoxIndicator, &check, form.CheckBox1).right() <
            style->subElementRect(QStyle::SE_CheckBoxContents, &check, form.CheckBox1).left());
    for (QAbstractScrollArea *memo :
         std::initializer_list<QAbstractScrollArea *>{form.Memo1, form.Memo2, form.Memo3})
        QVERIFY2(memo->verticalScrollBar()->mapTo(memo, QPoint()).x() >
                     memo->viewport()->mapTo(memo, QPoint()).x(),
                 qPrintable(memo->objectName()));
    QVERIFY(form.Memo1->grab().toImage() == drawn);
}

void tst_windowfit::filedialogfits_data()
{
    QTest::addColumn<double>("points");
    for (const double points : {9.0, 14.0, 20.0})
        QTest::addRow("%g pt", points) << points;
}

// The file dialog opens inside the screen's free area, its detail view's
// columns wide enough for every file's texts, and the dialog wide enough to
// show them all without scrolling sideways where the screen allows: a
// 97.5 KiB file of a common type, dated late on the 28th of each month.
void tst_windowfit::filedialogfits()
{
    QFETCH(double, points);
    fontsize chosen(points);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    for (int month = 1; month <= 12; ++month) {
        const QString suffixes[] = {u"bin"_s, u"png"_s, u"pdf"_s, u"txt"_s};
        QFile file(folder.filePath(u"report-%1.%2"_s.arg(month).arg(suffixes[month % 4])));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(99840));
        QVERIFY(file.setFileTime(QDateTime(QDate(2026, month, 28), QTime(23, 58, 58)),
                                 QFileDevice::FileModificationTime));
    }
    TForm1 form;
    form.show();
    QFileDialog *dialog = form.OpenDialog1->dialog();
    dialog->setOption(QFileDialog::DontUseNativeDialog);

    QStringList faults;
    QTimer::singleShot(0, this, [&] {
        auto *view = dialog->findChild<QTreeView *>(u"treeView"_s);
        const QAbstractItemModel *model = view ? view->model() : nullptr;
        // Listed with sizes and dates; the limit only ends a hang.
        const bool listed = model && QTest::qWaitFor(
                                         [&] {
                                             const QModelIndex root = view->rootIndex();
                                             return model->rowCount(root) == 12 &&
                                                    !model->index(11, 3, root).data().toString().isEmpty();
                                         },
                                         60000);
        if (!listed) {
            faults << u"no listing"_s;
        } else {
            const QRect available = dialog->screen()->availableGeometry();
            if (!available.contains(dialog->frameGeometry()))
                faults << u"dialog outside the screen"_s;
            // Over the window's middle, where the screen leaves room.
            QRect centred = dialog->frameGeometry();
            centred.moveCenter(form.frameGeometry().center());
            if (available.contains(centred) &&
                std::abs(dialog->frameGeometry().center().x() - centred.center().x()) > 1)
                faults << u"dialog at %1, not over the window"_s.arg(dialog->frameGeometry().x());
            const QHeaderView *header = view->header();
            // Sideways scrolling only in a dialog as wide as the screen.
            if (header->length() > view->viewport()->width() &&
                dialog->frameGeometry().width() < available.width())
                faults << u"columns %1 wide in %2"_s.arg(header->length()).arg(view->viewport()->width());
            for (int column = 0; column < 4; ++column) {
                int needed = header->sectionSizeHint(column);
                for (int row = 0; row < 12; ++row)
                    needed = std::max(
                        needed, view->sizeHintForIndex(model->index(row, column, view->rootIndex())).width());
                if (header->sectionSize(column) < needed)
                    faults
                        << u"column %1: %2 < %3"_s.arg(column).arg(header->sectionSize(column)).arg(needed);
            }
        }
        dialog->reject();
    });
    QVERIFY(!form.OpenDialog1->execute(folder.path()));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"; "_s)));
}

QTEST_MAIN(tst_windowfit)
#include "tst_windowfit.moc"
