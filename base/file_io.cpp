#include "base/file_io.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <limits>
#include <random>
#include <string>
#include <utility>

#include "base/interrupt.h"
#include "base/log.h"
#include "base/numbers.h"
#include "base/scan.h"

// With the vector paths (base/scan.h), the translation shuffles sixteen bytes at a time on a processor
// with SSSE3, chosen at run time; the byte loop does it elsewhere.
#ifdef EVCONV_SSE2
#include <tmmintrin.h>
#endif

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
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

// A temporary's name: its target's, a part that no one can know before it is made, ".tmp". The
// platform's wide names get the same ASCII parts.
constexpr char kTemporaryDigits[] = "0123456789abcdefghijklmnopqrstuv";
constexpr std::size_t kTemporaryUnknownPart = 12;
constexpr std::string_view kTemporarySuffix = ".tmp";

// One random source a thread, seeded once from the system's: a random_device each name costs a trip
// to the system (to the hypervisor, in a virtual machine) for every temporary.
std::uint32_t temporary_bits() {
  thread_local std::mt19937 engine = [] {
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device()};
    return std::mt19937(seed);
  }();
  return static_cast<std::uint32_t>(engine());
}

template <typename Name>
Name temporary_name(const Name& target) {
  Name name = target;
  name.push_back('.');
  for (int word = 0; word < 2; ++word) {
    for (std::uint32_t bits = temporary_bits(), i = 0; i < 6; ++i, bits >>= 5) {
      name.push_back(static_cast<typename Name::value_type>(kTemporaryDigits[bits & 31]));
    }
  }
  for (const char c : kTemporarySuffix) {
    name.push_back(static_cast<typename Name::value_type>(c));
  }
  return name;
}

// A name is tried again only when a file of that name exists; a clash is already most unlikely.
constexpr int kTemporaryTries = 16;

#ifdef _WIN32

