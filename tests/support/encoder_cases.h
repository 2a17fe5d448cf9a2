#pragma once
// Tables of encoder cases. Each case compiles its lines in a fresh run, after an ADV line when it asks
// for ADV mode, and is checked for its code, the whole record it appended and the lines it logged.

#include <span>
#include <string_view>

#include "base/messages.h"

enum class Mode { before_adv, after_adv };
enum class StartLine { logged, not_logged };

// What every case of one family shares: its start line as logged (with its line feed) and its success
// code.
struct Family {
  std::string_view start_line;
  MessageCode success = 0;
};

struct Accepted {
  std::string_view lines;
  std::string_view record;  // hex, as "10 03 2C 01 00"
  Mode mode = Mode::before_adv;
};

struct Refused {
  std::string_view lines;
  MessageCode code = 0;
  StartLine start_line = StartLine::logged;
  Mode mode = Mode::before_adv;
};

// Each case logs the start line alone, returns the success code and appends its record.
void expect_accepted(const Family& family, std::span<const Accepted> cases);

// Each case returns its code, appends nothing and logs the start line or nothing.
void expect_refused(const Family& family, std::span<const Refused> cases);
