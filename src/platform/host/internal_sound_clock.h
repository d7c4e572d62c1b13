// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The clock's and the speaker's seams for the cell store (sound_clock.cpp): its reset
// of the console, and the bell it rings.
#ifndef VEXO_PLATFORM_HOST_INTERNAL_SOUND_CLOCK_H
#define VEXO_PLATFORM_HOST_INTERNAL_SOUND_CLOCK_H

namespace vexo {
namespace host {

// Empties the sound log, forgets the delay hook and sets the virtual clock to 0.
void reset_clock();
// Notes a speaker or bell event (hz > 0 on, 0 off, -1 bell) in the sound log.
void record_sound(int hz);

}  // namespace host
}  // namespace vexo

#endif
