// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// DOS file, directory, heap and process services, with the Borland run-time names.
//
// Every file, drive and directory routine returns -1 on failure and keeps the DOS
// error code to itself; _creat alone tells one failure apart (creat_device). _creat
// never creates a file over the program's own file (the path its start-up handed to
// the entry as argv[0], under any name that leads to it): that is -1 before anything
// is opened for writing. Handles are 16-bit; file positions are signed 32-bit.
#ifndef VEXO_PLATFORM_DOS_H
#define VEXO_PLATFORM_DOS_H

#include <stddef.h>
#include <stdint.h>

namespace vexo {

// The DOS file date-and-time record: time word, then date word.
// time: bits 0-4 seconds/2, 5-10 minutes, 11-15 hours;
// date: bits 0-4 day, 5-8 month, 9-15 years since 1980.
struct ftime {
    uint16_t ft_time;
    uint16_t ft_date;
};

// Free space of a drive as DOS reports it (INT 21h 36h).
struct dfree {
    uint16_t df_avail;  // available clusters
    uint16_t df_total;  // total clusters
    uint16_t df_bsec;   // bytes per sector
    uint16_t df_sclus;  // sectors per cluster; 0xFFFF when the drive is invalid
};

// Access modes for _open, attributes for _creat, origins for lseek (the DOS values;
// named apart from the C library's macros so both can be seen in one file).
enum { access_read = 1, access_write = 2, access_read_write = 4 };
enum { attribute_read_only = 0x01, attribute_directory = 0x10, attribute_archive = 0x20 };
enum { seek_start = 0, seek_current = 1, seek_end = 2 };

// What _creat returns for a name that DOS opens as a character device, not a file (a
// driver's device, such as EMMXXXX0): the device was closed again with nothing written.
enum { creat_device = -2 };

int16_t _open(const char *path, int16_t access);                // 3Dh
int16_t _read(int16_t handle, void *buffer, uint16_t count);    // 3Fh
int16_t _write(int16_t handle, const void *buffer, uint16_t count);  // 40h
// The new position, or -1 on failure; a position past 2 GiB comes back negative but
// not -1, as DOS's DX:AX reads as a signed number.
int32_t lseek(int16_t handle, int32_t offset, int16_t origin);  // 42h
int32_t tell(int16_t handle);                                   // 4201h
// Reads `count` bytes at file offset `at`: what _read gives there, or -1 when the
// seek failed. DOS seeks, then reads (42h, 3Fh); the host reads there in one call
// without moving the handle. The handle's position afterwards is not to be relied on.
int16_t read_at(int16_t handle, int32_t at, void *buffer, uint16_t count);
int16_t _creat(const char *path, int16_t attribute);            // 3Ch, 4400h
int16_t setftime(int16_t handle, struct ftime *stamp);          // 5701h
int16_t _close(int16_t handle);                                 // 3Eh
int16_t unlink(const char *path);                               // 41h; 0 on success

int16_t getdisk(void);                                   // 19h; 0 is A
int16_t setdisk(int16_t drive);                          // 0Eh; returns the drive count
int16_t chdir(const char *path);                         // 3Bh
int16_t mkdir(const char *path);                         // 39h
// The current directory of `drive` (0 the current drive, 1 is A) in 64 bytes, without
// drive and leading backslash ("GAMES\VEXO", "" at the root): 0, or -1.
int16_t getcurdir(int16_t drive, char *directory);       // 47h
// With func 0, the path's attributes (attribute_directory for a folder), or -1 when
// there is nothing of that name.
int16_t _chmod(const char *path, int16_t func);          // 43h
void getdfree(uint8_t drive, struct dfree *table);       // 36h; 0 current, 1 is A

void *malloc(size_t size);
void free(void *block);
// Memory outside the data segment, for what must be kept whole once the disk it was
// read from is gone (a disk set's trailer): on DOS the paragraphs DOS gave the program
// above its data segment, on the host the heap. A block holds up to 65,535 bytes and
// is named by a number that is never 0; far_alloc gives 0 when there is no room.
// Blocks are freed in the reverse order of their allocation.
uint16_t far_alloc(uint16_t bytes);
void far_put(uint16_t block, uint16_t at, const void *from, uint16_t count);
void far_get(uint16_t block, uint16_t at, void *to, uint16_t count);
void far_free(uint16_t block);

// Runs `path` from the current directory in place of the installer (arguments end
// with a null pointer); returns -1 with nothing changed when it cannot be run.
int16_t execl(const char *path, const char *arg0, ...);
// Whether the user pressed Ctrl-C or Ctrl-Break since the last look, the break then
// taken: the installer acts on it as on Esc. On DOS a break ends no program of ours
// (our INT 23h handler only notes it); on the host it is a signal, which ends
// vexo-setup, and this is always false.
bool break_pressed(void);
// Takes a break that DOS has noted but not yet reported, so that it reaches no later
// screen or program: on DOS, DOS then echoes "^C" and a new line at the cursor, as it
// does for every break it reports. A break left at the head of the keyboard buffer is
// taken too. Nothing to take on the host.
void take_pending_break(void);
void exit(int16_t status);
int16_t toupper(int16_t c);

}  // namespace vexo

#endif
