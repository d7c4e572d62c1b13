// Terminal keys to the BIOS key words DOS programs read: a table of the function
// keys ncurses decodes, and the characters, in code page 437. The key primitives
// read them from one queue, fed by the terminal or by a test's script.
#include <curses.h>

#include <deque>

#include "platform/host/host.h"
#include "platform/host/internal.h"
#include "platform/screen.h"

namespace vexo {
namespace host {

namespace {
struct key_entry {
    int terminal;   // ncurses key code
    uint16_t word;  // BIOS word: scan code high, character low
};

// Extended keys give character 0 and their scan code; Backspace and Enter from
// the keypad give their characters.
const key_entry key_table[] = {
    {KEY_HOME, 71 << 8},  {KEY_UP, 72 << 8},     {KEY_PPAGE, 73 << 8}, {KEY_LEFT, 75 << 8},
    {KEY_RIGHT, 77 << 8}, {KEY_END, 79 << 8},    {KEY_DOWN, 80 << 8},  {KEY_NPAGE, 81 << 8},
    {KEY_IC, 82 << 8},    {KEY_DC, 83 << 8},     {KEY_A1, 71 << 8},    {KEY_A3, 73 << 8},
    {KEY_C1, 79 << 8},    {KEY_C3, 81 << 8},     {KEY_F(1), 59 << 8},  {KEY_F(2), 60 << 8},
    {KEY_F(3), 61 << 8},  {KEY_F(4), 62 << 8},   {KEY_F(5), 63 << 8},  {KEY_F(6), 64 << 8},
    {KEY_F(7), 65 << 8},  {KEY_F(8), 66 << 8},   {KEY_F(9), 67 << 8},  {KEY_F(10), 68 << 8},
    {KEY_BACKSPACE, 0x0E08}, {KEY_ENTER, 0x1C0D}, {KEY_BTAB, 15 << 8},
};
}  // namespace

uint16_t key_word_for_terminal(int key, bool is_function_key) {
    if (is_function_key) {
        for (const key_entry &entry : key_table)
            if (entry.terminal == key) return entry.word;
        return 0;  // a key DOS has no code for (resize, mouse...)
    }
    if (key == 127) return 0x0E08;  // the terminal's Backspace
    if (key == '\n') return 0x1C0D;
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

// Takes what the terminal has typed into the queue; waits for a key if asked to.
static void poll_terminal(bool wait) {
    terminal_draw();
    do {
        bool function_key = false;
        int key = terminal_key(wait && queue.empty(), &function_key);
        if (key < 0) return;
        uint16_t word = key_word_for_terminal(key, function_key);
        if (word || key == 0) queue.push_back(word);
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
            return 0x011B;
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
