#pragma once
// The only way the tool touches files. Every stream is opened in binary; the text modes ("r", "w+",
// "a+") are translated here, the same on every platform: reading, CR LF arrives as LF and a byte 0x1A
// ends the input; writing, LF goes out as CR LF. Names are given in their Windows form: on POSIX a
// backslash separates directories like "/".

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

struct Diagnostics;

struct Stream {
  std::FILE* file = nullptr;
  bool text = false;
  // An output ("wb+") is written to a temporary file beside its target and only renamed over the
  // target by commit_file, so a failed run leaves the old file as it was.
  std::string temporary_path;
  std::string target_path;

  Stream() = default;
  Stream(Stream&& other) noexcept;
  Stream& operator=(Stream&& other) noexcept;
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
  ~Stream();

  explicit operator bool() const { return file != nullptr; }
};

// The name as the platform opens it.
std::string native_path(std::string_view name);

// Whether two names lead to one existing file.
bool same_file(std::string_view a, std::string_view b);

// Opens with "r", "w+", "a+" or "wb+". On failure prints the not-found message and returns no stream.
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

// Writes the n bytes as one item. An item of no bytes counts as not written.
bool write_block(Stream& stream, std::int32_t n, const unsigned char* bytes, bool rewind, Diagnostics& diag);

// Closes the stream; an output that was not committed is discarded. Always true.
bool close_file(Stream& stream);

// Completes an output: flushes, closes and moves it over its target. False when any of that fails;
// the target is then unchanged and the temporary file is gone.
bool commit_file(Stream& stream);
