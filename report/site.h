#pragma once
// evkit report: a scenario as a static site that a browser opens from its folder, with nothing loaded
// from anywhere else and nothing that needs JavaScript. Pages, all UTF-8:
//   index.html            every script and table with its status (the check's errors and warnings)
//   scripts/N.html        a script as a writer reads it, beside its source lines ("N-2.html" and on
//                         for further files of one number)
//   graph.html            the flow graph, each script node a link to its page
//   flags.html            each flag with where it is set and where it is tested
//   areas.html            the script rows of each area table
//   style.css

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "scenario/cast.h"
#include "scenario/load.h"

// Writes one file of the report: its name in the report's folder ("/" between folders), its bytes. It is
// called from several threads at once, a name once.
using ReportWriter = std::function<bool(const std::string& name, const std::string& bytes)>;

// What test runs played of a script's lines (the tracefile of `evkit test --coverage`, read back): how
// often the line ran and, for an IF, how often it held and did not, for a SELECT how often each answer
// was chosen.
struct PlayedLine {
  std::int64_t hits = 0;
  std::vector<std::int64_t> branches{};
};
// The scripts' lines by path (as the scenario's files have it), each script's by line number.
using PlayedLines = std::map<std::string, std::map<std::int32_t, PlayedLine>, std::less<>>;

// Writes every file of the report, the pages made and written on up to `threads` threads (0: as many as
// the machine has); the name of the first (in the order above) that could not be written, or nothing.
// A speaker is shown by the name the cast table gives it, else as "Name N". With what tests played, each
// script's page marks the lines never played and the answers and IF arms never taken, and the index
// gives each script's line and branch coverage. `entries` are the project's entry scripts, beside the
// tables' script rows, for what the flow draws as unreachable.
std::optional<std::string> write_report(const LoadedScenario& scenario, const ReportWriter& write,
                                        unsigned threads, const CastTable& cast = {},
                                        const PlayedLines* played = nullptr,
                                        const std::vector<std::int32_t>& entries = {});
