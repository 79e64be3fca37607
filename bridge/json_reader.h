// Reader for the compact JSON argument arrays the page sends. Elements
// point into the argument text (which must outlive the list); strings stay
// escaped until jsonUnescape is asked for them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <string>
#include <string_view>

namespace tav {

enum JsonType : std::uint32_t {
  JSON_EMPTY = 1,
  JSON_STRING = 2,
  JSON_INTEGER = 4,
  JSON_LARGE_INTEGER = 8,
  JSON_REAL = 16,
  JSON_ARRAY = 32,
  JSON_BOOLEAN = 64,
  JSON_NULL = 128,
  JSON_OBJECT = 256,
  JSON_END = 512,
};

struct JsonValue {
  std::uint32_t type = 0;    // one JsonType; 0 when never filled
  std::int64_t integer = 0;  // JSON_INTEGER, JSON_LARGE_INTEGER; JSON_BOOLEAN: 1 or 0
  double real = 0.0;         // JSON_REAL
  // JSON_STRING (raw, escaped), JSON_NULL (the word), numbers (as written)
  const char16_t* text = nullptr;
  std::uint32_t length = 0;    // characters of `text`; JSON_NULL: 4
  JsonValue* child = nullptr;  // JSON_ARRAY, JSON_OBJECT: first element of the child list
  JsonValue* next = nullptr;
  const char16_t* memberName = nullptr;  // object members only, raw
  std::uint32_t memberNameLength = 0;
};

// Owns every element of one parsed argument text. Clearing it (or letting
// it go) is jsonFree.
struct JsonList {
  JsonValue* head = nullptr;
  std::deque<JsonValue> storage;
};

// Parses `text` (up to its first zero character) into `list` and checks
// the elements against `types`, which ends with JSON_END. The list holds a
// first element even when parsing fails.
bool jsonParseArgs(std::u16string_view text, JsonList& list,
                   std::initializer_list<std::uint32_t> types);
void jsonFree(JsonList& list);

// The raw text with escapes resolved; "null" for JSON_NULL, empty for any
// other kind.
std::u16string jsonUnescape(const JsonValue& element);
// First member named exactly `name` whose type is JSON_BOOLEAN.
const JsonValue* jsonFindBoolean(const JsonValue* members, std::u16string_view name);
// Element `index` of a list (0 = first), or null.
const JsonValue* jsonAt(const JsonValue* first, std::size_t index);

// Nesting deeper than this fails the parse instead of exhausting the stack.
inline constexpr int JSON_MAX_DEPTH = 256;

}  // namespace tav
