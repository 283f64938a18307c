// SPDX-License-Identifier: GPL-3.0-or-later
// Fits the window to the person's font and screen. The design is laid out
// in pixels for a 9 pt font at 96 dpi: with a larger font every control's
// geometry grows by the ratio of the font's height to that reference, and a
// form larger than the screen's free area scrolls inside a window that fits.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QFont;
class QScrollArea;
class QWidget;

namespace windowfit {

// The point size the design was drawn for.
inline constexpr double referencepointsize = 9.0;

// How much the design grows for font: its height over the height of the same
// family at the reference size; 1 for that size and anything smaller.
double fontscale(const QFont &font);

// The caption of a button, check box or label; empty for other controls.
QString caption(const QWidget *control);
// Where a control shows its caption, as its style lays it out.
QRect captionroom(QWidget *control);

// A design rectangle at scale.
QRect scaled(const QRect &design, double scale);

// The window's client rectangle on the screen: the form's size and the
// design's place where they fit in available with the window's frame, else
// clipped to it and moved inside it. A clipped side gains room for the
// scroll bar that the other side then needs.
QRect place(QSize form, QPoint designplace, const QRect &available, const QMargins &frame, int scrollbar);

// Moves form's controls onto a scrolling content of the design's size at the
// font's scale, each at its scaled place; bottom keeps its gaps to the
// left, right and bottom edges. Captions that would still be cut grow to
// their text. Then fixes the window's size and place, and fits them again
// once the window manager has framed the window.
QScrollArea *apply(QWidget &form, QSize design, QPoint designplace, QWidget *bottom);

} // namespace windowfit
