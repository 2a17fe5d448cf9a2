#include "text/codec.h"

#include <algorithm>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>

#include <cerrno>
#endif

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

#ifndef _WIN32
// An iconv conversion that lives as long as the object: each call opens its own, so threads share none.
class IconvConversion {
 public:
  IconvConversion(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
  ~IconvConversion() {
    if (valid()) {
      iconv_close(handle_);
    }
  }
  IconvConversion(const IconvConversion&) = delete;
  IconvConversion& operator=(const IconvConversion&) = delete;
  bool valid() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

  // Converts the bytes at `in` as far as it can; false when it stopped at a sequence it cannot convert.
  // The conversion goes through a buffer with room for `growth` bytes of output an input byte, up to
  // kMostRoom; it is kept for the next call, so a text with many bytes that begin no character (each
  // converted up to, then the rest again) makes it once.
  bool convert(const char*& in, std::size_t& in_left, std::string& out, std::size_t growth) {
    iconv(handle_, nullptr, nullptr, nullptr, nullptr);  // from the initial state, whatever came before
    const std::size_t wanted = std::min(in_left * growth, kMostRoom) + kSlack;
    if (buffer_.size() < wanted) {
      buffer_.resize(wanted);
    }
    while (in_left > 0) {
      char* at = buffer_.data();
      std::size_t room = buffer_.size();
      char* source = const_cast<char*>(in);
      const std::size_t result = iconv(handle_, &source, &in_left, &at, &room);
      in = source;
      out.append(buffer_.data(), static_cast<std::size_t>(at - buffer_.data()));
      if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
        return false;
      }
    }
    return true;
  }

 private:
  static constexpr std::size_t kMostRoom = 1024 * 1024;
  static constexpr std::size_t kSlack = 16;  // room for a character more than the estimate
  std::vector<char> buffer_;
  iconv_t handle_;
};
#endif

}  // namespace

#ifdef _WIN32

namespace {

// One character of CP932 at `at` (one or two bytes) as UTF-16, or nothing when code page 932 has none.
std::wstring wide_of(const char* at, int size) {
  wchar_t wide[2];
  const int count = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, at, size, wide, 2);
  return count > 0 ? std::wstring(wide, static_cast<std::size_t>(count)) : std::wstring();
}

std::string utf8_of(const std::wstring& wide) {
  if (wide.empty()) {
    return {};
  }
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                       nullptr, nullptr);
  std::string text(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size, nullptr,
                      nullptr);
  return text;
}

}  // namespace

std::string cp932_to_utf8(std::string_view cp932) {
  std::string text;
  text.reserve(cp932.size() + cp932.size() / 2);
  for (std::size_t i = 0; i < cp932.size();) {
    const auto byte = static_cast<unsigned char>(cp932[i]);
    if (byte < 0x80) {
      text.push_back(static_cast<char>(byte));
      ++i;
      continue;
    }
    const int size = is_cp932_lead_byte(byte) && i + 1 < cp932.size() ? 2 : 1;
    const std::wstring wide = wide_of(cp932.data() + i, size);
    if (wide.empty()) {
      text += kReplacement;
      ++i;
      continue;
    }
    text += utf8_of(wide);
    i += static_cast<std::size_t>(size);
  }
  return text;
}

struct Cp932Decoder::Conversion {};

Cp932Decoder::Cp932Decoder() = default;
Cp932Decoder::~Cp932Decoder() = default;

std::string Cp932Decoder::decode(std::string_view cp932) { return cp932_to_utf8(cp932); }

Cp932Text utf8_to_cp932(std::string_view utf8) {
  Cp932Text result;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    const std::size_t size = utf8_sequence_length(byte);
    if (size == 0 || i + size > utf8.size()) {
      result.unmappable_at = i;
      return result;
    }
    if (size == 1) {
      result.bytes.push_back(static_cast<char>(byte));
      ++i;
      continue;
    }
    wchar_t wide[2];
    const int count =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data() + i, static_cast<int>(size), wide, 2);
    char narrow[4];
    BOOL lost = FALSE;
    const int made =
        count > 0 ? WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, wide, count, narrow, 4, nullptr, &lost)
                  : 0;
    if (made <= 0 || lost) {
      result.unmappable_at = i;
      return result;
    }
    result.bytes.append(narrow, static_cast<std::size_t>(made));
    i += size;
  }
  return result;
}

#else

// Whether the text is ASCII alone, which both encodings store alike: most lines of a script are, and
// they are given back without opening a conversion.
bool ascii_only(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

struct Cp932Decoder::Conversion : IconvConversion {
  Conversion() : IconvConversion("UTF-8", "CP932") {}
};

Cp932Decoder::Cp932Decoder() = default;
Cp932Decoder::~Cp932Decoder() = default;

std::string Cp932Decoder::decode(std::string_view cp932) {
  if (ascii_only(cp932)) {
    return std::string(cp932);
  }
  if (conversion_ == nullptr) {
    conversion_ = std::make_unique<Conversion>();
  }
  // A byte of CP932 becomes at most three of UTF-8 (a half-width katakana); a pair, at most three.
  constexpr std::size_t kUtf8PerByte = 3;
  std::string text;
  const char* in = cp932.data();
  std::size_t left = cp932.size();
  while (conversion_->valid() && !conversion_->convert(in, left, text, kUtf8PerByte)) {
    // A byte that begins no character: one replacement, and on with the next byte.
    text += kReplacement;
    ++in;
    --left;
  }
  return text;
}

std::string cp932_to_utf8(std::string_view cp932) { return Cp932Decoder().decode(cp932); }

Cp932Text utf8_to_cp932(std::string_view utf8) {
  Cp932Text result;
  if (ascii_only(utf8)) {
    result.bytes = std::string(utf8);
    return result;
  }
  IconvConversion conversion("CP932", "UTF-8");
  const char* in = utf8.data();
  std::size_t left = utf8.size();
  // No character of CP932 takes more bytes than it does in UTF-8.
  if (!conversion.valid() || !conversion.convert(in, left, result.bytes, 1)) {
    result.unmappable_at = static_cast<std::size_t>(in - utf8.data());
  }
  return result;
}

#endif

std::int32_t cp932_columns(std::string_view line, std::size_t bytes) {
  std::int32_t columns = 0;
  for (std::size_t i = 0; i < bytes && i < line.size(); ++i) {
    if (is_cp932_lead_byte(static_cast<unsigned char>(line[i])) && i + 1 < line.size()) {
      ++i;
    }
    ++columns;
  }
  return columns;
}
