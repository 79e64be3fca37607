// The services as the host starts them, in a private home, answering
// through a host that records the statements they send. Linking this file
// into a test program starts them once, before the first test, and closes
// them after the last.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "bridge/hresult.h"
#include "bridge/service_registry.h"

namespace tav::test {

struct CallOutcome {
  HResult hr = HR_S_OK;
  ResultSlot result;
  std::vector<std::u16string> statements;
};

// One page call through the bridge's dispatch; `args` is the JSON text.
CallOutcome call(std::u16string_view service, std::u16string_view action, std::string_view args);

// The file URL of the persistent root, as the File service hands it out.
const std::string& persistentRootUrl();
// The local path of a file URL handed out by the File service.
std::u16string localPath(const std::string& fileUrl);

// The message of the one callback statement `outcome` holds, or the empty
// text when it holds another number of statements or none of that kind.
std::u16string successMessage(const CallOutcome& outcome);
std::u16string errorMessage(const CallOutcome& outcome);

std::u16string utf16(std::string_view utf8);
std::string utf8(std::u16string_view text);

}  // namespace tav::test
