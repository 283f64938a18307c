// SPDX-License-Identifier: GPL-3.0-or-later
#include "textview.h"

#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;

// Cells are the advance of one character of the fixed-pitch test font; the
// view is sized so that exactly the wanted number of cells fits in a row. A
// character the test font lacks comes from a fallback font and may be wider
// or narrower than a cell.
class tst_textview : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs these two around each test function, once per data row, so that no row starts
    // with another's text, scroll position or selection.
    void init();
    void cleanup();

    void keepsbytes_data();
    void keepsbytes();
    void shows_data();
    void shows();
    void wraps_data();
    void wraps();
    void wrapsalonglineonitsown();
    void scrollbarcomesright();
    void resizerewraps();
    void resizekeepsthetoptext();
    void resizefarintoalongline();
    void endshowsthelastrow_data();
    void endshowsthelastrow();
    void wheelandpagescroll();
    void dragcopies_data();
    void dragcopies();
    void shiftclickextends();
    void doubleclickselectsaword();
    void selectallcopies();
    void contextmenu();
    void disabledtakesnoinput();
    void settextstartsover();
    void caretshowsfocus();

private:
    void setcells(int columns, int rows = 8);
    void usefallback(const QString &family);
    QStringList shownrows();
    QPoint at(int row, int column);
    void drag(QPoint from, QPoint to);
    int pagerows() const;

    std::unique_ptr<textview> view;
    // The advance of one letter in the plain test font. It stays a fraction, since rounding it
    // would add up over a row of 40.
    qreal cell = 0;
    int lineheight = 0;
};

// The window has to be exposed before setcells, which works out the frame from the sizes of the
// view and its viewport.
void tst_textview::init()
{
    view = std::make_unique<textview>();
    QFont font(QStringLiteral("Liberation Mono"));
    font.setPixelSize(16);
    view->setFont(font);
    // Qt silently puts another font in place of one that is not installed, so the font really
    // chosen is asked, not the one requested.
    QVERIFY2(QFontInfo(font).fixedPitch(), "the tests need a fixed-pitch font (fonts-liberation)");
    cell = QFontMetricsF(font).horizontalAdvance(QLatin1Char('x'));
    lineheight = QFontMetrics(font).lineSpacing();
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn); // keeps the viewport's width fixed
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    setcells(40);
    view->setFocus();
    // Drops what an earlier test copied, so that a comparison with the clipboard cannot pass on
    // old text.
    QGuiApplication::clipboard()->clear();
}

void tst_textview::cleanup()
{
    view.reset();
}

// Characters that the test font lacks are drawn from family, which draws
// U+FFFD far wider than a cell, whatever other fonts the machine has.
void tst_textview::usefallback(const QString &family)
{
    if (family.isEmpty())
        return;
    // The test font stays first in the list, so cell and lineheight, measured in init, are still
    // used for sizing.
    QFont font = view->font();
    font.setFamilies({font.family(), family});
    view->setFont(font);
    // The limit follows from the half cell that setcells leaves spare: after nine letters in ten
    // columns, a glyph of 1.5 cells or less would still fit in the row. A failure here returns
    // from this helper alone, so callers must ask currentTestFailed() before they go on.
    QVERIFY2(QFontMetricsF(font).horizontalAdvance(QChar(0xFFFD)) > 1.5 * cell,
             "the fallback font draws U+FFFD about as wide as a cell (fonts-dejavu-core)");
}

// Sizes the view from the viewport outwards: the frame is whatever the view has beyond its
// viewport, the scroll bar included. The width is checked, since rows wrap by it; the height is
// not, and pagerows() therefore works from the height the viewport really has.
void tst_textview::setcells(int columns, int rows)
{
    const QSize frame = view->size() - view->viewport()->size();
    // Half a cell is spare, so that rounding cannot cost the last column, while one more whole
    // cell still does not fit: for 10 columns there is room for 10.5 cells.
    const int width = int(std::ceil(columns * cell + cell / 2)) + 2 * textview::margin;
    view->resize(frame + QSize(width, rows * lineheight + textview::margin));
    QCOMPARE(view->viewport()->width(), width);
}

// Gives the text of the whole document's rows as displayed, not just those on screen, so it suits
// short texts.
QStringList tst_textview::shownrows()
{
    QStringList shown;
    for (qsizetype row = 0; row < view->rowcount(); ++row)
        shown.append(view->rowtext(row));
    return shown;
}

