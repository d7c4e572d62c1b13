// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The dialogue's screens as the installer must show them, written once for every test
// that reads them: the host dialogue tests, the terminal tests and the DOSBox tests.
#ifndef VEXO_TESTS_SCREENS_H
#define VEXO_TESTS_SCREENS_H

#include <string>
#include <vector>

namespace vexo_test {

// The 15 rows of the dialogue's window (screen columns 16 to 65, rows 6 to 20), each
// with its trailing blanks removed; [0] is window row 1.
typedef std::vector<std::string> window_rows;

// Row 3 of every warning, the copy loop's too.
inline const char warning_heading[] = "  WARNING !";

window_rows welcome_screen();
// The directory screen with `field` in its edit field.
window_rows directory_screen(const std::string &field);
window_rows directory_warning_screen();
// The warning that the destination leaves no room for the product's deepest folder.
window_rows depth_warning_screen();
// The space warning for `required` KB and `available` KB free.
window_rows space_warning_screen(const std::string &required, const std::string &available);
window_rows confirm_screen();
// A disk set's screens: the disk asked for ("2 of 3") in `drive` ("A:"), plainly or
// after the warning lines `why` say; and the destination refused on that drive.
window_rows disk_screen(const std::string &disk_of, const std::string &drive);
window_rows wrong_disk_screen(const std::vector<std::string> &why, const std::string &disk_of,
                              const std::string &drive);
window_rows source_drive_warning_screen(const std::string &drive);
window_rows final_screen();

// Window row `row` (1 to 15) of `screen`.
inline const std::string &window_row_of(const window_rows &screen, int row) { return screen.at(row - 1); }

}  // namespace vexo_test

#endif
