// The copy loop: installs the payload's files into the current directory and lists
// them in the dialogue window.
#ifndef VEXO_FRONT_END_COPY_FILES_H
#define VEXO_FRONT_END_COPY_FILES_H

#include <stdint.h>

#include "payload/trailer.h"

namespace vexo {

enum copy_outcome {
    copy_finished = 0,  // the terminating record was reached
    copy_aborted,       // Esc between two files
    copy_failed,        // a file could not be installed or the payload is damaged;
                        // the warning has been shown and answered
};

// Checks the installer file (standing right after its install_header) against its
// integrity trailer before anything is created: the trailer itself, the header and
// every record. Returns false once the damage warning has been shown and answered;
// true otherwise, with *checked telling whether the file carries checksums and
// *trailer then filled. Expects the dialogue window.
bool check_installer_file(int16_t file, payload_trailer *trailer, bool *checked);

// Reads the records from the installer file (standing on the first file_record) and
// unpacks each file, checking its content against `trailer` when there is one (null:
// an installer without checksums). Expects the dialogue window with the cursor on
// window row 5.
copy_outcome copy_files(int16_t file, const payload_trailer *trailer);

}  // namespace vexo

#endif
