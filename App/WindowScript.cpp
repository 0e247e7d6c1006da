#include "WindowScript.h"

namespace fv::WindowScript {

// The script's steps (clicks, keys, pictures, quit) come with the window script itself.
void runIfAsked() {}

} // namespace fv::WindowScript
