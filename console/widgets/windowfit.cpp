// SPDX-License-Identifier: GPL-3.0-or-later
#include "windowfit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace windowfit {

double fontscale(const QFont &font)
{
    // Copying keeps the family, weight and style, so only the size differs between the two
    // heights. Comparing heights also works for a font set in pixels, which has no point size to
    // divide.
    QFont reference = font;
    reference.setPointSizeF(referencepointsize);
    const double ratio = QFontMetricsF(font).height() / QFontMetricsF(reference).height();
    return std::max(1.0, ratio);
}

QRect scaled(const QRect &design, double scale)
{
    // Each number is rounded on its own, so a right edge can land a pixel off the scaled edge: at
    // 1.5, x 3 and width 3 become 5 and 5.
    const auto at = [scale](int value) { return static_cast<int>(std::lround(value * scale)); };
    return {at(design.x()), at(design.y()), at(design.width()), at(design.height())};
}

QRect captionroom(QWidget *control)
{
    if (auto *button = qobject_cast<QAbstractButton *>(control)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        // A check box gives part of its width to the indicator, so it has its own style element.
        // Other buttons are measured as push buttons.
        const bool check = qobject_cast<QCheckBox *>(button) != nullptr;
        return button->style()->subElementRect(
            check ? QStyle::SE_CheckBoxContents : QStyle::SE_PushButtonContents, &option, button);
    }
    return control->contentsRect();
}

QString caption(const QWidget *control)
{
    if (auto *button = qobject_cast<const QAbstractButton *>(control))
        return button->text();
    if (auto *label = qobject_cast<const QLabel *>(control))
        return label->text();
    return {};
}

namespace {

// One axis of place(): the length that fits and where it starts.
std::pair<int, int> fitaxis(int length, int designstart, int availablestart, int availablelength, int frame)
{
    // At least 1, even where the frame alone is longer than the free area.
    const int room = std::max(1, availablelength - frame);
    const int fitted = std::min(length, room);
    const int laststart = availablestart + availablelength - frame - fitted;
    // With length 800, start 300, a free area of 0 to 1000 and a frame of 16, the last start is
    // 184, so the window moves back to 184. The inner max keeps the upper bound from falling below
    // the lower one, for which std::clamp is undefined.
    return {fitted, std::clamp(designstart, availablestart, std::max(availablestart, laststart))};
}

} // namespace

QRect place(QSize form, QPoint designplace, const QRect &available, const QMargins &frame, int scrollbar)
{
    const int framewidth = frame.left() + frame.right(), frameheight = frame.top() + frame.bottom();
    QSize wanted = form;
    // A clipped side shows a scroll bar across the other one.
    if (form.height() > available.height() - frameheight)
        wanted.rwidth() += scrollbar;
    if (form.width() > available.width() - framewidth)
        wanted.rheight() += scrollbar;
    // The frame's top-left corner goes to the design's place.
    const auto [width, left] =
        fitaxis(wanted.width(), designplace.x(), available.x(), available.width(), framewidth);
    const auto [height, top] =
        fitaxis(wanted.height(), designplace.y(), available.y(), available.height(), frameheight);
    // The axes were fitted for the frame's outer corner; adding its left and top gives the
    // client's corner.
    return {left + frame.left(), top + frame.top(), width, height};
}

namespace {

// Grows a control whose caption would be cut: wider, never narrower. A
// label or check box also takes the height of its text, about its drawn
// middle, since its text is centred there.
void fitcaption(QWidget *control)
{
    const QString text = caption(control);
    if (text.isEmpty())
        return;
    const QFontMetrics metrics(control->font());
    const int needed = metrics.horizontalAdvance(text);
    const int room = captionroom(control).width();
    QRect at = control->geometry();
    // Adding only the shortage keeps the style's own margins: a control 80 wide with room for 68
    // and a text of 90 becomes 102. The left edge stays.
    if (needed > room)
        at.setWidth(at.width() + needed - room);
    if (!qobject_cast<QPushButton *>(control)) {
        const int height = std::max(at.height(), control->sizeHint().height());
        // Half the growth goes above: 17 high at y 40 with a hint of 22 becomes 22 high at y 38.
        at.adjust(0, -(height - at.height()) / 2, 0, 0);
        at.setHeight(height);
    }
    control->setGeometry(at);
}

// Fits the window again when its frame or screen is known or changes: the
// window manager frames a window only once it is shown.
class refit : public QObject
{
public:
    refit(QWidget &form, QScrollArea *area, QPoint designplace)
        : QObject(&form), form(form), area(area), designplace(designplace)
    {
        form.installEventFilter(this);
        fit();
    }