bool replace_file(const std::string& from, const std::string& to) {
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

// A file on a disk, not a directory, device, pipe or link.
bool is_regular(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  return GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info) != 0 &&
         (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

std::FILE* stream_of(HANDLE handle, int flags, const char* mode) {
  if (handle == INVALID_HANDLE_VALUE) {
    return nullptr;
  }
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
  if (descriptor < 0) {
    CloseHandle(handle);
    return nullptr;
  }
  std::FILE* file = _fdopen(descriptor, mode);
  if (file == nullptr) {
    _close(descriptor);
  }
  return file;
}

HANDLE regular_or_closed(HANDLE handle) {
  if (handle != INVALID_HANDLE_VALUE && !is_regular(handle)) {
    CloseHandle(handle);
    return INVALID_HANDLE_VALUE;
  }
  return handle;
}

std::FILE* open_input(const std::string& native) {
  return stream_of(
      regular_or_closed(CreateFileA(native.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)),
      _O_RDONLY, "rb");
}

// The link itself is opened, not what it leads to, and then refused.
std::FILE* open_log(const std::string& native, bool append) {
  HANDLE handle = regular_or_closed(
      CreateFileA(native.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (handle != INVALID_HANDLE_VALUE && !append && SetEndOfFile(handle) == 0) {
    CloseHandle(handle);
    handle = INVALID_HANDLE_VALUE;
  }
  return stream_of(handle, append ? _O_RDWR | _O_APPEND : _O_RDWR, append ? "a+b" : "r+b");
}

// Shared for deleting, so that an interrupt can remove it while it is open.
std::FILE* create_temporary(const std::string& target, std::string& path) {
  for (int attempt = 0; attempt < kTemporaryTries; ++attempt) {
    path = temporary_name(target);
    HANDLE handle =
        CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      std::FILE* file = stream_of(handle, _O_RDWR, "w+b");
      if (file == nullptr) {
        DeleteFileA(path.c_str());
        break;
      }
      return file;
    }
    if (GetLastError() != ERROR_FILE_EXISTS) {
      break;
    }
  }
  path.clear();
  return nullptr;
}

#else

bool replace_file(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

// The descriptor when it is open on a regular file, else closed; a descriptor opened without waiting
// waits again from here on.
int regular_or_closed(int descriptor) {
  struct stat info {};
  if (descriptor >= 0 && (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) ||
                          ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) != 0)) {
    ::close(descriptor);
    return -1;
  }
  return descriptor;
}

std::FILE* stream_of(int descriptor, const char* mode) {
  std::FILE* file = descriptor >= 0 ? ::fdopen(descriptor, mode) : nullptr;
  if (file == nullptr && descriptor >= 0) {
    ::close(descriptor);
  }
  return file;
}

// Looked at before it is opened: opening a FIFO would wait for a writer, and reading a device would
// not end. Opened without waiting and looked at again, in case something else stands there by then.
std::FILE* open_input(const std::string& native) {
  struct stat info {};
  if (::stat(native.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return nullptr;
  }
  return stream_of(regular_or_closed(::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)), "rb");
}

// Nothing but a regular file of that name, or none, which is created: a link is not followed and
// anything else is not opened.
std::FILE* open_log(const std::string& native, bool append) {
  struct stat info {};
  if (::lstat(native.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    return nullptr;
  }
  const int flags = O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (append ? O_APPEND : 0);
  int descriptor = regular_or_closed(::open(native.c_str(), flags, 0666));
  if (descriptor >= 0 && !append && ::ftruncate(descriptor, 0) != 0) {
    ::close(descriptor);
    descriptor = -1;
  }
  return stream_of(descriptor, append ? "ab+" : "wb+");
}

// Created new (a file or link that stands at the name is never opened), with the permission bits of a
// regular file it replaces (without set-user, set-group and sticky bits), else those a new file gets.
std::FILE* create_temporary(const std::string& target, std::string& path) {
  struct stat replaced {};
  const bool replaces = ::stat(target.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode);
  for (int attempt = 0; attempt < kTemporaryTries; ++attempt) {
    path = temporary_name(target);
    const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (descriptor >= 0) {
      std::FILE* file = nullptr;
      if (!replaces || ::fchmod(descriptor, replaced.st_mode & 0777) == 0) {
        file = stream_of(descriptor, "wb+");
      } else {
        ::close(descriptor);
      }
      if (file == nullptr) {
        ::unlink(path.c_str());
        break;
      }
      return file;
    }
    if (errno != EEXIST) {
      break;
    }
  }
  path.clear();
  return nullptr;
}

#endif

// Where the system can, gives the file the room for `count` bytes from where the stream stands before
// they are written, so that they go to blocks of the file's own: the file system need not allocate them
// when the file is renamed over another (ext4 does that at once, for a file renamed over an older one).
// A file system that cannot does it as before; a failure shows in the write.
void reserve_space([[maybe_unused]] std::FILE* file, [[maybe_unused]] std::size_t count) {
#ifdef __linux__
  const long at = std::ftell(file);
  if (at >= 0) {
    ::fallocate(::fileno(file), 0, static_cast<off_t>(at), static_cast<off_t>(count));
  }
#endif
}

void print_not_found(std::string_view name, Diagnostics& diag) {
  std::string text = "\nファイルが見つかりません(";
  text += name;
  text += ")\n";
  print_console(diag, text);
}

// The CRs of a block that are dropped: a CR directly followed by an LF.
inline bool dropped_cr(const unsigned char* bytes, std::size_t in, std::size_t end) {
  return bytes[in] == '\r' && in + 1 < end && bytes[in + 1] == '\n';
}

#ifdef EVCONV_SSE2
// For each pattern of dropped bytes among eight, the places of the bytes that are kept, in order, and
// their number.
struct KeptBytes {
  std::array<std::array<unsigned char, 8>, 256> places{};
  std::array<unsigned char, 256> counts{};
};

constexpr KeptBytes make_kept_bytes() {
  KeptBytes kept;
  for (unsigned pattern = 0; pattern < 256; ++pattern) {
    unsigned char count = 0;
    for (unsigned char place = 0; place < 8; ++place) {
      if ((pattern >> place & 1) == 0) {
        kept.places[pattern][count++] = place;
      }
    }
    kept.counts[pattern] = count;
  }
  return kept;
}

constexpr KeptBytes kKeptBytes = make_kept_bytes();

// Sixteen bytes at a time, while both loads stay in the block: sixteen without a dropped CR are stored
// as they are, otherwise each half of eight is shuffled down over its dropped CRs. They go behind the
// text so far, which never reaches past the sixteen bytes just loaded.
[[gnu::target("ssse3")]] std::size_t translate_in_sixteens(unsigned char* bytes, std::size_t& in,
                                                           std::size_t end, std::size_t out) {
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i upper_half = _mm_set_epi64x(0x0808080808080808, 0);
  for (; in + 17 <= end; in += 16) {
    const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + in));
    const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + in + 1));
    const auto dropped = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(sixteen, cr), _mm_cmpeq_epi8(after, lf))));
    if (dropped == 0) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + out), sixteen);
      out += 16;
      continue;
    }
    const unsigned low = dropped & 0xFF;
    const unsigned high = dropped >> 8;
    const __m128i places = _mm_add_epi8(
        _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(kKeptBytes.places[low].data())),
                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kKeptBytes.places[high].data()))),
        upper_half);
    const __m128i kept = _mm_shuffle_epi8(sixteen, places);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(bytes + out), kept);
    out += kKeptBytes.counts[low];
    _mm_storel_epi64(reinterpret_cast<__m128i*>(bytes + out), _mm_unpackhi_epi64(kept, kept));
    out += kKeptBytes.counts[high];
  }
  return out;
}
#endif

