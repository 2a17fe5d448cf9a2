#pragma once
// What runs played of a scenario's sources: how often each line ran, each IF's two arms (holds, does
// not) and each SELECT's answers were taken, written as an LCOV tracefile (DA for the lines, BRDA for
// the arms and answers) that lcov and genhtml read, and read back for the report.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "play/player.h"

struct LineCoverage {
  std::int64_t hits = 0;
  std::vector<std::int64_t> branches{};  // an IF's holds and does not, a SELECT's answers; empty otherwise
  bool operator==(const LineCoverage&) const = default;
};

// Lines by file, each file's lines by number.
using CoverageMap = std::map<std::string, std::map<std::int32_t, LineCoverage>>;

// Counts the records of runs as they play: give it to play() as both observer and sink.
class CoverageCounter final : public RecordObserver, public EventSink {
 public:
  // Every line of every source of the scenario, at 0, so that what never ran shows.
  explicit CoverageCounter(PlayScenario& scenario);
  void record(const PlayMoment& moment) override;
  void event(const PlayEvent& event) override;
  const CoverageMap& lines() const { return lines_; }

 private:
  CoverageMap lines_{};
  LineCoverage* branching_ = nullptr;  // the IF or SELECT whose outcome comes next
};

// The LCOV tracefile of the lines, its files in order.
std::string coverage_lcov(const CoverageMap& lines);

// A tracefile read back; its DA and BRDA lines (of any test name), the rest left aside. The fault with
// its line when a record is not of their form.
struct ParsedCoverage {
  std::optional<CoverageMap> lines{};
  std::string error{};
};
ParsedCoverage parse_lcov(std::string_view text);
