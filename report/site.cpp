/*
 * Builds an HTML report of a loaded scenario: an index, a flow graph, a flag list, an area list
 * and a page for each script. Site gathers its lookups once, in the constructor, and its page
 * methods only read them, so that write can build pages on several threads. Each page method
 * returns a finished page, which write hands to the caller's writer under its file name. Links
 * hold because file names and fragments come from the same path-keyed maps, and because each
 * source row has the id "L" plus its line number. Coverage appears only when played lines are
 * given.
 */
#include "report/site.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <vector>

#include "check/findings.h"
#include "language/command_table.h"
#include "report/flow_svg.h"
#include "report/html.h"
#include "scenario/graph.h"
#include "text/source_text.h"

namespace {

// The class names here are those the page methods and flow_svg write into their markup, so a name
// has to change in both places. The drawing takes its colours and line styles from here as well,
// since flow_svg sets none itself.
constexpr const char* kStyle =
    R"(body { font-family: sans-serif; margin: 0; color: #222; background: #fafafa; }
nav { background: #334; padding: .5em 1em; }
nav a { color: #fff; margin-right: 1.5em; text-decoration: none; }
main { padding: 1em; }
h1 small { font-weight: normal; color: #666; font-size: .6em; margin-left: .5em; }
table.list { border-collapse: collapse; }
table.list th, table.list td { border: 1px solid #ccc; padding: .2em .6em; text-align: left; vertical-align: top; }
.ok { color: #176b17; }
.warning { color: #8a5a00; }
.error, .missing { color: #b00020; }
.diagnostics { padding-left: 1.2em; }
.script { display: grid; grid-template-columns: minmax(20em, 1fr) minmax(20em, 1fr); gap: 1.5em; align-items: start; }
.row { display: grid; grid-template-columns: 9em 1fr; gap: .5em; margin: .3em 0; }
.ln { font-size: .75em; color: #595959; text-align: right; text-decoration: none; min-height: 24px; min-width: 24px; }
a.mark { display: block; font-size: .75em; color: #595959; text-decoration: none; width: 12em; text-align: right;
  min-height: 24px; line-height: 24px;
  overflow: hidden; text-overflow: ellipsis; white-space: nowrap; }
a.mark.sound { color: #1f5fa8; }
a.mark.stage { color: #6b3fa0; }
a.mark.flag { color: #8a5a00; }
.msg { background: #fff; border: 1px solid #99a; border-radius: 6px; padding: .4em .8em; }
.msg p { margin: .2em 0; }
.speaker { font-weight: bold; font-size: .85em; color: #334; }
.choice { border-left: 4px solid #5577cc; padding: .2em .8em; background: #eef2fb; }
.choice p { margin: .2em 0; font-weight: bold; }
.choice ol { margin: .2em 0; }
.goto { margin: .2em 0; font-style: italic; }
div.if { border: 1px dashed #aa8; border-radius: 6px; padding: .2em .6em; margin: .4em 0; background: #fffdf0; }
.cond { font-family: monospace; font-size: .85em; color: #665; }
.source table { border-collapse: collapse; font-family: monospace; font-size: .85em; background: #fff; width: 100%; }
.source th { color: #595959; font-weight: normal; text-align: right; padding-right: .6em; user-select: none;
  width: 1%; white-space: nowrap; }
.source td { white-space: pre-wrap; word-break: break-all; tab-size: 4; }
.source tr.warning th { background: #fdf0d5; color: #6b4500; border-left: 4px solid #8a5a00; }
.source tr.error th { background: #fde8ea; color: #8c0019; border-left: 4px solid #b00020; }
.source tr:target { background: #fff3b0; }
.source tr.unplayed td { background: #fde8e8; }
.source td.runs { width: 1%; white-space: nowrap; text-align: right; color: #595959; padding-left: .6em; }
.source tr.unplayed td.runs { color: #8c0019; }
.untaken { color: #8c0019; font-style: italic; }
.notes { list-style: none; padding-left: 1.2em; color: #444; }
svg.flow rect { fill: #fff; stroke: #556; }
svg.flow .area rect { fill: #e8eefc; }
svg.flow .missing rect { stroke: #b00020; stroke-dasharray: 4 3; }
svg.flow .missing text { fill: #b00020; }
svg.flow .unreachable rect { fill: #e4e4e4; stroke: #666; stroke-dasharray: 2 2; }
svg.flow a:hover rect { fill: #fff3b0; }
svg.flow text { font-size: 12px; }
svg.flow text.number { font-weight: bold; }
svg.flow path { fill: none; stroke: #778; }
svg.flow .goto path { stroke-width: 2; }
svg.flow .entry path { stroke-dasharray: 2 3; }
svg.flow .answer text { font-size: 10px; fill: #556; }
svg.flow marker path { fill: #778; stroke: none; }
)";

std::string number_text(std::int32_t number) { return std::to_string(number); }

// Adds an item to a list of them, after a separator unless it is the first.
void add_listed(std::string& list, std::string_view separator, std::string_view item) {
  if (!list.empty()) {
    list += separator;
  }
  list += item;
}

// The frame of every page: `root` leads from the page back to the report's folder.
std::string page(std::string_view title, std::string_view root, std::string_view body) {
  std::string html = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>";
  // Reserved in advance, so that a long body is appended without the string growing again and
  // again. The title is escaped here, but the body has to be finished HTML already and goes in as
  // it is.
  html.reserve(body.size() + 640);
  html += escaped(title);
  html += "</title>\n<link rel=\"stylesheet\" href=\"";
  html += root;
  html += "style.css\">\n</head>\n<body>\n<nav>";
  const std::array<std::pair<const char*, const char*>, 4> places{{{"index.html", "Scripts and tables"},
                                                                   {"graph.html", "Flow graph"},
                                                                   {"flags.html", "Flags"},
                                                                   {"areas.html", "Areas"}}};
  // With the root "../" a script page gets "../index.html"; the pages in the report's own folder
  // pass an empty root.
  for (const auto& [file, name] : places) {
    html += "<a href=\"" + std::string(root) + file + "\">" + name + "</a>";
  }
  html += "</nav>\n<main>\n";
  html += body;
  html += "</main>\n</body>\n</html>\n";
  return html;
}

std::size_t count_of(const std::vector<Diagnostic>& diagnostics, Severity severity) {
  return static_cast<std::size_t>(
      std::count_if(diagnostics.begin(), diagnostics.end(),
                    [severity](const Diagnostic& d) { return d.severity == severity; }));
}

// The plural is made by adding "s", so `one` has to be a word that allows it: 1 gives "1 error", 0
// and 2 give "0 errors" and "2 errors".
std::string counted(std::size_t count, std::string_view one) {
  return std::to_string(count) + " " + std::string(one) + (count == 1 ? "" : "s");
}

// A file's status: the reason it could not be read, or its errors and warnings.
std::string status_cell(const LoadedFile& file) {
  // A file that could not be read shows just the reason; its diagnostics are not counted.
  if (!file.problem.empty()) {
    return "<td class=\"status error\">" + escaped(file.problem) + "</td>";
  }
  const std::size_t errors = count_of(file.diagnostics, Severity::error);
  const std::size_t warnings = count_of(file.diagnostics, Severity::warning);
  if (errors + warnings == 0) {
    return "<td class=\"status ok\">ok</td>";
  }
  std::string text = errors > 0 ? counted(errors, "error") : "";
  if (warnings > 0) {
    add_listed(text, ", ", counted(warnings, "warning"));
  }
  // There is a first diagnostic here, as at least one was counted above. It becomes the tooltip,
  // as in "12:5: message", and may be a warning even where the cell is marked as an error.
  const Diagnostic& first = file.diagnostics.front();
  return "<td class=\"status " + std::string(errors > 0 ? "error" : "warning") + "\" title=\"" +
         escaped(std::to_string(first.line) + ":" + std::to_string(first.column) + ": " + first.message) +
         "\">" + text + "</td>";
}

// How a command shows in the margin of a scene, by its roles.
std::string_view mark_kind(const Command* command) {
  // A line whose command has no row in the command table. The result becomes a CSS class, and
  // "other" has no rule of its own in the style, so such a mark keeps the plain colour.
  if (command == nullptr) {
    return "other";
  }
  // The first matching role wins: a command that both plays a sound and sets a flag is shown as a
  // sound.
  if (has_role(*command, Role::plays_sound)) {
    return "sound";
  }
  if (has_role(*command, Role::stages)) {
    return "stage";
  }
  return has_role(*command, Role::sets_flag) ? "flag" : "other";
}

// How much of a script the tests played: its lines that ran of those the tracefile counts, and its IF
// arms and SELECT answers taken of all of them.
struct Coverage {
  std::size_t lines = 0;
  std::size_t lines_played = 0;
  std::size_t branches = 0;
  std::size_t branches_taken = 0;
};

// Branches count even on a line that never ran. A line with 2 hits and branches {2, 0} and a line
// with no hits and no branches give 1 of 2 lines played and 1 of 2 branches taken.
Coverage coverage_of(const std::map<std::int32_t, PlayedLine>& lines) {
  Coverage coverage;
  for (const auto& [number, line] : lines) {
    ++coverage.lines;
    coverage.lines_played += line.hits > 0 ? 1 : 0;
    coverage.branches += line.branches.size();
    coverage.branches_taken += static_cast<std::size_t>(std::count_if(
        line.branches.begin(), line.branches.end(), [](std::int64_t taken) { return taken > 0; }));
  }
  return coverage;
}

// The percentage is rounded down, so 2 of 3 gives 66% and 100% appears only when nothing is left
// out. With a whole of 0 it is omitted, which also avoids a division by zero.
std::string share(std::size_t part, std::size_t whole) {
  return std::to_string(part) + " of " + std::to_string(whole) +
         (whole == 0 ? "" : " (" + std::to_string(part * 100 / whole) + "%)");
}

// Whether branch `k` of a played line was never taken; false where the tracefile says nothing of it.
bool never_taken(const PlayedLine* line, std::size_t k) {
  return line != nullptr && k < line->branches.size() && line->branches[k] == 0;
}

// What the test runs never did at an IF: hold or be false (its first and second arm), or reach it at all.
std::string untaken_arms(const PlayedLine* line) {
  if (line == nullptr || line->branches.empty()) {
    return {};
  }
  // A line that never ran gets this one remark; naming both arms as well would say the same thing
  // again.
  if (line->hits == 0) {
    return " <span class=\"untaken\">(never played)</span>";
  }
  std::string arms;
  // Branch 0 counts the times the condition held, branch 1 the times it was false: {0, 4} gives
  // "never held", {4, 0} "never false", and {3, 1} no remark.
  if (never_taken(line, 0)) {
    arms = "never held";
  }
  if (never_taken(line, 1)) {
    add_listed(arms, ", ", "never false");
  }
  return arms.empty() ? arms : " <span class=\"untaken\">(" + arms + ")</span>";
}

// Holds references and pointers into the scenario, the cast and the played lines instead of
// copies. All of them have to outlive the object, and the scenario's lists must not change
// meanwhile, as that could leave the stored pointers dangling.
class Site {
 public:
  Site(const LoadedScenario& scenario, const CastTable& cast, const PlayedLines* played,
       const std::vector<std::int32_t>& entries)
      : scenario_(scenario), cast_(cast), played_(played), graph_(flow_graph(scenario.index, entries)) {
    // Several files may hold the same script number, so the second and later ones get a suffix:
    // two files of script 12 become 12.html and 12-2.html, in the order of the index. Without it
    // one page would overwrite the other.
    std::map<std::int32_t, int> seen;
    for (const ScriptFacts& script : scenario.index.scripts) {
      const int k = ++seen[script.number];
      page_of_path_[script.path] =
          number_text(script.number) + (k == 1 ? "" : "-" + std::to_string(k)) + ".html";
      script_of_path_[script.path] = &script;
    }
    // Areas are counted afresh. With the counts of the scripts left in, the first table of area 3
    // would be named "area-3-2" as soon as a script 3 exists.
    seen.clear();
    for (const TableFacts& table : scenario.index.tables) {
      const int k = ++seen[table.number];
      table_of_path_[table.path] = &table;
      area_of_path_[table.path] =
          "area-" + number_text(table.number) + (k == 1 ? "" : "-" + std::to_string(k));
    }
    // The set merges several links from one script into one and keeps the numbers in ascending
    // order for the "Reached from" line.
    for (const FlowEdge& edge : graph_.edges) {
      leads_here_[edge.to].insert(edge.from);
    }
    // A script can be started by many rows, even of one table. Each is kept with its table, since
    // the script page shows the type and priority of every one.
    for (const TableFacts& table : scenario.index.tables) {
      for (const TriggerEntry& trigger : table.triggers) {
        started_by_[trigger.script_id].emplace_back(&table, &trigger);
      }
    }
  }

  // Returns nothing when every page was written, otherwise the name of one that was not. The
  // writer has to bear being called from several threads at a time.
  std::optional<std::string> write(const ReportWriter& writer, unsigned threads) const {
    using Page = std::pair<std::string, std::function<std::string()>>;
    // Each page is a name and a function that builds its text, so the text is made only when its
    // turn comes, on the thread that writes it.
    std::vector<Page> pages{{"style.css", [] { return std::string(kStyle); }},
                            {"index.html", [this] { return index_page(); }},
                            {"graph.html", [this] { return graph_page(); }},
                            {"flags.html", [this] { return flags_page(); }},
                            {"areas.html", [this] { return areas_page(); }}};
    for (const ScriptFacts& script : scenario_.index.scripts) {
      // The reference caught here is to the element in the scenario's index, not to a loop copy,
      // so it is still valid when the page is built later. Page names are unique because of the
      // suffixes given in the constructor.
      pages.emplace_back("scripts/" + page_of_path_.at(script.path),
                         [this, &script] { return script_page(script); });
    }
    // One char for each page rather than a vector<bool>: that type packs its flags into shared
    // bytes, and threads setting neighbouring flags would race.
    std::vector<char> written(pages.size(), 0);
    run_in_parallel(pages.size(), threads,
                    [&](std::size_t i) { written[i] = writer(pages[i].first, pages[i].second()) ? 1 : 0; });
    // Searched in the order of the list, so when several pages fail the same one is named however
    // the threads were timed.
    const auto failed = std::find(written.begin(), written.end(), 0);
    if (failed == written.end()) {
      return std::nullopt;
    }
    return pages[static_cast<std::size_t>(failed - written.begin())].first;
  }

 private:
  // The page of the first file of a script number, from the scripts folder; empty when none holds it.
  std::string script_href(std::int32_t number) const {
    // Where several files share the number, links lead to the first one found; the others are
    // reached from their own rows in the index.
    const std::vector<const ScriptFacts*> found = scenario_.index.scripts_numbered(number);
    return found.empty() ? std::string() : page_of_path_.at(found.front()->path);
  }

  std::string script_link(std::int32_t number, std::string_view root) const {
    const std::string href = script_href(number);
    // A number no file holds stays visible but is not a link, as there is no page to open.
    if (href.empty()) {
      return "<span class=\"missing\" title=\"no file holds this script\">" + number_text(number) + "</span>";
    }
    return "<a href=\"" + std::string(root) + "scripts/" + href + "\">" + number_text(number) + "</a>";
  }

  // The lines of a script that the tests played, or null without a tracefile or when it names the
  // script not.
  const std::map<std::int32_t, PlayedLine>* played_lines(std::string_view path) const {
    if (played_ == nullptr) {
      return nullptr;
    }
    const auto found = played_->find(path);
    return found == played_->end() ? nullptr : &found->second;
  }

  // The index's cells of a script's coverage: its lines played and its branches taken.
  std::string coverage_cells(std::string_view path) const {
    // Adds no cells at all without a tracefile, just as index_page then leaves out the two column
    // headings.
    if (played_ == nullptr) {
      return {};
    }
    const std::map<std::int32_t, PlayedLine>* lines = played_lines(path);
    if (lines == nullptr) {
      // One cell across both columns keeps the row as wide as the heading.
      return "<td colspan=\"2\">not in the tracefile</td>";
    }
    const Coverage coverage = coverage_of(*lines);
    return "<td class=\"lines\">" + share(coverage.lines_played, coverage.lines) +
           "</td><td class=\"branches\">" + share(coverage.branches_taken, coverage.branches) + "</td>";
  }

  // Fills the script table and the area table in a single pass over the files and joins them at
  // the end.
  std::string index_page() const {
    std::string scripts =
        "<h1>Scripts</h1>\n<table class=\"list\" id=\"scripts\">\n<tr><th>Script</th><th>File</th><th>First "
        "line</th><th>Leads to</th><th>Status</th>" +
        std::string(played_ == nullptr ? "" : "<th>Lines played</th><th>Branches taken</th>") + "</tr>\n";
    std::string tables =
        "<h1>Tables</h1>\n<table class=\"list\" id=\"tables\">\n<tr><th>Area</th><th>File</th><th>Script "
        "rows</th><th>Status</th></tr>\n";
    // Goes over the loaded files, not the index, so that a file without facts in the index still
    // gets a row with its path and its status.
    for (const LoadedFile& file : scenario_.files) {
      const std::string& path = file.input.path;
      if (is_table_kind(file.input.kind)) {
        const auto area = area_of_path_.find(path);
        tables += "<tr><td>";
        if (area != area_of_path_.end()) {
          const TableFacts& table = *table_of_path_.at(path);
          tables += "<a href=\"areas.html#" + area->second + "\">" + number_text(table.number) +
                    "</a></td><td>" + escaped(path) + "</td><td>" + std::to_string(table.triggers.size());
        } else {
          // No table facts for this path: the area and the number of rows stay empty, but the
          // cells are still written to keep the columns in line.
          tables += "</td><td>" + escaped(path) + "</td><td>";
        }
        tables += "</td>" + status_cell(file) + "</tr>\n";
        continue;
      }
      const auto script = script_of_path_.find(path);
      scripts += "<tr><td>";
      if (script != script_of_path_.end()) {
        const ScriptFacts& facts = *script->second;
        scripts += "<a href=\"scripts/" + page_of_path_.at(path) + "\">" + number_text(facts.number) +
                   "</a></td><td>" + escaped(path) + "</td><td>" +
                   (facts.messages.empty() ? "" : escaped(first_message_line(facts.messages.front().text))) +
                   "</td><td>";
        // A script may name the same target several times. Only the first mention is listed, so
        // the targets stand in the order in which the script names them.
        std::set<std::int32_t> targets;
        std::string leads_to;
        for (const ScriptLink& link : facts.links) {
          if (targets.insert(link.target).second) {
            add_listed(leads_to, ", ", script_link(link.target, ""));
          }
        }
        scripts += leads_to;
      } else {
        scripts += "</td><td>" + escaped(path) + "</td><td></td><td>";
      }
      scripts += "</td>" + status_cell(file) + coverage_cells(path) + "</tr>\n";
    }
    return page("Scripts and tables", "", scripts + "</table>\n" + tables + "</table>\n");
  }

  std::string graph_page() const {
    // flow_svg knows nothing of files, so it asks these two functions for the addresses. An empty
    // answer makes it draw the box without a link.
    const FlowLinks links{
        .script =
            [this](std::int32_t number) {
              const std::string href = script_href(number);
              return href.empty() ? href : "scripts/" + href;
            },
        .area =
            [this](std::int32_t number) {
              // Several tables may have the same area number; the first one is linked, like the
              // first file of a script number.
              for (const TableFacts& table : scenario_.index.tables) {
                if (table.number == number) {
                  return "areas.html#" + area_of_path_.at(table.path);
                }
              }
              return std::string();
            },
    };
    return page(
        "Flow graph", "",
        "<h1>Flow graph</h1>\n<p>Boxes are scripts (a dashed one is missing), arrows the GOTOs (bold) "
        "and the answers of choices; the area tables on the left start the scripts their rows "
        "name.</p>\n" +
            std::string(std::any_of(graph_.nodes.begin(), graph_.nodes.end(),
                                    [](const FlowNode& node) { return node.unreachable; })
                            ? "<p>Grey boxes with a dotted border are scripts that no path from a table's "
                              "script row reaches: the game never runs them.</p>\n"
                            : "") +
            "<div class=\"graph\">\n" + flow_svg(graph_, links) + "</div>\n");
  }

  std::string use_link(const ScriptFacts& script, const SourcePlace& at, std::string_view title) const {
    return "<a href=\"scripts/" + page_of_path_.at(script.path) + "#L" + std::to_string(at.line) +
           "\" title=\"" + escaped(title) + "\">" + number_text(script.number) + ":" +
           std::to_string(at.line) + "</a>";
  }

  std::string flags_page() const {
    struct Uses {
      std::string sets;
      std::string tests;
    };
    // An ordered map, so the rows come out by ascending flag number. A flag that is only set or
    // only tested still gets a row, with the other cell empty.
    std::map<std::int32_t, Uses> flags;
    for (const ScriptFacts& script : scenario_.index.scripts) {
      for (const FlagUse& use : script.flags) {
        // The index operator creates the entry on a flag's first use, and the reference lets the
        // link be added in place.
        std::string& list = use.sets ? flags[use.flag].sets : flags[use.flag].tests;
        add_listed(list, " ", use_link(script, use.at, use.command->spelling));
      }
    }
    std::string body =
        "<h1>Flags</h1>\n<table class=\"list\" id=\"flags\">\n<tr><th>Flag</th><th>Set in</th><th>Tested "
        "in</th></tr>\n";
    for (const auto& [flag, uses] : flags) {
      body += "<tr id=\"flag-" + number_text(flag) + "\"><td>" + number_text(flag) + "</td><td>" + uses.sets +
              "</td><td>" + uses.tests + "</td></tr>\n";
    }
    return page("Flags", "", body + "</table>\n");
  }

  std::string areas_page() const {
    std::string body = "<h1>Areas</h1>\n";
    for (const TableFacts& table : scenario_.index.tables) {
      // This id is the target of the links from the index, the graph and the script pages. It is
      // looked up by path, so two tables with the same area number still get separate ids.
      body += "<section id=\"" + area_of_path_.at(table.path) + "\">\n<h2>Area " + number_text(table.number) +
              " <small>" + escaped(table.path) +
              "</small></h2>\n<table class=\"list\">\n<tr><th>Row</th><th>Script</th><th>Trigger "
              "type</th><th>Priority</th><th>Filters</th></tr>\n";
      for (const TriggerEntry& trigger : table.triggers) {
        body += "<tr><td>" + std::to_string(trigger.at.line) + "</td><td>" +
                script_link(trigger.script_id, "") + "</td><td>" + number_text(trigger.trigger_type) +
                "</td><td>" + number_text(trigger.priority) + "</td><td>" +
                number_text(trigger.filter_count) + "</td></tr>\n";
      }
      body += "</table>\n</section>\n";
    }
    return page("Areas", "", body);
  }

  std::string script_page(const ScriptFacts& script) const;

  const LoadedScenario& scenario_;
  const CastTable& cast_;
  const PlayedLines* played_;
  FlowGraph graph_;
  std::map<std::string, std::string, std::less<>> page_of_path_;  // in the scripts folder
  std::map<std::string, const ScriptFacts*, std::less<>> script_of_path_;
  std::map<std::string, const TableFacts*, std::less<>> table_of_path_;
  std::map<std::string, std::string, std::less<>> area_of_path_;  // the fragment of areas.html
  std::map<std::int32_t, std::set<std::int32_t>> leads_here_;
  // The script rows that start each script number.
  std::map<std::int32_t, std::vector<std::pair<const TableFacts*, const TriggerEntry*>>> started_by_;
};

// A kept line as written, without the blanks a comment left at its end.
std::string written_line(const ScriptLine& line) {
  std::string text = line.parameters.empty() ? line.command : line.command + " " + line.parameters;
  // When nothing but blanks is left, find_last_not_of returns npos, and npos + 1 wraps to 0, so
  // the whole text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Leads to the row of the source table whose id is "L" and the number, on the same page.
std::string line_anchor(std::int32_t line) {
  return "<a class=\"ln\" href=\"#L" + std::to_string(line) + "\">" + std::to_string(line) + "</a>";
}

// A message's lines ("/" breaks them) with <br> between.
std::string message_lines(std::string_view text) {
  std::string html;
  // Splitting at the byte '/' cannot cut a UTF-8 character, whose further bytes are all 0x80 or
  // above. Each piece is escaped by itself, so the break put between them stays markup. "A/" gives
  // A, a break and an empty last piece.
  for (std::size_t start = 0;;) {
    const std::size_t slash = text.find('/', start);
    html +=
        escaped(text.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) {
      return html;
    }
    html += "<br>";
    start = slash + 1;
  }
}

// Shows the script twice, side by side: the scene, made from the parsed lines, and the source,
// made from the stored text of the file. Entries of the scene lead to source rows by line number,
// so both have to count lines alike.
std::string Site::script_page(const ScriptFacts& script) const {
  // Dereferenced without a check: every script of the index must have its file among those of the
  // scenario.
  const LoadedFile& file = *scenario_.file(script.path);
  std::string body = "<h1 id=\"script\" data-number=\"" + number_text(script.number) + "\">Script " +
                     number_text(script.number) + " <small>" + escaped(script.path) + "</small></h1>\n";

  if (file.diagnostics.empty()) {
    body += "<p class=\"ok\">No errors.</p>\n";
  } else {
    body += "<ul class=\"diagnostics\">\n";
    for (const Diagnostic& diagnostic : file.diagnostics) {
      const bool error = diagnostic.severity == Severity::error;
      const std::string place = std::to_string(diagnostic.line) + ":" + std::to_string(diagnostic.column);
      // A finding about the file as a whole (line 0) has no line to lead to.
      body +=
          "<li class=\"" + std::string(error ? "error" : "warning") + "\">" +
          (diagnostic.line > 0 ? "<a href=\"#L" + std::to_string(diagnostic.line) + "\">" + place + "</a> "
                               : "") +
          (error ? "error: " : "warning: ") + escaped(diagnostic.message) + " [" + escaped(diagnostic.code) +
          "]";
      if (!diagnostic.detail.empty() || !diagnostic.notes.empty()) {
        body += "<ul class=\"notes\">";
        for (const std::string& line : diagnostic.detail) {
          body += "<li>" + escaped(line) + "</li>";
        }
        for (const std::string& note : diagnostic.notes) {
          body += "<li>note: " + escaped(note) + "</li>";
        }
        body += "</ul>";
      }
      body += "</li>\n";
    }
    body += "</ul>\n";
  }

  // First the scripts that lead here, by number, then the table rows that start this one. Only
  // direct ways are listed, so "nothing" means neither a link nor a row names this script.
  std::string from;
  if (const auto here = leads_here_.find(script.number); here != leads_here_.end()) {
    for (const std::int32_t number : here->second) {
      add_listed(from, ", ", script_link(number, "../"));
    }
  }
  if (const auto rows = started_by_.find(script.number); rows != started_by_.end()) {
    for (const auto& [table, trigger] : rows->second) {
      add_listed(from, ", ",
                 "<a href=\"../areas.html#" + area_of_path_.at(table->path) + "\">area " +
                     number_text(table->number) + "</a> (type " + number_text(trigger->trigger_type) +
                     ", priority " + number_text(trigger->priority) + ")");
    }
  }
  body += "<p class=\"from\">Reached from: " + (from.empty() ? std::string("nothing") : from) + "</p>\n";

  const std::map<std::int32_t, PlayedLine>* played = played_lines(script.path);
  // Null means that nothing is known of the line, which is not the same as a line with 0 hits:
  // only the latter is marked as never played.
  auto played_line = [played](std::int32_t number) -> const PlayedLine* {
    if (played == nullptr) {
      return nullptr;
    }
    const auto found = played->find(number);
    return found == played->end() ? nullptr : &found->second;
  };
  // Three cases: figures when the tracefile names this script, a remark when there is a tracefile
  // that does not, and no paragraph without a tracefile.
  if (played != nullptr) {
    const Coverage coverage = coverage_of(*played);
    body += "<p class=\"coverage\">Played by the tests: " + share(coverage.lines_played, coverage.lines) +
            " lines, " + share(coverage.branches_taken, coverage.branches) +
            " IF arms and SELECT answers. Lines never played are marked in the source, answers and arms "
            "never taken in the scene.</p>\n";
  } else if (played_ != nullptr) {
    body += "<p class=\"coverage\">The tracefile says nothing of this script.</p>\n";
  }

  // One message for each line: if two had the same line number, the later one would replace the
  // earlier.
  std::map<std::int32_t, const MessageBox*> message_at;
  for (const MessageBox& message : script.messages) {
    message_at[message.at.line] = &message;
  }
  // Answers of a choice share its line, hence the multimap. It keeps equal keys in the order they
  // were inserted, and the matching of answers to branches below relies on that.
  std::multimap<std::int32_t, const ScriptLink*> links_at;
  for (const ScriptLink& link : script.links) {
    links_at.emplace(link.at.line, &link);
  }

  body += "<div class=\"script\">\n<div class=\"scene\" lang=\"ja\">\n";
  // Counts the boxes opened and not yet closed, so that the markup stays balanced even if the
  // blocks of the script are not.
  int open_blocks = 0;
  for (const ScriptLine& line : script.lines) {
    const auto message = message_at.find(line.line);
    const auto [first_link, last_link] = links_at.equal_range(line.line);
    // A line whose command is not in the table has no roles and ends up as a plain mark, unless a
    // message begins there.
    const Role roles = line.row != nullptr ? ::roles(*line.row) : Role::none;
    // The order of these cases matters, as a line is shown by the first that fits. The last one
    // takes whatever is left, so no line is dropped without a trace except a closing one, which
    // shows as the end of its box.
    if (contains(roles, Role::opens_block)) {
      body += "<div class=\"if\"><div class=\"cond\">" + line_anchor(line.line) + " " +
              escaped(written_line(line)) + untaken_arms(played_line(line.line)) + "</div>\n";
      ++open_blocks;
    } else if (contains(roles, Role::closes_block) && open_blocks > 0) {
      // Reached only with a box open. A closing line without one falls through to the cases below,
      // since an extra end tag here would close the scene itself.
      body += "</div>\n";
      --open_blocks;
    } else if (message != message_at.end()) {
      const MessageBox& box = *message->second;
      body += "<div class=\"row\">" + line_anchor(line.line) + "<div class=\"msg\">";
      // A negative speaker means the message has none, so no name is looked up.
      if (box.speaker >= 0) {
        body += "<div class=\"speaker\">" + escaped(cast_.display_name(box.speaker)) + "</div>";
      }
      body += "<p>" + message_lines(box.text) + "</p></div></div>\n";
    } else if (contains(roles, Role::asks_choice) && first_link != last_link) {
      // Needs at least one link, because the question is read from the first. A choice without
      // links is shown as a plain mark.
      body += "<div class=\"row\">" + line_anchor(line.line) + "<div class=\"choice\"><p>" +
              escaped(first_link->second->question) + "</p><ol>";
      const PlayedLine* asked = played_line(line.line);
      std::size_t answer = 0;
      // Counts along with the links: the answer at position k is checked against branch k of the
      // played line. If links were skipped or sorted here, "never chosen" would land on the wrong
      // answer.
      for (auto it = first_link; it != last_link; ++it, ++answer) {
        const ScriptLink& link = *it->second;
        const std::string href = script_href(link.target);
        const bool untaken = never_taken(asked, answer);
        body += "<li data-target=\"" + number_text(link.target) + "\"" +
                (untaken ? " class=\"untaken\"" : "") + ">";
        // The text of an answer is shown even when its target is missing, with the number beside
        // it, so that the broken link can be found.
        body += href.empty() ? "<span class=\"missing\">" + escaped(link.text) + "</span> (script " +
                                   number_text(link.target) + ", missing)"
                             : "<a href=\"../scripts/" + href + "\">" + escaped(link.text) + "</a> (script " +
                                   number_text(link.target) + ")";
        body += untaken ? " (never chosen)</li>" : "</li>";
      }
      body += "</ol></div></div>\n";
    } else if (contains(roles, Role::jumps) && first_link != last_link) {
      // Shows the first link of the line only.
      body += "<div class=\"row\">" + line_anchor(line.line) + "<p class=\"goto\" data-target=\"" +
              number_text(first_link->second->target) + "\">Continues in script " +
              script_link(first_link->second->target, "../") + "</p></div>\n";
    } else {
      // The style cuts a long mark off with an ellipsis, so the title repeats the command with all
      // its parameters.
      body += "<a class=\"mark " + std::string(mark_kind(line.row)) + "\" href=\"#L" +
              std::to_string(line.line) + "\" title=\"" + escaped(line.command + " " + line.parameters) +
              "\">" + escaped(line.command) +
              (line.parameters.empty() ? "" : " " + escaped(line.parameters)) + "</a>\n";
    }
  }
  // Closes the boxes of blocks the script leaves open. Otherwise the end tag of the scene would
  // close one of them, and the source would land inside the scene instead of beside it.
  for (; open_blocks > 0; --open_blocks) {
    body += "</div>\n";
  }
  body += "</div>\n<div class=\"source\" lang=\"ja\"><table>\n";
  // The lines a diagnostic is about, marked by the gravest of them, with its first message as a title.
  std::map<std::int32_t, const Diagnostic*> marked;
  for (const Diagnostic& diagnostic : file.diagnostics) {
    const Diagnostic*& mark = marked[diagnostic.line];
    if (mark == nullptr || (mark->severity != Severity::error && diagnostic.severity == Severity::error)) {
      mark = &diagnostic;
    }
  }
  std::int32_t number = 0;
  // The encoding is judged once, from the whole source, and the one decoder serves all its lines.
  SourceDecoder decoder(source_encoding(file.source));
  // Reads the stored text instead of the parsed lines, so the table shows the file line by line as
  // it is stored.
  for (const StoredLine& stored : stored_lines(file.source)) {
    if (!stored.has_line_feed && stored.text.empty()) {
      break;  // the end of a text that ends in a line feed
    }
    // Raised before use, so the first row is L1. Diagnostics and played lines are looked up by
    // this same number.
    const std::string line = std::to_string(++number);
    body.append("<tr id=\"L").append(line).append("\"");
    const auto mark = marked.find(number);
    const PlayedLine* ran = played_line(number);
    std::string classes = mark == marked.end()                        ? ""
                          : mark->second->severity == Severity::error ? "error"
                                                                      : "warning";
    // Only a counted line with 0 hits is marked; one the tracefile does not count stays plain. The
    // mark is added to that of a diagnostic, so a row can have the class "error unplayed".
    if (ran != nullptr && ran->hits == 0) {
      add_listed(classes, " ", "unplayed");
    }
    if (!classes.empty()) {
      body.append(" class=\"").append(classes).append("\"");
    }
    if (mark != marked.end()) {
      body.append(" title=\"")
          .append(escaped(mark->second->code + ": " + mark->second->message))
          .append("\"");
    }
    body.append("><th>").append(line).append("</th><td>");
    // Decoded first, then escaped, as append_escaped expects UTF-8. It writes straight into the
    // body, without a temporary escaped copy of each line.
    append_escaped(body, decoder.decode(stored.text));
    // The column exists for the whole table or not at all: it depends on the script being in the
    // tracefile, not on the single line.
    if (played != nullptr) {
      // The runs of the line, "never" for none; nothing for a line the tracefile does not count.
      body.append("</td><td class=\"runs\">")
          .append(ran == nullptr   ? ""
                  : ran->hits == 0 ? "never played"
                                   : std::to_string(ran->hits) + "&times;");
    }
    body.append("</td></tr>\n");
  }
  body += "</table></div>\n</div>\n";
  return page("Script " + number_text(script.number), "../", body);
}

}  // namespace

// The Site lives only for this call, so the arguments it refers to need to last no longer than
// that. A null `played` leaves all coverage out of the report. The result is the name of a page
// that could not be written, or nothing.
std::optional<std::string> write_report(const LoadedScenario& scenario, const ReportWriter& write,
                                        unsigned threads, const CastTable& cast, const PlayedLines* played,
                                        const std::vector<std::int32_t>& entries) {
  return Site(scenario, cast, played, entries).write(write, threads);
}
