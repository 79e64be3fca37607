// The files built into the program (resources/tavrine.gresource.xml),
// under /org/tavrine/. They are registered on the first call; nothing
// else pulls them into a program, so every user calls this first.
#pragma once

namespace tav::platform {
void ensureResources();
}  // namespace tav::platform
