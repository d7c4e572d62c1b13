// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// Help and version text written for both programs, with the reason said when it
// cannot be written.
#ifndef VEXO_TOOLS_SHOWN_H
#define VEXO_TOOLS_SHOWN_H

#include <errno.h>
#include <stdio.h>
#include <stdio_ext.h>
#include <string.h>

#include <string>

namespace vexo_tools {

// Writes `text` to standard output at once; `status`, or 1 with the reason on stderr
// when it could not be written (a full disk, a closed pipe's end). The write is
// flushed here, where its error is still known: a short text would otherwise fail
// only at the close, with the reason lost.
inline int shown(const char *program, int status, const std::string &text) {
    if (fwrite(text.data(), 1, text.size(), stdout) == text.size() && fflush(stdout) == 0) return status;
    int error = errno;
    fprintf(stderr, "%s: cannot write the output: %s\n", program, strerror(error));
    __fpurge(stdout);  // said once: not again when standard output is closed
    clearerr(stdout);
    return 1;
}

}  // namespace vexo_tools

#endif
