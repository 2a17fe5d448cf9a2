#pragma once
// Compiling single lines in-process, for the encoder tables.

#include <string>
#include <string_view>
#include <vector>

#include "commands/script_run.h"
#include "support/test_support.h"

struct CompiledLine {
  MessageCode code = 0;
  std::string record;            // hex of the bytes the line appended
  std::vector<std::string> log;  // the lines it logged, each with its line feed
};

// A fresh run whose console is captured; lines compile against its state in turn, so that earlier lines
// (ADV, DELIVERYSELECT, ...) set what later ones read.
struct LineCompiler {
  CapturedDiagnostics captured;
  ScriptRun run{captured.diag};
  LineCompiler();

  // Compiles the first line of `lines` as a normalised line (its line feed and the closing one are
  // added; further lines after a "\n" stand behind it, as later lines of the script). The code is the
  // encoder's, before report_code sees it.
  CompiledLine compile(std::string_view lines);
};
