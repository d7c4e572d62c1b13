// The payload reader and the copy loop as fuzz_payload runs them, on installers whose
// trailers are mutated with their CRC-32s made anew (trailer_mutator.h): lying counts,
// offsets, lengths and sizes reach the checks behind the CRCs. Nothing may be created
// or written outside the drive.
#include <stddef.h>
#include <stdint.h>

#include "front_end/copy_files.h"
#include "payload/reader.h"
#include "scratch.h"
#include "trailer_mutator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::fresh_drive();
    size_t before = fuzz::outside_entries();
    if (!vexo::host::memory_file("SETUP.EXE", data, size)) return 0;
    vexo::payload_reader reader;
    if (vexo::open_payload("SETUP.EXE", &reader) && vexo::check_installer_file(&reader)) vexo::copy_files(&reader);
    vexo::close_payload(&reader);
    fuzz::check_outside(before);
    return 0;
}
