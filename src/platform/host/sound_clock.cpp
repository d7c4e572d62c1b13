// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// Time and the speaker on the host: delays on a clock that tests keep virtual, and
// the speaker as the terminal's bell, both noted in a log for tests.
#include <time.h>

#include "platform/console.h"
#include "platform/host/internal_screen.h"
#include "platform/host/internal_sound_clock.h"
#include "platform/host/internal_tty.h"
#include "platform/host/test_hooks.h"

namespace vexo {

namespace host {
namespace {
std::function<void(unsigned)> delay_hook;
uint64_t clock = 0;                     // milliseconds spent in delay()
std::vector<sound_event> sounds;
}  // namespace

void reset_clock() {
    delay_hook = nullptr;
    clock = 0;
    sounds.clear();
}

void record_sound(int hz) { sounds.push_back({clock, hz}); }

uint64_t clock_ms() { return clock; }
void set_delay_hook(std::function<void(unsigned)> hook) { delay_hook = std::move(hook); }
const std::vector<sound_event> &sound_log() { return sounds; }

}  // namespace host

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
