#include "platform/yang/internal/jsonTokenizer.h"

#include <charconv>

#include "platform/base/utf8.h"

namespace yang {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

base::Error JsonTokenizer::stringTail(std::string_view& out, char* start, char* at) {
  for (;;) {
    const unsigned char c = static_cast<unsigned char>(*at);
    if (c == '"') {
      out = {start, static_cast<size_t>(at - start)};
      p_ = at + 1;
      return {};
    }
    p_ = at;
    if (c == '\\') {
      ++unescaped_;
      return unescape(p_, out, start);
    }
    if (c < 0x20) return syntax(p_ == end_ ? "a string does not end" : "a control character in a string");
    if (auto error = utf8()) return error;
    at = JsonSpecial(p_);
  }
}

// One UTF-8 sequence at p_, which holds a byte above ASCII. The text ends in
// zeroed padding, and a NUL is no continuation byte, so the sequence is read
// as if the text went on.
base::Error JsonTokenizer::utf8() {
  const base::Rune rune = base::DecodeRune({p_, 4});
  if (!rune.valid) return syntax("the text is not valid UTF-8");
  p_ += rune.length;
  return {};
}

// The rest of a string from its first backslash at out, each escape written
// over in place.
base::Error JsonTokenizer::unescape(char* out, std::string_view& text, const char* start) {
  auto hex4 = [&](const char* at, uint32_t& value) {
    value = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = at[i];
      uint32_t digit = 0;
      if (c >= '0' && c <= '9') digit = c - '0';
      else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      else return false;
      value = value << 4 | digit;
    }
    return true;
  };
  for (;;) {
    const unsigned char c = static_cast<unsigned char>(*p_);
    if (c == '"') {
      text = {start, static_cast<size_t>(out - start)};
      ++p_;
      return {};
    }
    if (c < 0x20) return syntax(p_ == end_ ? "a string does not end" : "a control character in a string");
    if (c >= 0x80) {
      const char* from = p_;
      if (auto error = utf8()) return error;
      while (from < p_) *out++ = *from++;
      continue;
    }
    if (c != '\\') {
      // A run of plain bytes moves down in one go, to the next special byte.
      char* const plainEnd = JsonSpecial(p_);
      const size_t run = static_cast<size_t>(plainEnd - p_);
      std::memmove(out, p_, run);
      out += run;
      p_ = plainEnd;
      continue;
    }
    static constexpr std::string_view kSimple = "\"\\/bfnrt";
    static constexpr std::string_view kMeaning = "\"\\/\b\f\n\r\t";
    const char kind = p_[1];
    if (const size_t at = kSimple.find(kind); kind != '\0' && at != std::string_view::npos) {
      *out++ = kMeaning[at];
      p_ += 2;
      continue;
    }
    uint32_t code = 0;
    if (kind != 'u' || !hex4(p_ + 2, code)) return syntax("a bad escape in a string");
    p_ += 6;
    if (code >= 0xDC00 && code <= 0xDFFF) return syntax("a lone surrogate in a string");
    if (code >= 0xD800 && code <= 0xDBFF) {
      uint32_t low = 0;
      if (p_[0] != '\\' || p_[1] != 'u' || !hex4(p_ + 2, low) || low < 0xDC00 || low > 0xDFFF) {
        return syntax("a lone surrogate in a string");
      }
      p_ += 6;
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    if (code < 0x80) {
      *out++ = static_cast<char>(code);
    } else if (code < 0x800) {
      *out++ = static_cast<char>(0xC0 | code >> 6);
      *out++ = static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      *out++ = static_cast<char>(0xE0 | code >> 12);
      *out++ = static_cast<char>(0x80 | (code >> 6 & 0x3F));
      *out++ = static_cast<char>(0x80 | (code & 0x3F));
    } else {
      *out++ = static_cast<char>(0xF0 | code >> 18);
      *out++ = static_cast<char>(0x80 | (code >> 12 & 0x3F));
      *out++ = static_cast<char>(0x80 | (code >> 6 & 0x3F));
      *out++ = static_cast<char>(0x80 | (code & 0x3F));
    }
  }
}

// A number: integers that fit 64 bits unsigned (and -0) read as unsigned, other
// integers down to -2^63 and finite doubles as other; anything else fails, as
// it does for the DOM reader.
base::Error JsonTokenizer::number(ScannedNumber& out) {
  const char* const start = p_;
  const bool negative = *p_ == '-';
  if (negative) ++p_;
  if (!isDigit(*p_)) return syntax("a bad number");
  const char* const digits = p_;
  uint64_t magnitude = 0;  // modulo 2^64; overflow is decided from the digits
  if (*p_ == '0') {
    ++p_;
  } else {
    while (isDigit(*p_)) {
      magnitude = magnitude * 10 + static_cast<uint64_t>(*p_ - '0');
      ++p_;
    }
  }
  const size_t integerDigits = static_cast<size_t>(p_ - digits);
  static constexpr std::string_view kLargest = "18446744073709551615";  // 2^64 - 1
  const bool overflow = integerDigits > kLargest.size() ||
                        (integerDigits == kLargest.size() && std::memcmp(digits, kLargest.data(), kLargest.size()) > 0);
  size_t leadingZeros = 0;  // of the fraction, when the integer part is 0
  bool fraction = false;
  bool exponent = false;
  int64_t exponentValue = 0;
  if (*p_ == '.') {
    fraction = true;
    ++p_;
    if (!isDigit(*p_)) return syntax("a bad number");
    const char* const fractionStart = p_;
    while (*p_ == '0') ++p_;
    leadingZeros = static_cast<size_t>(p_ - fractionStart);
    while (isDigit(*p_)) ++p_;
  }
  if (*p_ == 'e' || *p_ == 'E') {
    exponent = true;
    ++p_;
    const bool down = *p_ == '-';
    if (*p_ == '+' || *p_ == '-') ++p_;
    if (!isDigit(*p_)) return syntax("a bad number");
    while (isDigit(*p_)) {
      if (exponentValue < 1'000'000'000) exponentValue = exponentValue * 10 + (*p_ - '0');
      ++p_;
    }
    if (down) exponentValue = -exponentValue;
  }
  if (!fraction && !exponent) {
    if (overflow || (negative && magnitude > (uint64_t{1} << 63))) return syntax("a number out of range");
    out.kind = !negative || magnitude == 0 ? ScannedNumber::kUnsigned : ScannedNumber::kOther;
    out.value = out.kind == ScannedNumber::kUnsigned ? magnitude : 0;
    return {};
  }
  double value = 0;
  const auto [end, code] = std::from_chars(start, p_, value);
  if (end != p_) return syntax("a bad number");
  // Out of range is an error only when too large; too small reads as zero.
  const bool zeroInteger = integerDigits == 1 && *digits == '0';
  const int64_t magnitudeOrder = exponentValue + (zeroInteger ? -static_cast<int64_t>(leadingZeros)
                                                              : static_cast<int64_t>(integerDigits));
  if (code == std::errc::result_out_of_range && magnitudeOrder > 0) return syntax("a number out of range");
  out.kind = ScannedNumber::kOther;
  return {};
}

base::Error JsonTokenizer::skipValue() {
  switch (*p_) {
    case '{':
      return object([&](std::string_view) { return skipValue(); });
    case '[':
      return array([&] { return skipValue(); });
    case '"': {
      std::string_view ignored;
      return string(ignored);
    }
    case 't':
      return literal("true");
    case 'f':
      return literal("false");
    case 'n':
      return literal("null");
    default: {
      ScannedNumber ignored;
      return number(ignored);
    }
  }
}

}  // namespace yang
