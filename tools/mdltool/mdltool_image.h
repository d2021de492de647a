// mdltool's model image commands: compile a model description to its cache file, dump a cache
// file, verify one. Kept apart from the parse-state dump of mdltool_main.cpp.
#pragma once

// Runs the command when argv[1] names one ("compile", "dump-cache", "verify-cache"): true
// with the exit status in *status; false when argv[1] is no image command.
bool MdlToolImageCommand(int argc, char** argv, int* status);
// The usage text of every command, to stderr (mdltool_main.cpp).
void MdlToolUsage();
