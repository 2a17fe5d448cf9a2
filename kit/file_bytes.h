#pragma once
// Whole files in and out, for the commands that work on compiled files and their sources.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_io.h"
#include "decompile/decompile.h"

// The file's bytes through the core's one reader (base/file_io.h), or the reason they cannot be read.
WholeFile read_file_bytes(const std::string& path);

// Replaces the whole file with the bytes through the core's one writer; empty, or the reason it failed.
std::string write_file_bytes(const std::string& path, std::string_view bytes);

// A file a path names, with the folders between the path and it ("" for the file named itself).
struct FolderFile {
  std::string path;
  std::filesystem::path folders;
};

// The file itself, or the regular files under the folder whose names end in one of the suffixes, in name
// order.
std::vector<FolderFile> files_named(const std::string& path, std::span<const std::string_view> suffixes);
std::span<const std::string_view> compiled_suffixes();  // .dat
std::span<const std::string_view> source_suffixes();    // .txt and .csv

// Calls work(i) for every i below count, on up to `jobs` threads at once (0: one per processor).
void for_each_index(std::size_t count, std::size_t jobs, const std::function<void(std::size_t)>& work);

// The kind a --kind option names ("script" or "area"), or the kind the file's name gives.
FileKind kind_for(const std::string& option, std::string_view path);

// The bytes as lower-case hex pairs separated by blanks.
std::string hex_bytes(std::span<const unsigned char> bytes);
