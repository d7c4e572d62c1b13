// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// Making the accepted destination path the current drive and directory.
#ifndef VEXO_FRONT_END_PREPARE_DIRECTORY_H
#define VEXO_FRONT_END_PREPARE_DIRECTORY_H

namespace vexo {

// Results of prepare_directory.
enum {
    prepare_done = 0,             // the destination is current (or the path was empty)
    prepare_no_drive = -1,        // the drive prefix's drive did not become current
    prepare_no_root = -2,         // changing to the root directory failed
    prepare_cannot_create = -3,   // a missing component could not be created
    prepare_cannot_enter = -4,    // a newly created component could not be entered
    prepare_malformed = -5,       // refused character, "\\\\", misplaced colon, a
                                  // component longer than 65 characters, or
                                  // directories longer than DOS can make current
};

// Makes `path` ([X:][\]NAME\NAME...[\]) the current drive and directory, entering
// each component, or creating and entering it when it does not exist. Nothing is
// changed when the path is malformed; a later failure leaves the drive and directory
// where the walk stopped.
int prepare_directory(const char *path);

}  // namespace vexo

#endif
