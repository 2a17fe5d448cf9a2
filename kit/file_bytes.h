#pragma once
// Whole files in and out, for the commands that work on compiled files and their sources.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "decompile/decompile.h"

// The file's bytes, or nothing when it cannot be read.
std::optional<std::vector<unsigned char>> read_file_bytes(const std::string& path);

// Why a file cannot be read, in words for the user ("no such file or folder", "not a regular file").
std::string unreadable_reason(const std::string& path);

// Writes the bytes as the whole file; false when it cannot be written.
bool write_file_bytes(const std::string& path, std::string_view bytes);

// The kind a --kind option names ("script" or "area"), or the kind the file's name gives.
FileKind kind_for(const std::string& option, std::string_view path);

// The bytes as lower-case hex pairs separated by blanks.
std::string hex_bytes(std::span<const unsigned char> bytes);
