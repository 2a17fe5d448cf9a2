#pragma once
// Tables of single command lines with the code and the record each must give.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "support/script_support.h"

struct LineCase {
  std::string line;  // may hold later lines after a "\n"
  MessageCode code = 0;
  std::string record;  // hex of the appended bytes; empty for a refused line
};

// Compiles every case on a fresh run of its own.
inline void expect_line_cases(std::initializer_list<LineCase> cases) {
  for (const LineCase& c : cases) {
    LineCompiler compiler;
    const CompiledLine got = compiler.compile(c.line);
    EXPECT_EQ(got.code, c.code) << c.line;
    EXPECT_EQ(got.record, c.record) << c.line;
  }
}

// The hex of `count` copies of the byte.
inline std::string repeated_hex(char byte, std::size_t count) { return hex(std::string(count, byte)); }
