// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// vexo-setup: runs a VEXO installer file on Linux, in the terminal.
#include <locale.h>

#include <iostream>

#include "command_line.h"
#include "front_end/installer.h"
#include "payload/reader.h"
#include "platform/dos.h"
#include "platform/entry.h"
#include "platform/host/host.h"

int main(int argc, char **argv) {
    setlocale(LC_ALL, "");  // the terminal's own character set, for the DOS glyphs
    vexo_setup::command_line options;
    int done = vexo_setup::parse_command_line(argc, argv, &options);
    if (done >= 0) return done;
    std::vector<std::string> args;
    std::string error;
    done = vexo_setup::prepare_run(options, &args, &error);
    if (done >= 0) {
        std::cerr << "vexo-setup: " << error << "\n";
        return done;
    }
    std::vector<char *> dos_argv;
    for (auto &a : args) dos_argv.push_back(const_cast<char *>(a.c_str()));
    dos_argv.push_back(nullptr);
    int status = vexo::main((int)args.size(), dos_argv.data());
    // The installer ends quietly (status 0) on a DOS program without a payload; here
    // the user learns why nothing was installed, below the restored screen.
    if (status == 0 && !vexo::probe_payload(dos_argv[0])) {
        vexo::host::terminal_stop();
        std::cerr << "vexo-setup: " << options.installer << " holds no installation (no payload behind its DOS program)\n";
    }
    return status;
}
