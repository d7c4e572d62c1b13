// `mkinstall build`: packs product files behind the bare installer program.
#ifndef MKINSTALL_BUILD_H
#define MKINSTALL_BUILD_H

#include <stdint.h>

#include <string>
#include <vector>

#include "lzw_parse.h"

namespace mkinstall {

enum class coding { automatic, lzw, store };

struct build_options {
    std::string output;
    std::string default_dir = "C:\\VEXO";
    int64_t space_kb = -1;        // -1: the files' total size in KB, rounded up
    std::string stub;             // "": the stub built into mkinstall
    coding method = coding::automatic;
    lzw_effort effort = lzw_effort::normal;
    std::vector<std::string> sources;  // files and directories of files
};

// Writes the installer; returns the exit status, with messages on stderr.
int run_build(const build_options &options);

}  // namespace mkinstall

#endif
