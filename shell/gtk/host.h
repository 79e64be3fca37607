// The host program: start-up, the main loop, shutdown. Gives the exit code.
#pragma once

namespace tav::gtkshell {

int runHost(int argc, char** argv);

}  // namespace tav::gtkshell
