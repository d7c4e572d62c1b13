// The vexo-setup command: options, the drive map and the installer's arguments.
#ifndef VEXO_PLATFORM_HOST_RUNNER_H
#define VEXO_PLATFORM_HOST_RUNNER_H

#include <string>
#include <vector>

namespace vexo {
namespace host {

// What the command line asks for.
struct runner_options {
    std::vector<std::pair<char, std::string>> drives;  // --drive X=DIR, in order
    std::string installer;                             // the installer file
    std::vector<std::string> params;                   // handed on to the installer
};

// Parses the command line. Returns -1 to go on, or the exit status when the command
// is done already (help, version: 0; a usage error, with its message: 2).
int parse_runner_options(int argc, char **argv, runner_options *options);

// Maps the drives (C is the current directory unless given) and makes the installer's
// arguments: its own path as DOS would give it, then the parameters. Returns false
// with a message on an error.
bool prepare_run(const runner_options &options, std::vector<std::string> *dos_argv,
                 std::string *error);

}  // namespace host
}  // namespace vexo

#endif
