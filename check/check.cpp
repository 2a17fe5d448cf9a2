#include "check/check.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <system_error>

#include "base/characters.h"
#include "base/file_io.h"
#include "check/findings.h"
#include "check/line_warnings.h"
#include "check/script_check.h"
#include "check/table_check.h"
#include "decompile/decompile.h"
#include "text/codec.h"
#include "text/source_text.h"

std::string error_code_name(std::uint16_t code) {
  char name[8];
  std::snprintf(name, sizeof name, "E%03u", static_cast<unsigned>(code));
  return name;
}

bool is_table_path(std::string_view path) { return path.ends_with(".csv"); }

Language chosen_language(std::string_view asked, std::string_view locale) {
  if (!asked.empty()) {
    return asked == "ja" ? Language::japanese : Language::english;
  }
  return locale.starts_with("ja") ? Language::japanese : Language::english;
}

namespace {

using Road = std::vector<Diagnostic> (*)(std::string_view, std::span<const unsigned char>,
                                         const CheckOptions&);

std::size_t error_count(const std::vector<Diagnostic>& diagnostics) {
  return static_cast<std::size_t>(
      std::count_if(diagnostics.begin(), diagnostics.end(),
                    [](const Diagnostic& d) { return d.severity == Severity::error; }));
}

// A byte 0x1A ends the text the compiler reads. When an error lies on the line that holds it, deleting
// that line brings the lines behind it into the text: they are checked in a further round, the lines
// reported so far deleted, and the diagnostics of every round keep the lines' numbers in the file.
std::vector<Diagnostic> check_in_rounds(std::string_view path, std::string_view bytes,
                                        const CheckOptions& options, Road road) {
  const std::vector<std::string_view> lines = lines_with_ends(bytes);
  std::vector<std::size_t> alive(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    alive[i] = i;
  }
  std::vector<Diagnostic> all;
  while (true) {
    std::string text;
    std::size_t cut_line = std::string::npos;  // the line, 1-based among the alive ones, that holds the 0x1A
    for (std::size_t k = 0; k < alive.size(); ++k) {
      if (cut_line == std::string::npos && lines[alive[k]].find('\x1A') != std::string_view::npos) {
        cut_line = k + 1;
      }
      text += lines[alive[k]];
    }
    CheckOptions round = options;
    if (options.max_errors != 0) {
      round.max_errors = options.max_errors - std::min(options.max_errors, error_count(all));
      if (round.max_errors == 0) {
        return all;
      }
    }
    std::vector<Diagnostic> found =
        road(path,
             std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(text.data()), text.size()),
             round);
    bool cut_line_taken = false;
    std::vector<std::size_t> taken;
    for (Diagnostic& diagnostic : found) {
      if (diagnostic.line <= 0 || static_cast<std::size_t>(diagnostic.line) > alive.size()) {
        continue;
      }
      const std::size_t k = static_cast<std::size_t>(diagnostic.line);
      if (diagnostic.severity == Severity::error) {
        cut_line_taken = cut_line_taken || k == cut_line;
        taken.push_back(alive[k - 1]);
      }
      diagnostic.line = static_cast<std::int32_t>(alive[k - 1] + 1);
    }
    const bool more_behind = cut_line_taken && cut_line < alive.size();
    for (Diagnostic& diagnostic : found) {
      // The warnings of a round that is followed by another are about a text that is no more.
      if (!more_behind || diagnostic.severity == Severity::error) {
        all.push_back(std::move(diagnostic));
      }
    }
    if (!more_behind) {
      return all;
    }
    std::erase_if(alive,
                  [&](std::size_t i) { return std::find(taken.begin(), taken.end(), i) != taken.end(); });
  }
}

// The byte of a line at a column counted in Shift-JIS characters (a lead byte and the byte after it
// count once), as the checker counts them.
std::size_t cp932_byte_at(std::string_view line, std::int32_t columns) {
  std::size_t at = 0;
  for (std::int32_t k = 0; k < columns && at < line.size(); ++k) {
    at += is_cp932_lead_byte(static_cast<unsigned char>(line[at])) && at + 1 < line.size() ? 2 : 1;
  }
  return at;
}

