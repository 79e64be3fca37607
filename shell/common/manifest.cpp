/*
 * Turns manifest text into a checked Manifest in two passes. Reader, a recursive-descent JSON
 * parser, builds a tree of Value nodes that remember their lines; parseManifest then walks the
 * root's members and has Checker test the values and store them in the result. The first fault
 * ends the work and leaves its line and message in ManifestResult. Because ok is set as the last
 * step, a failed result may already hold some fields. Members left out are no fault: "{}" is
 * accepted and keeps the defaults.
 */
#include "shell/common/manifest.h"

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/app_identity.h"

namespace tav::shell {

namespace {

// Deep enough for any manifest; bounds the reader's recursion.
constexpr int MAX_DEPTH = 16;
// Larger windows than this are a typing mistake rather than a wish.
constexpr long long MAX_SIDE = 16384;

// One parsed JSON node; kind tells which of the other fields mean anything. For an object, names,
// nameLines and items run in parallel: index i belongs to the same member in all three.
struct Value {
  enum Kind { OBJECT, ARRAY, STRING, NUMBER, BOOLEAN, NUL } kind = NUL;
  int line = 0;
  std::string text;  // STRING: decoded; NUMBER: as written
  bool integer = false;
  long long number = 0;            // NUMBER when integer (saturated)
  std::vector<std::string> names;  // OBJECT: member names, in order
  std::vector<int> nameLines;      // OBJECT: the line of each name
  std::vector<Value> items;        // OBJECT: member values; ARRAY: elements
};

// A cursor over the text. On success a parsing method leaves pos just past what it read; on
// failure error is set and the false result has to be passed straight up, since pos may then stand
// in the middle of a token.
struct Reader {
  std::string_view s;
  std::size_t pos = 0;
  int line = 1;
  int errorLine = 0;
  std::string error;

  // Keeps the first message, the one nearest the cause. An "at" of 0 stands for the current line.
  // The result is false so that callers can write "return fail(...)".
  bool fail(std::string what, int at = 0) {
    if (error.empty()) {
      errorLine = at ? at : line;
      error = std::move(what);
    }
    return false;
  }

  // The one place that advances line: strings refuse raw line breaks, so newlines are accepted
  // only between tokens. "\r\n" counts once, because '\r' is plain space here.
  void skipSpace() {
    while (pos < s.size()) {
      char c = s[pos];
      if (c == '\n') {
        ++line;
      } else if (c != ' ' && c != '\t' && c != '\r') {
        return;
      }
      ++pos;
    }
  }

  // Bytes outside printable ASCII are given by number, so a message does not carry half of a UTF-8
  // character: 0xc3 reads "a byte 195".
  static std::string describe(char c) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f)
      return "a byte " + std::to_string(static_cast<unsigned char>(c));
    return std::string("'") + c + "'";
  }

  // Compares just the word's own length. "nullx" passes here, and the x is then refused by the
  // caller, which expects a comma, a closing bracket or the end of the text.
  bool literal(std::string_view word, Value& v, Value::Kind kind) {
    if (s.substr(pos, word.size()) != word) return fail("unknown word (expected a value)");
    pos += word.size();
    v.kind = kind;
    v.number = word == "true";
    return true;
  }

