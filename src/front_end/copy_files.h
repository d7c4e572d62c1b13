// The copy loop: installs the payload's files into the current directory and lists
// them in the dialogue window.
#ifndef VEXO_FRONT_END_COPY_FILES_H
#define VEXO_FRONT_END_COPY_FILES_H

#include <stdint.h>

namespace vexo {

enum copy_outcome {
    copy_finished = 0,  // the terminating record was reached
    copy_aborted,       // Esc between two files
    copy_failed,        // a file could not be installed or the payload is damaged;
                        // the warning has been shown and answered
};

// Reads the records from the installer file (standing on the first file_record) and
// unpacks each file. Expects the dialogue window with the cursor on window row 5.
copy_outcome copy_files(int16_t file);

}  // namespace vexo

#endif
