#include "services/file/transfer_url.h"

#include "bridge/ascii.h"

namespace tav::file {

namespace {

// A decimal port from 1 to 65535; nothing for anything else.
std::optional<std::uint16_t> parsePort(std::u16string_view text) {
  // Five digits keep the value at 99999 or less, so the sum cannot overflow. Leading zeros count:
  // "00080" is 80, "000080" is refused.
  if (text.empty() || text.size() > 5) return std::nullopt;
  unsigned value = 0;
  for (char16_t ch : text) {
    if (ch < u'0' || ch > u'9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(ch - u'0');
  }
  if (value < 1 || value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

}  // namespace

std::optional<platform::HttpPostTarget> splitServerUrl(std::u16string_view url) {
  // The platform's calls take the parts as zero-terminated texts, which a
  // NUL would cut short.
  if (url.find(u'\0') != std::u16string_view::npos) return std::nullopt;
  std::size_t schemeEnd = url.find(u"://");
  if (schemeEnd == std::u16string_view::npos || schemeEnd == 0) return std::nullopt;
  platform::HttpPostTarget t;
  t.secure = ascii::equalsNoCase(url.substr(0, schemeEnd), u"https");

  std::size_t authorityStart = schemeEnd + 3;
  std::size_t slash = url.find(u'/', authorityStart);
  if (slash != std::u16string_view::npos) t.objectName = url.substr(slash);
  std::u16string_view authority = url.substr(authorityStart, slash == std::u16string_view::npos
                                                                 ? std::u16string_view::npos
                                                                 : slash - authorityStart);
  // A query or fragment right after the host ends the host.
  if (std::size_t end = authority.find_first_of(u"?#"); end != std::u16string_view::npos)
    authority = authority.substr(0, end);

  if (std::size_t at = authority.rfind(u'@'); at != std::u16string_view::npos) {
    std::u16string_view userInfo = authority.substr(0, at);
    authority = authority.substr(at + 1);
    std::size_t colon = userInfo.find(u':');
    t.user = userInfo.substr(0, colon);
    if (colon != std::u16string_view::npos) t.password = userInfo.substr(colon + 1);
    if (t.user.size() > MAX_USER_PART || t.password.size() > MAX_USER_PART) return std::nullopt;
  }

  std::u16string_view host = authority;
  std::u16string_view port;
  if (!host.empty() && host.front() == u'[') {  // an IPv6 address
    std::size_t close = host.find(u']');
    if (close == std::u16string_view::npos) return std::nullopt;
    std::u16string_view rest = host.substr(close + 1);
    host = host.substr(1, close - 1);
    if (!rest.empty()) {
      if (rest.front() != u':') return std::nullopt;
      port = rest.substr(1);
    }
  } else if (std::size_t colon = host.rfind(u':'); colon != std::u16string_view::npos) {
    port = host.substr(colon + 1);
    host = host.substr(0, colon);
  }
  if (host.empty() || host.size() > MAX_HOST_NAME) return std::nullopt;
  t.host = host;
  if (port.empty()) {
    t.port = t.secure ? 443 : 80;
  } else {
    std::optional<std::uint16_t> explicitPort = parsePort(port);
    if (!explicitPort) return std::nullopt;
    t.port = *explicitPort;
  }
  return t;
}

}  // namespace tav::file