  // The lead byte's high bits give the length and the following bytes carry six bits each: 0x20ac
  // becomes e2 82 ac.
  static void appendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xc0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xe0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
      out += static_cast<char>(0x80 | (cp & 0x3f));
    } else {
      out += static_cast<char>(0xf0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
      out += static_cast<char>(0x80 | (cp & 0x3f));
    }
  }

  // Expects pos just past the 'u' and reads exactly four digits, so any further hex digit is
  // ordinary text of the string.
  bool hex4(std::uint32_t& cp) {
    if (pos + 4 > s.size()) return fail("unfinished \\u escape");
    cp = 0;
    for (int i = 0; i < 4; ++i) {
      char c = s[pos++];
      int d = c >= '0' && c <= '9'   ? c - '0'
              : c >= 'a' && c <= 'f' ? c - 'a' + 10
              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                     : -1;
      if (d < 0) return fail("bad \\u escape");
      cp = cp * 16 + static_cast<std::uint32_t>(d);
    }
    return true;
  }

  // One UTF-8 sequence starting at pos (its first byte is not ASCII).
  bool utf8Sequence(std::string& out) {
    auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char c = b(pos);
    // n counts the continuation bytes. Leads 0xc0 and 0xc1 could start nothing but overlong forms,
    // and leads above 0xf4 lie past the last code point, so both are refused here.
    int n = c >= 0xc2 && c <= 0xdf   ? 1
            : c >= 0xe0 && c <= 0xef ? 2
            : c >= 0xf0 && c <= 0xf4 ? 3
                                     : -1;
    if (n < 0 || pos + static_cast<std::size_t>(n) >= s.size())
      return fail("text that is not UTF-8");
    // The mask keeps the lead's payload: five bits for n = 1, four for n = 2, three for n = 3.
    std::uint32_t cp = c & (0x3f >> n);
    for (int i = 1; i <= n; ++i) {
      unsigned char t = b(pos + static_cast<std::size_t>(i));
      if ((t & 0xc0) != 0x80) return fail("text that is not UTF-8");
      cp = (cp << 6) | (t & 0x3f);
    }
    // Refuses forms longer than needed (e0 80 80 would decode to 0), encoded surrogates and values
    // past 0x10ffff. Two-byte forms need no test, because a lead of at least 0xc2 already gives
    // 0x80 or more.
    if ((n == 2 && (cp < 0x800 || (cp >= 0xd800 && cp <= 0xdfff))) ||
        (n == 3 && (cp < 0x10000 || cp > 0x10ffff)))
      return fail("text that is not UTF-8");
    out.append(s.substr(pos, static_cast<std::size_t>(n) + 1));
    pos += static_cast<std::size_t>(n) + 1;
    return true;
  }

  // Expects pos on the opening quote and appends the decoded text to out, which the callers pass
  // in empty.
  bool string(std::string& out) {
    ++pos;  // the opening quote
    while (true) {
      if (pos >= s.size()) return fail("unterminated string");
      char c = s[pos];
      if (c == '"') {
        ++pos;
        return true;
      }
      // A raw line break is reported as a missing quote. As line has not moved on yet, the fault
      // names the line the string is on.
      if (static_cast<unsigned char>(c) < 0x20)
        return fail(c == '\n' ? "unterminated string" : "control character in a string");
      if (static_cast<unsigned char>(c) >= 0x80) {
        if (!utf8Sequence(out)) return false;
        continue;
      }
      ++pos;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos >= s.size()) return fail("unterminated string");
      char e = s[pos++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          std::uint32_t cp = 0;
          if (!hex4(cp)) return false;
          // A low surrogate is valid only as the second half of a pair, and the branch below
          // consumes that half itself.
          if (cp >= 0xdc00 && cp <= 0xdfff) return fail("lone surrogate in a \\u escape");
          if (cp >= 0xd800 && cp <= 0xdbff) {
            std::uint32_t low = 0;
            if (s.substr(pos, 2) != "\\u") return fail("lone surrogate in a \\u escape");
            pos += 2;
            if (!hex4(low)) return false;
            if (low < 0xdc00 || low > 0xdfff) return fail("lone surrogate in a \\u escape");
            // Each half carries ten bits: d83d and de00 give 0x10000 + (0x3d << 10) + 0x200 =
            // 0x1f600.
            cp = 0x10000 + ((cp - 0xd800) << 10) + (low - 0xdc00);
          }
          appendUtf8(out, cp);
          break;
        }
        default: return fail("unknown escape \\" + std::string(1, e) + " in a string");
      }
    }
  }

  // Follows the JSON number grammar by hand, since strtoll alone would take leading zeros or stop
  // early without complaint. A fraction or exponent clears integer even when the value is whole,
  // so "1.0" and "1e3" are not accepted as window sizes.
  bool numberValue(Value& v) {
    std::size_t start = pos;
    auto digits = [&] {
      std::size_t from = pos;
      while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') ++pos;
      return pos > from;
    };
    if (pos < s.size() && s[pos] == '-') ++pos;
    std::size_t intStart = pos;
    if (!digits()) return fail("bad number");
    // A zero by itself is allowed, so "0" and "-0" pass while "012" does not.
    if (s[intStart] == '0' && pos - intStart > 1) return fail("bad number (leading zero)");
    bool integer = true;
    if (pos < s.size() && s[pos] == '.') {
      ++pos;
      integer = false;
      if (!digits()) return fail("bad number");
    }
    if (pos < s.size() && (s[pos] == 'e' || s[pos] == 'E')) {
      ++pos;
      integer = false;
      if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) ++pos;
      if (!digits()) return fail("bad number");
    }
    v.kind = Value::NUMBER;
    v.text = std::string(s.substr(start, pos - start));
    v.integer = integer;
    if (integer) {
      // Saturated: only the range checks read it.
      v.number = std::strtoll(v.text.c_str(), nullptr, 10);
    }
    return true;
  }

  // The root has depth 0 and containers pass depth + 1 down, so a value at depth 17 is refused
  // before it can recurse. The line is recorded after skipSpace, so it is where the value starts
  // and not where the token before it ended.
  bool value(Value& v, int depth) {
    skipSpace();
    if (pos >= s.size()) return fail("unexpected end of the file (expected a value)");
    if (depth > MAX_DEPTH) return fail("values nested too deeply");
    v.line = line;
    char c = s[pos];
    switch (c) {
      case '{': return object(v, depth);
      case '[': return array(v, depth);
      case '"': v.kind = Value::STRING; return string(v.text);
      case 't': return literal("true", v, Value::BOOLEAN);
      case 'f': return literal("false", v, Value::BOOLEAN);
      case 'n': return literal("null", v, Value::NUL);
      default:
        if (c == '-' || (c >= '0' && c <= '9')) return numberValue(v);
        return fail("unexpected " + describe(c) + " (expected a value)");
    }
  }

  bool object(Value& v, int depth) {
    v.kind = Value::OBJECT;
    ++pos;
    skipSpace();
    if (pos < s.size() && s[pos] == '}') {
      ++pos;
      return true;
    }
    while (true) {
      skipSpace();
      if (pos >= s.size()) return fail("unexpected end of the file (expected a member name)");
      if (s[pos] != '"')
        return fail("unexpected " + describe(s[pos]) + " (expected a member name in quotes)");
      // Kept because reading the member's value may move line on, while an unknown name must be
      // reported where it stands.
      int nameLine = line;
      std::string name;
      if (!string(name)) return false;
      for (const std::string& seen : v.names)
        if (seen == name) return fail("member \"" + name + "\" given twice", nameLine);
      skipSpace();
      if (pos >= s.size() || s[pos] != ':') return fail("expected ':' after \"" + name + "\"");
      ++pos;
      Value member;
      if (!value(member, depth + 1)) return false;
      v.names.push_back(std::move(name));
      v.nameLines.push_back(nameLine);
      v.items.push_back(std::move(member));
      skipSpace();
      if (pos >= s.size()) return fail("unexpected end of the file (expected ',' or '}')");
      if (s[pos] == '}') {
        ++pos;
        return true;
      }
      if (s[pos] != ',') return fail("unexpected " + describe(s[pos]) + " (expected ',' or '}')");
      ++pos;
      skipSpace();
      // Without this test the loop would go round and complain about a missing member name; here
      // the message points at the comma itself.
      if (pos < s.size() && s[pos] == '}') return fail("comma before '}'");
    }
  }

  bool array(Value& v, int depth) {
    v.kind = Value::ARRAY;
    ++pos;
    skipSpace();
    if (pos < s.size() && s[pos] == ']') {
      ++pos;
      return true;
    }
    while (true) {
      // A fresh Value for each element: string() appends to text, and nested containers append to
      // items, so a reused one would mix elements.
      Value item;
      if (!value(item, depth + 1)) return false;
      v.items.push_back(std::move(item));
      skipSpace();
      if (pos >= s.size()) return fail("unexpected end of the file (expected ',' or ']')");
      if (s[pos] == ']') {
        ++pos;
        return true;
      }
      if (s[pos] != ',') return fail("unexpected " + describe(s[pos]) + " (expected ',' or ']')");
      ++pos;
      skipSpace();
      if (pos < s.size() && s[pos] == ']') return fail("comma before ']'");
    }
  }
};

