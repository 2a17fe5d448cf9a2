#pragma once
// The in-memory log, the log file it is written to when a run stops, and the stop banner.

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "driver/messages.h"

// Keeps the 199 most recent lines, each with its line feed. A ring, so that neither a new line nor
// dropping the oldest one moves the others.
struct LogBuffer {
  static constexpr std::int32_t kCapacity = 199;

  std::array<std::string, kCapacity> slots;
  std::int32_t oldest = 0;          // slot of the oldest line
  std::int32_t log_line_count = 0;  // lines held
  std::optional<std::string> log_file_name;
  std::string input_path;  // the log file is never written over this file
  std::int32_t log_retry_count = 0;

  // The i-th line held, oldest first.
  const std::string& line(std::int32_t i) const { return slots[(oldest + i) % kCapacity]; }
};

// The run's diagnostics: its log, the console it prints on and the keyboard the stop waits on.
struct Diagnostics {
  LogBuffer log;
  std::FILE* console = stdout;
  std::FILE* keyboard = stdin;
  bool stopped = false;  // a stop sequence has run
};

// Prints the text on the console as it stands.
void print_console(Diagnostics& diag, std::string_view text);

void log_line(Diagnostics& diag, std::string_view text);
// Logs the line made of `head` followed by `tail`, without building it first.
void log_line(Diagnostics& diag, std::string_view head, std::string_view tail);
void log_code_message(Diagnostics& diag, MessageCode code);

// Logs the code's message. An error code runs the stop sequence (log file, banner, the Enter wait) and
// gives true: the caller releases what it holds and the run ends.
bool report_code(Diagnostics& diag, MessageCode code);

MessageCode write_log_file(Diagnostics& diag);
void flush_log(Diagnostics& diag, MessageCode code);
void clear_log(Diagnostics& diag);
void make_log_file_name(Diagnostics& diag, std::string_view path);
