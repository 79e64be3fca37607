/*
 * Starts the services once for the whole test program and turns one page call into a value a test
 * can compare. A global environment registered during static initialization sets up the host and
 * the services before the first test and takes them down after the last. Between those points a
 * call is dispatched, its posted work is delivered, and the recorded statements are moved into the
 * outcome, from which the message helpers cut the payload. The list of recorded statements is
 * shared, so it is emptied after start-up and again by each call.
 */
#include "tests/unit/support/service_session.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/files.h"
#include "platform/main_loop.h"
#include "tests/unit/support/private_home.h"
#include "text/utf.h"
#include "tools/exec/console_host.h"

namespace tav::test {

namespace {

// On Linux the per-user folders follow the environment, which points into
// a folder of the test's own; the Windows flavour keeps its data in the
// test prefix.
class ServiceSession final : public ::testing::Environment {
 public:
  void SetUp() override {
#ifndef _WIN32
    home_ = makePrivateHome("tavrine-unit");
    ASSERT_FALSE(home_.empty());
#endif
    platform::mainLoopInit();
    console::installConsoleHost();
    registerServices();
    // Whatever start-up posted or sent is delivered and dropped here; otherwise the first call
    // would find it among its own statements and the check for exactly one would fail.
    console::deliverPosted();
    console::takeStatements();
  }
  void TearDown() override {
    closeServices();
    console::deliverPosted();
    resetServiceList();
#ifndef _WIN32
    std::error_code ec;
    std::filesystem::remove_all(home_, ec);
#endif
  }

 private:
  std::filesystem::path home_;
};

// GoogleTest owns the registered environment and deletes it, so nothing here may.
[[maybe_unused]] ::testing::Environment* const SESSION_ENVIRONMENT =
    ::testing::AddGlobalTestEnvironment(new ServiceSession);

std::u16string callbackMessage(const CallOutcome& outcome, std::u16string_view prefix) {
  if (outcome.statements.size() != 1) return {};
  const std::u16string& s = outcome.statements.front();
  std::size_t at = s.find(u",message:");
  if (s.compare(0, prefix.size(), prefix) != 0 || at == std::u16string::npos || s.size() < 3 ||
      s.compare(s.size() - 3, 3, u"});") != 0)
    return {};
  // The 9 is the length of ",message:" and the 3 that of "});". Neither text can overlap the
  // other, so the length never goes below zero.
  return s.substr(at + 9, s.size() - 3 - (at + 9));
}

}  // namespace

std::u16string utf16(std::string_view text) { return text::utf8ToUtf16(text); }
std::string utf8(std::u16string_view text) { return text::utf16ToUtf8(text); }

CallOutcome call(std::u16string_view service, std::u16string_view action, std::string_view args) {
  CallOutcome out;
  // The id "cb" is also spelled out in the prefixes that successMessage and errorMessage look for;
  // change them together.
  out.hr = dispatchCall(u"cb", service, action, utf16(args), &out.result);
  console::deliverPosted();
  out.statements = console::takeStatements();
  return out;
}

const std::string& persistentRootUrl() {
  // Asked for once and kept, an empty result included, so the first use must come while the
  // services are running.
  static const std::string url = [] {
    std::u16string message = successMessage(call(u"File", u"requestFileSystem", "[1,0]"));
    std::size_t at = message.find(u"fullPath:'");
    if (at == std::u16string::npos) return std::string();
    std::size_t end = message.find(u'\'', at + 10);
    return utf8(message.substr(at + 10, end - (at + 10)));
  }();
  return url;
}

std::u16string localPath(const std::string& fileUrl) {
  std::u16string url = utf16(fileUrl);
  return platform::pathFromFileUrl(url).value_or(std::u16string());
}

std::u16string successMessage(const CallOutcome& outcome) {
  return callbackMessage(outcome, u"window.tavrine.callbackSuccess('cb',");
}
std::u16string errorMessage(const CallOutcome& outcome) {
  return callbackMessage(outcome, u"window.tavrine.callbackError('cb',");
}

}  // namespace tav::test
