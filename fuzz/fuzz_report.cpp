// The report of one file read both as a script and as a table, with a coverage that leaves every other
// line unplayed and every first branch untaken: every page is written, and no byte of the file becomes
// markup. The same file with each <, >, & and ' turned into x (none of them is ever the
// second byte of a Shift-JIS character) must give pages of the same tags with the same attributes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "fuzz_support.h"
#include "report/site.h"
#include "scenario/graph.h"
#include "support/html_tags.h"

namespace {

std::map<std::string, std::string> report_pages(const std::string& bytes) {
  LoadedScenario scenario;
  for (const char* path : {"ev/12.txt", "ev/5.csv"}) {
    add_scenario_file(scenario, index_scenario_file({path, input_kind(path)}, bytes, {}));
  }
  graph_dot(flow_graph(scenario.index));
  PlayedLines played;
  const auto lines = static_cast<std::int32_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
  for (std::int32_t line = 1; line <= lines; ++line) {
    played["ev/12.txt"][line] = {.hits = line % 2, .branches = {0, line % 2, 1}};
  }
  std::map<std::string, std::string> pages;
  write_report(
      scenario,
      [&pages](const std::string& name, const std::string& page) {
        pages[name] = page;
        return true;
      },
      1, {}, &played);
  return pages;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string plain = bytes;
  for (char& c : plain) {
    if (c == '<' || c == '>' || c == '&' || c == '\'') {
      c = 'x';
    }
  }
  const std::map<std::string, std::string> pages = report_pages(bytes);
  const std::map<std::string, std::string> plain_pages = report_pages(plain);
  if (pages.size() != plain_pages.size()) {
    fuzz_failure("the report has other pages than the same file without markup characters", data, size);
  }
  for (auto page = pages.begin(), twin = plain_pages.begin(); page != pages.end(); ++page, ++twin) {
    if (page->first != twin->first || tags_of(page->second) != tags_of(twin->second)) {
      fuzz_failure("a text of the file became markup in " + page->first, data, size);
    }
  }
  return 0;
}
