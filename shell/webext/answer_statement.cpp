#include "shell/webext/answer_statement.h"

#include <array>
#include <cstdint>

namespace tav::wire {

namespace {

constexpr std::string_view HEAD = "window.tavrine.callback";
constexpr std::string_view SUCCESS_CALL = "Success(";
constexpr std::string_view ERROR_CALL = "Error(";
constexpr std::string_view STATUS = ",{status:tavrine.callbackStatus.";
constexpr std::string_view KEEP = ",keepCallback:";
constexpr std::string_view MESSAGE = ",message:";
constexpr std::string_view TAIL = "});";

// Deeper messages are left to the engine, which has its own limits.
constexpr int MAX_DEPTH = 512;

// Bytes that a text literal's body holds as they are, in JSON too.
constexpr std::array<bool, 256> PLAIN = [] {
  std::array<bool, 256> t{};
  for (int c = 0x20; c < 0x80; ++c) t[c] = true;
  t['\\'] = t['\''] = t['"'] = false;
  return t;
}();

bool isIdentifierStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
}
bool isIdentifierPart(char c) { return isIdentifierStart(c) || (c >= '0' && c <= '9'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

constexpr char HEX_DIGITS[] = "0123456789abcdef";

void appendEscape(std::string& out, unsigned unit) {
  out += "\\u";
  out.push_back(HEX_DIGITS[(unit >> 12) & 0xF]);
  out.push_back(HEX_DIGITS[(unit >> 8) & 0xF]);
  out.push_back(HEX_DIGITS[(unit >> 4) & 0xF]);
  out.push_back(HEX_DIGITS[unit & 0xF]);
}

// Reads a message and writes its JSON form. Most of a message is already
// in that form (rows: double-quoted keys and texts, numbers, null), so
// the output takes the input in long runs: `copied_` is where the input
// stops being written out, and only what JSON spells otherwise is written
// piece by piece.
class Reader {
 public:
  Reader(std::string_view in, std::string& out)
      : p_(in.data()), end_(in.data() + in.size()), copied_(p_), out_(out) {}

  bool literal(std::string_view text) {
    if (static_cast<std::size_t>(end_ - p_) < text.size() ||
        std::string_view(p_, text.size()) != text)
      return false;
    p_ += text.size();
    return true;
  }
  bool atEnd() const { return p_ == end_; }
  // What has been read is not written.
  void skip() { copied_ = p_; }
  // What has been read is written as it is.
  void flush() { emitUpTo(p_); }

  // An ASCII identifier, as it stands.
  bool identifier(std::string& name) {
    if (p_ == end_ || !isIdentifierStart(*p_)) return false;
    const char* start = p_;
    while (p_ < end_ && isIdentifierPart(*p_)) ++p_;
    name.assign(start, p_);
    return true;
  }

  // A text literal in either quote (or in `only`), written as a JSON
  // string.
  bool text(char only = 0) {
    if (p_ == end_ || (only ? *p_ != only : (*p_ != '\'' && *p_ != '"'))) return false;
    char quote = *p_;
    bool single = quote == '\'';
    if (single)
      replace(1, "\"");
    else
      ++p_;
    for (;;) {
      while (p_ < end_ && PLAIN[static_cast<unsigned char>(*p_)]) ++p_;
      if (p_ == end_) return false;
      auto c = static_cast<unsigned char>(*p_);
      if (c == static_cast<unsigned char>(quote)) {
        if (single)
          replace(1, "\"");
        else
          ++p_;
        return true;
      }
      if (c == '"') {  // inside single quotes
        replace(1, "\\\"");
      } else if (c == '\'') {  // inside double quotes
        ++p_;
      } else if (c == '\\') {
        if (!escape()) return false;
      } else if (c < 0x20) {
        // A literal cannot hold a line break.
        if (c == '\n' || c == '\r') return false;
        emitUpTo(p_);
        appendEscape(out_, c);
        copied_ = ++p_;
      } else if (!wide()) {
        return false;
      }
    }
  }

  bool value(int depth) {
    if (p_ == end_ || depth > MAX_DEPTH) return false;
    char c = *p_;
    switch (c) {
      case '{': return object(depth);
      case '[': return array(depth);
      case '\'':
      case '"': return text();
      case 't': return literal("true");
      case 'f': return literal("false");
      case 'n': return literal("null");
      default: return c == '-' || isDigit(c) ? number() : false;
    }
  }

  void space() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
  }

 private:
  void emitUpTo(const char* at) {
    out_.append(copied_, at);
    copied_ = at;
  }
  // The next `n` input bytes are written as `with`.
  void replace(std::size_t n, std::string_view with) {
    emitUpTo(p_);
    out_.append(with);
    p_ += n;
    copied_ = p_;
  }

  bool escape() {
    if (end_ - p_ < 2) return false;
    switch (p_[1]) {
      case '\'': replace(2, "'"); return true;
      case '\\':
      case '"':
      case 'n':
      case 'r':
      case 't':
      case 'b':
      case 'f': p_ += 2; return true;
      case 'u':
        // Only the four-digit form; JSON has no other.
        if (end_ - p_ < 6 || !isHex(p_[2]) || !isHex(p_[3]) || !isHex(p_[4]) || !isHex(p_[5]))
          return false;
        p_ += 6;
        return true;
      default: return false;  // \0, \x, \v, \/, a continued line: left to the engine
    }
  }

  // A UTF-8 sequence at p_. An encoded surrogate, which the host writes for
  // a lone one, becomes its escape; a malformed sequence is not taken.
  bool wide() {
    auto b = [this](std::ptrdiff_t i) { return static_cast<unsigned char>(p_[i]); };
    std::ptrdiff_t left = end_ - p_;
    unsigned c = b(0);
    auto follows = [&](std::ptrdiff_t i) { return i < left && (b(i) & 0xC0) == 0x80; };
    if (c >= 0xC2 && c < 0xE0 && follows(1)) {
      p_ += 2;
      return true;
    }
    if (c >= 0xE0 && c < 0xF0 && follows(1) && follows(2)) {
      unsigned cp = ((c & 0x0F) << 12) | ((b(1) & 0x3Fu) << 6) | (b(2) & 0x3Fu);
      if (cp < 0x800) return false;
      if (cp >= 0xD800 && cp < 0xE000) {
        emitUpTo(p_);
        appendEscape(out_, cp);
        p_ += 3;
        copied_ = p_;
      } else {
        p_ += 3;
      }
      return true;
    }
    if (c >= 0xF0 && c <= 0xF4 && follows(1) && follows(2) && follows(3)) {
      unsigned cp = ((c & 0x07) << 18) | ((b(1) & 0x3Fu) << 12) | ((b(2) & 0x3Fu) << 6) |
                    (b(3) & 0x3Fu);
      if (cp < 0x10000 || cp > 0x10FFFF) return false;
      p_ += 4;
      return true;
    }
    return false;
  }

  // JSON's number grammar, which reads to the same value as the literal;
  // what it does not cover (leading zeros, hexadecimal, a bare point,
  // Infinity, NaN, big integers) is not taken.
  bool number() {
    if (*p_ == '-') ++p_;
    if (p_ == end_ || !isDigit(*p_)) return false;
    if (*p_ == '0')
      ++p_;
    else
      while (p_ < end_ && isDigit(*p_)) ++p_;
    if (p_ < end_ && *p_ == '.') {
      ++p_;
      if (p_ == end_ || !isDigit(*p_)) return false;
      while (p_ < end_ && isDigit(*p_)) ++p_;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (p_ == end_ || !isDigit(*p_)) return false;
      while (p_ < end_ && isDigit(*p_)) ++p_;
    }
    // 1n, 1.5.x, 0x1: something JSON does not read.
    return p_ == end_ || !(isIdentifierPart(*p_) || *p_ == '.');
  }

  // A key as a literal writes it: an identifier or a text, never one that
  // names the prototype (the literal sets it; JSON makes a member).
  bool key() {
    if (p_ == end_) return false;
    const char* start = p_;
    if (*p_ == '\'' || *p_ == '"') {
      if (!text()) return false;
      // An escape other than \u gives a character "__proto__" does not
      // have; a \u one might spell it.
      std::string_view body(start + 1, static_cast<std::size_t>(p_ - start - 2));
      return body != "__proto__" && body.find("\\u") == std::string_view::npos;
    }
    if (!isIdentifierStart(*p_)) return false;  // numbers and the rest
    while (p_ < end_ && isIdentifierPart(*p_)) ++p_;
    if (std::string_view(start, static_cast<std::size_t>(p_ - start)) == "__proto__") return false;
    emitUpTo(start);
    out_.push_back('"');
    emitUpTo(p_);
    out_.push_back('"');
    return true;
  }

  bool object(int depth) {
    ++p_;
    space();
    if (p_ < end_ && *p_ == '}') {
      ++p_;
      return true;
    }
    for (;;) {
      space();
      if (!key()) return false;
      space();
      if (p_ == end_ || *p_ != ':') return false;
      ++p_;
      space();
      if (!value(depth + 1)) return false;
      space();
      if (p_ == end_) return false;
      char c = *p_++;
      if (c == '}') return true;
      if (c != ',') return false;
    }
  }

  bool array(int depth) {
    ++p_;
    space();
    if (p_ < end_ && *p_ == ']') {
      ++p_;
      return true;
    }
    for (;;) {
      space();
      if (!value(depth + 1)) return false;  // a hole or a trailing comma too
      space();
      if (p_ == end_) return false;
      char c = *p_++;
      if (c == ']') return true;
      if (c != ',') return false;
    }
  }

  const char* p_;
  const char* end_;
  const char* copied_;
  std::string& out_;
};

}  // namespace

bool mayBeAnswer(std::string_view statement) { return statement.starts_with(HEAD); }

bool readAnswerStatement(std::string_view statement, ParsedAnswer& answer) {
  if (!statement.ends_with(TAIL)) return false;
  answer.json.clear();
  answer.json.reserve(statement.size() + 16);
  Reader r(statement.substr(0, statement.size() - TAIL.size()), answer.json);
  if (!r.literal(HEAD)) return false;
  if (r.literal(SUCCESS_CALL))
    answer.error = false;
  else if (r.literal(ERROR_CALL))
    answer.error = true;
  else
    return false;
  r.skip();
  answer.json.push_back('[');
  if (!r.text('\'')) return false;
  r.flush();
  if (!r.literal(STATUS) || !r.identifier(answer.statusName) || !r.literal(KEEP)) return false;
  if (r.literal("true"))
    answer.keepCallback = true;
  else if (r.literal("false"))
    answer.keepCallback = false;
  else
    return false;
  if (!r.literal(MESSAGE)) return false;
  answer.json.push_back(',');
  r.space();
  r.skip();
  if (!r.value(0)) return false;
  r.flush();
  r.space();
  answer.json.push_back(']');
  return r.atEnd();
}

}  // namespace tav::wire
