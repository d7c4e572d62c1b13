// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The real terminal, through ncurses: refuses one that cannot show a full screen of
// 80 x 25, shows the cell store there (centred in a larger terminal) in the 16 DOS
// colours with code page 437 glyphs, places or hides the cursor, reads keys, rings the
// bell, and is restored on every way out (exit, signals, exec).
#include <curses.h>
#include <errno.h>
#include <langinfo.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include "platform/host/host.h"
#include "platform/host/internal_cp437.h"
#include "platform/host/internal_process.h"
#include "platform/host/internal_screen.h"
#include "platform/host/internal_signals.h"
#include "platform/host/internal_terminfo.h"
#include "platform/host/internal_tty.h"
#include "platform/screen.h"

namespace vexo {
namespace host {

namespace {
// The console's size and its hidden cursor shape (console.h, which curses' macros
// would clash with, is not included here).
const int screen_columns = 80, screen_rows = 25, hidden_cursor = 0;
bool started = false;
bool unicode = true;   // the locale's character set is UTF-8
short pair_of[16][8];  // colour pair for DOS foreground/background, 0 when not yet made
short next_pair = 1;
// DOS colour numbers (blue 1, green 2, red 4) to curses' (red 1, green 2, blue 4).
const short curses_colour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN, COLOR_CYAN,
                                COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// The glyph for a code page 437 character. Without a UTF-8 locale the shades and
// blocks become the terminal's own checkerboard and block, other signs a '?'.
void glyph_for(uint8_t c, attr_t a, short pair, cchar_t *out) {
    wchar_t text[CCHARW_MAX] = {(wchar_t)cp437_to_unicode(c), 0};
    if (!unicode && (c < 32 || c > 126)) {
        const cchar_t *line = (c >= 176 && c <= 178) ? WACS_CKBOARD : c == 219 ? WACS_BLOCK : nullptr;
        if (line) {
            attr_t line_attr;
            short unused;
            getcchar(line, text, &line_attr, &unused, nullptr);
            a |= line_attr & A_ALTCHARSET;
        } else {
            text[0] = c == 0 ? L' ' : L'?';
            text[1] = 0;
        }
    }
    setcchar(out, text, a, pair, nullptr);
}

// What a signal handler may do to give the terminal back (endwin may not be called
// there): the terminal's own reset sequences, made at start, and the modes it had.
char reset_sequence[256];
size_t reset_length = 0;
struct termios saved_modes;
bool have_modes = false;

// Appends the terminal's capability `name` to the reset sequence, when it has one.
void add_reset(const char *name) {
    const char *seq = tigetstr(name);
    if (!seq || seq == (const char *)-1) return;
    size_t n = strlen(seq);
    if (reset_length + n > sizeof reset_sequence) return;
    memcpy(reset_sequence + reset_length, seq, n);
    reset_length += n;
}

// Async-signal-safe: plain attributes, the cursor shown, keypad and alternate screen
// left, the saved modes back.
void restore_in_signal() {
    if (reset_length) (void)!::write(1, reset_sequence, reset_length);
    if (have_modes) tcsetattr(0, TCSANOW, &saved_modes);
}

// What an ending signal does first (async-signal-safe): the terminal given back.
void restore_on_signal() {
    if (started) restore_in_signal();
}

// The terminal went away (read gives end of file or an error: the tmux server killed,
// the connection dropped, with SIGHUP not reaching us): ends as a hang-up would.
[[noreturn]] void terminal_lost() {
    started = false;
    restore_in_signal();
    end_by_signal(SIGHUP);
}

// The curses attribute for a DOS attribute: a colour pair, made when first needed,
// and bold for bright foregrounds where the terminal has only 8 colours. No blink.
attr_t curses_attribute(uint8_t dos, short *pair) {
    int fg = dos & 0x0F, bg = (dos >> 4) & 0x07;
    bool sixteen = COLORS >= 16;
    if (!pair_of[fg][bg] && next_pair < COLOR_PAIRS) {
        short colour = curses_colour[fg & 7];
        if (sixteen && (fg & 8)) colour = (short)(colour + 8);
        init_pair(next_pair, colour, curses_colour[bg]);
        pair_of[fg][bg] = next_pair++;
    }
    *pair = pair_of[fg][bg];
    return (!sixteen && (fg & 8)) ? A_BOLD : A_NORMAL;
}
}  // namespace

// Checks that standard input and output are a terminal that TERM names, that can
// place the cursor and shows at least 80 x 25; false with a message naming TERM
// otherwise.
static bool terminal_usable(std::string *error) {
    if (!isatty(0) || !isatty(1)) {
        *error = "a terminal is needed (standard input and output are not one)";
        return false;
    }
    const char *term = getenv("TERM");
    if (!term || !*term) {
        *error = "TERM is not set, so the kind of terminal is not known; set it, for instance TERM=xterm-256color";
        return false;
    }
    std::string named = "TERM=" + std::string(term);
    bool places_cursor;
    int width, height;
    if (!terminfo_screen(&places_cursor, &width, &height)) {
        *error = named + " names a terminal that terminfo does not know";
        return false;
    }
    if (!places_cursor) {
        *error = "the terminal (" + named + ") cannot place the cursor; a full-screen terminal of at least 80 x 25 is needed";
        return false;
    }
    if (width <= 0 || height <= 0) {
        *error = "the terminal (" + named + ") does not tell its size; at least 80 x 25 is needed";
        return false;
    }
    if (width < screen_columns || height < screen_rows) {
        *error = "the terminal (" + named + ") is " + std::to_string(width) + " x " + std::to_string(height) +
                 "; at least 80 x 25 is needed";
        return false;
    }
    return true;
}

bool terminal_started() { return started; }

void terminal_start() {
    std::string error;
    have_modes = tcgetattr(0, &saved_modes) == 0;
    if (!terminal_usable(&error) || !newterm(nullptr, stdout, stdin)) {
        const char *term = getenv("TERM");
        if (error.empty()) error = "cannot use the terminal (TERM=" + std::string(term ? term : "") + ")";
        fprintf(stderr, "vexo-setup: %s\n", error.c_str());
        ::exit(2);
    }
    started = true;
    reset_length = 0;
    for (const char *cap : {"sgr0", "cnorm", "rmkx", "rmcup"}) add_reset(cap);
    const char *codeset = nl_langinfo(CODESET);
    unicode = codeset && (strcmp(codeset, "UTF-8") == 0 || strcmp(codeset, "utf8") == 0);
    atexit(terminal_stop);
    register_exec_cleanup(terminal_stop);
    catch_ending_signals(restore_on_signal, true);
    cbreak();  // Ctrl-C still ends the program, as it does under DOS
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    set_escdelay(25);  // Esc answers at once
    start_color();
    use_default_colors();  // colour pair 0, the margin around the screen, in the terminal's own colours
    clear();
}

void terminal_stop() {
    if (!started) return;
    started = false;
    curs_set(1);
    endwin();
    fflush(stdout);
}

// Where the 80 x 25 screen starts in the terminal: centred in a larger one.
static void screen_origin(int *left, int *top) {
    *left = COLS > screen_columns ? (COLS - screen_columns) / 2 : 0;
    *top = LINES > screen_rows ? (LINES - screen_rows) / 2 : 0;
}

void terminal_draw() {
    if (!started) return;
    int left, top;
    screen_origin(&left, &top);
    for (int y = 1; y <= screen_rows; ++y) {
        for (int x = 1; x <= screen_columns; ++x) {
            uint16_t value = screen_cell(x, y);
            short pair;
            attr_t a = curses_attribute((uint8_t)(value >> 8), &pair);
            cchar_t c;
            glyph_for((uint8_t)value, a, pair, &c);
            mvadd_wch(top + y - 1, left + x - 1, &c);  // the terminal's bottom-right cell reports ERR but is drawn
        }
    }
    int x, y;
    screen_where(&x, &y);
    curs_set(cursor_shape() == hidden_cursor ? 0 : 1);
    move(top + y - 1, left + x - 1);
    refresh();
    note_drawn();
}

int terminal_key(bool wait, bool *is_function_key) {
    if (!started) return -1;
    for (;;) {
        wtimeout(stdscr, wait ? -1 : 0);
        wint_t key;
        errno = 0;
        int kind = wget_wch(stdscr, &key);
        if (kind == ERR) {
            if (!wait) return -1;
            if (errno == EINTR) continue;  // interrupted: wait on
            terminal_lost();
        }
        if (kind == KEY_CODE_YES && key == KEY_RESIZE) {
            clear();
            terminal_draw();
            continue;
        }
        *is_function_key = kind == KEY_CODE_YES;
        return (int)key;
    }
}

void terminal_bell() {
    if (started) beep();
}

}  // namespace host
}  // namespace vexo
