// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The one-line editor of the destination directory.
#ifndef VEXO_FRONT_END_EDIT_LINE_H
#define VEXO_FRONT_END_EDIT_LINE_H

namespace vexo {

// Edits the NUL-terminated `text` in a field of `max_length` cells at window column
// `column`, row `row`, drawn in the current attribute. Letters become capitals; blanks,
// control codes and *?;<>[]"+= are refused with a beep. Returns the key that ended
// the edit, 13 (Enter) or 27 (Esc); either way the text ends at its edited length.
int edit_line(int column, int row, char *text, int max_length);

}  // namespace vexo

#endif