// The middle of a row on screen, a quarter cell into the given column (a
// UTF-16 unit of the row as shown). The characters before it take their own
// advances, a fallback font's included; past the row's end columns are cells.
QPoint tst_textview::at(int row, int column)
{
    // The row counts from the top of the screen, so the same arguments mean other text once the
    // view has scrolled.
    const QString shown = view->rowtext(view->toprow() + row);
    const int inrow = std::min(column, int(shown.size()));
    // A quarter cell in, the nearest gap between characters is the one before the column, so a
    // drag from column 2 to 7 takes characters 2 to 6. Past the end, column 8 of the row "ab" lies
    // at 2 + 6.25 = 8.25 cells.
    const qreal x =
        QFontMetricsF(view->font()).horizontalAdvance(shown.left(inrow)) + (column - inrow + 0.25) * cell;
    return QPoint(int(textview::margin + x), textview::margin + row * lineheight + lineheight / 2);
}

void tst_textview::drag(QPoint from, QPoint to)
{
    QWidget *viewport = view->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    // The stop halfway gives the view a selection that it must then replace with the final one.
    QTest::mouseMove(viewport, (from + to) / 2);
    QTest::mouseMove(viewport, to);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
}

int tst_textview::pagerows() const
{
    // The margin above the first row is taken off, as setcells added it once; a row that is partly
    // visible does not count.
    return (view->viewport()->height() - textview::margin) / lineheight;
}

void tst_textview::keepsbytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // All 256 values in ascending order, so the bytes from 0x80 up do not form valid UTF-8 as a
    // whole.
    QByteArray every;
    for (int byte = 0; byte < 256; ++byte)
        every.append(char(byte));
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("ascii") << QByteArray("plain text");
    QTest::newRow("multibyte") << QByteArray("\xc3\xa4\xe2\x82\xac\xf0\x9f\x98\x80");
    // In turn: bytes that cannot start a sequence, a lead byte followed by an ASCII character, an
    // encoded surrogate, a code point past U+10FFFF, and a sequence cut off by the end.
    QTest::newRow("invalid") << QByteArray("\xff\xfe\x80\xc3(\xed\xa0\x80\xf4\x90\x80\x80\xe2\x82");
    // The length is given because the constructor would otherwise stop at the first zero.
    QTest::newRow("zeros") << QByteArray("a\0\0b\0", 5);
    QTest::newRow("line breaks") << QByteArray("a\r\nb\rc\n\n\r\r\n");
    QTest::newRow("every byte") << every;
}

// The bytes must come back as they went in, even where they are not valid UTF-8, while a selection
// gives decoded text with U+FFFD in place of what is invalid.
void tst_textview::keepsbytes()
{
    QFETCH(QByteArray, bytes);
    view->setText(bytes);
    QCOMPARE(view->text(), bytes);
    QCOMPARE(view->isempty(), bytes.isEmpty());
    view->selectall();
    QCOMPARE(view->selectedtext(), QString::fromUtf8(bytes));
    // Asked again, since laying out and selecting must leave the stored bytes alone.
    QCOMPARE(view->text(), bytes);

    view->clear();
    QVERIFY(view->isempty());
    QVERIFY(view->text().isEmpty());
    QVERIFY(!view->hasselection());
    // An empty text still has one row, an empty one.
    QCOMPARE(shownrows(), QStringList{QString()});
}

