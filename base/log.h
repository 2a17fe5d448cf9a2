#pragma once
// The in-memory log, the log file it is written to when a run stops, and the stop banner.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/console.h"
#include "base/messages.h"

// A text that lives as long as the program: a string literal, or a text of the command table or the
// message table. The log keeps a view of it instead of a copy.
struct LastingText {
  std::string_view text;
};

// The tail of a line whose end is its slot's copied text; no lasting text begins here.
inline constexpr char kCopiedTail[1] = {};

// One logged line, without its line feed: a lasting head, then a lasting tail or a copy of the line's
// transient text. A slot of 64 bytes, so that finding one takes a shift.
struct LogSlot {
  std::string_view head;
  std::string_view tail;  // {kCopiedTail, 0}: the line ends in `copied`
  std::string copied;     // keeps its storage from the lines the slot held before
};

// The pieces of a held line, without its line feed, viewed where the log keeps them.
struct LogLinePieces {
  std::string_view head;
  std::string_view tail;
  std::string_view copied;
};

// Keeps the 199 most recent lines. A ring of 256 slots, so that neither a new line nor dropping the
// oldest one moves the others, and the next slot is found by a byte index that wraps by itself; the
// lines of a run are mostly lasting texts, which cost no copy.
struct LogBuffer {
  static constexpr std::int32_t kCapacity = 199;

  std::array<LogSlot, 256> slots;
  std::uint8_t next_slot = 0;       // slot of the next line; the lines held are the ones before it
  std::int32_t log_line_count = 0;  // lines held
  std::optional<std::string> log_file_name;
  std::string input_path;  // the log file is never written over this file
  std::int32_t log_retry_count = 0;

  // The i-th line held, oldest first, as its pieces.
  LogLinePieces pieces(std::int32_t i) const;
  // The i-th line held, oldest first, with its line feed.
  std::string line(std::int32_t i) const;
};

struct Diagnostics;
struct Stream;

// What a stopping code does to the run. The tool's own sink runs the stop sequence: the log file, the
// banner, the Enter wait. A run made in memory (the companion's) keeps its log and only notes the code.
class StopSink {
 public:
  virtual ~StopSink() = default;
  virtual void stop(Diagnostics& diag, MessageCode code) = 0;
};

// The stop sequence of the tool (stop_run).
class ToolStopSink final : public StopSink {
 public:
  void stop(Diagnostics& diag, MessageCode code) override;
};

// Keeps the log as it stands when the run stops, writes and shows nothing.
class KeepingStopSink final : public StopSink {
 public:
  void stop(Diagnostics& diag, MessageCode code) override;
};

// The run's diagnostics: its log, the console it prints on and what a stop does.
struct Diagnostics {
  Diagnostics(Console& run_console, StopSink& run_sink) : console(run_console), sink(run_sink) {}

  LogBuffer log;
  Console& console;
  StopSink& sink;
  bool stopped = false;          // the run has stopped
  MessageCode stopped_with = 0;  // the code that stopped it
};

// Prints the text on the console as it stands.
inline void print_console(Diagnostics& diag, std::string_view text) { diag.console.print(text); }

// The slot for a new line: the one behind the newest line. From the 200th line on, the oldest line
// is dropped from the count; its slot is written over 57 lines later.
inline LogSlot& next_log_slot(LogBuffer& log) {
  if (log.log_line_count < LogBuffer::kCapacity) {
    ++log.log_line_count;
  }
  return log.slots[log.next_slot++];
}

// Logs one line: the texts in the order given. A plain text is copied; a lasting one is not.
inline void log_line(Diagnostics& diag, LastingText head, LastingText tail = {}) {
  LogSlot& slot = next_log_slot(diag.log);
  slot.head = head.text;
  slot.tail = tail.text;
}
inline void log_line(Diagnostics& diag, LastingText head, std::string_view tail) {
  LogSlot& slot = next_log_slot(diag.log);
  slot.head = head.text;
  slot.tail = std::string_view(kCopiedTail, 0);
  slot.copied.assign(tail);
}
inline void log_line(Diagnostics& diag, std::string_view text) { log_line(diag, LastingText{}, text); }

// Logs the code's message, as lookup_message gives it. The table's entry is read where it lies: this
// runs for every line of a script.
inline void log_code_message(Diagnostics& diag, MessageCode code) {
  if (code >= kMessageTableSize) {
    log_line(diag, LastingText{kDefaultMessage});
    return;
  }
  const Message& message = kMessageTable[code];
  if (message.kind != MessageKind::silent) {
    log_line(diag, LastingText{message.text});
  }
}

// Runs the stop sequence for an error code: the log file, the banner, the Enter wait.
void stop_run(Diagnostics& diag, MessageCode code);

// Logs the code's message. An error code runs the stop sequence (log file, banner, the Enter wait) and
// gives true: the caller releases what it holds and the run ends.
inline bool report_code(Diagnostics& diag, MessageCode code) {
  log_code_message(diag, code);
  if (code < kFirstErrorCode) {
    return false;
  }
  diag.sink.stop(diag, code);
  return true;
}

// Writes the i-th line held, with its line feed, to the log file's stream: as one block when it is at
// most 64 KiB, or else in blocks of 64 KiB. False when a write fails.
bool write_log_line(Stream& stream, const LogBuffer& log, std::int32_t i, Diagnostics& diag);

MessageCode write_log_file(Diagnostics& diag);
void flush_log(Diagnostics& diag, MessageCode code);
void clear_log(Diagnostics& diag);
void make_log_file_name(Diagnostics& diag, std::string_view path);
