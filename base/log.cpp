/*
 * Reads the ring of logged lines back as text, writes it to the log file and runs the stop
 * sequence. stop_run flushes the log before clearing it, because clearing drops both the lines and
 * the file name; it marks the run stopped only after the Enter wait, while KeepingStopSink does
 * nothing but that marking. A flush needs the name and input path that make_log_file_name left in
 * the log: without a name, no file is written.
 */
#include "base/log.h"

#include <algorithm>

#include "base/file_io.h"

LogLinePieces LogBuffer::pieces(std::int32_t i) const {
  // The lines held are the log_line_count slots before next_slot; the byte index wraps round the ring.
  const auto at = static_cast<std::uint8_t>(next_slot - log_line_count + i);
  const LogSlot& slot = slots[at];
  // The address is compared, not the text. Behind a lasting tail, `copied` may still hold the text
  // of an earlier line, so it is left out there.
  if (slot.tail.data() == kCopiedTail) {
    return {slot.head, {}, slot.copied};
  }
  return {slot.head, slot.tail, {}};
}

std::string LogBuffer::line(std::int32_t i) const {
  const LogLinePieces line = pieces(i);
  std::string text;
  text.reserve(line.head.size() + line.tail.size() + line.copied.size() + 1);
  text.append(line.head).append(line.tail).append(line.copied).push_back('\n');
  return text;
}

namespace {

// The most bytes of a line that go out in one write: a longer line, such as a long copied text, goes
// out in pieces of this size, so writing it takes no whole second copy of it.
constexpr std::size_t kLogWriteChunk = 64 * 1024;

}  // namespace

bool write_log_line(Stream& stream, const LogBuffer& log, std::int32_t i, Diagnostics& diag) {
  const LogLinePieces line = log.pieces(i);
  std::string chunk;
  chunk.reserve(std::min(line.head.size() + line.tail.size() + line.copied.size() + 1, kLogWriteChunk));
  const auto write_chunk = [&] {
    const bool written = write_block(stream, static_cast<std::int32_t>(chunk.size()),
                                     reinterpret_cast<const unsigned char*>(chunk.data()), false, diag);
    chunk.clear();
    return written;
  };
  for (std::string_view piece : {line.head, line.tail, line.copied}) {
    // A piece that fills the chunk goes out at once, so what remains is shorter than a chunk and
    // the line feed still fits: a line of 65,535 bytes goes out with it in one block, one of
    // 65,536 leaves it a block of its own.
    while (chunk.size() + piece.size() >= kLogWriteChunk) {
      const std::size_t taken = kLogWriteChunk - chunk.size();
      chunk.append(piece.substr(0, taken));
      piece.remove_prefix(taken);
      if (!write_chunk()) {
        return false;
      }
    }
    chunk.append(piece);
  }
  chunk.push_back('\n');
  return write_chunk();
}

void stop_run(Diagnostics& diag, MessageCode code) {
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

void KeepingStopSink::stop(Diagnostics& diag, MessageCode code) {
  diag.stopped = true;
  diag.stopped_with = code;
}

MessageCode write_log_file(Diagnostics& diag) {
  const LogBuffer& log = diag.log;
  if (!log.log_file_name || same_file(*log.log_file_name, log.input_path)) {
    return code::no_log_name;
  }
  // Opening with "w+" empties the file, so a retry after a failed write does not append to half a
  // log.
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
    if (!write_log_line(stream, log, i, diag)) {
      close_file(stream);
      return code::cannot_write;
    }
  }
  close_file(stream);
  return code::log_written;
}

void flush_log(Diagnostics& diag, MessageCode code) {
  while (write_log_file(diag) >= kFirstErrorCode) {
    // Counting from 0, this allows six retries after the first attempt; clear_log does not reset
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
  log.next_slot = 0;
  log.log_line_count = 0;
  log.log_file_name.reset();
}

void make_log_file_name(Diagnostics& diag, std::string_view path) {
  std::string_view file = path;
  if (const std::size_t slash = path.rfind('/'); slash != std::string_view::npos) {
    file = path.substr(slash + 1);
  }
  std::string name(file);
  if (name.size() < 4) {
    name += ".log";  // too short to hold an extension to replace
  } else {
    // The last four bytes go whatever they are: "a.txt" becomes "a.log", and "script" becomes
    // "sc.log".
    name.replace(name.size() - 4, 4, ".log");
  }
  diag.log.log_file_name = std::move(name);
  diag.log.input_path.assign(path);
}