// The phrases are worded to fit both places in expect's message "must be ..., not ...".
const char* kindName(Value::Kind k) {
  switch (k) {
    case Value::OBJECT: return "an object";
    case Value::ARRAY: return "an array";
    case Value::STRING: return "a string";
    case Value::NUMBER: return "a number";
    case Value::BOOLEAN: return "true or false";
    case Value::NUL: return "null";
  }
  return "a value";
}

bool hasControl(const std::string& text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
  return false;
}

// A path inside the application folder, "/"-separated.
bool insideFolder(const std::string& path) {
  // Refusing ':' keeps out drive letters and URL schemes; refusing '\\' leaves '/' as the one
  // separator the loop below has to split on.
  if (path.empty() || path[0] == '/' || path[0] == '\\' || path.find(':') != std::string::npos ||
      path.find('\\') != std::string::npos)
    return false;
  std::size_t start = 0;
  // Compares whole components: "a/../b" is refused, "a..b" passes. After a trailing '/' start
  // equals the size, which compare still accepts as an empty component.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (path.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}

// A '-' is not accepted, so "1.2~rc1" passes and "1.2-3" does not.
bool packageVersion(const std::string& v) {
  if (v.empty() || v[0] < '0' || v[0] > '9') return false;
  for (char c : v)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' ||
          c == '+' || c == '~'))
      return false;
  return true;
}

