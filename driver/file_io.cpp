#include "driver/file_io.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "driver/log.h"

#ifdef _WIN32
#include <process.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

constexpr unsigned char kEndOfText = 0x1A;

bool is_directory(const std::string& native) {
  struct stat info {};
  return ::stat(native.c_str(), &info) == 0 && (info.st_mode & S_IFMT) == S_IFDIR;
}

// Whether the input's size can be measured and fits the signed 32-bit count it is read by. A larger
// input cannot be read whole; it is refused like a file that cannot be opened.
bool size_fits(std::FILE* file) {
  const bool measured = std::fseek(file, 0, SEEK_END) == 0;
  const long size = measured ? std::ftell(file) : -1;
  std::fseek(file, 0, SEEK_SET);
  return size >= 0 && size <= std::numeric_limits<std::int32_t>::max();
}

int process_id() {
#ifdef _WIN32
  return _getpid();
#else
  return static_cast<int>(::getpid());
#endif
}

bool replace_file(const std::string& from, const std::string& to) {
#ifdef _WIN32
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
#else
  return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

void print_not_found(std::string_view name, Diagnostics& diag) {
  std::string text = "\nファイルが見つかりません(";
  text += name;
  text += ")\n";
  print_console(diag, text);
}

// Text-mode reading as the tool's home platform does it, over a block of raw bytes in place: a CR
// directly followed by LF is dropped and a byte 0x1A ends the input. Returns the bytes kept; `ended`
// is set at a 0x1A. A CR that is the block's last byte is kept here; the caller looks behind it.
std::size_t translate_text(unsigned char* bytes, std::size_t count, bool& ended) {
  unsigned char* end = bytes + count;
  if (void* stop = std::memchr(bytes, kEndOfText, count); stop != nullptr) {
    end = static_cast<unsigned char*>(stop);
    ended = true;
  }
  unsigned char* out = bytes;
  unsigned char* in = bytes;
  while (in < end) {
    void* found = std::memchr(in, '\r', static_cast<std::size_t>(end - in));
    unsigned char* cr = found != nullptr ? static_cast<unsigned char*>(found) : end;
    const std::size_t run = static_cast<std::size_t>(cr - in);
    if (out != in) {
      std::memmove(out, in, run);
    }
    out += run;
    in = cr;
    if (cr == end) {
      break;
    }
    if (cr + 1 == end || cr[1] != '\n') {
      *out++ = '\r';  // a CR of its own stays
    }
    ++in;  // past the CR; the LF behind a dropped one comes with the next run
  }
  return static_cast<std::size_t>(out - bytes);
}

}  // namespace

Stream::Stream(Stream&& other) noexcept
    : file(std::exchange(other.file, nullptr)),
      text(other.text),
      temporary_path(std::move(other.temporary_path)),
      target_path(std::move(other.target_path)) {}

Stream& Stream::operator=(Stream&& other) noexcept {
  if (this != &other) {
    close_file(*this);
    file = std::exchange(other.file, nullptr);
    text = other.text;
    temporary_path = std::move(other.temporary_path);
    target_path = std::move(other.target_path);
  }
  return *this;
}

Stream::~Stream() { close_file(*this); }

std::string native_path(std::string_view name) {
  std::string native(name);
#ifndef _WIN32
  for (char& c : native) {
    if (c == '\\') {
      c = '/';
    }
  }
#endif
  return native;
}

