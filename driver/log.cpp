/*
 * Writes the ring of held lines to a log file when a run stops, and shows the stop banner.
 * stop_run flushes through write_log_file, with retries, and then empties the buffer. The file's
 * name must have been set by make_log_file_name before that.
 */
#include "driver/log.h"

#include "driver/file_io.h"

std::string LogBuffer::line(std::int32_t i) const {
  const LogSlot& slot = slots[(oldest + i) % kCapacity];
  std::string text;
  const std::string_view copied = slot.has_copy ? std::string_view(slot.copied) : std::string_view();
  text.reserve(slot.head.size() + slot.tail.size() + copied.size() + 1);
  text.append(slot.head).append(slot.tail).append(copied).push_back('\n');
  return text;
}

void stop_run(Diagnostics& diag, MessageCode code) {
  // Flushed before clearing, which drops both the lines and the file name.
  flush_log(diag, code);
  clear_log(diag);
  print_console(diag, "\n////////////////////////////////////////////////\n");
  print_console(diag, "　　コードエラー\n\n");
  print_console(diag, "　　　　　ログを参照してください。\n");
  print_console(diag, "////////////////////////////////////////////////\n");
  print_console(diag, "Enterを押すと次に進みます。\n");
  diag.console.wait_for_enter();
  print_console(diag, "\n");
  diag.stopped = true;
  diag.stopped_with = code;
}

void ToolStopSink::stop(Diagnostics& diag, MessageCode code) { stop_run(diag, code); }

// Only records the stop: the held lines stay in the buffer, and nothing is printed or waited for.
void KeepingStopSink::stop(Diagnostics& diag, MessageCode code) {
  diag.stopped = true;
  diag.stopped_with = code;
}

MessageCode write_log_file(Diagnostics& diag) {
  const LogBuffer& log = diag.log;
  // An input "a.log" gives the log name "a.log"; opening that with "w+" would empty the input.
  if (!log.log_file_name || same_file(*log.log_file_name, log.input_path)) {
    return code::no_log_name;
  }
  // "w+" empties an older log; the lines are then appended through "a+".
  Stream created = open_file(*log.log_file_name, "w+", diag);
  if (!created) {
    return code::cannot_open;
  }
  close_file(created);
  Stream stream = open_file(*log.log_file_name, "a+", diag);
  if (!stream) {
    return code::cannot_open;
  }
  for (std::int32_t i = 0; i < log.log_line_count; ++i) {
    const std::string text = log.line(i);
    if (!write_block(stream, static_cast<std::int32_t>(text.size()),
                     reinterpret_cast<const unsigned char*>(text.data()), false, diag)) {
      close_file(stream);
      return code::cannot_write;
    }
  }
  close_file(stream);
  return code::log_written;
}

void flush_log(Diagnostics& diag, MessageCode code) {
  while (write_log_file(diag) >= kFirstErrorCode) {
    // From a count of 0, a write that keeps failing is tried seven times. clear_log does not reset
    // the count.
    if (diag.log.log_retry_count > 5) {
      return;
    }
    ++diag.log.log_retry_count;
    log_code_message(diag, code);
  }
}

void clear_log(Diagnostics& diag) {
  LogBuffer& log = diag.log;
  for (LogSlot& slot : log.slots) {
    slot = LogSlot{};
  }
  log.oldest = 0;
  log.log_line_count = 0;
  log.log_file_name.reset();
}

void make_log_file_name(Diagnostics& diag, std::string_view path) {
  std::string_view file = path;
  if (const std::size_t slash = path.rfind('/'); slash != std::string_view::npos) {
    file = path.substr(slash + 1);
  }
  // "in/a.csv" gives "a.log": the directory is dropped, so the log lands in the current one.
  std::string name(file);
  if (name.size() < 4) {
    name += ".log";  // too short to hold an extension to replace
  } else {
    name.replace(name.size() - 4, 4, ".log");
  }
  diag.log.log_file_name = std::move(name);
  diag.log.input_path.assign(path);
}
