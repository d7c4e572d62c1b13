// The installer's entry, and the frame it paints and wipes.
#ifndef VEXO_FRONT_END_INSTALLER_H
#define VEXO_FRONT_END_INSTALLER_H

namespace vexo {

// The installer's entry, called by each target's start-up with DOS-style arguments:
// argv[0] is the installer file's own path. Returns the exit status.
int main(int argc, char **argv);

// Fills the whole screen with `c` in the current attribute, diagonal by diagonal
// from the top-left corner, pausing 10 ms after each of the 104 diagonals.
void wipe_screen(int c);

}  // namespace vexo

#endif
