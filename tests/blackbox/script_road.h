#pragma once
// What every script run shows: its console up to a given step, its log up to and after the
// normalisation, and a run that compiles its script.

#include <string>
#include <utility>
#include <vector>

#include "blackbox/blackbox_case.h"

// The console of a script run up to the given progress lines.
inline std::vector<std::string> script_console(const std::string& path,
                                               const std::vector<std::string>& progress) {
  std::vector<std::string> lines = {
      kProgramPath, path, "コンバート開始", "ファイル判断", "ログファイル名作成", "TXTデータのコンバート",
      "TXT_DATA"};
  lines.insert(lines.end(), progress.begin(), progress.end());
  return lines;
}

// The progress lines of a script run: read and normalised; then compiled; then written.
inline std::vector<std::string> up_to_normalisation() { return {"TXTファイルの読み込み", "加工"}; }
inline std::vector<std::string> up_to_compile() { return {"TXTファイルの読み込み", "加工", "出力加工"}; }
inline std::vector<std::string> whole_run() { return {"TXTファイルの読み込み", "加工", "出力加工", "出力"}; }

// The log of a script run up to the normalisation's result, which follows.
inline std::vector<std::string> log_before_normalised(const std::string& path) {
  return {"TXTデータ（スクリプト）のコンバート", "オープンファイル名", path,
          "読み込んだTXTデータから不要なデータを消して加工する。"};
}

// The log of a script run whose text was normalised, then the given lines.
inline std::vector<std::string> log_after_normalised(const std::string& path,
                                                     const std::vector<std::string>& more) {
  std::vector<std::string> lines = log_before_normalised(path);
  lines.insert(lines.end(), {"TXTデータの加工処理終了。", ""});
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

// A run that compiles `path` and writes `output` with `hex`: console to its end, status 0, no log.
inline BlackBoxCase compiled(const std::string& name, std::vector<InputFile> files, const std::string& path,
                             const std::string& output, const std::string& hex) {
  return {.name = name,
          .files = std::move(files),
          .arguments = {path},
          .exit_status = 0,
          .outputs = {{output, hex}},
          .console = script_console(path, whole_run()),
          .whole_console = true};
}
