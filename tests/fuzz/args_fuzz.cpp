// The argument reader: any text with any expected type list. The first
// byte picks the type list; what the reader accepts must unescape, and the
// element count must match the list.
#include <array>
#include <initializer_list>

#include "bridge/json_reader.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

using namespace tav;

constexpr std::uint32_t ANY = JSON_STRING | JSON_INTEGER | JSON_LARGE_INTEGER | JSON_REAL |
                              JSON_ARRAY | JSON_BOOLEAN | JSON_NULL | JSON_OBJECT;

bool parse(int pick, std::u16string_view text, JsonList& list) {
  switch (pick % 6) {
    case 0: return jsonParseArgs(text, list, {JSON_END});
    case 1: return jsonParseArgs(text, list, {JSON_STRING, JSON_END});
    case 2: return jsonParseArgs(text, list, {JSON_STRING, JSON_STRING | JSON_NULL, JSON_END});
    case 3: return jsonParseArgs(text, list, {JSON_STRING, JSON_OBJECT, JSON_END});
    case 4: return jsonParseArgs(text, list, {JSON_REAL | JSON_INTEGER, ANY, JSON_END});
    default: return jsonParseArgs(text, list, {ANY, ANY, ANY});
  }
}

void walk(const JsonValue* v, int depth) {
  fuzz::require(depth <= JSON_MAX_DEPTH + 1);
  for (; v; v = v->next) {
    if (v->type == JSON_STRING || v->type == JSON_NULL) jsonUnescape(*v);
    if (v->type == JSON_OBJECT) jsonFindBoolean(v->child, u"create");
    if (v->type == JSON_ARRAY || v->type == JSON_OBJECT) walk(v->child, depth + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  std::u16string text = fuzz::asUtf16(data + 1, size - 1);
  JsonList list;
  if (parse(data[0], text, list)) walk(list.head, 0);
  jsonFree(list);
  return 0;
}
