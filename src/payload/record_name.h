// The check of a file_record's name before anything is created by it.
#ifndef VEXO_PAYLOAD_RECORD_NAME_H
#define VEXO_PAYLOAD_RECORD_NAME_H

namespace vexo {

// True when the 13-byte name field holds a name that is safe to create in the
// current directory: not empty, NUL-terminated within the field, no drive, no path
// separator, not . or .., no control codes, and no DOS device (CON, PRN, AUX, NUL,
// COM1-COM9, LPT1-LPT9, CLOCK$), with or without an extension.
bool record_name_valid(const char *name);

// True when the name's part before its first dot names a DOS device.
bool record_name_is_device(const char *name);

}  // namespace vexo

#endif
