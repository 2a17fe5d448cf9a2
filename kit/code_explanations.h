#pragma once
// What `evkit explain` says of a code: the code's own message (the compiler's table for an E code,
// the warnings' table for a W code, evkit's own errors' for a K code), with a wrong and a right example
// for every code that a file can give; and the page of every code's explanation that the links of SARIF and
// the language server name.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "check/check.h"

// A file of an example: its name, which tells a table from a script, and its text as the compiler reads
// it (stored as CP932). A limit that only many lines reach is shown by a line written `times` times
// after the text.
struct ExampleFile {
  std::string_view path;
  std::string_view text;
  std::string_view repeated{};
  std::int32_t times = 0;

  // The file's bytes, the repeated line written out.
  std::string bytes() const;
};

inline constexpr std::size_t kMostExampleFiles = 3;

// A folder that gives the code when checked (`wrong`) and the same folder mended (`right`). The first
// file of each is the one the code is about; a finding across files needs the files beside it, and
// such an example is checked as a folder.
struct CodeExample {
  std::string_view code;  // "E133", "W001", "K001"
  std::int32_t line = 1;  // where the first wrong file gives the code; 0 for the file as a whole
  std::array<ExampleFile, kMostExampleFiles> wrong{};
  std::array<ExampleFile, kMostExampleFiles> right{};
  bool across_files = false;
  // A code that the same fault always gives too, where no file can show this one alone.
  std::string_view also{};
  // What the reader cannot see in the files (bytes, counts), in English and in Japanese (both stored as
  // CP932, as the English may quote the files).
  std::string_view note{};
  std::string_view note_ja{};

  std::span<const ExampleFile> wrong_files() const { return files(wrong); }
  std::span<const ExampleFile> right_files() const { return files(right); }

 private:
  static std::span<const ExampleFile> files(const std::array<ExampleFile, kMostExampleFiles>& folder) {
    std::size_t count = 0;
    while (count < folder.size() && !folder[count].path.empty()) {
      ++count;
    }
    return {folder.data(), count};
  }
};

std::span<const CodeExample> code_examples();

// The example of a code, or null.
const CodeExample* example_of(std::string_view code);

// The explanation of a code ("E133", "133", "W001", "K001" or a warning's or evkit's error's name; a former
// warning's code tells what it became) in the language, UTF-8, ending in a line feed; nothing for a code
// that is none of the compiler's errors, the warnings and evkit's own errors.
std::optional<std::string> explain_code(std::string_view code, Language language);

// Every code that has an explanation: the errors in code order, then the warnings, then evkit's own errors.
std::vector<std::string> explained_codes();

// The page of every code's explanation in both languages, each code's section anchored by the code
// ("codes.html#E133"): docs/codes.html, installed beside README.md.
inline constexpr std::string_view kCodesPage = "codes.html";
std::string codes_page();

// The installed documentation as the Debian package lays it out, for links that must read the same on
// every machine (SARIF's): the folder of README.md and codes.html.
inline constexpr std::string_view kInstalledDocs = "file:///usr/share/doc/evconv/";
