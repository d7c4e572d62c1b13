// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// vexo-setup's command line: its options, the drive map they ask for, and the
// installer's DOS-style arguments.
#ifndef VEXO_SETUP_COMMAND_LINE_H
#define VEXO_SETUP_COMMAND_LINE_H

#include <string>
#include <utility>
#include <vector>

namespace vexo_setup {

// What the command line asks for.
struct command_line {
    std::vector<std::pair<char, std::string>> drives;  // --drive X=DIR, in order
    std::string installer;                             // the installer file
    std::vector<std::string> params;                   // handed on to the installer
};

// Parses the command line. Returns -1 to go on, or the exit status when the command
// is done already (help, version: 0; a usage error, with its message: 2).
int parse_command_line(int argc, char **argv, command_line *options);

// Checks the installer file, maps the drives (C is the current directory unless
// given) and makes the installer's arguments: its own path as DOS would give it (noted
// as the program's own file), then the parameters. Returns -1 to go on, or the exit
// status with a message in *error: 2 for vexo-setup's own errors, 3 when the installer
// file cannot be read (as for the installer's own reads of it).
int prepare_run(const command_line &options, std::vector<std::string> *dos_argv, std::string *error);

}  // namespace vexo_setup

#endif
