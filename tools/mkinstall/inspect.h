// `mkinstall list`, `test` and `extract`: reading an installer file with the
// installer's own payload code, so that they see what the installer will see.
#ifndef MKINSTALL_INSPECT_H
#define MKINSTALL_INSPECT_H

#include <string>

namespace mkinstall {

// Each returns the exit status, with the report on stdout and problems on stderr.
int run_list(const std::string &installer);
int run_test(const std::string &installer);
int run_extract(const std::string &installer, const std::string &dir);

}  // namespace mkinstall

#endif
