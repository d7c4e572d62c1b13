// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The destination directory's line editor: an insert-only field that is redrawn in
// full after every key, with the cursor shown only while a key is awaited.
#include "front_end/edit_line.h"

#include "platform/console.h"
#include "platform/dos.h"
#include "platform/dos_names.h"
#include "platform/keys.h"

namespace vexo {

namespace {

// The text being edited and where the edit stands.
struct edit_state {
    char *text;      // caller's buffer; its NUL is stored only at the end of the edit
    int length;      // characters in the text
    int position;    // insertion point, 0 to length
    int max_length;  // cells of the field; the text may not grow beyond it
};

// A 300 Hz tone for 20 ms: the answer to every refused key.
void beep() {
    sound(300);
    delay(20);
    nosound();
}

// Draws the whole field, text then blanks, and puts the cursor at the insertion
// point. A point beyond the window's right edge is ignored by gotoxy, so the cursor
// then stays just after the field, where drawing left it.
void draw_field(int column, int row, const edit_state *e) {
    gotoxy(column, row);
    for (int i = 0; i < e->max_length; ++i) putch(i < e->length ? (uint8_t)e->text[i] : ' ');
    gotoxy(column + e->position, row);
}

// Removes the character at index `at`; the following ones move one place left.
void remove_at(edit_state *e, int at) {
    for (int i = at; i + 1 < e->length; ++i) e->text[i] = e->text[i + 1];
    --e->length;
}

// Acts on the second code of an extended key; unknown codes change nothing.
void extended_key(edit_state *e, int scan) {
    switch (scan) {
    case scan_home: e->position = 0; break;
    case scan_end: e->position = e->length; break;
    case scan_left: if (e->position > 0) --e->position; break;
    case scan_right: if (e->position < e->length) ++e->position; break;
    case scan_delete: if (e->position < e->length) remove_at(e, e->position); break;
    default: break;
    }
}

// Inserts an ordinary key at the insertion point, as a capital, or beeps when the
// field is full or the character may not stand in a path.
void insert_key(edit_state *e, int key) {
    if (e->length >= e->max_length || key <= 32 || dos_path_refused_character(key)) {
        beep();
        return;
    }
    for (int i = e->length; i > e->position; --i) e->text[i] = e->text[i - 1];
    e->text[e->position] = (char)toupper((int16_t)key);  // only a to z change
    ++e->position;
    ++e->length;
}

}  // namespace

int edit_line(int column, int row, char *text, int max_length) {
    edit_state e;
    e.text = text;
    e.length = 0;
    while (text[e.length]) ++e.length;  // a longer default is kept, but cannot grow
    e.position = e.length;
    e.max_length = max_length;
    int key;
    do {
        draw_field(column, row, &e);
        _setcursortype(_NORMALCURSOR);
        key = getch();
        _setcursortype(_NOCURSOR);
        if (key == 0) extended_key(&e, getch());  // an extended key never ends the edit
        else if (key == key_backspace) {
            if (e.position > 0) remove_at(&e, --e.position);
        } else if (key != key_enter && key != key_escape) insert_key(&e, key);
    } while (key != key_enter && key != key_escape);
    text[e.length] = 0;
    return key;
}

}  // namespace vexo
