#include "kit/file_bytes.h"

#include <fstream>

#include "kit/folder_walk.h"

std::optional<std::vector<unsigned char>> read_file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) {
    return std::nullopt;
  }
  std::vector<unsigned char> bytes(static_cast<std::size_t>(in.tellg()));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
    return std::nullopt;
  }
  return bytes;
}

bool write_file_bytes(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return static_cast<bool>(out);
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
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0x0F];
  }
  return hex;
}

std::string unreadable_reason(const std::string& path) {
  const InputSize size = input_size(path);
  return size.problem.empty() ? "the file cannot be read" : size.problem;
}
