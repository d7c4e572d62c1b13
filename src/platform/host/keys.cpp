// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// Terminal keys to the BIOS key words DOS programs read: a table of the function
// keys ncurses decodes, and the characters, in code page 437. The key primitives
// read them from one queue, fed by the terminal or by a test's script.
#include <curses.h>

#include <deque>

#include "platform/host/internal_cp437.h"
#include "platform/host/internal_keys.h"
#include "platform/host/internal_screen.h"
#include "platform/host/internal_tty.h"
#include "platform/host/test_hooks.h"
#include "platform/keys.h"
#include "platform/screen.h"

namespace vexo {
namespace host {

namespace {
struct key_entry {
    int terminal;   // ncurses key code
    uint16_t word;  // BIOS word: scan code high, character low
};

// Backspace and Enter give their characters with their scan codes.
const uint16_t backspace = key_word(scan_backspace, key_backspace);
const uint16_t enter = key_word(scan_enter, key_enter);

// Extended keys give character 0 and their scan code (the keypad's corners as Home,
// PgUp, End and PgDn); Backspace and Enter from the keypad give their characters.
const key_entry key_table[] = {
    {KEY_HOME, key_home},           {KEY_UP, key_up},
    {KEY_PPAGE, key_page_up},       {KEY_LEFT, key_left},
    {KEY_RIGHT, key_right},         {KEY_END, key_end},
    {KEY_DOWN, key_down},           {KEY_NPAGE, key_page_down},
    {KEY_IC, key_insert},           {KEY_DC, key_delete},
    {KEY_A1, key_home},             {KEY_A3, key_page_up},
    {KEY_C1, key_end},              {KEY_C3, key_page_down},
    {KEY_F(1), key_f1},             {KEY_F(2), key_word(scan_f2)},
    {KEY_F(3), key_word(scan_f3)},  {KEY_F(4), key_word(scan_f4)},
    {KEY_F(5), key_word(scan_f5)},  {KEY_F(6), key_word(scan_f6)},
    {KEY_F(7), key_word(scan_f7)},  {KEY_F(8), key_word(scan_f8)},
    {KEY_F(9), key_word(scan_f9)},  {KEY_F(10), key_f10},
    {KEY_BACKSPACE, backspace},     {KEY_ENTER, enter},
    {KEY_BTAB, key_word(scan_tab)},  // Shift-Tab
};
// Keys as the keyboard's rows hold them, with the scan code of each row's first key.
struct key_row {
    const char *keys;
    uint8_t first_scan;
};
// Alt with a letter or digit is an extended key with the key's scan code, except that
// DOS gives Alt+1 to Alt+0 codes of their own, 120 to 129.
const key_row alt_rows[] = {
    {"QWERTYUIOP", scan_q}, {"ASDFGHJKL", scan_a}, {"ZXCVBNM", scan_z}, {"1234567890", scan_alt_1}};
}  // namespace

uint16_t alt_key_word(int key) {
    if (key >= 'a' && key <= 'z') key -= 32;
    for (const key_row &row : alt_rows)
        for (int i = 0; row.keys[i]; ++i)
            if (row.keys[i] == key) return key_word((uint8_t)(row.first_scan + i));
    return 0;
}

uint16_t key_word_for_terminal(int key, bool is_function_key) {
    if (is_function_key) {
        for (const key_entry &entry : key_table)
            if (entry.terminal == key) return entry.word;
        return 0;  // a key DOS has no code for (resize, mouse...)
    }
    if (key == 127) return backspace;  // the terminal's Backspace
    if (key == '\r') return enter;     // the terminal's CR-to-NL translation is off
    if (key == '\n') return key_word(scan_j, key_ctrl_j);  // Ctrl-J, its own key under DOS
    if (key < 128) return (uint16_t)key;
    return unicode_to_cp437((uint32_t)key);
}

namespace {
std::deque<uint16_t> queue;          // key words not yet read
bool exhausted = false;              // a blocking read found the script empty
std::function<void(bool)> key_hook;  // a test answering the screen
}  // namespace

void reset_keys() {
    queue.clear();
    exhausted = false;
    key_hook = nullptr;
}

void push_keys(std::initializer_list<uint16_t> keys) {
    for (uint16_t k : keys) queue.push_back(k);
}

void push_text(const std::string &text) {
    for (unsigned char c : text) queue.push_back(c);
}

size_t keys_left() { return queue.size(); }
bool keys_exhausted() { return exhausted; }
void set_key_hook(std::function<void(bool)> hook) { key_hook = std::move(hook); }

// Queues the BIOS word of a terminal key, when DOS has one for it.
static void queue_terminal_key(int key, bool function_key) {
    uint16_t word = key_word_for_terminal(key, function_key);
    if (word || key == 0) queue.push_back(word);
}

// Takes what the terminal has typed into the queue; waits for a key if asked to. Esc
// with a letter or digit right behind it (the terminal's Alt) is one Alt key. Before a
// wait the screen is drawn; a look for a key (kbhit, after every file the copy loop
// writes) draws only output that has waited long enough, as the cell writes do.
static void poll_terminal(bool wait) {
    if (wait) terminal_draw();
    else draw_if_due();
    do {
        bool function_key = false;
        int key = terminal_key(wait && queue.empty(), &function_key);
        if (key < 0) return;
        if (key == key_escape && !function_key) {
            bool next_function = false;
            int next = terminal_key(false, &next_function);
            uint16_t alt = next >= 0 && !next_function ? alt_key_word(next) : 0;
            if (alt) {
                queue.push_back(alt);
                continue;
            }
            queue_terminal_key(key, false);
            if (next >= 0) queue_terminal_key(next, next_function);
            continue;
        }
        queue_terminal_key(key, function_key);
    } while (queue.empty() && wait);
}

}  // namespace host

uint16_t key_read(void) {
    if (!host::headless()) {
        host::poll_terminal(true);
    } else if (host::queue.empty()) {
        if (host::key_hook) host::key_hook(true);
        if (host::queue.empty()) {  // the script is used up: Esc ends any wait
            host::exhausted = true;
            return key_word(scan_escape, key_escape);
        }
    }
    uint16_t key = host::queue.front();
    host::queue.pop_front();
    return key;
}

int key_waiting(void) {
    if (!host::headless()) host::poll_terminal(false);
    else if (host::queue.empty() && host::key_hook) host::key_hook(false);
    return !host::queue.empty();
}

}  // namespace vexo
