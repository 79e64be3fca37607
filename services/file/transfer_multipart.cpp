#include "services/file/transfer_multipart.h"


#include "bridge/results.h"
#include "platform/utf.h"

namespace tav::file {

namespace {

constexpr std::u16string_view kLineBreaks{u"\r\n\0", 3};
constexpr std::u16string_view kQuoteOrLineBreaks{u"\"\r\n\0", 4};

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
    if (name.empty() || holdsAny(name, kLineBreaks) || holdsAny(value, kLineBreaks))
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
  if (holdsAny(fileKey, kQuoteOrLineBreaks) || holdsAny(fileName, kQuoteOrLineBreaks) ||
      holdsAny(mediaType, kQuoteOrLineBreaks))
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
  return platform::utf16ToUtf8(head);
}

}  // namespace tav::file
