/*
 * Turns a path into the files to work on, moves whole files in and out, and spreads work over
 * threads. Reading and writing pass straight to the base functions. files_named takes its suffixes
 * from the caller, and its sorted result can be indexed by for_each_index.
 */
#include "kit/file_bytes.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <filesystem>
#include <thread>

WholeFile read_file_bytes(const std::string& path) { return read_whole_file(std::filesystem::path(path)); }

std::string write_file_bytes(const std::string& path, std::string_view bytes) {
  return replace_whole_file(std::filesystem::path(path), bytes);
}

std::vector<FolderFile> files_named(const std::string& path, std::span<const std::string_view> suffixes) {
  namespace fs = std::filesystem;
  std::error_code error;
  // Whatever is not a folder, a missing path included, comes back as itself without a suffix
  // check.
  if (!fs::is_directory(path, error)) {
    return {{path, {}}};
  }
  std::vector<FolderFile> found;
  const fs::path root(path);
  for (auto entry = fs::recursive_directory_iterator(root, error);
       !error && entry != fs::recursive_directory_iterator(); entry.increment(error)) {
    const std::string name = entry->path().string();
    const bool wanted = std::any_of(suffixes.begin(), suffixes.end(),
                                    [&name](std::string_view suffix) { return name.ends_with(suffix); });
    std::error_code status_error;
    if (wanted && entry->is_regular_file(status_error)) {
      // Under "ev", "ev/a/1.dat" gives "a", while "ev/1.dat" gives ".", which is stored as an
      // empty path.
      fs::path folders = entry->path().parent_path().lexically_relative(root);
      found.push_back({name, folders == "." ? fs::path() : std::move(folders)});
    }
  }
  // Directory iteration has no specified order; sorting makes the result repeatable.
  std::sort(found.begin(), found.end(),
            [](const FolderFile& a, const FolderFile& b) { return a.path < b.path; });
  return found;
}

std::span<const std::string_view> compiled_suffixes() {
  static constexpr std::array<std::string_view, 1> kSuffixes{".dat"};
  return kSuffixes;
}

std::span<const std::string_view> source_suffixes() {
  static constexpr std::array<std::string_view, 2> kSuffixes{".txt", ".csv"};
  return kSuffixes;
}

void for_each_index(std::size_t count, std::size_t jobs, const std::function<void(std::size_t)>& work) {
  std::atomic<std::size_t> next{0};
  const auto worker = [&] {
    // The atomic increment hands each index to one thread only, so a slow item does not hold up
    // the others.
    for (std::size_t i = next++; i < count; i = next++) {
      work(i);
    }
  };
  // hardware_concurrency may return 0 when it cannot tell, hence the floor of 1.
  const std::size_t workers =
      std::min<std::size_t>(count, jobs != 0 ? jobs : std::max(1u, std::thread::hardware_concurrency()));
  std::vector<std::thread> threads;
  // Starts at 1 because the calling thread is a worker too: 10 items with 4 jobs start 3 threads.
  for (std::size_t i = 1; i < workers; ++i) {
    threads.emplace_back(worker);
  }
  worker();
  for (std::thread& thread : threads) {
    thread.join();
  }
}

FileKind kind_for(const std::string& option, std::string_view path) {
  if (option.empty()) {
    return compiled_kind(path);
  }
  return option == "area" ? FileKind::area : FileKind::script;
}

std::string hex_bytes(std::span<const unsigned char> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const unsigned char byte : bytes) {
    if (!hex.empty()) {
      hex += ' ';
    }
    // High half first: 0x4F gives "4f".
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0x0F];
  }
  return hex;
}
