// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The clean-up that execl runs before the process is replaced (process.cpp).
#ifndef VEXO_PLATFORM_HOST_INTERNAL_PROCESS_H
#define VEXO_PLATFORM_HOST_INTERNAL_PROCESS_H

namespace vexo {
namespace host {

// Registers what execl runs before the process is replaced: the terminal's restore
// (the DOS services do not depend on the console).
void register_exec_cleanup(void (*cleanup)());

}  // namespace host
}  // namespace vexo

#endif
