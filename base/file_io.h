#pragma once
// The only way the tool touches files. Every stream is opened in binary; the text modes ("r", "w+",
// "a+") are translated here, the same on every platform: reading, CR LF arrives as LF and a byte 0x1A
// ends the input; writing, LF goes out as CR LF. Names are given in their Windows form: on POSIX a
// backslash separates directories like "/", unless it is the second byte of a double-byte Shift-JIS
// character.
//
// Only regular files are read or written. An input that is a device, a FIFO or a socket is refused
// before it is opened; the log is never written through a symbolic link or into anything but a regular
// file; an output goes to a temporary file that is created new, under a name no one else can know.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/memory.h"
#include "base/messages.h"

struct Diagnostics;

struct Stream {
  std::FILE* file = nullptr;
  bool text = false;
  // An input held in memory instead of a file (memory_input): its bytes and the place reading stands at.
  const unsigned char* memory = nullptr;
  std::size_t memory_size = 0;
  std::size_t memory_at = 0;
  // An output ("wb+") is written to a temporary file beside its target and only renamed over the
  // target by commit_file, so a failed run leaves the old file as it was. The temporary has the
  // permission bits of the file it replaces, and is removed when the run is interrupted.
  std::string temporary_path;
  std::string target_path;
  int watch_slot = -1;  // the temporary's slot in the interrupt record

  Stream() = default;
  Stream(Stream&& other) noexcept;
  Stream& operator=(Stream&& other) noexcept;
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
  ~Stream();

  explicit operator bool() const { return file != nullptr || memory != nullptr; }
};

// A text-mode input over bytes in memory, read as the file holding them would be. The bytes must outlive
// the stream.
Stream memory_input(std::span<const unsigned char> bytes);

// The name as the platform opens it.
std::string native_path(std::string_view name);

// Whether two names lead to one existing file.
bool same_file(std::string_view a, std::string_view b);

// Opens with "r", "w+", "a+" or "wb+". On failure prints the not-found message and returns no stream;
// a file of the wrong kind (see above) counts as one that cannot be opened.
Stream open_file(std::string_view name, const char* mode, Diagnostics& diag);

// Logs "オープンファイル名" and the name, then open_file; on failure the not-found message is printed a
// second time. A name that leads to the file `protected_file` is refused like a file that cannot be
// opened, so an output never replaces the input it was made from.
Stream open_file_logged(std::string_view name, const char* mode, Diagnostics& diag,
                        std::string_view protected_file = {});

// The stream's size in bytes on disk; the stream is left at its start.
std::int32_t file_size(Stream& stream);

// Stores exactly n bytes: the text as the stream delivers it, then 0xFF filler for every byte it did not
// deliver. Adds the line feeds stored to *newline_count when given. Always true.
bool read_text(Stream& stream, std::int32_t n, unsigned char* buffer, std::int32_t* newline_count);

// The raw bytes a text is read in at a time by read_text_block.
inline constexpr std::size_t kTextBlockSize = 64 * 1024;

// A text-mode input read block by block into one buffer that is reused, each block translated where it
// was read as read_text does (a CR LF pair split between two blocks included). The caller may keep the
// end of one block, such as a line it has not finished, in front of the next one. A reader that takes
// a CR directly before an LF as part of the line's end can have the blocks with their CRs kept: the
// text then differs from the translated one only in those CRs.
struct TextBlocks {
  std::size_t block_size = kTextBlockSize;
  std::vector<unsigned char, LargeBufferAllocator<unsigned char>>
      text;                // the kept bytes, then the block's text; at least one byte of room behind
  std::size_t length = 0;  // bytes of text in `text`
  bool ended = false;      // the stream has ended, or a 0x1A has ended the text
  bool keep_crs = false;   // the CRs before LFs are not dropped
  // The input's size on disk, when known: a line longer than a block makes the buffer this large (and
  // a block more) at once, rather than by doubling, which would copy the line each time and hold it
  // twice while it does.
  std::size_t expected_size = 0;
};

// Moves the last `keep` bytes of the text (keep <= length) to its start and appends the next block's
// text behind them; the buffer grows when the kept bytes leave no room for a block. False once the
// text has ended: only the kept bytes are left.
bool read_text_block(Stream& stream, TextBlocks& blocks, std::size_t keep);

// The end of the last LF in [from, to), or null without one.
inline const unsigned char* after_last_line_feed(const unsigned char* from, const unsigned char* to) {
  while (to != from && to[-1] != '\n') {
    --to;
  }
  return to == from ? nullptr : to;
}