// A file written in UTF-8 is shown as its writer wrote it: its source lines as UTF-8, and its columns
// (of the diagnostics and of their fixes) in its own characters, not in the Shift-JIS the checker read.
void show_as_utf8(std::vector<Diagnostic>& diagnostics, std::string_view text) {
  const std::vector<std::string_view> lines = lines_with_ends(text);
  auto line_of = [&](std::int32_t number) {
    std::string_view line = number > 0 && static_cast<std::size_t>(number) <= lines.size()
                                ? lines[static_cast<std::size_t>(number) - 1]
                                : std::string_view();
    while (line.ends_with('\n') || line.ends_with('\r')) {
      line.remove_suffix(1);
    }
    return line;
  };
  auto column_in = [](std::string_view line, std::int32_t cp932_column) {
    return source_columns(line, cp932_byte_at(line, cp932_column - 1), SourceEncoding::utf8) + 1;
  };
  SourceDecoder decoder(SourceEncoding::utf8);
  for (Diagnostic& diagnostic : diagnostics) {
    if (diagnostic.line <= 0 || static_cast<std::size_t>(diagnostic.line) > lines.size()) {
      continue;
    }
    const std::string_view line = line_of(diagnostic.line);
    diagnostic.source_line = decoder.decode(line);
    if (diagnostic.column > 0) {
      diagnostic.column = column_in(line, diagnostic.column);
    }
    for (Fix& fix : diagnostic.fixes) {
      const std::string_view fixed = line_of(fix.line);
      const std::int32_t end = column_in(fixed, fix.column + fix.length);
      fix.column = column_in(fixed, fix.column);
      fix.length = end - fix.column;
    }
  }
}

// What the file's bytes as a whole tell, after the findings of its road.
void add_file_findings(std::vector<Diagnostic>& diagnostics, std::string_view path, std::string_view text,
                       const CheckOptions& options) {
  Findings file(path, options);
  file_warnings(file, path, text);
  for (Diagnostic& warning : file.take()) {
    diagnostics.push_back(std::move(warning));
  }
  if (source_encoding(text) == SourceEncoding::utf8) {
    show_as_utf8(diagnostics, text);
  }
}

// The check of a file's bytes; given `compiled`, a script the compiler compiles whole leaves there what the
// compiler made of it.
std::vector<Diagnostic> checked_bytes(std::string_view path, std::span<const unsigned char> bytes,
                                      const CheckOptions& options, std::optional<CompiledScript>* compiled) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const bool table = is_table_path(path);
  // Rounds are only needed where a 0x1A can hide lines.
  const Road road = table ? check_table
                          : [](std::string_view file, std::span<const unsigned char> read,
                               const CheckOptions& asked) { return check_script(file, read, asked); };
  std::vector<Diagnostic> diagnostics = text.find('\x1A') != std::string_view::npos
                                            ? check_in_rounds(path, text, options, road)
                                        : table ? check_table(path, bytes, options)
                                                : check_script(path, bytes, options, compiled);
  add_file_findings(diagnostics, path, text, options);
  return diagnostics;
}

}  // namespace

std::vector<Diagnostic> check_bytes(std::string_view path, std::span<const unsigned char> bytes,
                                    const CheckOptions& options, std::optional<CompiledScript>& compiled) {
  compiled.reset();
  return checked_bytes(path, bytes, options, &compiled);
}

std::vector<Diagnostic> check_bytes(std::string_view path, std::span<const unsigned char> bytes,
                                    const CheckOptions& options) {
  return checked_bytes(path, bytes, options, nullptr);
}

std::vector<Diagnostic> check_file(const std::string& path, const CheckOptions& options) {
  // Only a regular file of a size the compiler can read is read; anything else is a file the compiler
  // cannot open, with its code and its console message.
  const WholeFile read = read_whole_file(std::filesystem::path(path));
  const std::string& bytes = read.bytes;
  if (!read.problem.empty()) {
    Findings findings(path, options);
    findings.error(code::cannot_open, 0, {}, 0,
                   {{"ファイルが見つかりません(" + path + ")", "file not found (" + path + ")"}});
    return findings.take();
  }
  return check_bytes(
      path,
      std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()),
      options);
}

FileRecheck::FileRecheck(std::string path, const CheckOptions& options)
    : path_(std::move(path)), options_(options) {}

FileRecheck::~FileRecheck() = default;

std::vector<Diagnostic> FileRecheck::check(std::string bytes) {
  // A table, a text cut by a byte 0x1A and a check of the first errors only are checked whole.
  if (is_table_path(path_) || bytes.find('\x1A') != std::string::npos || options_.max_errors != 0) {
    script_.reset();
    return check_bytes(path_, as_bytes(bytes), options_);
  }
  if (!script_) {
    script_ = std::make_unique<ScriptRecheck>(path_, options_);
  }
  std::vector<Diagnostic> diagnostics = script_->check(std::move(bytes));
  add_file_findings(diagnostics, path_, script_->text(), options_);
  return diagnostics;
}
