// Placeholder until the dialogue screens exist: the installer goes on to shut-down.
#include "front_end/dialogue.h"

namespace vexo {

dialogue_outcome run_dialogue(int16_t, const install_header *) { return dialogue_finished; }

}  // namespace vexo