    void fit()
    {
        // Before the window is shown its frame is unknown and counts as nothing; the event filter
        // fits again later.
        const QMargins frame = form.isVisible() ? framemargins() : QMargins();
        // No screen may hold the design's place, for which this returns null.
        const QScreen *screen = QGuiApplication::screenAt(designplace);
        if (!screen)
            screen = form.screen();
        const int scrollbar = form.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area);
        const QRect client =
            place(area->widget()->size(), designplace, screen->availableGeometry(), frame, scrollbar);
        // Recorded before the window is resized and moved, since the Move event this causes comes
        // back to eventFilter, which must find the frame unchanged and not fit again.
        fitted = frame;
        form.setFixedSize(client.size());
        // move() places the frame's corner, not the client's, so the margins come off again.
        form.move(client.topLeft() - QPoint(frame.left(), frame.top()));
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::ScreenChangeInternal:
            // A move with the same frame is left alone, so a window being dragged is not pulled
            // back to the design's place. A new screen has another free area and needs a fit
            // whatever the frame.
            if (framemargins() != fitted || event->type() == QEvent::ScreenChangeInternal)
                fit();
            break;
        default:
            break;
        }
        return false;
    }

private:
    QMargins framemargins() const
    {
        const QRect outer = form.frameGeometry(), inner = form.geometry();
        // QRect's right() and bottom() lie one pixel inside the edge, but in both rectangles, so
        // the differences come out exact.
        return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                outer.bottom() - inner.bottom()};
    }

    QWidget &form;
    QScrollArea *area;
    QPoint designplace;
    QMargins fitted;
};

} // namespace

QScrollArea *apply(QWidget &form, QSize design, QPoint designplace, QWidget *bottom)
{
    const double scale = fontscale(form.font());
    const QRect designarea(QPoint(), design);
    const QSize content = scaled(designarea, scale).size();

    auto *area = new QScrollArea(&form);
    area->setObjectName(u"formscroll"_s);
    area->setFrameShape(QFrame::NoFrame);
    area->setFocusPolicy(Qt::NoFocus);
    auto *layout = new QVBoxLayout(&form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(area);
    auto *holder = new QWidget;
    holder->setObjectName(u"formcontent"_s);
    holder->setFixedSize(content);
    area->setWidget(holder);

    // Moved after the holder is inside the form, so they stay in its focus
    // chain and keep the design's tab order.
    for (QWidget *control : form.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        // The scroll area is by now a direct child of the form too, and must not go into its own
        // content.
        if (control == area)
            continue;
        // Read before setParent, which moves a widget to the new parent's origin.
        const QRect at = control->geometry();
        control->setParent(holder);
        if (control == bottom) {
            // Its gaps to the edges stay as drawn.
            const int height = scaled(at, scale).height();
            // In a 400 by 300 design, a control at 10, 260 sized 380 by 30 has gaps of 10. At 1.5
            // the content is 600 by 450 and the control goes to 10, 395 sized 580 by 45. The 1
            // makes up for right() and bottom() lying inside the edge.
            control->setGeometry(at.left(), content.height() - (design.height() - at.bottom() - 1) - height,
                                 content.width() - at.left() - (design.width() - at.right() - 1), height);
        } else {
            control->setGeometry(scaled(at, scale));
        }
        // Last, because it measures the caption's room in the scaled geometry.
        fitcaption(control);
    }
    // The form owns it. It fits the window as it is made, from the holder's size, so the content
    // must be in place.
    new refit(form, area, designplace);
    return area;
}

} // namespace windowfit
