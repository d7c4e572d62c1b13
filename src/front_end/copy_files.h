// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The copy loop: installs the payload's files into the current directory and lists
// them in the dialogue window.
#ifndef VEXO_FRONT_END_COPY_FILES_H
#define VEXO_FRONT_END_COPY_FILES_H

#include "payload/reader.h"

namespace vexo {

enum copy_outcome {
    copy_finished = 0,  // the terminating record was reached
    copy_aborted,       // Esc between two files
    copy_failed,        // a file could not be installed or the payload is damaged;
                        // the warning has been shown and answered
};

// Checks the installer file against its integrity trailer before anything is
// created: the trailer itself, the header and every record. Returns false once the
// damage warning has been shown and answered; true otherwise, the reader then telling
// whether the files are checked. Expects the dialogue window.
bool check_installer_file(payload_reader *reader);

// Clears the window for the copying screen: its heading, the list to start below it.
void copying_heading();

// Whether installing into `destination` (as typed: its drive, or else the current one)
// would write onto the drive a set's disks are read from, with disks still to come
// there: refused before anything is made.
bool on_source_drive(const payload_reader *reader, const char *destination);

// The warning for that, without its keys.
void say_source_drive(const payload_reader *reader);

// Installs the files the reader hands out, from the first record on, each checked
// against the trailer when there is one in use. Expects the dialogue window with the
// cursor on window row 5. For a disk set, each later disk is asked for in the window
// when the copying reaches it (unless its volume file is at hand already).
copy_outcome copy_files(payload_reader *reader);

}  // namespace vexo

#endif
