// The console's stand-in for the host: statements are recorded instead
// of run in a page; posted ones are delivered through the main loop like
// the host's, so they arrive after the call has returned.
#pragma once
#include <string>
#include <vector>

namespace tav::console {

void installConsoleHost();
// Runs the main loop until every statement posted so far has arrived.
void deliverPosted();
// The statements recorded since the last take.
std::vector<std::u16string> takeStatements();

}  // namespace tav::console
