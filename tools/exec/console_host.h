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
// One recorded statement, as the service handed it over: in UTF-16, or
// in UTF-8 (`utf8` set; a whole file's text) in `bytes`.
struct Recorded {
  bool utf8 = false;
  std::u16string text;
  std::string bytes;
};
// The statements recorded since the last take.
std::vector<Recorded> takeRecorded();
// The same, all in UTF-16.
std::vector<std::u16string> takeStatements();

}  // namespace tav::console
