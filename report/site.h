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

#include <functional>
#include <optional>
#include <string>

#include "scenario/cast.h"
#include "scenario/load.h"

// Writes one file of the report: its name in the report's folder ("/" between folders), its bytes. It is
// called from several threads at once, a name once.
using ReportWriter = std::function<bool(const std::string& name, const std::string& bytes)>;

// Writes every file of the report, the pages made and written on up to `threads` threads (0: as many as
// the machine has); the name of the first (in the order above) that could not be written, or nothing.
// A speaker is shown by the name the cast table gives it, else as "Name N". `entries` are the project's
// entry scripts, beside the tables' script rows: the graph draws what no entry point reaches in grey.
std::optional<std::string> write_report(const LoadedScenario& scenario, const ReportWriter& write,
                                        unsigned threads, const CastTable& cast = {},
                                        const std::vector<std::int32_t>& entries = {});