// Reads the text block by block and hands `lines(begin, end, stop)` the complete lines of each in turn:
// [begin, end) ends in an LF, and the block's text goes on to `stop`. The bytes after a block's last LF
// go in front of the next block (only the new bytes are searched for an LF, so a long line stays
// linear). Returns the first code of `lines` other than `done`, or `done`; `line_feed_seen` tells
// whether the text had an LF. Afterwards blocks.text[0, length) holds the bytes after the last LF, or
// the whole text without one, with a byte of room behind them.
template <typename Lines>
MessageCode read_lines_in_blocks(Stream& stream, TextBlocks& blocks, MessageCode done, bool& line_feed_seen,
                                 Lines&& lines) {
  line_feed_seen = false;
  std::size_t keep = 0;
  while (read_text_block(stream, blocks, keep)) {
    const unsigned char* const begin = blocks.text.data();
    const unsigned char* const stop = begin + blocks.length;
    const unsigned char* const end = after_last_line_feed(begin + keep, stop);
    if (end == nullptr) {
      keep = blocks.length;
      continue;
    }
    line_feed_seen = true;
    if (const MessageCode code = lines(begin, end, stop); code != done) {
      return code;
    }
    keep = static_cast<std::size_t>(stop - end);
  }
  return done;
}

// Writes the n bytes as one item. An item of no bytes counts as not written.
bool write_block(Stream& stream, std::int32_t n, const unsigned char* bytes, bool rewind, Diagnostics& diag);

// Closes the stream; an output that was not committed is discarded. Always true.
bool close_file(Stream& stream);

// Completes an output: flushes, closes and moves it over its target. False when any of that fails;
// the target is then unchanged and the temporary file is gone.
bool commit_file(Stream& stream);

// Whole files, for the companion's commands. They take the platform's names (std::filesystem::path),
// never follow the Windows-form translation above, and never print: a failure comes back as its reason,
// in words of the tool's own ("not a regular file", "no such file or folder").

// What the file system tells of a file: enough to tell a file replaced by another of the same size and
// time (copied with its time kept, or another folder's file of the same name) from the one recorded.
struct FileIdentity {
  std::int64_t size = 0;
  std::int64_t modified = 0;  // the time of the last write, in the platform's ticks
  std::int64_t changed = 0;  // POSIX: the time of the last change of the file's record; Windows: its creation
  std::uint64_t file_id = 0;  // the inode or the file index
  std::uint64_t device = 0;   // the device or the volume's serial number
  bool operator==(const FileIdentity&) const = default;
};

// Now, in the ticks of FileIdentity::modified.
std::int64_t file_time_now();

// The most bytes read into memory: what the compiler reads (its sizes are signed 32-bit counts), and the
// smaller limit of files that are only parsed (a project file, a build's manifest).
inline constexpr std::size_t kCompilerReadLimit = 0x7FFFFFFF;
inline constexpr std::size_t kSettingsReadLimit = 1024 * 1024;

struct WholeFile {
  std::string bytes;
  FileIdentity identity;  // of the file that was read
  std::string problem;    // empty when it was read
};

// A path in UTF-8, as the companion holds and shows it, and back. On Windows a path's narrow string is in
// the ANSI code page, not UTF-8, so a name outside ASCII must cross through these.
std::string utf8_of(const std::filesystem::path& path);
std::filesystem::path path_of_utf8(std::string_view utf8);

// The one reader of whole files. Only a regular file is read (a link is followed to one); a folder, a
// FIFO, a device or a socket is refused before it is opened, so that nothing waits for a writer or reads
// without end. The size is known before reading: a file larger than `limit` is refused unread, and one
// that grows past it while it is read is refused too.
WholeFile read_whole_file(const std::filesystem::path& path, std::size_t limit = kCompilerReadLimit);

// The identity of the regular file a name leads to, or none.
std::optional<FileIdentity> identify_file(const std::filesystem::path& path);

// The one writer of whole files, the compiler's safe replacement: the bytes go whole to a temporary
// created new beside the target (see above), which is then renamed over it. A link at the name is
// replaced, never written through; a folder or a special file there is refused. An existing file is kept
// or replaced, never cut short, and an interrupt removes the temporary. A new file is, where the file
// system can, written without a name and linked in place once whole. `written`, when given, learns what
// the file system tells of the file written (taken before it got its name); a target that is the file
// `kept` (or a link to it) is refused. A caller that knows of no file at the name (an output it has
// no record of) says so: the new file is then linked in without a look at the name first, and only
// where one stood after all is it settled as above, with the same outcome. Empty, or the reason it
// failed.
enum class NameAhead : std::uint8_t { unknown, expected_free };
std::string replace_whole_file(const std::filesystem::path& path, std::string_view bytes,
                               FileIdentity* written = nullptr, const FileIdentity* kept = nullptr,
                               NameAhead expected = NameAhead::unknown);

// The reason of a failed file operation in words of the tool's own: the system's texts are in the
// system's language and character set.
std::string reason_of(const std::error_code& error);

// Whether `name` is the name of a temporary made for the target named `target` (names without folders):
// what a run that was killed while writing leaves behind.
bool is_temporary_of(std::string_view name, std::string_view target);

// Makes the folder `root` when it is missing, then the folders of `relative` under it, one by one: one
// that stands there must be a folder and not a link, so that nothing written under them goes outside
// `root`. Empty, or the reason it failed.
std::string make_folders_within(const std::filesystem::path& root, const std::filesystem::path& relative);
