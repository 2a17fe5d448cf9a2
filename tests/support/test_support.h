#pragma once
// What the unit tests share: a run's diagnostics with its console captured, a scratch directory, hex.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/log.h"

// What a stop prints on the console, from its first line feed to the one after the Enter wait.
inline const std::string kStopBanner =
    "\n////////////////////////////////////////////////\n"
    "\x81\x40\x81\x40"
    "コードエラー\n\n"
    "\x81\x40\x81\x40\x81\x40\x81\x40\x81\x40"
    "ログを参照してください。\n"
    "////////////////////////////////////////////////\n"
    "Enterを押すと次に進みます。\n"
    "\n";

// Bytes as "41 42 0A", the form the expectations are written in.
std::string hex(std::string_view bytes);
std::string hex(const std::vector<unsigned char>& bytes);

// Bytes from "41 42 0A" (blanks ignored).
std::string unhex(std::string_view text);

// Diagnostics whose console is a temporary file and whose keyboard is at its end, or holds `typed`.
struct CapturedDiagnostics {
  std::FILE* console_file;
  std::FILE* keyboard;
  StreamConsole captured_console;
  ToolStopSink sink;
  Diagnostics diag;
  explicit CapturedDiagnostics(std::string_view typed = {});
  ~CapturedDiagnostics();
  CapturedDiagnostics(const CapturedDiagnostics&) = delete;
  CapturedDiagnostics& operator=(const CapturedDiagnostics&) = delete;

  std::string console() const;
  // Every line of the log, oldest first, each with its line feed.
  std::vector<std::string> log_lines() const;
};

// A fresh directory that is the current directory while the object lives.
struct ScratchDirectory {
  std::filesystem::path path;
  std::filesystem::path previous;
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
};

std::string read_file(const std::filesystem::path& path);

// A file as read_text stores it from a text stream: as many bytes as the file has (its text, then
// 0xFF filler), and the number of LFs among them.
struct WholeText {
  std::string bytes;
  std::int32_t newlines = 0;
};
WholeText read_whole_text(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::string_view bytes);
