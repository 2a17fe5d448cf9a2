#include "script/pipeline.h"

#include <cstring>

#include "base/file_io.h"
#include "script/compiler.h"
#include "script/normalise.h"
#include "script/script_file.h"

bool compile_script_stream(Stream& input, ScriptRun& run) {
  Diagnostics& diag = run.diag;
  const std::int32_t source_length = file_size(input);
  print_console(diag, "TXTファイルの読み込み\n");
  // Reading cannot fail, so the text is read block by block as the normalisation goes: only a block of
  // the source is held at a time, and the kept text is all that stays.
  log_line(diag, "読み込んだTXTデータから不要なデータを消して加工する。");
  print_console(diag, "加工\n");
  MessageCode normalised = normalise_stream(input, source_length, run);
  close_file(input);
  // A "#" left in the kept text stood inside a quoted string.
  const std::string_view kept = run.source.text();
  if (std::memchr(kept.data(), '#', kept.size()) != nullptr) {
    normalised = code::hash_in_text;
  }
  if (report_code(diag, normalised)) {
    return false;
  }
  print_console(diag, "出力加工\n");
  return compile_script(run);
}

std::uint8_t convert_script_txt(std::string_view path, Diagnostics& diag) {
  Stream input = open_file_logged(path, "r", diag);
  if (!input) {
    report_code(diag, code::cannot_open);
    return 0;
  }
  ScriptRun run(diag);
  if (!compile_script_stream(input, run)) {
    return 0;
  }
  log_line(diag, "コンバートデータを出力。");
  print_console(diag, "出力\n");
  return write_script_file(path, run) ? 1 : 0;
}