// Text-mode reading as the tool's home platform does it, over a block of raw bytes in place: a CR
// directly followed by LF is dropped and a byte 0x1A ends the input. Returns the bytes of text, which
// begin where the block began; `ended` is set at a 0x1A. A CR that is the block's last byte is kept
// here; the caller looks behind it.
std::size_t translate_text(unsigned char* bytes, std::size_t count, bool& ended) {
  std::size_t end = count;
  if (const void* stop = std::memchr(bytes, kEndOfText, count); stop != nullptr) {
    end = static_cast<std::size_t>(static_cast<const unsigned char*>(stop) - bytes);
    ended = true;
  }
  // The bytes before the first CR (all of them in a file with bare line feeds) stay where they are.
  const void* first_cr = std::memchr(bytes, '\r', end);
  const std::size_t plain =
      first_cr == nullptr ? end
                          : static_cast<std::size_t>(static_cast<const unsigned char*>(first_cr) - bytes);
  std::size_t in = plain;
  std::size_t out = plain;
#ifdef EVCONV_SSE2
  if (__builtin_cpu_supports("ssse3")) {
    out = translate_in_sixteens(bytes, in, end, out);
  }
#endif
  for (; in < end; ++in) {
    bytes[out] = bytes[in];
    out += dropped_cr(bytes, in, end) ? 0 : 1;
  }
  return out;
}

// Reads up to `count` raw bytes from where the stream stands; fewer only at its end.
std::size_t read_raw(Stream& stream, unsigned char* to, std::size_t count) {
  if (stream.memory == nullptr) {
    return std::fread(to, 1, count, stream.file);
  }
  const std::size_t got = std::min(count, stream.memory_size - stream.memory_at);
  if (got > 0) {
    std::memcpy(to, stream.memory + stream.memory_at, got);
  }
  stream.memory_at += got;
  return got;
}

// The byte the stream stands at, without reading it; EOF at the end.
int peek_raw(Stream& stream) {
  if (stream.memory != nullptr) {
    return stream.memory_at < stream.memory_size ? stream.memory[stream.memory_at] : EOF;
  }
  const int next = std::fgetc(stream.file);
  if (next != EOF) {
    std::ungetc(next, stream.file);
  }
  return next;
}

// Moves the stream to its start.
void rewind_raw(Stream& stream) {
  if (stream.memory != nullptr) {
    stream.memory_at = 0;
  } else {
    std::fseek(stream.file, 0, SEEK_SET);
  }
}

// Reads up to `count` raw bytes of a text stream into `text`, up to a 0x1A. Returns their number;
// `ended` is set at the stream's end or a 0x1A.
std::size_t read_up_to_end_of_text(Stream& stream, unsigned char* text, std::size_t count, bool& ended) {
  const std::size_t got = read_raw(stream, text, count);
  if (got == 0) {
    ended = true;
    return 0;
  }
  if (const void* stop = std::memchr(text, kEndOfText, got); stop != nullptr) {
    ended = true;
    return static_cast<std::size_t>(static_cast<const unsigned char*>(stop) - text);
  }
  return got;
}

// Reads up to `count` raw bytes of a text stream into `text` and translates them there. Returns the
// bytes of text; `ended` is set at the stream's end or a 0x1A.
std::size_t read_translated(Stream& stream, unsigned char* text, std::size_t count, bool& ended) {
  const std::size_t got = read_raw(stream, text, count);
  if (got == 0) {
    ended = true;
    return 0;
  }
  const bool last_is_cr = text[got - 1] == '\r';
  const std::size_t kept = translate_text(text, got, ended);
  if (last_is_cr && !ended) {
    // The block ends in a CR: it is dropped when an LF comes next.
    if (peek_raw(stream) == '\n') {
      read_raw(stream, text + kept - 1, 1);
    }
  }
  return kept;
}

// Counted in blocks of at most 255 bytes, whose count fits a byte: the compiler turns the inner loop
// into vector code (std::count here is not).
std::int32_t count_line_feeds(const unsigned char* bytes, std::size_t count) {
  std::int32_t line_feeds = 0;
  for (std::size_t block = 0; block < count; block += 255) {
    const std::size_t block_end = std::min(count, block + 255);
    std::uint8_t in_block = 0;
    for (std::size_t i = block; i < block_end; ++i) {
      in_block = static_cast<std::uint8_t>(in_block + (bytes[i] == '\n' ? 1 : 0));
    }
    line_feeds += in_block;
  }
  return line_feeds;
}

}  // namespace

