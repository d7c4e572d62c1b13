// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The vexo-setup command line: options parsed with CLI11, drives mapped, and the
// installer's DOS-style arguments made.
#include "command_line.h"

#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <sstream>

#include "about.h"
#include "plain_help.h"
#include "platform/dos_names.h"
#include "platform/host/host.h"
#include "platform/mz.h"
#include "shown.h"
#include "volume_aliases.h"

namespace vexo_setup {

namespace host = vexo::host;

namespace {
const char usage[] = "Usage: vexo-setup [--drive X=DIR]... SETUP.EXE [param...]\n";
const char description[] =
    "Runs a VEXO installer file (SETUP.EXE) in this terminal, the way DOS would.\n"
    "DOS drive letters map to host folders; by default drive C is the current folder\n"
    "and is the current drive. Parameters after the installer file are handed to it.\n"
    "Exit status: the installer's own (0 done or cancelled, 1 parameters refused,\n"
    "3 installation failed), CONFIG.EXE's when it was started, 2 for errors of\n"
    "vexo-setup itself (options, missing file, not a DOS program, no usable terminal).";

// CLI11's help with our usage line first (the installer file and its parameters are
// not CLI11's to describe), then what the command does.
class help_format : public vexo_tools::plain_help {
public:
    std::string make_description(const CLI::App *) const override { return usage; }
    std::string make_usage(const CLI::App *, std::string) const override {
        return "\n" + std::string(description) + "\n";
    }
};

// Whether the installer file starts with a DOS program's signature (MZ or ZM): 1, or
// 0 when it does not; -1 with errno set when it cannot be opened or read.
int starts_as_dos_program(const std::string &path) {
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    uint8_t magic[2];
    ssize_t n;
    do n = read(fd, magic, sizeof magic);
    while (n < 0 && errno == EINTR);
    int error = errno;
    close(fd);
    errno = error;
    return n < 0 ? -1 : n == (ssize_t)sizeof magic && vexo::mz_signature_ok(magic);
}

// Splits "X=DIR" into its drive letter, as a capital, and folder.
bool split_drive(const std::string &mapping, std::pair<char, std::string> *drive) {
    if (mapping.size() < 3 || mapping[1] != '=') return false;
    int number = vexo::dos_drive_number(mapping[0]);
    if (number < 0 || number >= vexo::dos_drive_count) return false;
    *drive = {vexo::dos_drive_letter(number), mapping.substr(2)};
    return true;
}
}  // namespace

int parse_command_line(int argc, char **argv, command_line *options) {
    CLI::App app(description, "vexo-setup");
    app.formatter(std::make_shared<help_format>());
    app.set_help_flag("-h,--help", "Show this help and exit");
    app.set_version_flag("--version", vexo_tools::version_text("vexo-setup"),
                         "Show the version, the copyright and the licence, and exit");
    std::vector<std::string> drives;
    app.add_option("--drive", drives, "Map DOS drive X to folder DIR (repeatable)")
        ->type_name("X=DIR")
        ->allow_extra_args(false);
    app.footer("Arguments:\n  SETUP.EXE                   the installer file to run\n"
               "  param...                    handed to the installer (which refuses them)\n"
               "  --                          ends the options: the next word is the installer file\n\n"
               "Example: vexo-setup --drive C=$HOME/dos SETUP.EXE\n");
    app.prefix_command();  // the installer file and all after it are not ours
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success &e) {  // --help or --version
        std::ostringstream text;
        int status = app.exit(e, text);
        return vexo_tools::shown("vexo-setup", status, text.str());
    } catch (const CLI::ParseError &e) {
        std::cerr << "vexo-setup: " << e.what() << "\nRun vexo-setup --help for usage.\n";
        return 2;
    }
    for (auto &mapping : drives) {
        std::pair<char, std::string> drive;
        if (!split_drive(mapping, &drive)) {
            std::cerr << "vexo-setup: --drive wants X=DIR (a letter, '=', a folder), not '" << mapping
                      << "'\n";
            return 2;
        }
        for (auto &earlier : options->drives) {
            if (earlier.first != drive.first) continue;
            std::cerr << "vexo-setup: drive " << drive.first << " is mapped twice\n";
            return 2;
        }
        options->drives.push_back(drive);
    }
    std::vector<std::string> rest = app.remaining();
    // "--" before the installer file ends our options (CLI11 keeps it among the rest);
    // after the file it is one of the installer's parameters.
    bool options_ended = !rest.empty() && rest[0] == "--";
    if (options_ended) rest.erase(rest.begin());
    if (rest.empty()) {
        std::cerr << "vexo-setup: no installer file given\nRun vexo-setup --help for usage.\n";
        return 2;
    }
    if (!options_ended && rest[0].size() > 1 && rest[0][0] == '-') {  // options come before the installer file
        std::cerr << "vexo-setup: unknown option " << rest[0] << "\nRun vexo-setup --help for usage.\n";
        return 2;
    }
    options->installer = rest[0];
    options->params.assign(rest.begin() + 1, rest.end());
    return -1;
}

int prepare_run(const command_line &options, std::vector<std::string> *dos_argv, std::string *error) {
    const int own_error = 2;
    struct stat st;
    if (stat(options.installer.c_str(), &st) != 0) {
        *error = options.installer + ": no such installer file";
        return own_error;
    }
    if (!S_ISREG(st.st_mode)) {
        *error = options.installer + ": not a file";
        return own_error;
    }
    // A file that cannot be read fails as the installer fails on any later read of it.
    int dos_program = starts_as_dos_program(options.installer);
    if (dos_program < 0) {
        *error = options.installer + ": could not be read: " + strerror(errno);
        return 3;
    }
    if (!dos_program) {
        *error = options.installer + ": not a DOS program (it does not start with MZ), so no installer";
        return own_error;
    }
    host::clear_drives();
    bool have_c = false;
    for (auto &drive : options.drives) {
        if (!host::map_drive(drive.first, drive.second, error)) return own_error;
        have_c = have_c || drive.first == 'C';
    }
    if (!have_c && !host::map_drive('C', ".", error)) return own_error;
    host::set_current_drive(2);
    // DOS hands a program its own full path; a file outside every drive is reached
    // through an alias under the name it was given. Either way it is the program's own
    // file, which no file of the installation replaces.
    std::string self = host::dos_path_of(options.installer);
    if (self.empty()) {
        self = options.installer;
        host::alias_file(self, options.installer);
        vexo_tools::alias_volumes(self, options.installer);  // a disk set's volumes beside it
    }
    host::note_own_file(self.c_str());
    dos_argv->assign(1, self);
    dos_argv->insert(dos_argv->end(), options.params.begin(), options.params.end());
    return -1;
}

}  // namespace vexo_setup
