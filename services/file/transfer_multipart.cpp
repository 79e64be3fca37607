#include "services/file/transfer_multipart.h"

#include "bridge/results.h"
#include "text/ascii.h"
#include "text/utf.h"

namespace tav::file {

namespace {

constexpr std::u16string_view LINE_BREAKS{u"\r\n\0", 3};
constexpr std::u16string_view QUOTE_OR_LINE_BREAKS{u"\"\r\n\0", 4};

bool holdsAny(std::u16string_view text, std::u16string_view set) {
  return text.find_first_of(set) != std::u16string_view::npos;
}

// Member names stay escaped in the parsed list; read one like a string.
std::u16string memberName(const JsonValue& member) {
  JsonValue name;
  name.type = JSON_STRING;
  name.text = member.memberName;
  name.length = member.memberNameLength;
  return jsonUnescape(name);
}

// The headers that say how the message is framed or where it goes. The
// request sets the ones it needs; a param of the same name would send a
// second, conflicting copy (or replace the request's own).
constexpr std::u16string_view FRAMING_HEADERS[] = {
    u"content-length", u"transfer-encoding", u"host", u"connection", u"expect", u"content-type",
};

bool isBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// The header a line made from this name would start: its name ends at the
// first colon, and blanks before the colon are not part of it. A line
// that starts with a blank continues the header before it.
bool changesFraming(std::u16string_view name) {
  if (isBlank(name.front())) return true;
  std::u16string_view header = name.substr(0, name.find(u':'));
  while (!header.empty() && isBlank(header.back())) header.remove_suffix(1);
  for (std::u16string_view framing : FRAMING_HEADERS)
    if (ascii::equalsNoCase(header, framing)) return true;
  return false;
}

}  // namespace

std::u16string contentTypeHeader() {
  std::u16string line = u"Content-Type: multipart/form-data; boundary=";
  line += MULTIPART_BOUNDARY;
  return line;
}

std::u16string contentLengthHeader(std::uint64_t length) {
  std::u16string line = u"Content-Length: ";
  appendDecimal(line, static_cast<long long>(length));
  return line;
}

std::optional<std::vector<std::u16string>> paramHeaders(const JsonValue* members) {
  std::vector<std::u16string> lines;
  for (const JsonValue* m = members; m; m = m->next) {
    if (m->type == JSON_EMPTY) continue;  // the only element of {}
    std::u16string name = memberName(*m);
    std::u16string value;
    if (m->type == JSON_STRING || m->type == JSON_NULL) value = jsonUnescape(*m);
    if (name.empty() || holdsAny(name, LINE_BREAKS) || holdsAny(value, LINE_BREAKS) ||
        changesFraming(name))
      return std::nullopt;
    std::u16string line = name;
    line += u":\"";
    line += value;
    line += u'"';
    lines.push_back(std::move(line));
  }
  return lines;
}

std::optional<std::string> multipartHead(std::u16string_view fileKey, std::u16string_view fileName,
                                         std::u16string_view mediaType) {
  if (holdsAny(fileKey, QUOTE_OR_LINE_BREAKS) || holdsAny(fileName, QUOTE_OR_LINE_BREAKS) ||
      holdsAny(mediaType, QUOTE_OR_LINE_BREAKS))
    return std::nullopt;
  std::u16string head = u"--";
  head += MULTIPART_BOUNDARY;
  head += u"\r\nContent-Disposition: form-data; name=\"";
  head += fileKey;
  head += u"\"; filename=\"";
  head += fileName;
  head += u"\"\r\nContent-Type: ";
  head += mediaType;
  head += u"\r\n\r\n";
  return text::utf16ToUtf8(head);
}

}  // namespace tav::file