Stream::Stream(Stream&& other) noexcept
    : file(std::exchange(other.file, nullptr)),
      text(other.text),
      memory(std::exchange(other.memory, nullptr)),
      memory_size(other.memory_size),
      memory_at(other.memory_at),
      temporary_path(std::move(other.temporary_path)),
      target_path(std::move(other.target_path)),
      watch_slot(std::exchange(other.watch_slot, -1)) {}

Stream& Stream::operator=(Stream&& other) noexcept {
  if (this != &other) {
    close_file(*this);
    file = std::exchange(other.file, nullptr);
    text = other.text;
    memory = std::exchange(other.memory, nullptr);
    memory_size = other.memory_size;
    memory_at = other.memory_at;
    temporary_path = std::move(other.temporary_path);
    target_path = std::move(other.target_path);
    watch_slot = std::exchange(other.watch_slot, -1);
  }
  return *this;
}

Stream::~Stream() { close_file(*this); }

std::string native_path(std::string_view name) {
  std::string native(name);
#ifndef _WIN32
  for_each_separating_backslash(native, [&](std::size_t at) { native[at] = '/'; });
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
  stream.text = wanted != "wb+";
  if (wanted == "r") {
    stream.file = open_input(native);
    if (stream.file != nullptr && !size_fits(stream.file)) {
      std::fclose(stream.file);
      stream.file = nullptr;
    }
  } else if (wanted == "w+" || wanted == "a+") {
    stream.file = open_log(native, wanted == "a+");
  } else if (wanted == "wb+" && !is_directory(native)) {
    // A directory is no file to write, on any platform.
    const InterruptsHeld held;
    stream.file = create_temporary(native, stream.temporary_path);
    if (stream) {
      stream.target_path = native;
      stream.watch_slot = watch_temporary(stream.temporary_path);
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

Stream memory_input(std::span<const unsigned char> bytes) {
  Stream stream;
  stream.text = true;
  // An empty input still needs a place to stand for; nothing is read from it.
  static constexpr unsigned char kNothing = 0;
  stream.memory = bytes.empty() ? &kNothing : bytes.data();
  stream.memory_size = bytes.size();
  return stream;
}

std::int32_t file_size(Stream& stream) {
  if (stream.memory != nullptr) {
    return stream.memory_size > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())
               ? 0
               : static_cast<std::int32_t>(stream.memory_size);
  }
  std::fseek(stream.file, 0, SEEK_END);
  const long size = std::ftell(stream.file);
  std::fseek(stream.file, 0, SEEK_SET);
  return size < 0 ? 0 : static_cast<std::int32_t>(size);
}

bool read_text(Stream& stream, std::int32_t n, unsigned char* buffer, std::int32_t* newline_count) {
  const std::size_t wanted = n > 0 ? static_cast<std::size_t>(n) : 0;
  std::size_t stored = 0;
  std::int32_t line_feeds = 0;
  if (!stream.text) {
    stored = read_raw(stream, buffer, wanted);
    line_feeds = count_line_feeds(buffer, stored);
  }
  // A text stream is read in blocks small enough to stay in the cache and translated where they were
  // read; the translation only ever drops bytes, so the next block goes behind the text so far.
  bool ended = false;
  while (stream.text && stored < wanted && !ended) {
    unsigned char* text = buffer + stored;
    const std::size_t kept = read_translated(stream, text, std::min(kTextBlockSize, wanted - stored), ended);
    line_feeds += count_line_feeds(text, kept);
    stored += kept;
  }
  if (newline_count != nullptr) {
    *newline_count += line_feeds;
  }
  // Once the stream has ended every further read gives the end-of-file value, stored as 0xFF.
  std::memset(buffer + stored, 0xFF, wanted - stored);
  rewind_raw(stream);
  return true;
}

bool read_text_block(Stream& stream, TextBlocks& blocks, std::size_t keep) {
  // A line longer than the blocks so far is kept where it stands.
  if (keep > 0 && keep < blocks.length) {
    std::memmove(blocks.text.data(), blocks.text.data() + (blocks.length - keep), keep);
  }
  blocks.length = keep;
  if (blocks.ended) {
    return false;
  }
  const std::size_t needed = keep + blocks.block_size + 1;
  if (blocks.text.size() < needed) {
    // The buffer doubles, but a line longer than a block makes it as large as the input at once.
    const std::size_t whole = blocks.expected_size + blocks.block_size + 1;
    const std::size_t doubled = std::max(needed, 2 * blocks.text.size());
    grow_buffer(blocks.text, keep >= blocks.block_size && needed <= whole ? whole : doubled, keep);
  }
  unsigned char* const text = blocks.text.data() + keep;
  const std::size_t added = blocks.keep_crs
                                ? read_up_to_end_of_text(stream, text, blocks.block_size, blocks.ended)
                                : read_translated(stream, text, blocks.block_size, blocks.ended);
  blocks.length += added;
  return added > 0;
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
      reserve_space(stream.file, static_cast<std::size_t>(n));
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
  stream.memory = nullptr;
  if (stream.file != nullptr) {
    std::fclose(stream.file);
    stream.file = nullptr;
  }
  if (!stream.temporary_path.empty()) {
    std::remove(stream.temporary_path.c_str());
    stream.temporary_path.clear();
  }
  unwatch_temporary(std::exchange(stream.watch_slot, -1));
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

std::string reason_of(const std::error_code& error) {
  if (error == std::errc::no_such_file_or_directory) {
    return "no such file or folder";
  }
  if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted) {
    return "permission denied";
  }
  if (error == std::errc::too_many_symbolic_link_levels) {
    return "a link that leads back to itself";
  }
  if (error == std::errc::not_a_directory) {
    return "a part of the path is not a folder";
  }
  if (error == std::errc::no_space_on_device) {
    return "no space left on the disk";
  }
  if (error == std::errc::file_too_large) {
    return "larger than the system lets a file grow";
  }
  if (error == std::errc::not_enough_memory) {
    return "too large to be held in memory";
  }
  return "system error " + std::to_string(error.value());
}

namespace {

constexpr std::string_view kNotRegular = "not a regular file";
constexpr std::string_view kKeptFile = "the file it is made from";

std::string larger_than(std::size_t limit) {
  return "larger than the " + std::to_string(limit) + " bytes that are read";
}

#ifdef _WIN32

std::error_code last_error() { return {static_cast<int>(GetLastError()), std::system_category()}; }

FileIdentity identity_of(const BY_HANDLE_FILE_INFORMATION& info) {
  const auto ticks = [](const FILETIME& time) {
    return static_cast<std::int64_t>(std::uint64_t{time.dwHighDateTime} << 32 | time.dwLowDateTime);
  };
  return {.size = static_cast<std::int64_t>(std::uint64_t{info.nFileSizeHigh} << 32 | info.nFileSizeLow),
          .modified = ticks(info.ftLastWriteTime),
          .changed = ticks(info.ftCreationTime),
          .file_id = std::uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow,
          .device = info.dwVolumeSerialNumber};
}

// A handle open for reading on the regular file the name leads to; a folder is refused before it is
// opened, anything else that is no file on a disk (a device, a pipe) once it is.
struct InputHandle {
  HANDLE handle = INVALID_HANDLE_VALUE;
  FileIdentity identity;
  std::string problem;
  InputHandle() = default;
  InputHandle(const InputHandle&) = delete;
  InputHandle& operator=(const InputHandle&) = delete;
  ~InputHandle() {
    if (handle != INVALID_HANDLE_VALUE) {
      CloseHandle(handle);
    }
  }
};

void open_regular(const std::filesystem::path& path, InputHandle& input) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    input.problem = reason_of(last_error());
    return;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    input.problem = kNotRegular;
    return;
  }
  input.handle =
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (input.handle == INVALID_HANDLE_VALUE) {
    input.problem = reason_of(last_error());
    return;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(input.handle) != FILE_TYPE_DISK || GetFileInformationByHandle(input.handle, &info) == 0 ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    input.problem = kNotRegular;
    return;
  }
  input.identity = identity_of(info);
}

// Up to `count` bytes; fewer only at the end. Negative when reading fails.
long long read_some(const InputHandle& input, char* to, std::size_t count) {
  std::size_t got = 0;
  while (got < count) {
    DWORD read = 0;
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(count - got, 1 << 30));
    if (ReadFile(input.handle, to + got, wanted, &read, nullptr) == 0) {
      return -1;
    }
    if (read == 0) {
      break;
    }
    got += read;
  }
  return static_cast<long long>(got);
}

