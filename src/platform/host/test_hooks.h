// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// What tests and fuzz targets drive the Linux back end with: files held in memory,
// the drive walk, the folder index and free space forced, a failing malloc, a stub
// for exec, and the headless console (scripted keys, a virtual clock, the cells read
// back). Only tests and fuzz targets include this; the programs use
// platform/host/host.h.
#ifndef VEXO_PLATFORM_HOST_TEST_HOOKS_H
#define VEXO_PLATFORM_HOST_TEST_HOOKS_H

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/keys.h"

namespace vexo {
namespace host {

// ---- Drives ----------------------------------------------------------------------
// Lets _open("name") open a file held in memory with these bytes (each open starts at
// its first byte), until clear_drives. For fuzz targets and tests; false on failure.
bool memory_file(const std::string &dos_name, const void *data, size_t size);
// Reaches the drives' files by a walk of directory handles that follows no link, as
// on kernels without openat2 (true), or by openat2 again (false). For tests.
void resolve_by_walk(bool walk);
// Keeps each folder's names once read, told of changes by the kernel (true, as
// normal), or reads the folder at every look, as where the kernel tells nothing
// (false). For tests.
void index_folders(bool index);

// Makes getdfree report `bytes` free (and as many in all) on every drive, in whole
// 512-byte sectors; -1 goes back to the host file system's own figures.
void force_free_bytes(long long bytes);

// ---- Heap ------------------------------------------------------------------------
// Makes malloc give null after `count` more successful calls (-1: never).
void fail_malloc_after(int count);

// ---- Process ---------------------------------------------------------------------
// Replaces the real exec for tests: receives the host path; its result is execl's.
void set_exec_stub(std::function<int(const std::string &host_file)> stub);

// ---- Console for tests -----------------------------------------------------------
// Headless console: no terminal; 80 x 25 cells of blank 0x07, cursor at 1,1 and
// visible, keys from the script, `delay` counts virtual time and sleeps not at all.
// Also resets the shared console state, the clock, the logs and the key script.
void console_headless();

// Key words of extended keys (platform/keys.h): character 0, so their getch codes are
// 0, then the scan code.
enum : uint16_t {
    key_home = key_word(scan_home), key_up = key_word(scan_up),
    key_page_up = key_word(scan_page_up), key_left = key_word(scan_left),
    key_right = key_word(scan_right), key_end = key_word(scan_end),
    key_down = key_word(scan_down), key_page_down = key_word(scan_page_down),
    key_insert = key_word(scan_insert), key_delete = key_word(scan_delete),
    key_f1 = key_word(scan_f1), key_f10 = key_word(scan_f10),
};
// Queues keys: a value below 256 is that character; others are key words as above.
void push_keys(std::initializer_list<uint16_t> keys);
// Queues each byte of text as a key.
void push_text(const std::string &text);
// Keys queued and not yet read.
size_t keys_left();
// True once a blocking read found the script empty (it then gets Esc, so that every
// wait ends and a test never hangs).
bool keys_exhausted();
// Called whenever the installer looks for a key and the script is empty: before a
// blocking read (blocking true) or in kbhit (false). It may push keys, like a person
// answering the screen.
void set_key_hook(std::function<void(bool blocking)> hook);

// Virtual milliseconds counted by `delay` since console_headless().
uint64_t clock_ms();
// Called after each `delay`, with its length.
void set_delay_hook(std::function<void(unsigned ms)> hook);

// What the speaker and bell did: hz > 0 sound on, 0 off, -1 a bell (output byte 7).
struct sound_event {
    uint64_t at_ms;
    int hz;
};
const std::vector<sound_event> &sound_log();

// The screen: cell (character low byte, attribute high byte), whole-screen 1-based.
uint16_t cell(int x, int y);
// Characters of row y (code page 437), with trailing blanks removed.
std::string row_text(int y);
// The characters of row y, columns from..to, with trailing blanks removed.
std::string row_text(int y, int from, int to);
// Hardware cursor: whole-screen position, and its shape (0 hidden, 2 underline).
void cursor(int *x, int *y, int *shape);

}  // namespace host
}  // namespace vexo

#endif
