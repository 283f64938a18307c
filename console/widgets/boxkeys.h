// SPDX-License-Identifier: GPL-3.0-or-later
// Keys are answered by the window they were meant for. A key pressed before
// a box appeared (an Escape that came as the call it was to cancel ended)
// does not dismiss the box unseen, and one meant for the box that comes
// after it has gone (a second press) does not start the operation again on
// the button that has focus under it.
#pragma once

class QDialog;

namespace boxkeys {

// Call before box is shown. It takes no keys until it has been activated:
// the window system orders that after every key pressed before. Once it
// closes, the window under it is activated again, and Return, Enter and
// Space in it are dropped until it is: keys after that are pressed for it.
void guard(QDialog &box);

} // namespace boxkeys
