#include "bridge/json_reader.h"

#include <charconv>
#include <limits>
#include <string>

#include "bridge/ascii.h"
#include "bridge/scan.h"

namespace tav {

namespace {

struct Cursor {
  const char16_t* text;
  std::size_t length;
  std::size_t pos;
  JsonList* list;
  int depth;
};

// A deque keeps references to its elements valid when it grows at the end, so the next and child
// pointers handed out earlier still hold. A vector would break them.
JsonValue* newElement(Cursor& c) { return &c.list->storage.emplace_back(); }

inline bool isDigit(char16_t ch) { return ch >= u'0' && ch <= u'9'; }

bool readArray(Cursor& c, JsonValue* first);
bool readObject(Cursor& c, JsonValue* first);

bool matchWord(const Cursor& c, std::u16string_view word) {
  // The word must be followed by at least one more character of the text.
  if (c.pos + word.size() >= c.length) return false;
  return std::u16string_view(c.text + c.pos, word.size()) == word;
}

// A number keeps its text as written, for a reader that needs more than
// the converted value (an integer beyond 64 bits, which wraps).
void keepDigits(const Cursor& c, std::size_t start, JsonValue* v) {
  v->text = c.text + start;
  v->length = static_cast<std::uint32_t>(c.pos - start);
}

bool readNumber(Cursor& c, JsonValue* v) {
  std::size_t start = c.pos;
  bool point = c.text[c.pos] == u'.';
  ++c.pos;
  while (c.pos < c.length) {
    char16_t ch = c.text[c.pos];
    if (ch == u'.') {
      if (point) return false;
      point = true;
    } else if (!isDigit(ch)) {
      break;
    }
    ++c.pos;
  }
  if (c.pos >= c.length) return false;
  std::size_t n = c.pos - start;
  if (point) {
    // "5." and ".5" are valid here; from_chars wants a digit on each side,
    // so the number is narrowed (it is ASCII) with the missing zeros added.
    // Reals of any length are read whole: the digit that decides the
    // rounding may come late in a long fraction.
    char shortText[64];
    std::string longText;
    char* fixed = shortText;
    if (n + 2 > sizeof shortText) {
      longText.resize(n + 2);
      fixed = longText.data();
    }
    std::size_t k = 0;
    std::size_t i = start;
    bool negative = c.text[i] == u'-';
    if (negative) fixed[k++] = static_cast<char>(c.text[i++]);
    if (c.text[i] == u'.') fixed[k++] = '0';
    bool anyDigit = false;
    bool wholePartNonZero = false;  // a digit other than 0 before the point
    bool inFraction = false;
    for (; i < c.pos; ++i) {
      char16_t ch = c.text[i];
      fixed[k++] = static_cast<char>(ch);
      if (ch == u'.') {
        inFraction = true;
      } else {
        anyDigit = true;
        if (!inFraction && ch != u'0') wholePartNonZero = true;
      }
    }
    if (!anyDigit) return false;
    if (fixed[k - 1] == '.') fixed[k++] = '0';
    double d = 0;
    auto r = std::from_chars(fixed, fixed + k, d);
    if (r.ptr != fixed + k) return false;
    if (r.ec == std::errc::result_out_of_range) {
      // Beyond the largest double or below half the smallest one: the
      // infinity or the zero it rounds to, as the C library answers.
      d = wholePartNonZero ? std::numeric_limits<double>::infinity() : 0.0;
      if (negative) d = -d;
    } else if (r.ec != std::errc()) {
      return false;
    }
    v->type = JSON_REAL;
    v->real = d;
    keepDigits(c, start, v);
    return true;
  }
  // Integer: optional minus, digits. Values beyond 64 bits wrap.
  std::size_t i = 0;
  bool neg = false;
  if (c.text[start] == u'-') {
    neg = true;
    i = 1;
  }
  if (i >= n) return false;  // a lone minus sign
  std::uint64_t u = 0;
  for (std::size_t k = start + i; k < start + n; ++k)
    u = u * 10 + static_cast<std::uint64_t>(c.text[k] - u'0');
  std::int64_t value = static_cast<std::int64_t>(neg ? (0 - u) : u);
  v->integer = value;
  v->type = value > 2147483647 ? JSON_LARGE_INTEGER : JSON_INTEGER;
  keepDigits(c, start, v);
  return true;
}

bool readValue(Cursor& c, JsonValue* v) {
  char16_t ch = c.text[c.pos];
  if (ch == u'"') {
    v->type = JSON_STRING;
    ++c.pos;
    v->text = c.text + c.pos;
    const char16_t* p = c.text + c.pos;
    const char16_t* end = c.text + c.length;
    // A backslash protects the character after it, whatever it is.
    for (;;) {
      p = scan::findEither(p, end, u'"', u'\\');
      if (p >= end || *p == u'"') break;
      // For the raw text a\"b the scan stops at the backslash, steps over the quote it protects
      // and goes on at b. With nothing beyond the pair, p lands on end and the parse fails.
      p = end - p > 2 ? p + 2 : end;
    }
    if (p >= end) return false;
    v->length = static_cast<std::uint32_t>(p - v->text);
    c.pos = static_cast<std::size_t>(p - c.text) + 1;
    return c.pos < c.length;  // a closing quote may not end the text
  }
  if (isDigit(ch) || ch == u'-' || ch == u'.') return readNumber(c, v);
  if (ch == u'[' || ch == u'{') {
    // depth counts the arrays and objects open inside the outermost array, which jsonParseArgs
    // reads without counting it.
    if (c.depth >= JSON_MAX_DEPTH) return false;
    v->type = ch == u'[' ? JSON_ARRAY : JSON_OBJECT;
    // The child is made before the contents are read, so an empty array or object has one child of
    // type JSON_EMPTY, not a null pointer.
    v->child = newElement(c);
    ++c.depth;
    bool ok = ch == u'[' ? readArray(c, v->child) : readObject(c, v->child);
    --c.depth;
    return ok;
  }
  if (matchWord(c, u"true")) {
    v->type = JSON_BOOLEAN;
    v->integer = 1;
    c.pos += 4;
    return true;
  }
  if (matchWord(c, u"false")) {
    v->type = JSON_BOOLEAN;
    v->integer = 0;
    c.pos += 5;
    return true;
  }
  if (matchWord(c, u"null")) {
    v->type = JSON_NULL;
    v->text = c.text + c.pos;
    v->length = 4;
    c.pos += 4;
    return true;
  }
  return false;
}

bool readArray(Cursor& c, JsonValue* first) {
  if (c.pos >= c.length || c.text[c.pos] != u'[') return false;
  ++c.pos;
  if (c.pos < c.length && c.text[c.pos] == u']') {
    ++c.pos;
    first->type = JSON_EMPTY;
    return true;
  }
  JsonValue* current = first;
  // When the text runs out inside a nested array, the enclosing reader still fails because it
  // finds no character after the value, so only the outermost array can end this way.
  while (c.pos < c.length) {
    if (!readValue(c, current)) return false;
    if (c.pos >= c.length) return false;
    char16_t ch = c.text[c.pos];
    if (ch == u']') {
      ++c.pos;
      return true;
    }
    if (ch != u',') return false;
    ++c.pos;
    JsonValue* next = newElement(c);
    current->next = next;
    current = next;
  }
  // Text ended right after "[" or ",": the last element stays unfilled
  // and fails any type check that reaches it.
  return true;
}

bool readObject(Cursor& c, JsonValue* first) {
  ++c.pos;
  if (c.pos < c.length && c.text[c.pos] == u'}') {
    ++c.pos;
    first->type = JSON_EMPTY;
    return true;
  }
  JsonValue* current = first;
  while (c.pos < c.length) {
    if (c.text[c.pos] != u'"') return false;
    ++c.pos;
    std::size_t nameStart = c.pos;
    while (c.pos < c.length && c.text[c.pos] != u'"') ++c.pos;
    if (c.pos >= c.length) return false;
    current->memberName = c.text + nameStart;
    current->memberNameLength = static_cast<std::uint32_t>(c.pos - nameStart);
    ++c.pos;
    if (c.pos >= c.length || c.text[c.pos] != u':') return false;
    ++c.pos;
    if (c.pos >= c.length) return false;
    if (!readValue(c, current)) return false;
    if (c.pos >= c.length) return false;
    char16_t ch = c.text[c.pos];
    if (ch == u'}') {
      ++c.pos;
      return true;
    }
    if (ch != u',') return false;
    ++c.pos;
    JsonValue* next = newElement(c);
    current->next = next;
    current = next;
  }
  return false;
}

}  // namespace

bool jsonParseArgs(std::u16string_view text, JsonList& list,
                   std::initializer_list<std::uint32_t> types) {
  jsonFree(list);
  auto z = text.find(u'\0');
  if (z != std::u16string_view::npos) text = text.substr(0, z);
  list.head = &list.storage.emplace_back();
  Cursor c{text.data(), text.size(), 0, &list, 0};
  if (!readArray(c, list.head)) return false;
  if (c.pos != c.length) return false;
  const JsonValue* e = list.head;
  // Walks the list and the types together. Each entry is a mask, so several kinds can be or-ed;
  // too few elements fail, and elements past JSON_END are accepted unchecked. JSON_LARGE_INTEGER
  // also takes a JSON_INTEGER, since a small value arrives as that type.
  for (std::uint32_t want : types) {
    if (want == JSON_END) return true;
    if (!e) return false;
    bool ok = (e->type & want) != 0 || ((want & JSON_LARGE_INTEGER) && e->type == JSON_INTEGER);
    if (!ok) return false;
    e = e->next;
  }
  return true;  // a list without JSON_END checks what it names
}

void jsonFree(JsonList& list) {
  // Every JsonValue pointer taken from the list dangles after this.
  list.head = nullptr;
  list.storage.clear();
}

std::u16string jsonUnescape(const JsonValue& element) {
  if (element.type == JSON_NULL) return u"null";
  if (element.type != JSON_STRING) return {};
  std::u16string out;
  // Each escape yields fewer characters than it takes, so the raw length is enough.
  out.reserve(element.length);
  const char16_t* p = element.text;
  const char16_t* end = p + element.length;
  while (p < end) {
    const char16_t* run = p;
    p = scan::findEither(p, end, u'\\', u'\\');
    if (p != run) out.append(run, static_cast<std::size_t>(p - run));
    if (p == end) break;
    ++p;                  // the backslash
    if (p == end) break;  // a trailing backslash is dropped
    char16_t ch = *p++;
    switch (ch) {
      case u'b': out.push_back(0x08); break;
      case u'f': out.push_back(0x0C); break;
      case u'n': out.push_back(0x0A); break;
      case u'r': out.push_back(0x0D); break;
      case u't': out.push_back(0x09); break;
      case u'u':
        if (end - p >= 4) {
          unsigned v = 0;
          for (int i = 0; i < 4; ++i) {
            int h = ascii::hexValue(p[i]);
            v = v * 16 + static_cast<unsigned>(h < 0 ? 0 : h);
          }
          // Not all hexadecimal: the six characters still go, as 0.
          for (int i = 0; i < 4; ++i)
            if (ascii::hexValue(p[i]) < 0) v = 0;
          out.push_back(static_cast<char16_t>(v));
          p += 4;
        } else {
          out.push_back(u'u');
        }
        break;
      default: out.push_back(ch); break;
    }
  }
  return out;
}

// A member with the right name but another type is passed over, so a later boolean of the same
// name can still match.
const JsonValue* jsonFindBoolean(const JsonValue* members, std::u16string_view name) {
  for (const JsonValue* m = members; m; m = m->next) {
    if (m->type == JSON_BOOLEAN && m->memberName &&
        std::u16string_view(m->memberName, m->memberNameLength) == name)
      return m;
  }
  return nullptr;
}

const JsonValue* jsonAt(const JsonValue* first, std::size_t index) {
  while (first && index--) first = first->next;
  return first;
}

}  // namespace tav
