// Keys, time and the speaker on the host: one queue of BIOS key words fed by the
// terminal or by a test's script, delays on a clock that tests keep virtual, and
// the speaker as the terminal's bell.
#include <time.h>

#include <deque>

#include "platform/console.h"
#include "platform/host/host.h"
#include "platform/host/internal.h"
#include "platform/screen.h"

namespace vexo {

namespace host {
namespace {
std::deque<uint16_t> queue;             // key words not yet read
bool exhausted = false;                 // a blocking read found the script empty
std::function<void(bool)> key_hook;     // a test answering the screen
std::function<void(unsigned)> delay_hook;
uint64_t clock = 0;                     // milliseconds spent in delay()
std::vector<sound_event> sounds;
}  // namespace

void reset_keys_and_clock() {
    queue.clear();
    exhausted = false;
    key_hook = nullptr;
    delay_hook = nullptr;
    clock = 0;
    sounds.clear();
}

void record_sound(int hz) { sounds.push_back({clock, hz}); }

void push_keys(std::initializer_list<uint16_t> keys) {
    for (uint16_t k : keys) queue.push_back(k);
}

void push_text(const std::string &text) {
    for (unsigned char c : text) queue.push_back(c);
}

size_t keys_left() { return queue.size(); }
bool keys_exhausted() { return exhausted; }
void set_key_hook(std::function<void(bool)> hook) { key_hook = std::move(hook); }
uint64_t clock_ms() { return clock; }
void set_delay_hook(std::function<void(unsigned)> hook) { delay_hook = std::move(hook); }
const std::vector<sound_event> &sound_log() { return sounds; }

// Queues the BIOS word of a terminal key, when DOS has one for it.
static void queue_terminal_key(int key, bool function_key) {
    uint16_t word = key_word_for_terminal(key, function_key);
    if (word || key == 0) queue.push_back(word);
}

// Takes what the terminal has typed into the queue; waits for a key if asked to. Esc
// with a letter or digit right behind it (the terminal's Alt) is one Alt key.
static void poll_terminal(bool wait) {
    terminal_draw();
    do {
        bool function_key = false;
        int key = terminal_key(wait && queue.empty(), &function_key);
        if (key < 0) return;
        if (key == 27 && !function_key) {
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

void delay(unsigned milliseconds) {
    host::clock += milliseconds;
    if (host::delay_hook) host::delay_hook(milliseconds);
    if (host::headless()) return;
    host::terminal_draw();  // so the wipe is seen as it happens
    struct timespec pause = {(time_t)(milliseconds / 1000), (long)(milliseconds % 1000) * 1000000L};
    while (nanosleep(&pause, &pause) != 0) {}
}

void sound(unsigned hz) {
    host::record_sound((int)hz);
    if (!host::headless()) host::terminal_bell();
}

void nosound(void) { host::record_sound(0); }

}  // namespace vexo