using TextCheck = bool (*)(const std::string&);
// Ties a member's name to the field it fills through a pointer to member, so that one function,
// Checker::text, serves every row. A row with a check also needs a text in needs, which goes into
// the message.
struct TextMember {
  const char* name;
  std::string Manifest::*field;
  TextCheck check;    // null: any one line of text
  const char* needs;  // what check wants, for the message
};

bool appId(const std::string& t) { return platform::isValidAppId(t); }
// Tests the shape alone: something before the '<', at least one character between the brackets, an
// '@' after the '<' and '>' as the last character.
bool maintainer(const std::string& t) {
  std::size_t lt = t.find('<');
  return lt != std::string::npos && lt > 0 && t.size() > lt + 2 && t.back() == '>' &&
         t.find('@', lt) != std::string::npos;
}
bool webAddress(const std::string& t) {
  return (t.rfind("https://", 0) == 0 || t.rfind("http://", 0) == 0) && t.size() > 8 &&
         t.find(' ') == std::string::npos;
}

// A new text member needs a row here, a field in Manifest and its name in parseManifest's list of
// known members.
const TextMember TEXT_MEMBERS[] = {
    {"id", &Manifest::id, appId,
     "2 to 64 lowercase letters, digits, '.' and '-', starting and ending with a letter or digit"},
    {"title", &Manifest::title, nullptr, nullptr},
    {"version", &Manifest::version, packageVersion,
     "a package version: a digit first, then letters, digits, '.', '+' and '~'"},
    {"description", &Manifest::description, nullptr, nullptr},
    {"icon", &Manifest::icon, insideFolder, "a relative path inside the application folder"},
    {"script", &Manifest::script, insideFolder, "a relative path inside the application folder"},
    {"copyright", &Manifest::copyright, nullptr, nullptr},
    {"maintainer", &Manifest::maintainer, maintainer, "\"Name <address>\""},
    {"homepage", &Manifest::homepage, webAddress, "an http:// or https:// address"},
};

struct SizeMember {
  const char* name;
  int WindowSizes::*field;
};
// The order matters: a row's index is also its index in the given flags, and parseManifest reads 2
// as minWidth and 3 as minHeight.
const SizeMember SIZE_MEMBERS[] = {{"width", &WindowSizes::width},
                                   {"height", &WindowSizes::height},
                                   {"minWidth", &WindowSizes::minWidth},
                                   {"minHeight", &WindowSizes::minHeight}};

// Writes through a reference into the result that parseManifest returns. Unlike Reader::fail, fail
// here overwrites, so a caller has to stop at the first false.
struct Checker {
  ManifestResult& r;
  bool fail(int line, std::string what) {
    r.line = line;
    r.error = std::move(what);
    return false;
  }
  bool expect(const Value& v, Value::Kind kind, const std::string& name) {
    if (v.kind == kind) return true;
    return fail(v.line, "\"" + name + "\" must be " + kindName(kind) + ", not " + kindName(v.kind));
  }

  // The order of the tests lets a row's check function rely on text that is non-empty and free of
  // control characters.
  bool text(const TextMember& m, const Value& v) {
    if (!expect(v, Value::STRING, m.name)) return false;
    if (v.text.empty()) return fail(v.line, std::string("\"") + m.name + "\" is empty");
    if (hasControl(v.text))
      return fail(v.line, std::string("\"") + m.name + "\" holds a control character");
    if (m.check && !m.check(v.text))
      return fail(v.line, std::string("\"") + m.name + "\" must be " + m.needs + " (it is \"" +
                              v.text + "\")");
    r.manifest.*m.field = v.text;
    return true;
  }