void tst_textview::shows_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("rows");
    // An invalid sequence shows one U+FFFD for each of its bytes, not one for the whole: the two
    // bytes E2 82 give two.
    const QString bad(QChar(0xFFFD));
    QTest::newRow("valid multibyte") << QByteArray("\xc3\xa4\xe2\x82\xac\xf0\x9f\x98\x80")
                                     << QStringList{u"ä€😀"_s};
    QTest::newRow("zero byte") << QByteArray("a\0b", 3) << QStringList{u"a\u2400b"_s};
    // A control character shows as U+2400 plus its code, so 1F gives U+241F; 7F lies outside that
    // run and has U+2421.
    QTest::newRow("controls") << QByteArray("\x01\x1f\x7f") << QStringList{u"\u2401\u241f\u2421"_s};
    QTest::newRow("tab stays") << QByteArray("a\tb") << QStringList{u"a\tb"_s};
    // The literal is split because the b would otherwise be read as a further hex digit of the
    // escape.
    QTest::newRow("invalid byte") << QByteArray("a\xff"
                                                "b")
                                  << QStringList{u"a\uFFFDb"_s};
    QTest::newRow("cut sequence") << QByteArray("\xe2\x82") << QStringList{bad + bad};
    QTest::newRow("overlong") << QByteArray("\xc0\xaf") << QStringList{bad + bad};
    QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << QStringList{bad + bad + bad};
    QTest::newRow("past U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << QStringList{bad + bad + bad + bad};
    // Qt would break a line at U+2028 and U+2029 and takes U+FFFC for an embedded object, so all
    // three are shown as other characters and the text stays on one row.
    QTest::newRow("separators") << QStringLiteral("a\u2028b\u2029c\uFFFC").toUtf8()
                                << QStringList{u"a\u2424b\u2424c\uFFFD"_s};
    QTest::newRow("CR LF, LF, CR") << QByteArray("a\r\nb\nc\rd")
                                   << QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s};
    QTest::newRow("break at the end") << QByteArray("a\r\n") << QStringList{u"a"_s, u""_s};
    // Just CR followed by LF is a single break. LF followed by CR makes two, hence three empty
    // rows.
    QTest::newRow("LF then CR") << QByteArray("\n\r") << QStringList{u""_s, u""_s, u""_s};
    // The first CR ends the row "a", and the CR LF after it ends an empty row.
    QTest::newRow("CR then CR LF") << QByteArray("a\r\r\nb") << QStringList{u"a"_s, u""_s, u"b"_s};
    QTest::newRow("empty") << QByteArray() << QStringList{u""_s};
}

void tst_textview::shows()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, rows);
    view->setText(bytes);
    QCOMPARE(shownrows(), rows);
}

void tst_textview::wraps_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("fallback");
    const QString ten(10, QLatin1Char('x'));
    // 25 characters without a blank are cut at the width: 10 + 10 + 5.
    QTest::newRow("run broken at the width")
        << 10 << QString(25, QLatin1Char('x')) << QStringList{ten, ten, u"xxxxx"_s} << QString();
    QTest::newRow("exact fit") << 10 << ten << QStringList{ten} << QString();
    // Ten cells would reach into "ccc", so the row ends after the blank before it, at eight
    // characters.
    QTest::newRow("after the last blank")
        << 10 << QStringLiteral("aaa bbb ccc ddd") << QStringList{u"aaa bbb "_s, u"ccc ddd"_s} << QString();
    // Blanks at a row's end may pass the width: this row holds 13 characters in 10 columns, and
    // the next starts with a word.
    QTest::newRow("blanks hang") << 10 << QStringLiteral("aaaaaaaaaa   bbb")
                                 << QStringList{u"aaaaaaaaaa   "_s, u"bbb"_s} << QString();
    // The word moves to a row of its own first, although eight of its letters would fit after the
    // "a", and is cut there because it is longer than a row.
    QTest::newRow("long word after a blank") << 10 << QStringLiteral("a bbbbbbbbbbbbbb")
                                             << QStringList{u"a "_s, u"bbbbbbbbbb"_s, u"bbbb"_s} << QString();
    // The 15 letters are 30 bytes of UTF-8; counted in bytes, a row would end after five of them.
    QTest::newRow("two-byte letters take a cell")
        << 10 << QString(15, QChar(0xE4)) << QStringList{QString(10, QChar(0xE4)), QString(5, QChar(0xE4))}
        << QString();
    // Taken as a single cell, the tab would let all nine characters fit in the ten columns.
    QTest::newRow("tab to the next stop")
        << 10 << QStringLiteral("ab\tcdefgh") << QStringList{u"ab\t"_s, u"cdefgh"_s} << QString();
    // The first row holds four UTF-16 units in three cells, as the combining mark takes no cell of
    // its own.
    QTest::newRow("mark stays with its letter")
        << 3 << QStringLiteral("abe\u0312f") << QStringList{u"abe\u0312"_s, u"f"_s} << QString();
    QTest::newRow("line break starts a row")
        << 5 << QStringLiteral("aaa\r\nbbbbbb") << QStringList{u"aaa"_s, u"bbbbb"_s, u"b"_s} << QString();
    // Counted by characters, the tenth would fit; the glyph's real width sends it to the next row.
    QTest::newRow("wide fallback glyph")
        << 10 << u"aaaaaaaaa\uFFFDb"_s << QStringList{u"aaaaaaaaa"_s, u"\uFFFDb"_s} << u"DejaVu Sans"_s;
}

