// Driving the live window from the command line ("--script" with "--no-audio"). Called once the
// window's start-up flags have been applied.
#pragma once

namespace fv::WindowScript {

// Reads "--script" and schedules its steps; nothing without "--no-audio" or a script.
void runIfAsked();

} // namespace fv::WindowScript