  // Sizes not mentioned keep their defaults, and given records which ones were written.
  // parseManifest needs that to tell a default minimum, which it may lower, from one that was
  // asked for.
  bool window(const Value& v, bool (&given)[4]) {
    if (!expect(v, Value::OBJECT, "window")) return false;
    for (std::size_t i = 0; i < v.names.size(); ++i) {
      const SizeMember* m = nullptr;
      std::size_t index = 0;
      for (std::size_t k = 0; k < std::size(SIZE_MEMBERS); ++k)
        if (v.names[i] == SIZE_MEMBERS[k].name) {
          m = &SIZE_MEMBERS[k];
          index = k;
        }
      std::string name = "window." + v.names[i];
      if (!m)
        return fail(v.nameLines[i],
                    "unknown member \"" + name + "\" (known: width, height, minWidth, minHeight)");
      const Value& n = v.items[i];
      if (!expect(n, Value::NUMBER, name)) return false;
      // integer is tested first because number is not filled in for other forms. A huge number was
      // saturated by strtoll, so it fails the upper bound instead of wrapping, and what passes
      // fits an int.
      if (!n.integer || n.number < 1 || n.number > MAX_SIDE)
        return fail(n.line, "\"" + name + "\" must be a whole number of pixels from 1 to " +
                                std::to_string(MAX_SIDE) + " (it is " + n.text + ")");
      r.manifest.window.*m->field = static_cast<int>(n.number);
      given[index] = true;
    }
    return true;
  }

  // Patterns are stored in their order and not interpreted here. An empty array is accepted, an
  // empty pattern is not.
  bool exclude(const Value& v) {
    if (!expect(v, Value::ARRAY, "exclude")) return false;
    for (const Value& item : v.items) {
      if (item.kind != Value::STRING || item.text.empty() || hasControl(item.text))
        return fail(item.line, "\"exclude\" must hold patterns as non-empty strings");
      r.manifest.exclude.push_back(item.text);
    }
    return true;
  }
};

}  // namespace

ManifestResult parseManifest(std::string_view text) {
  ManifestResult r;
  Reader reader;
  reader.s = text;
  // A byte order mark is what some editors write first.
  if (text.substr(0, 3) == "\xef\xbb\xbf") reader.pos = 3;
  Value root;
  if (reader.value(root, 0)) {
    reader.skipSpace();
    if (reader.pos < text.size())
      reader.fail("more text after the manifest's object: " + Reader::describe(text[reader.pos]));
  }
  // Syntax is settled for the whole text first, so a missing bracket at the end is reported ahead
  // of an unknown member at the top.
  if (!reader.error.empty()) {
    r.line = reader.errorLine;
    r.error = reader.error;
    return r;
  }
  Checker check{r};
  if (root.kind != Value::OBJECT) {
    check.fail(root.line,
               std::string("the manifest must be an object, not ") + kindName(root.kind));
    return r;
  }
  // Same order as SIZE_MEMBERS: width, height, minWidth, minHeight.
  bool given[4] = {};
  int windowLine = 0;
  for (std::size_t i = 0; i < root.names.size(); ++i) {
    const std::string& name = root.names[i];
    const Value& v = root.items[i];
    bool known = false;
    for (const TextMember& m : TEXT_MEMBERS)
      if (name == m.name) {
        known = true;
        if (!check.text(m, v)) return r;
      }
    if (name == "window") {
      known = true;
      windowLine = v.line;
      if (!check.window(v, given)) return r;
    } else if (name == "exclude") {
      known = true;
      if (!check.exclude(v)) return r;
    }
    // Refused rather than skipped, so a misspelt name does not silently leave a default in place.
    if (!known) {
      check.fail(root.nameLines[i],
                 "unknown member \"" + name +
                     "\" (known: id, title, version, description, icon, window, copyright, "
                     "maintainer, homepage, script, exclude)");
      return r;
    }
  }
  // A window smaller than the usual minimum lowers the minimum with it;
  // a minimum given above the size is a contradiction.
  WindowSizes& m = r.manifest.window;
  // With a width of 400 and no minWidth, the default minimum of 500 becomes 400. A minimum that
  // was written is left alone, for the test below to judge.
  if (!given[2] && m.minWidth > m.width) m.minWidth = m.width;
  if (!given[3] && m.minHeight > m.height) m.minHeight = m.height;
  // Reached with a written minimum only, so windowLine is set by then. A minWidth of 1100 without
  // a width fails too, against the default 1024.
  if (m.minWidth > m.width || m.minHeight > m.height) {
    check.fail(windowLine, "\"window\": the minimum size " + std::to_string(m.minWidth) + "x" +
                               std::to_string(m.minHeight) + " is larger than the size " +
                               std::to_string(m.width) + "x" + std::to_string(m.height));
    return r;
  }
  r.ok = true;
  return r;
}

// Meaningful for a failed result; with ok set, the line is 0 and the message empty.
std::string manifestFault(std::string_view file, const ManifestResult& result) {
  return std::string(file) + ":" + std::to_string(result.line) + ": " + result.error;
}

}  // namespace tav::shell
