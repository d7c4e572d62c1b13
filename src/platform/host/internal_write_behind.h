// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// Writes behind the caller, for the file routines (write_behind.cpp).
#ifndef VEXO_PLATFORM_HOST_INTERNAL_WRITE_BEHIND_H
#define VEXO_PLATFORM_HOST_INTERNAL_WRITE_BEHIND_H

#include <stddef.h>
#include <time.h>

namespace vexo {
namespace host {

// For the files _creat made while they are on (begin_behind, with the DOS path the
// file was created by): a write taken for the writer thread returns the count taken
// (0 once a write behind on `fd` failed); a date or a close taken returns 0. Each
// returns -2 for a file whose writes are not behind: the caller does it at once.
void begin_behind(int fd, const char *path);
int write_behind(int fd, const void *buffer, size_t count);
int date_behind(int fd, time_t when);
int close_behind(int fd);
// Waits until everything taken for `fd` is done: 0, or -1 with errno when a write
// failed. Before anything else is done with the handle.
int settle_writes(int fd);

}  // namespace host
}  // namespace vexo

#endif
