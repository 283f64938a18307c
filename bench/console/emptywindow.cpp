// SPDX-License-Identifier: GPL-3.0-or-later
// The floor of the start-up benchmark: an empty window of the console's size
// and kind, shown and gone, with no library and no text.
#include "showprobe.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    window.setFixedSize(1106, 833);
    window.move(619, 126);
    showprobe::install(&window);
    window.show();
    return QApplication::exec();
}