bool same_file(std::string_view a, std::string_view b) {
  if (a.empty() || b.empty()) {
    return false;
  }
#ifdef _WIN32
  auto identify = [](const std::string& name, BY_HANDLE_FILE_INFORMATION& info) {
    HANDLE handle = CreateFileA(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      return false;
    }
    const bool known = GetFileInformationByHandle(handle, &info) != 0;
    CloseHandle(handle);
    return known;
  };
  BY_HANDLE_FILE_INFORMATION first{};
  BY_HANDLE_FILE_INFORMATION second{};
  return identify(native_path(a), first) && identify(native_path(b), second) &&
         first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
#else
  struct stat first {};
  struct stat second {};
  return ::stat(native_path(a).c_str(), &first) == 0 && ::stat(native_path(b).c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
#endif
}

Stream open_file(std::string_view name, const char* mode, Diagnostics& diag) {
  const std::string native = native_path(name);
  Stream stream;
  const std::string_view wanted = mode;
  const char* binary_mode = nullptr;
  if (wanted == "r") {
    binary_mode = "rb";
  } else if (wanted == "w+") {
    binary_mode = "wb+";
  } else if (wanted == "a+") {
    binary_mode = "ab+";
  } else if (wanted == "wb+") {
    binary_mode = "wb+";
  }
  // A directory is no file to read or write, on any platform.
  if (binary_mode != nullptr && !is_directory(native)) {
    stream.text = wanted != "wb+";
    if (wanted == "wb+") {
      stream.target_path = native;
      stream.temporary_path = native + "." + std::to_string(process_id()) + ".tmp";
      stream.file = std::fopen(stream.temporary_path.c_str(), binary_mode);
    } else {
      stream.file = std::fopen(native.c_str(), binary_mode);
      if (stream.file != nullptr && wanted == "r" && !size_fits(stream.file)) {
        std::fclose(stream.file);
        stream.file = nullptr;
      }
    }
  }
  if (!stream) {
    stream.temporary_path.clear();
    stream.target_path.clear();
    print_not_found(name, diag);
  }
  return stream;
}

Stream open_file_logged(std::string_view name, const char* mode, Diagnostics& diag,
                        std::string_view protected_file) {
  log_line(diag, "オープンファイル名");
  log_line(diag, name);
  Stream stream;
  if (same_file(name, protected_file)) {
    print_not_found(name, diag);
  } else {
    stream = open_file(name, mode, diag);
  }
  if (!stream) {
    print_not_found(name, diag);
  }
  return stream;
}

std::int32_t file_size(Stream& stream) {
  std::fseek(stream.file, 0, SEEK_END);
  const long size = std::ftell(stream.file);
  std::fseek(stream.file, 0, SEEK_SET);
  return size < 0 ? 0 : static_cast<std::int32_t>(size);
}

bool read_text(Stream& stream, std::int32_t n, unsigned char* buffer, std::int32_t* newline_count) {
  // The raw bytes are read straight into the buffer in as few blocks as it takes and translated there:
  // the translation only ever drops bytes, so the text never overtakes the raw bytes still to come.
  const std::size_t wanted = n > 0 ? static_cast<std::size_t>(n) : 0;
  std::size_t stored = 0;
  bool ended = false;
  while (stored < wanted && !ended) {
    const std::size_t got = std::fread(buffer + stored, 1, wanted - stored, stream.file);
    if (got == 0) {
      break;
    }
    if (!stream.text) {
      stored += got;
      continue;
    }
    const bool cr_last = buffer[stored + got - 1] == '\r';
    stored += translate_text(buffer + stored, got, ended);
    if (cr_last && !ended) {
      // The block ends in a CR: it is dropped when an LF comes next.
      const int next = std::fgetc(stream.file);
      if (next == '\n') {
        buffer[stored - 1] = '\n';
      } else if (next != EOF) {
        std::ungetc(next, stream.file);
      }
    }
  }
  if (newline_count != nullptr) {
    // Counted in blocks of at most 255 bytes, whose count fits a byte: the compiler turns the inner
    // loop into vector code (std::count here is not).
    std::int32_t line_feeds = 0;
    for (std::size_t block = 0; block < stored; block += 255) {
      const std::size_t block_end = std::min(stored, block + 255);
      std::uint8_t in_block = 0;
      for (std::size_t i = block; i < block_end; ++i) {
        in_block = static_cast<std::uint8_t>(in_block + (buffer[i] == '\n' ? 1 : 0));
      }
      line_feeds += in_block;
    }
    *newline_count += line_feeds;
  }
  // Once the stream has ended every further read gives the end-of-file value, stored as 0xFF.
  std::memset(buffer + stored, 0xFF, wanted - stored);
  std::fseek(stream.file, 0, SEEK_SET);
  return true;
}

bool write_block(Stream& stream, std::int32_t n, const unsigned char* bytes, bool rewind, Diagnostics& diag) {
  std::size_t written = 0;
  if (n > 0) {
    if (stream.text) {
      std::string translated;
      translated.reserve(static_cast<std::size_t>(n) + 16);
      for (std::int32_t i = 0; i < n; ++i) {
        if (bytes[i] == '\n') {
          translated.push_back('\r');
        }
        translated.push_back(static_cast<char>(bytes[i]));
      }
      written = std::fwrite(translated.data(), translated.size(), 1, stream.file);
    } else {
      written = std::fwrite(bytes, static_cast<std::size_t>(n), 1, stream.file);
    }
  }
  // The item counts as written once it has reached the file, not the stream's buffer: a full disk or
  // a file-size limit then fails here, with its message, rather than unnoticed when the file is closed.
  if (written != 1 || std::fflush(stream.file) != 0) {
    print_console(diag, "ファイル書き込み失敗");
    return false;
  }
  if (rewind) {
    std::fseek(stream.file, 0, SEEK_SET);
  }
  return true;
}

bool close_file(Stream& stream) {
  if (stream.file != nullptr) {
    std::fclose(stream.file);
    stream.file = nullptr;
  }
  if (!stream.temporary_path.empty()) {
    std::remove(stream.temporary_path.c_str());
    stream.temporary_path.clear();
  }
  return true;
}

bool commit_file(Stream& stream) {
  bool complete = stream.file != nullptr && std::fflush(stream.file) == 0 && std::ferror(stream.file) == 0;
  if (stream.file != nullptr) {
    complete = std::fclose(stream.file) == 0 && complete;
    stream.file = nullptr;
  }
  complete =
      complete && !stream.temporary_path.empty() && replace_file(stream.temporary_path, stream.target_path);
  if (complete) {
    stream.temporary_path.clear();
  }
  close_file(stream);
  return complete;
}
