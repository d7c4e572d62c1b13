// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// What both programs print for --version, laid out as the GNU coding standards ask:
// the program, the package and its version, then the copyright and the licence.
#ifndef VEXO_TOOLS_ABOUT_H
#define VEXO_TOOLS_ABOUT_H

#include <string>

namespace vexo_tools {

// The --version text of `program` (without a final newline; CLI11 adds it).
inline std::string version_text(const std::string &program) {
    return program + " (VEXO) " VEXO_VERSION
                     "\n"
                     "Copyright (C) 2026 The VEXO installer team\n"
                     "License: MIT <https://opensource.org/licenses/MIT>\n"
                     "This is free software: you are free to change and redistribute it.\n"
                     "There is NO WARRANTY, to the extent permitted by law.";
}

}  // namespace vexo_tools

#endif
