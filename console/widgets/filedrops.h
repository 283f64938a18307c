// SPDX-License-Identifier: GPL-3.0-or-later
// A file dropped on a file name edit, from a file manager, gives its local
// path instead of the file:// URL that the edit would insert as text.
#pragma once

class QLineEdit;

namespace filedrops {

// The dropped file's path replaces the edit's text, as a choice in the file
// dialog would. A drop of several files takes the first one; a drop of a
// URL that is not a local file is refused; plain text drops as before.
void accept(QLineEdit *edit);

} // namespace filedrops