#else

FileIdentity identity_of(const struct stat& info) {
  constexpr std::int64_t kNanoseconds = 1'000'000'000;
  return {.size = static_cast<std::int64_t>(info.st_size),
          .modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * kNanoseconds + info.st_mtim.tv_nsec,
          .changed = static_cast<std::int64_t>(info.st_ctim.tv_sec) * kNanoseconds + info.st_ctim.tv_nsec,
          .file_id = static_cast<std::uint64_t>(info.st_ino),
          .device = static_cast<std::uint64_t>(info.st_dev)};
}

std::error_code last_error() { return {errno, std::generic_category()}; }

struct InputHandle {
  int descriptor = -1;
  FileIdentity identity;
  std::string problem;
  InputHandle() = default;
  InputHandle(const InputHandle&) = delete;
  InputHandle& operator=(const InputHandle&) = delete;
  ~InputHandle() {
    if (descriptor >= 0) {
      ::close(descriptor);
    }
  }
};

// Looked at before it is opened (opening a FIFO waits for a writer, a device reads without end), opened
// without waiting, and looked at again in case something else stands there by then.
void open_regular(const std::filesystem::path& path, InputHandle& input) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    input.problem = reason_of(last_error());
    return;
  }
  if (!S_ISREG(info.st_mode)) {
    input.problem = kNotRegular;
    return;
  }
  input.descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (input.descriptor < 0) {
    input.problem = reason_of(last_error());
    return;
  }
  // O_NONBLOCK does nothing to a regular file: it need not be taken off again.
  if (::fstat(input.descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
    input.problem = kNotRegular;
    return;
  }
  input.identity = identity_of(info);
}