void tst_textview::wraps()
{
    QFETCH(int, columns);
    QFETCH(QString, text);
    QFETCH(QStringList, rows);
    QFETCH(QString, fallback);
    // Set before the text is laid out, as the widths of the glyphs decide where rows break.
    usefallback(fallback);
    if (QTest::currentTestFailed())
        return;
    setcells(columns);
    view->setText(text.toUtf8());
    QCOMPARE(shownrows(), rows);
    QVERIFY(!view->horizontalScrollBar()->isVisible());
}

// A million characters without a break make 100000 rows of ten. The digits repeat at the same
// width, so a row cut one character off would shift the digits of the rows after it, and the last
// row would show that.
void tst_textview::wrapsalonglineonitsown()
{
    setcells(10);
    QByteArray line;
    for (int i = 0; i < 100000; ++i)
        line.append("0123456789");
    view->setText(line);
    QCOMPARE(view->rowcount(), 100000);
    QCOMPARE(view->rowtext(0), QStringLiteral("0123456789"));
    QCOMPARE(view->rowtext(99999), QStringLiteral("0123456789"));
    QVERIFY(!view->horizontalScrollBar()->isVisible());
}

// The rows past the screen are laid out while the window is idle, and then
// the scroll bar's range is exact although the first rows misled the guess.
void tst_textview::scrollbarcomesright()
{
    setcells(10, 8);
    QByteArray text;
    for (int i = 0; i < 1000; ++i)
        text.append("a\n");
    text.append(QByteArray(300000, 'x'));
    view->setText(text);
    // QTRY_COMPARE keeps the event loop running, which lets the idle layout go on. The short lines
    // give 1000 rows and the long one 300000 / 10 = 30000; the maximum is the top row at the very
    // end, so one page comes off: 30992 with eight rows on screen.
    QTRY_COMPARE(view->verticalScrollBar()->maximum(), 1000 + 30000 - pagerows());
}

void tst_textview::resizerewraps()
{
    view->setText(QByteArray(100, 'x'));
    setcells(10);
    QCOMPARE(view->rowcount(), 10);
    setcells(20);
    QCOMPARE(view->rowcount(), 5);
    // The 100 characters fill two rows exactly, and no empty third one may follow.
    setcells(50);
    QCOMPARE(view->rowcount(), 2);
    QVERIFY(!view->horizontalScrollBar()->isVisible());
}

// Each line has nine characters: one row at 20 columns, two at 5. The text at the top thus moves
// from row 500 to row 1000, and the view has to follow the text, not keep the row number.
void tst_textview::resizekeepsthetoptext()
{
    QByteArray text;
    for (int i = 0; i < 1000; ++i)
        text.append(QByteArray::number(i).rightJustified(4, '0').prepend("line ").append("\r\n"));
    setcells(20);
    view->setText(text);
    view->verticalScrollBar()->setValue(500);
    QCOMPARE(view->rowtext(view->toprow()), QStringLiteral("line 0500"));

    setcells(5);
    QCOMPARE(view->rowtext(view->toprow()), QStringLiteral("line "));
    QCOMPARE(view->rowtext(view->toprow() + 1), QStringLiteral("0500"));
}

