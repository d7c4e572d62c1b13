// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The installer's screen: the frame, the dialogue's window in its middle and what the
// dialogue's screens place in that window. Colours are PC text attributes
// (background high nibble, foreground low).
#ifndef VEXO_FRONT_END_SCREEN_LAYOUT_H
#define VEXO_FRONT_END_SCREEN_LAYOUT_H

namespace vexo {

// The frame: a shaded background, the title on the first row, the keys on the last.
enum {
    shade_character = 177,       // code page 437 medium shade
    title_row = 1,
    key_bar_row = 25,
    frame_attribute = 0x7E,      // the shade: yellow on light grey
    title_attribute = 0x1F,      // bright white on blue
    key_bar_attribute = 0x17,    // light grey on blue
    cleared_attribute = 0x07,    // the screen left behind: light grey on black
};

// The dialogue's window, in whole-screen columns and rows: 50 x 15 cells.
enum {
    dialogue_left = 16,
    dialogue_top = 6,
    dialogue_right = 65,
    dialogue_bottom = 20,
};

// The dialogue's colours.
enum {
    window_attribute = 0x1E,   // the text: yellow on blue
    heading_attribute = 0x1F,  // a warning's heading: bright white on blue
    field_attribute = 0x0F,    // the directory field: bright white on black
};

// Window positions of the dialogue's screens.
enum {
    field_column = 3,       // the directory field: column, row and cells
    field_row = 8,
    field_length = 46,
    list_first_row = 5,     // the copying screen's list of files, rows 5 to 11
    list_last_row = 11,
};

}  // namespace vexo

#endif