long long read_some(const InputHandle& input, char* to, std::size_t count) {
  std::size_t got = 0;
  while (got < count) {
    const ssize_t read = ::read(input.descriptor, to + got, count - got);
    if (read < 0 && errno == EINTR) {
      continue;
    }
    if (read < 0) {
      return -1;
    }
    if (read == 0) {
      break;
    }
    got += static_cast<std::size_t>(read);
  }
  return static_cast<long long>(got);
}

#endif

// Reads the whole file into `bytes`: the size measured, and on while the file grows, up to one byte past
// the limit, which tells that it is over.
std::string read_all(const InputHandle& input, std::size_t limit, std::string& bytes) {
  const auto measured = static_cast<std::uint64_t>(std::max<std::int64_t>(input.identity.size, 0));
  if (measured > limit) {
    return larger_than(limit);
  }
  std::size_t got = 0;
  std::size_t wanted = static_cast<std::size_t>(measured) + 1;
  for (;;) {
    bytes.resize(wanted);
    const long long read = read_some(input, bytes.data() + got, wanted - got);
    if (read < 0) {
      return reason_of(last_error());
    }
    got += static_cast<std::size_t>(read);
    if (got > limit) {
      return larger_than(limit);
    }
    if (got < wanted) {
      break;
    }
    wanted = std::min(limit + 1, 2 * wanted);
  }
  bytes.resize(got);
  return {};
}

}  // namespace

std::string utf8_of(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::filesystem::path path_of_utf8(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

WholeFile read_whole_file(const std::filesystem::path& path, std::size_t limit) {
  WholeFile file;
  InputHandle input;
  open_regular(path, input);
  file.problem = std::move(input.problem);
  if (file.problem.empty()) {
    file.identity = input.identity;
    try {
      file.problem = read_all(input, limit, file.bytes);
    } catch (const std::exception&) {
      // std::bad_alloc or std::length_error: no room for the bytes (a 32-bit process, a huge file).
      file.problem = "too large to be held in memory";
    }
  }
  if (!file.problem.empty()) {
    file.bytes = std::string();
  }
  return file;
}

std::int64_t file_time_now() {
#ifdef _WIN32
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  return static_cast<std::int64_t>(std::uint64_t{now.dwHighDateTime} << 32 | now.dwLowDateTime);
#else
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
#endif
}

std::optional<FileIdentity> identify_file(const std::filesystem::path& path) {
#ifdef _WIN32
  InputHandle input;
  open_regular(path, input);
  if (!input.problem.empty()) {
    return std::nullopt;
  }
  return input.identity;
#else
  // One look at the name: nothing needs to be opened to know what stands there.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return std::nullopt;
  }
  return identity_of(info);
#endif
}

namespace {

#ifdef _WIN32

// What stands at the target: nothing, a file or a link (replaced), or something that is refused.
std::string refused_target(const std::filesystem::path& target, const FileIdentity* kept) {
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 &&
      (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return std::string(kNotRegular);
  }
  if (kept != nullptr && attributes != INVALID_FILE_ATTRIBUTES) {
    if (const std::optional<FileIdentity> there = identify_file(target);
        there && there->file_id == kept->file_id && there->device == kept->device) {
      return std::string(kKeptFile);
    }
  }
  return {};
}

// Writes the bytes to a temporary created new beside the target and renames it over the target.
std::string write_and_replace(const std::filesystem::path& target, std::string_view bytes,
                              std::filesystem::path& temporary, int& slot, FileIdentity* written) {
  HANDLE handle = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < kTemporaryTries && handle == INVALID_HANDLE_VALUE; ++attempt) {
    const InterruptsHeld held;
    temporary = temporary_name(target.wstring());
    handle = CreateFileW(temporary.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                         CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
      break;
    }
    if (handle != INVALID_HANDLE_VALUE) {
      slot = watch_temporary(temporary.string());
    }
  }
  if (handle == INVALID_HANDLE_VALUE) {
    temporary.clear();
    return reason_of(last_error());
  }
  std::string problem;
  for (std::size_t at = 0; at < bytes.size() && problem.empty();) {
    DWORD stored = 0;
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - at, 1 << 30));
    if (WriteFile(handle, bytes.data() + at, wanted, &stored, nullptr) == 0 || stored == 0) {
      problem = reason_of(last_error());
    }
    at += stored;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (problem.empty() && written != nullptr) {
    if (GetFileInformationByHandle(handle, &info) == 0) {
      problem = reason_of(last_error());
    } else {
      *written = identity_of(info);
    }
  }
  if (CloseHandle(handle) == 0 && problem.empty()) {
    problem = reason_of(last_error());
  }
  if (problem.empty() && MoveFileExW(temporary.c_str(), target.c_str(),
                                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
    problem = reason_of(last_error());
  }
  return problem;
}

void remove_temporary(const std::filesystem::path& temporary) { DeleteFileW(temporary.c_str()); }

#else

// Writes every byte from where the descriptor stands. Empty, or the reason it failed.
std::string write_all(int descriptor, std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    const ssize_t written = ::write(descriptor, bytes.data() + at, bytes.size() - at);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return reason_of(written < 0 ? last_error() : std::make_error_code(std::errc::no_space_on_device));
    }
    at += static_cast<std::size_t>(written);
  }
  return {};
}