// Laying out again as far as the top row takes a while here, so it may be
// finished while idle; either way the view ends up at the same text.
void tst_textview::resizefarintoalongline()
{
    QByteArray line;
    for (int i = 0; i < 400000; ++i)
        line.append("0123456789");
    setcells(10);
    view->setText(line);
    // The bar limits a value to its range, so the check below also needs that range to reach row
    // 300000 straight after setText.
    view->verticalScrollBar()->setValue(300000);
    QCOMPARE(view->toprow(), 300000);

    setcells(20);
    QTRY_COMPARE(view->verticalScrollBar()->maximum(), 200000 - pagerows());
    // Row 300000 of ten columns starts at character 3000000, which is row 150000 of twenty.
    QCOMPARE(view->toprow(), 150000);
    // The drag shows that the rows on screen are really those of the new layout: the top one
    // starts with digit 0, as its offset is a multiple of ten.
    const QPoint start = at(0, 0);
    drag(start, at(0, 5));
    QCOMPARE(view->selectedtext(), u"01234"_s);

    // At the end the top row is limited by the new range: with eight rows on screen, row 199992
    // starts at character 3999840, which is row 99996 of 40 columns, past the maximum of 99992.
    QTest::keyClick(view.get(), Qt::Key_End);
    setcells(40);
    QTRY_COMPARE(view->verticalScrollBar()->maximum(), 100000 - pagerows());
    QCOMPARE(view->toprow(), view->verticalScrollBar()->maximum());
}

void tst_textview::endshowsthelastrow_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("lastrow");
    QByteArray lines;
    for (int i = 0; i < 1000; ++i)
        lines.append("line " + QByteArray::number(i) + "\r\n");
    lines.append("the end");
    QByteArray oneline;
    for (int i = 0; i < 50000; ++i)
        oneline.append("0123456789");
    oneline.append("abc");
    // A key of 0 stands for the wheel, as in the last row of this table.
    QTest::newRow("lines, End") << lines << int(Qt::Key_End) << QStringLiteral("the end");
    QTest::newRow("lines, PageDown") << lines << int(Qt::Key_PageDown) << QStringLiteral("the end");
    QTest::newRow("one line, End") << oneline << int(Qt::Key_End) << QStringLiteral("abc");
    QTest::newRow("one line, wheel") << oneline << 0 << QStringLiteral("abc");
}

