/*
 * Runs tables of encoder cases and compares each result with what its row and its family promise.
 * Every case gets a new LineCompiler, so no state passes from one row to the next. A trace made of
 * the case's lines and mode tells which row failed.
 */
#include "support/encoder_cases.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/script_support.h"

namespace {

CompiledLine compile_case(std::string_view lines, Mode mode) {
  LineCompiler compiler;
  if (mode == Mode::after_adv) {
    // The result of this line is dropped; the record and log compared later must come from the
    // case's own lines.
    compiler.compile("ADV");
  }
  return compiler.compile(lines);
}

std::string describe(std::string_view lines, Mode mode) {
  return (mode == Mode::after_adv ? "ADV, then " : "") + std::string(lines);
}

}  // namespace

void expect_accepted(const Family& family, std::span<const Accepted> cases) {
  for (const Accepted& accepted : cases) {
    SCOPED_TRACE(describe(accepted.lines, accepted.mode));
    const CompiledLine line = compile_case(accepted.lines, accepted.mode);
    EXPECT_EQ(line.code, family.success);
    EXPECT_EQ(line.record, accepted.record);
    EXPECT_EQ(line.log, std::vector<std::string>{std::string(family.start_line)});
  }
}

void expect_refused(const Family& family, std::span<const Refused> cases) {
  for (const Refused& refused : cases) {
    SCOPED_TRACE(describe(refused.lines, refused.mode));
    const CompiledLine line = compile_case(refused.lines, refused.mode);
    EXPECT_EQ(line.code, refused.code);
    EXPECT_EQ(line.record, "");
    // The whole log is compared, so a refusal before the start line must leave it empty.
    const std::vector<std::string> logged = refused.start_line == StartLine::logged
                                                ? std::vector<std::string>{std::string(family.start_line)}
                                                : std::vector<std::string>{};
    EXPECT_EQ(line.log, logged);
  }
}
