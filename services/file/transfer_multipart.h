// The request of an upload: its header lines and the multipart/form-data
// body that carries one file, streamed as head, the file's bytes, tail.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/json_reader.h"

namespace tav::file {

// 26 hyphens and the word; every delimiter line of the body adds two more.
inline constexpr std::u16string_view MULTIPART_BOUNDARY = u"--------------------------tavrine";
// CR LF, the closing delimiter, CR LF: 41 bytes.
inline constexpr std::string_view MULTIPART_TAIL = "\r\n----------------------------tavrine--\r\n";

inline constexpr std::u16string_view DEFAULT_FILE_KEY = u"uploaded_name";
inline constexpr std::u16string_view DEFAULT_FILE_NAME = u"uploaded_file";
inline constexpr std::u16string_view DEFAULT_MEDIA_TYPE = u"application/octet-stream";

// "Content-Type: multipart/form-data; boundary=…"
std::u16string contentTypeHeader();
// "Content-Length: N"
std::u16string contentLengthHeader(std::uint64_t length);

// One header line per member of the params object, in the members' order:
// name:"value". A string value has its escapes resolved, null gives null,
// any other value the empty text. Nothing when a name is empty or a name
// or value holds CR, LF or a zero character, which would end the line or
// start another header, and when the line would be one of the headers that
// frame or route the request (Content-Length, Transfer-Encoding, Host,
// Connection, Expect, Content-Type, in any letter case) or continue the
// header before it.
std::optional<std::vector<std::u16string>> paramHeaders(const JsonValue* members);

// The part's head in UTF-8: the delimiter line, Content-Disposition with
// the key and file name in double quotes, Content-Type, an empty line.
// Nothing when one of the three texts holds a double quote, CR, LF or a
// zero character, which would leave its quotes or its line.
std::optional<std::string> multipartHead(std::u16string_view fileKey, std::u16string_view fileName,
                                         std::u16string_view mediaType);

// Head, file and tail.
inline std::uint64_t multipartLength(std::size_t headBytes, std::uint64_t fileBytes) {
  return headBytes + fileBytes + MULTIPART_TAIL.size();
}

}  // namespace tav::file