void tst_textview::endshowsthelastrow()
{
    QFETCH(QByteArray, text);
    QFETCH(int, key);
    QFETCH(QString, lastrow);
    setcells(10, 6);
    view->setText(text);
    // The range may still change as more rows are laid out, so a single End need not arrive. The
    // event is repeated until it no longer moves the top row; the limit on turns ends the loop if
    // the view keeps moving.
    for (int turn = 0; turn < 200000; ++turn) {
        const qsizetype top = view->toprow();
        if (key == 0) {
            const QPoint middle = view->viewport()->rect().center();
            // Qt counts 120 for one notch of a wheel, so this is 50 notches down at once, which
            // keeps the number of turns low over 50001 rows.
            QWheelEvent wheel(middle, view->viewport()->mapToGlobal(middle), QPoint(), QPoint(0, -120 * 50),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(view->viewport(), &wheel);
        } else {
            QTest::keyClick(view.get(), Qt::Key(key));
        }
        if (view->toprow() == top)
            break;
    }
    // The bottom row on screen is the last one: dragging across it copies it.
    const int bottom = pagerows() - 1;
    // Runs from the first column to the right edge, so the row is taken whole whatever its length.
    drag(at(bottom, 0), QPoint(view->viewport()->width() - 1, at(bottom, 0).y()));
    QCOMPARE(view->selectedtext(), lastrow);
    // The last row sits at the bottom of the page, with no empty space below it.
    QCOMPARE(view->toprow() + pagerows(), view->rowcount());
}

// One notch moves by the system's number of lines and PageDown by a full page without overlap.
// PageUp and Up then have to undo PageDown and Down exactly, which leads back to the row the wheel
// reached.
void tst_textview::wheelandpagescroll()
{
    QByteArray text;
    for (int i = 0; i < 1000; ++i)
        text.append("line\n");
    view->setText(text);
    const QPoint middle = view->viewport()->rect().center();
    QWheelEvent wheel(middle, view->viewport()->mapToGlobal(middle), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &wheel);
    QCOMPARE(view->toprow(), QApplication::wheelScrollLines());
    QTest::keyClick(view.get(), Qt::Key_PageDown);
    QCOMPARE(view->toprow(), QApplication::wheelScrollLines() + pagerows());
    QTest::keyClick(view.get(), Qt::Key_Down);
    QCOMPARE(view->toprow(), QApplication::wheelScrollLines() + pagerows() + 1);
    QTest::keyClick(view.get(), Qt::Key_PageUp);
    QTest::keyClick(view.get(), Qt::Key_Up);
    QCOMPARE(view->toprow(), QApplication::wheelScrollLines());
    QTest::keyClick(view.get(), Qt::Key_Home);
    QCOMPARE(view->toprow(), 0);
}

void tst_textview::dragcopies_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QPoint>("from"); // row, column
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QString>("copied");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("fallback"); // the system's when empty
    const QByteArray invalid("a\xff\xfe"
                             "b");
    QTest::newRow("within a row") << QByteArray("hello world") << QPoint(0, 2) << QPoint(0, 7) << u"llo w"_s
                                  << 40 << QString();
    // The same two points in reverse order copy the same text.
    QTest::newRow("right to left") << QByteArray("hello world") << QPoint(0, 7) << QPoint(0, 2) << u"llo w"_s
                                   << 40 << QString();
    // The break is copied as it stands in the text, CR LF and not a plain LF.
    QTest::newRow("across CR LF") << QByteArray("hello\r\nworld") << QPoint(0, 2) << QPoint(1, 3)
                                  << u"llo\r\nwor"_s << 40 << QString();
    // At ten columns the drag goes from character 8 to character 12. The wrap between them is not
    // part of the text, so no break is copied.
    QTest::newRow("across a wrap") << QByteArray("abcdefghijklmno") << QPoint(0, 8) << QPoint(1, 2)
                                   << u"ijkl"_s << 10 << QString();
    // A point past the end of a row counts as its end, before the line break.
    QTest::newRow("past a row's end")
        << QByteArray("ab\ncd") << QPoint(0, 0) << QPoint(0, 8) << u"ab"_s << 40 << QString();
    // Below the last row the end of the text is meant, although the column is 0.
    QTest::newRow("below the last row")
        << QByteArray("ab\ncd") << QPoint(0, 1) << QPoint(5, 0) << u"b\ncd"_s << 40 << QString();
    QTest::newRow("multibyte") << QByteArray("a\xc3\xa4\xe2\x82\xac"
                                             "b")
                               << QPoint(0, 1) << QPoint(0, 3) << QStringLiteral("ä€") << 40 << QString();
    QTest::newRow("invalid bytes") << invalid << QPoint(0, 0) << QPoint(0, 4)
                                   << QStringLiteral("a\uFFFD\uFFFDb") << 40 << QString();
    // The zero byte shows as U+2400 but is copied as U+0000.
    QTest::newRow("zero byte") << QByteArray("a\0b", 3) << QPoint(0, 0) << QPoint(0, 3)
                               << QString::fromUtf16(u"a\0b", 3) << 40 << QString();
    QTest::newRow("invalid bytes, wide fallback")
        << invalid << QPoint(0, 0) << QPoint(0, 4) << QStringLiteral("a\uFFFD\uFFFDb") << 40
        << u"DejaVu Sans"_s;
    // Takes the second U+FFFD alone. With glyphs wider than a cell, a view that reckoned in cells
    // would pick the wrong character here.
    QTest::newRow("between invalid bytes, wide fallback")
        << invalid << QPoint(0, 2) << QPoint(0, 3) << QStringLiteral("\uFFFD") << 40 << u"DejaVu Sans"_s;
}

void tst_textview::dragcopies()
{
    QFETCH(QByteArray, text);
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(QString, copied);
    QFETCH(int, columns);
    QFETCH(QString, fallback);
    usefallback(fallback);
    if (QTest::currentTestFailed())
        return;
    setcells(columns);
    view->setText(text);
    // Focus is taken away so that the press has to bring it back.
    view->clearFocus();
    drag(at(from.x(), from.y()), at(to.x(), to.y()));
    QVERIFY(view->hasFocus());
    QTest::keyClick(view.get(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), copied);
}

// The plain click sets the anchor at column 1, and both later clicks extend from there: up to 4
// gives "ell", up to 8 "ello wo". Extending from the previous end would give "o wo".
void tst_textview::shiftclickextends()
{
    view->setText("hello world");
    QWidget *viewport = view->viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at(0, 1));
    QVERIFY(!view->hasselection());
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, at(0, 4));
    QCOMPARE(view->selectedtext(), QStringLiteral("ell"));
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, at(0, 8));
    QCOMPARE(view->selectedtext(), QStringLiteral("ello wo"));
}

