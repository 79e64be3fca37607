// The server URL of an upload taken apart: host, user name, password,
// port and the object name the request line carries.
#pragma once
#include <optional>
#include <string_view>

#include "platform/http.h"

namespace tav::file {

// Longest host name, user name and password, in UTF-16 units.
inline constexpr std::size_t MAX_HOST_NAME = 255;
inline constexpr std::size_t MAX_USER_PART = 127;

// scheme://[user[:password]@]host[:port][/object...]. The port is the
// explicit one (1 to 65535) when the URL has one, else 443 for https and
// 80 for any other scheme; TLS is used for https (in any letter case).
// The object name is everything from the first "/" after "://", query
// included, or empty. Nothing when the URL has no "://", no host, a port
// that is not a number from 1 to 65535, a part too long, or a NUL.
std::optional<platform::HttpPostTarget> splitServerUrl(std::u16string_view url);

}  // namespace tav::file
