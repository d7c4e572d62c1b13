// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The file routines' seams (files.cpp): the transfer hook, and a file's date.
#ifndef VEXO_PLATFORM_HOST_INTERNAL_FILES_H
#define VEXO_PLATFORM_HOST_INTERNAL_FILES_H

#include <time.h>

namespace vexo {
namespace host {

// DOS file transfers (_read, _write) call `hook` each time (null: none), so that
// output waiting during a long copy is drawn.
void set_transfer_hook(void (*hook)());
// Sets a file's modification time, leaving its access time: 0, or -1 with errno.
int set_modification_time(int fd, time_t when);

}  // namespace host
}  // namespace vexo

#endif