void tst_textview::doubleclickselectsaword()
{
    view->setText("alpha beta gamma");
    // Column 7 lies inside "beta", which covers columns 6 to 9; the blanks around it are left out.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at(0, 7));
    QCOMPARE(view->selectedtext(), QStringLiteral("beta"));
}

void tst_textview::selectallcopies()
{
    // Mixes the three kinds of line break, each of which must be copied unchanged.
    const QByteArray text("first\r\nsecond \xc3\xa4\nthird\rlast");
    view->setText(text);
    QTest::keyClick(view.get(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(view.get(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromUtf8(text));
}

void tst_textview::contextmenu()
{
    const QByteArray text("one\r\ntwo");
    view->setText(text);
    // The caller owns the menu, so it is deleted here at the end of the test.
    const std::unique_ptr<QMenu> before(view->createcontextmenu());
    QList<QAction *> actions = before->actions();
    QCOMPARE(actions.size(), 2);
    QCOMPARE(actions[0]->text(), QStringLiteral("Copy"));
    QCOMPARE(actions[1]->text(), QStringLiteral("Select All"));
    QVERIFY(!actions[0]->isEnabled());
    actions[1]->trigger();

    // A new menu is asked for, now that Select All has made a selection, and Copy must be enabled
    // in it.
    const std::unique_ptr<QMenu> after(view->createcontextmenu());
    QVERIFY(after->actions()[0]->isEnabled());
    after->actions()[0]->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("one\r\ntwo"));
}

void tst_textview::disabledtakesnoinput()
{
    view->setText("some text here");
    view->setEnabled(false);
    drag(at(0, 0), at(0, 6));
    QTest::keyClick(view.get(), Qt::Key_A, Qt::ControlModifier);
    QVERIFY(!view->hasselection());

    // Disabling a widget takes its focus away, so it is set again. The drag that now works shows
    // that the points used above do lie on the text.
    view->setEnabled(true);
    view->setFocus();
    drag(at(0, 0), at(0, 4));
    QCOMPARE(view->selectedtext(), QStringLiteral("some"));
}

void tst_textview::settextstartsover()
{
    QByteArray text;
    for (int i = 0; i < 1000; ++i)
        text.append("row\n");
    view->setText(text);
    QTest::keyClick(view.get(), Qt::Key_End);
    view->selectall();
    // Makes sure that the view had scrolled, as the check for row 0 below would otherwise prove
    // nothing.
    QVERIFY(view->toprow() > 0);
    view->setText("new");
    QCOMPARE(view->toprow(), 0);
    QVERIFY(!view->hasselection());
    QCOMPARE(view->verticalScrollBar()->maximum(), 0);
}

// With focus the view draws a caret where a click put it, as an edit does;
// without focus it draws none.
void tst_textview::caretshowsfocus()
{
    view->setText("abcdef");
    // A widget has the focus only while its window is active.
    QVERIFY(QTest::qWaitForWindowActive(view.get()));
    // Takes back the quarter cell that at() adds, so the click falls on the start of column 3,
    // where the caret is expected.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at(0, 3) - QPoint(int(cell / 4), 0));
    QVERIFY(view->hasFocus());
    const QImage focused = view->viewport()->grab().toImage();
    view->clearFocus();
    const QImage unfocused = view->viewport()->grab().toImage();
    QCOMPARE(focused.size(), unfocused.size());
    // Starts as an empty range, so right stays at -1 if the two pictures are the same. Comparing
    // them leaves just what the focus changes, whatever the text looks like.
    int left = focused.width();
    int right = -1;
    for (int y = 0; y < focused.height(); ++y)
        for (int x = 0; x < focused.width(); ++x)
            if (focused.pixel(x, y) != unfocused.pixel(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    // One thin line at the start of the fourth character.
    const int caret = int(textview::margin + 3 * cell);
    QVERIFY2(right >= 0, "no caret drawn");
    // One pixel either way allows for rounding: with a cell of 9.6 pixels, three cells are 28.8,
    // which is cut to 28 here but may be drawn at 29.
    QVERIFY2(left >= caret - 1 && right <= caret + 1,
             qPrintable(u"changed columns %1 to %2, caret at %3"_s.arg(left).arg(right).arg(caret)));
}

QTEST_MAIN(tst_textview)
#include "tst_textview.moc"
