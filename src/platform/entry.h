// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The entry that each target's start-up calls: the DOS start-up code on DOS,
// vexo-setup on the host. The program linked with the back end defines it (the
// installer's front end, or a DOS utility of its own).
#ifndef VEXO_PLATFORM_ENTRY_H
#define VEXO_PLATFORM_ENTRY_H

namespace vexo {

// Called with DOS-style arguments: argv[0] is the program file's own path, then the
// parameters. Returns the exit status.
int main(int argc, char **argv);

}  // namespace vexo

#endif
