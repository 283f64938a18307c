// SPDX-License-Identifier: GPL-3.0-or-later
// Shapes and draws a memo's first lines off screen while the program is
// idle, once the window has been painted: the fonts that stand in for the
// memo's font (one for each script it lacks) are then loaded and their
// glyphs drawn before a scroll needs them, so that no scroll step pays for
// them.
#pragma once

#include <QBasicTimer>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <memory>

class TMemo;

class glyphwarmup : public QObject
{
public:
    // Warms the first lines of memo (lines in all) after its first paint;
    // parented to parent, and gone once done.
    static void start(TMemo &memo, long lines, QObject *parent);
    ~glyphwarmup() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    glyphwarmup(TMemo &memo, long lines, QObject *parent);
    // Draws the next page; false when there is none.
    bool drawpage();

    // Gone first when both belong to the same window.
    QPointer<TMemo> memo;
    long lines;
    long next = 0;
    // Views the memo's document, never shown.
    std::unique_ptr<TMemo> view;
    QImage page;
    QBasicTimer idle;
};
