// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
#include "support/screens.h"

namespace vexo_test {

window_rows welcome_screen() {
    return {"", "",
            "  Welcome to VEXO 1.0C installation program.",
            "  Please follow installation steps to install",
            "  the software properly.",
            "",
            "  Re-created in C++ by the VEXO installer team.",
            "", "", "", "",
            "  Press Enter to continue installation or press",
            "  ESC to abort installation.",
            "", ""};
}

window_rows directory_screen(const std::string &field) {
    return {"", "",
            "  Please edit the directory, where you wish to",
            "  install VEXO. If the directory doesn't exist,",
            "  it will be created by the installation program.",
            "", "",
            "  " + field,
            "", "",
            "  Press Enter to continue installation or press",
            "  ESC to abort installation.",
            "", "", ""};
}

window_rows directory_warning_screen() {
    return {"", "",
            warning_heading,
            "",
            "  Configuration program is not able to locate",
            "  or create the specified directory.",
            "",
            "  Press Enter to edit directory or ESC to abort",
            "  installation.",
            "", "", "", "", "", ""};
}

window_rows depth_warning_screen() {
    return {"", "",
            warning_heading,
            "",
            "  The directory name is too long for the",
            "  product's folders.",
            "",
            "  Press Enter to edit directory or ESC to abort",
            "  installation.",
            "", "", "", "", "", ""};
}

window_rows space_warning_screen(const std::string &required, const std::string &available) {
    return {"", "",
            warning_heading,
            "",
            "  The program requires around " + required + "K of free",
            "  space, but there is only " + available + "K free.",
            "",
            "  Press ESC to abort installation or Enter to",
            "  continue anyway.",
            "", "", "", "", "", ""};
}

window_rows confirm_screen() {
    return {"", "",
            "  The installation program will now start",
            "  copying files to the specified directory.",
            "",
            "  Press Enter to continue installation or press",
            "  ESC to abort installation.",
            "", "", "", "", "", "", "", ""};
}

window_rows final_screen() {
    return {"", "",
            "  VEXO is now installed in the specified",
            "  destination directory.",
            "",
            "  The installation program will now start VEXO",
            "  hardware configuration utility.",
            "",
            "  Press Enter to continue or ESC to skip",
            "  hardware configuration and finish installation.",
            "", "", "", "", ""};
}

namespace {

// Rows made up to the window's 15.
window_rows filled(window_rows rows) {
    rows.resize(15);
    return rows;
}

}  // namespace

window_rows disk_screen(const std::string &disk_of, const std::string &drive) {
    return filled({"", "",
                   "  Please insert disk " + disk_of,
                   "  into drive " + drive + " and press Enter.",
                   "",
                   "  Press ESC to abort installation."});
}

window_rows wrong_disk_screen(const std::vector<std::string> &why, const std::string &disk_of,
                              const std::string &drive) {
    window_rows rows = {"", "", warning_heading, ""};
    rows.insert(rows.end(), why.begin(), why.end());
    rows.insert(rows.end(), {"", "  Please insert disk " + disk_of, "  into drive " + drive + " and press Enter.", "",
                             "  Press ESC to abort installation."});
    return filled(rows);
}

window_rows source_drive_warning_screen(const std::string &drive) {
    return filled({"", "",
                   warning_heading,
                   "",
                   "  The product's disks are read from drive " + drive + ".",
                   "  Please choose a directory on another drive.",
                   "",
                   "  Press Enter to edit directory or ESC to abort",
                   "  installation."});
}

}  // namespace vexo_test