// The bytes, then what the file system tells of the file they went to (the time of the last write,
// which neither a link nor a rename changes).
std::string write_and_identify(int descriptor, std::string_view bytes, FileIdentity* written) {
  std::string problem = write_all(descriptor, bytes);
  struct stat info {};
  if (problem.empty() && written != nullptr) {
    if (::fstat(descriptor, &info) != 0) {
      problem = reason_of(last_error());
    } else {
      *written = identity_of(info);
    }
  }
  return problem;
}

// What stands at the target, from one look at the name (a link is not followed).
struct TargetState {
  bool exists = false;
  struct stat info {};
};

std::string refused_target(const std::filesystem::path& target, const FileIdentity* kept,
                           TargetState& state) {
  state.exists = ::lstat(target.c_str(), &state.info) == 0;
  if (!state.exists) {
    return {};
  }
  if (!S_ISREG(state.info.st_mode) && !S_ISLNK(state.info.st_mode)) {
    return std::string(kNotRegular);
  }
  if (kept != nullptr) {
    struct stat followed = state.info;
    if (S_ISLNK(state.info.st_mode) && ::stat(target.c_str(), &followed) != 0) {
      return {};
    }
    if (static_cast<std::uint64_t>(followed.st_ino) == kept->file_id &&
        static_cast<std::uint64_t>(followed.st_dev) == kept->device) {
      return std::string(kKeptFile);
    }
  }
  return {};
}

#ifdef O_TMPFILE
// A new output is written to a file without a name in the target's folder and linked in place once
// it is whole: there is no temporary name that an interrupt would have to remove. False when the file
// system cannot (or the name was taken meanwhile): the named temporary then does it. A failed write is
// an answer: `problem` tells it.
bool link_new_file(const std::filesystem::path& target, std::string_view bytes, FileIdentity* written,
                   std::string& problem) {
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  const int descriptor = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (descriptor < 0) {
    return false;
  }
  problem = write_and_identify(descriptor, bytes, written);
  bool linked = !problem.empty();
  if (problem.empty()) {
    const std::string self = "/proc/self/fd/" + std::to_string(descriptor);
    linked = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0;
  }
  ::close(descriptor);
  return linked;
}
#endif

