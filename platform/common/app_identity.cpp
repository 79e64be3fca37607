#include "platform/app_identity.h"

#include <cstdlib>
#include <string_view>

#include "platform/app_id.h"
#include "text/utf.h"

namespace tav::platform {

namespace {
constexpr std::string_view HOST_ID = "tavrine";

bool letterOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// Set once at start-up, before the services run.
std::string g_adopted;
}  // namespace

// Accepts 2 to 64 characters, starting and ending with a letter or digit: "a.b" passes, "-ab" and
// "Ab" fail.
bool isValidAppId(std::string_view id) {
  if (id.size() < 2 || id.size() > 64) return false;
  // The length check must come first, because front() and back() need a non-empty view.
  if (!letterOrDigit(id.front()) || !letterOrDigit(id.back())) return false;
  for (char c : id)
    if (!letterOrDigit(c) && c != '.' && c != '-') return false;
  return true;
}

std::string appId() {
#ifdef TAVRINE_FAULT_INJECTION
  // Read on every call, so that one test build can stand for two
  // applications.
  if (const char* test = std::getenv("TAVRINE_TEST_APP_ID"); test && isValidAppId(test))
    return test;
#endif
  if (!g_adopted.empty()) return g_adopted;
  return BUILD_APP_ID;
}

bool adoptAppId(std::string_view id) {
  if (std::string_view(BUILD_APP_ID) != HOST_ID || !isValidAppId(id)) return false;
  g_adopted = id;
  return true;
}

std::u16string appFolderName() {
  std::string id = appId();
  return id == HOST_ID ? u"Tavrine" : text::utf8ToUtf16(id);
}

std::u16string appSettingsPath() {
  std::string id = appId();
  return id == HOST_ID ? u"Halvo/Tavrine" : text::utf8ToUtf16(id);
}

}  // namespace tav::platform
