#include "script/pipeline.h"

#include <cstring>
#include <memory>

#include "driver/file_io.h"
#include "driver/memory.h"
#include "script/compiler.h"
#include "script/normalise.h"
#include "script/script_file.h"

std::uint8_t convert_script_txt(std::string_view path, Diagnostics& diag) {
  Stream input = open_file_logged(path, "r", diag);
  if (!input) {
    report_code(diag, code::cannot_open);
    return 0;
  }
  ScriptRun run(diag);
  const std::int32_t source_length = file_size(input);
  // One byte more than read_text fills, as the normalisation may look one byte ahead; read_text stores
  // every other byte, so only that one is set here.
  auto source_text =
      std::make_unique_for_overwrite<unsigned char[]>(static_cast<std::size_t>(source_length) + 1);
  source_text[static_cast<std::size_t>(source_length)] = 0;
  advise_large_buffer(source_text.get(), static_cast<std::size_t>(source_length) + 1);
  print_console(diag, "TXTファイルの読み込み\n");
  std::int32_t source_newline_count = 0;
  read_text(input, source_length, source_text.get(), &source_newline_count);
  close_file(input);

  log_line(diag, "読み込んだTXTデータから不要なデータを消して加工する。");
  print_console(diag, "加工\n");
  MessageCode normalised = normalise_source(
      std::span<const unsigned char>(source_text.get(), static_cast<std::size_t>(source_length)),
      source_newline_count, run);
  // A "#" left in the kept text stood inside a quoted string.
  const std::string_view kept = run.source.text();
  if (std::memchr(kept.data(), '#', kept.size()) != nullptr) {
    normalised = code::hash_in_text;
  }
  if (report_code(diag, normalised)) {
    return 0;
  }
  source_text.reset();

  print_console(diag, "出力加工\n");
  if (!compile_script(run)) {
    return 0;
  }
  log_line(diag, "コンバートデータを出力。");
  print_console(diag, "出力\n");
  return write_script_file(path, run) ? 1 : 0;
}
