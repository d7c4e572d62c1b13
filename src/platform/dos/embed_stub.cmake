# SPDX-FileCopyrightText: 2026 The VEXO installer team
# SPDX-License-Identifier: MIT
# Writes OUTPUT, a C++ source defining embedded_stub() over the bytes of INPUT (the
# bare SETUP.EXE), for mkinstall to carry as its default stub.
#   cmake -DINPUT=SETUP.EXE -DOUTPUT=embedded_stub_dos.cpp -P embed_stub.cmake
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Twenty bytes a line.
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){20})" "\\1\n    " bytes "${bytes}")
file(WRITE ${OUTPUT}.tmp
"// Generated from SETUP.EXE by embed_stub.cmake: the bare DOS installer, mkinstall's
// default stub.
#include \"embedded_stub.h\"

namespace {
const unsigned char stub[${size}] = {
    ${bytes}
};
}  // namespace

bool embedded_stub(const unsigned char **data, size_t *size) {
    *data = stub;
    *size = sizeof stub;
    return true;
}
")
# Only a changed stub makes mkinstall relink: configure_file leaves an equal file alone.
configure_file(${OUTPUT}.tmp ${OUTPUT} COPYONLY)
file(REMOVE ${OUTPUT}.tmp)