// The named temporary, renamed over the target. Its name is recorded for the interrupt handlers before
// it is created, so that no moment is left in which it stands unrecorded (a handler that runs before it
// is created finds nothing of that name to remove: the name is one no one else can know).
std::string write_and_replace(const std::filesystem::path& target, std::string_view bytes,
                              const TargetState& state, std::filesystem::path& temporary, int& slot,
                              FileIdentity* written) {
  const bool replaces = state.exists && S_ISREG(state.info.st_mode);
  int descriptor = -1;
  for (int attempt = 0; attempt < kTemporaryTries && descriptor < 0; ++attempt) {
    const std::string name = temporary_name(target.string());
    slot = watch_temporary(name);
    descriptor = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (descriptor >= 0) {
      temporary = name;
      break;
    }
    const int failure = errno;
    unwatch_temporary(std::exchange(slot, -1));
    if (failure != EEXIST) {
      return reason_of({failure, std::generic_category()});
    }
  }
  if (descriptor < 0) {
    return reason_of(std::make_error_code(std::errc::file_exists));
  }
  std::string problem;
  if (replaces && ::fchmod(descriptor, state.info.st_mode & 0777) != 0) {
    problem = reason_of(last_error());
  }
#ifdef __linux__
  // The blocks of its own before the rename over an older file (see reserve_space); a new file needs none.
  if (problem.empty() && replaces && !bytes.empty()) {
    ::fallocate(descriptor, 0, 0, static_cast<off_t>(bytes.size()));
  }
#endif
  if (problem.empty()) {
    problem = write_and_identify(descriptor, bytes, written);
  }
  if (::close(descriptor) != 0 && problem.empty()) {
    problem = reason_of(last_error());
  }
  if (problem.empty() && std::rename(temporary.c_str(), target.c_str()) != 0) {
    problem = reason_of(last_error());
  }
  return problem;
}

void remove_temporary(const std::filesystem::path& temporary) { ::unlink(temporary.c_str()); }

#endif

}  // namespace

std::string replace_whole_file(const std::filesystem::path& path, std::string_view bytes,
                               FileIdentity* written, const FileIdentity* kept,
                               [[maybe_unused]] NameAhead expected) {
  std::filesystem::path temporary;
  int slot = -1;
#ifdef _WIN32
  if (std::string refused = refused_target(path, kept); !refused.empty()) {
    return refused;
  }
  const std::string problem = write_and_replace(path, bytes, temporary, slot, written);
#else
  std::string problem;
#ifdef O_TMPFILE
  // A link never takes a name that stands: where the name is expected free, the file is linked before
  // anything is looked at (a look that waits for the folder's lock while other files are linked into
  // it). Where a name stood after all, it is settled below as if this had not been tried; a failed
  // write is the answer only where no name stands, as below.
  if (expected == NameAhead::expected_free) {
    FileIdentity linked;
    struct stat there {};
    if (link_new_file(path, bytes, written != nullptr ? &linked : nullptr, problem) &&
        (problem.empty() || ::lstat(path.c_str(), &there) != 0)) {
      if (written != nullptr && problem.empty()) {
        *written = linked;
      }
      return problem;
    }
    problem.clear();
  }
#endif
  TargetState state;
  if (std::string refused = refused_target(path, kept, state); !refused.empty()) {
    return refused;
  }
#ifdef O_TMPFILE
  if (!state.exists && link_new_file(path, bytes, written, problem)) {
    return problem;
  }
#endif
  problem = write_and_replace(path, bytes, state, temporary, slot, written);
#endif
  if (!problem.empty() && !temporary.empty()) {
    remove_temporary(temporary);
  }
  unwatch_temporary(slot);
  return problem;
}

bool is_temporary_of(std::string_view name, std::string_view target) {
  if (name.size() != target.size() + 1 + kTemporaryUnknownPart + kTemporarySuffix.size() ||
      !name.starts_with(target) || name[target.size()] != '.' || !name.ends_with(kTemporarySuffix)) {
    return false;
  }
  const std::string_view unknown = name.substr(target.size() + 1, kTemporaryUnknownPart);
  return unknown.find_first_not_of(kTemporaryDigits) == std::string_view::npos;
}

std::string make_folders_within(const std::filesystem::path& root, const std::filesystem::path& relative) {
  namespace fs = std::filesystem;
  std::error_code error;
  if (!fs::is_directory(root, error)) {
    fs::create_directories(root, error);
    if (error) {
      return reason_of(error);
    }
  }
  fs::path at = root;
  for (const fs::path& part : relative) {
    if (part.empty() || part == ".") {
      continue;
    }
    if (part == ".." || part.has_root_name() || part.has_root_directory()) {
      return "a name that leads outside the folder";
    }
    at /= part;
    const fs::file_status status = fs::symlink_status(at, error);
    if (status.type() == fs::file_type::not_found) {
      if (!fs::create_directory(at, error) && error) {
        return reason_of(error);
      }
    } else if (error) {
      return reason_of(error);
    } else if (status.type() != fs::file_type::directory) {
      return "a part of the path is not a folder of its own (a link or a file)";
    }
  }
  return {};
}
