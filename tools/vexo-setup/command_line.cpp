// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The vexo-setup command line: options parsed with CLI11, drives mapped, and the
// installer's DOS-style arguments made.
#include "command_line.h"

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <sstream>

#include "about.h"
#include "plain_help.h"
#include "platform/dos_names.h"
#include "platform/host/host.h"
#include "shown.h"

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

bool prepare_run(const command_line &options, std::vector<std::string> *dos_argv, std::string *error) {
    struct stat st;
    if (stat(options.installer.c_str(), &st) != 0) {
        *error = options.installer + ": no such installer file";
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        *error = options.installer + ": not a file";
        return false;
    }
    if (!host::is_dos_program(options.installer)) {
        *error = options.installer + ": not a DOS program (it does not start with MZ), so no installer";
        return false;
    }
    host::clear_drives();
    bool have_c = false;
    for (auto &drive : options.drives) {
        if (!host::map_drive(drive.first, drive.second, error)) return false;
        have_c = have_c || drive.first == 'C';
    }
    if (!have_c && !host::map_drive('C', ".", error)) return false;
    host::set_current_drive(2);
    // DOS hands a program its own full path; a file outside every drive is reached
    // through an alias under the name it was given. Either way it is the program's own
    // file, which no file of the installation replaces.
    std::string self = host::dos_path_of(options.installer);
    if (self.empty()) {
        self = options.installer;
        host::alias_file(self, options.installer);
    }
    host::note_own_file(self.c_str());
    dos_argv->assign(1, self);
    dos_argv->insert(dos_argv->end(), options.params.begin(), options.params.end());
    return true;
}

}  // namespace vexo_setup
