#include "kit/terminal.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "base/characters.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#ifdef _WIN32

namespace {

// A stream buffer that writes UTF-8 text to a console as UTF-16, so that the console shows it whatever
// its code page. A character split between two writes waits for its last bytes.
class ConsoleBuffer final : public std::streambuf {
 public:
  explicit ConsoleBuffer(HANDLE console) : console_(console) {}
  ~ConsoleBuffer() override { flush_complete(); }

 protected:
  int_type overflow(int_type c) override {
    if (c != traits_type::eof()) {
      pending_.push_back(traits_type::to_char_type(c));
      if (c == '\n' || pending_.size() >= 4096) {
        flush_complete();
      }
    }
    return traits_type::not_eof(c);
  }

  std::streamsize xsputn(const char* text, std::streamsize size) override {
    pending_.append(text, static_cast<std::size_t>(size));
    flush_complete();
    return size;
  }

  int sync() override {
    flush_complete();
    return 0;
  }

 private:
  // The bytes of `pending_` up to the last whole UTF-8 character.
  std::size_t complete_length() const {
    std::size_t end = pending_.size();
    for (std::size_t back = 1; back <= 3 && back <= pending_.size(); ++back) {
      const auto byte = static_cast<unsigned char>(pending_[pending_.size() - back]);
      if ((byte & 0xC0) == 0x80) {
        continue;  // a continuation byte: look further back for its lead
      }
      const std::size_t length = utf8_character_bytes(byte);
      if (length > back) {
        end = pending_.size() - back;
      }
      break;
    }
    return end;
  }

  void flush_complete() {
    const std::size_t length = complete_length();
    if (length == 0) {
      return;
    }
    const int wide_size =
        MultiByteToWideChar(CP_UTF8, 0, pending_.data(), static_cast<int>(length), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(wide_size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, pending_.data(), static_cast<int>(length), wide.data(), wide_size);
    DWORD written = 0;
    WriteConsoleW(console_, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    pending_.erase(0, length);
  }

  HANDLE console_;
  std::string pending_;
};

// The console behind a standard handle, or nothing when it leads to a pipe or a file.
HANDLE console_of(DWORD which) {
  HANDLE handle = GetStdHandle(which);
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) ? handle : nullptr;
}

}  // namespace

struct TerminalSetup::ConsoleStreams {
  // A console buffer put behind the stream while this lives, or nothing when the handle is no console.
  struct Switch {
    std::ostream& stream;
    std::unique_ptr<ConsoleBuffer> buffer;
    std::streambuf* before = nullptr;
    Switch(std::ostream& switched, DWORD which) : stream(switched) {
      if (HANDLE console = console_of(which)) {
        buffer = std::make_unique<ConsoleBuffer>(console);
        before = stream.rdbuf(buffer.get());
      }
    }
    ~Switch() {
      if (buffer) {
        stream.flush();
        stream.rdbuf(before);
      }
    }
    Switch(const Switch&) = delete;
    Switch& operator=(const Switch&) = delete;
  };
  Switch out{std::cout, STD_OUTPUT_HANDLE};
  Switch err{std::cerr, STD_ERROR_HANDLE};
};

TerminalSetup::TerminalSetup() : console_(std::make_unique<ConsoleStreams>()) {
  out_is_terminal = _isatty(_fileno(stdout)) != 0;
  const LANGID language = GetUserDefaultUILanguage();
  locale = PRIMARYLANGID(language) == LANG_JAPANESE ? "ja" : "en";
}

#else

// A POSIX terminal takes the UTF-8 as it is.
struct TerminalSetup::ConsoleStreams {};

TerminalSetup::TerminalSetup() {
  out_is_terminal = ::isatty(STDOUT_FILENO) != 0;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (const char* value = std::getenv(name); value != nullptr && *value != '\0') {
      locale = value;
      break;
    }
  }
}

#endif

TerminalSetup::~TerminalSetup() = default;
