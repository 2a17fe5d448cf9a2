/*
 * Feeds raw fuzz input to the targets in the shapes they need and stops the process when a check
 * fails. One part reads the input through the file layer from memory; another spends it byte by
 * byte to fill a scratch folder with files, links, pipes and folders. That folder's entry list
 * grows as things are made, and later links look back into it, so order matters. The reader's
 * position moves on with each byte taken, so equal input gives equal entries.
 */
#include "fuzz_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "base/file_io.h"

InputText read_as_input(const std::uint8_t* data, std::size_t size) {
  InputText input;
  if (size == 0) {
    input.bytes.assign(1, 0);  // an empty file: only the byte behind the text
    return input;
  }
  // The stream is the file layer's, over a memory-backed FILE: no file per input, so the workers do
  // not wait on each other's file system calls.
  Stream stream;
  // fmemopen wants a non-const pointer, but mode "rb" only reads, so the fuzzer's buffer stays
  // unchanged.
  stream.file = ::fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
  stream.text = true;
  if (!stream) {
    std::fprintf(stderr, "cannot open the input as a stream\n");
    std::abort();
  }
  input.size = file_size(stream);
  input.bytes.assign(static_cast<std::size_t>(input.size) + 1, 0);
  read_text(stream, input.size, input.bytes.data(), &input.newline_count);
  close_file(stream);
  return input;
}

void fuzz_failure(std::string_view what, const std::uint8_t* data, std::size_t size) {
  // The text's length is passed along because a string_view need not end in NUL. The dump below
  // stops at 4096 bytes, while the count printed is the full size.
  std::fprintf(stderr, "\n%.*s\ninput (%zu bytes):", static_cast<int>(what.size()), what.data(), size);
  for (std::size_t i = 0; i < size && i < 4096; ++i) {
    std::fprintf(stderr, " %02X", data[i]);
  }
  std::fprintf(stderr, "\n");
  std::abort();
}

namespace {

void write_all(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace

// Both ends are clamped to the input, so a run past the end comes back shorter, not padded: with
// size 10 and at 8, take(5) gives 2 bytes.
std::string FuzzBytes::take(std::size_t count) {
  const std::size_t begin = std::min(at, size);
  const std::size_t end = std::min(size, begin + count);
  at = end;
  return std::string(reinterpret_cast<const char*>(data) + begin, end - begin);
}

FuzzFolder::FuzzFolder()
    : path(std::filesystem::temp_directory_path() / ("evkit-fuzz-" + std::to_string(::getpid()))) {
  std::filesystem::remove_all(path);
  std::filesystem::create_directories(path);
}

FuzzFolder::~FuzzFolder() {
  std::error_code error;
  // The error_code overload reports a failure instead of throwing, which would end the process
  // from a destructor.
  std::filesystem::remove_all(path, error);
}

void FuzzFolder::make(FuzzBytes& input, const std::vector<std::string>& names, std::size_t most) {
  namespace fs = std::filesystem;
  const std::size_t count = input.next() % (most + 1);
  for (std::size_t i = 0; i < count; ++i) {
    DiskEntry entry;
    entry.name = names[input.next() % names.size()];
    // The remainder stays below count: with seven kinds, byte 9 gives 2, link_to_device.
    entry.kind = static_cast<EntryKind>(input.next() % static_cast<std::uint8_t>(EntryKind::count));
    // One byte gives the length, then that many follow. They are spent even if the entry is
    // skipped below.
    entry.bytes = input.take(input.next());
    const fs::path at = path / fs::path(entry.name);
    std::error_code error;
    // Only in folders of its own: a name under a link that stands where its folder belongs is left out.
    if (fs::symlink_status(at.parent_path(), error).type() == fs::file_type::symlink) {
      continue;
    }
    fs::create_directories(at.parent_path(), error);
    // symlink_status doesn't follow links, so a dangling link also counts as taken.
    if (fs::symlink_status(at, error).type() != fs::file_type::not_found) {
      continue;  // taken, or not to be made there
    }
    // Looking up a free name can leave a not-found error here, and the file case sets none, so a
    // stale one would keep the file out of entries.
    error.clear();
    const auto first_file = std::find_if(entries.begin(), entries.end(),
                                         [](const DiskEntry& made) { return made.kind == EntryKind::file; });
    switch (entry.kind) {
      case EntryKind::file:
        write_all(at, entry.bytes);
        entry.leads_to_file = true;
        break;
      case EntryKind::link_to_file:
        entry.leads_to_file = first_file != entries.end();
        entry.bytes = entry.leads_to_file ? first_file->bytes : std::string();
        fs::create_symlink(entry.leads_to_file ? path / first_file->name : path / "nowhere", at, error);
        break;
      case EntryKind::link_to_device:
        fs::create_symlink("/dev/zero", at, error);
        break;
      case EntryKind::dangling_link:
        fs::create_symlink(path / "nowhere", at, error);
        break;
      case EntryKind::link_up:
        fs::create_directory_symlink(at.parent_path(), at, error);
        break;
      case EntryKind::fifo:
        error = std::error_code(::mkfifo(at.c_str(), 0644) == 0 ? 0 : errno, std::generic_category());
        break;
      case EntryKind::folder:
      case EntryKind::count:
        fs::create_directory(at, error);
        break;
    }
    if (!error) {
      entries.push_back(std::move(entry));
    }
  }
}
