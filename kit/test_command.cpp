/*
 * Plays a scenario either through written test plans or by exploring it, and reports the outcome
 * as text, JSON or JUnit XML. The paths are first split into plans and scenario paths; the
 * scenario, its project settings and one coverage counter are then set up and handed to one of the
 * two modes. Results are gathered in full before they are printed, so a plan that cannot be read
 * or parsed leaves no partial report. The counter is shared by everything played, and its
 * tracefile is written last, unless the mode ended in a usage error.
 */
#include "kit/test_command.h"

#include <array>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <sstream>

#include "kit/file_bytes.h"
#include "kit/project_settings.h"
#include "play/coverage.h"
#include "play/explore.h"
#include "play/plan.h"
#include "play/transcript.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Serves both to search folders and to tell a plan from a scenario path on the command line.
constexpr std::string_view kPlanEnding = ".evtest.toml";

// Gives "a.txt:12" when the line is known and "a.dat:@64" when only a byte offset is. An empty
// text means no place, and the callers then name the plan's line or the entry script instead.
std::string place_text(const std::optional<PlayPlace>& at) {
  if (!at.has_value()) {
    return "";
  }
  return at->line > 0 ? at->file + ":" + std::to_string(at->line)
                      : at->file + ":@" + std::to_string(at->offset);
}

// The answers 1, 0, 2 give "1,0,2"; no answers give "none", so that the printed message does not
// end in a gap.
std::string answers_text(const std::vector<std::int64_t>& answers) {
  std::string text;
  for (const std::int64_t answer : answers) {
    text += (text.empty() ? "" : ",") + std::to_string(answer);
  }
  return text.empty() ? "none" : text;
}

// The plans under the paths, in sorted order; the paths that are no plan are the scenario's.
struct Found {
  std::vector<std::string> plans{};
  std::vector<std::string> scenario{};
};

// A folder is used twice, searched for plans and kept as a scenario path. A file is one or the
// other, by its ending.
Found find_plans(const std::vector<std::string>& paths) {
  Found found;
  for (const std::string& path : paths) {
    std::error_code error;
    // With the error code, a path that does not exist is simply no folder and no exception is
    // thrown. It goes on to the test of its ending, and is told as missing later, or as unreadable
    // if it is named like a plan.
    if (fs::is_directory(fs::path(path), error)) {
      static constexpr std::array<std::string_view, 1> kPlanSuffix{kPlanEnding};
      for (const FolderFile& file : files_named(path, kPlanSuffix)) {
        // The generic form has "/" between folders on Windows too.
        found.plans.push_back(fs::path(file.path).generic_string());
      }
      found.scenario.push_back(path);
    } else if (path.ends_with(kPlanEnding)) {
      found.plans.push_back(path);
    } else {
      found.scenario.push_back(path);
    }
  }
  // When only plans were named, the scenario is taken from their folders: "demo/a.evtest.toml"
  // gives "demo", and "a.evtest.toml", whose parent is empty, gives ".".
  if (found.scenario.empty()) {
    for (const std::string& plan : found.plans) {
      const std::string folder = fs::path(plan).parent_path().generic_string();
      found.scenario.push_back(folder.empty() ? "." : folder);
    }
  }
  return found;
}

struct TestRun {
  std::string plan{};
  PlanTest test{};
  TestOutcome outcome{};
};

// The three forms of the results.
std::string results_text(const std::vector<TestRun>& runs, const CastTable& cast) {
  std::string out;
  std::size_t failed = 0;
  for (const TestRun& run : runs) {
    out += std::string(run.outcome.passed ? "PASS " : "FAIL ") + run.plan + ": " + run.test.name + "\n";
    if (run.outcome.passed) {
      continue;
    }
    ++failed;
    const std::string at = place_text(run.outcome.at);
    // An outcome without a place is told at the line of the test in its plan, so each failure
    // points somewhere.
    out += "  " + (at.empty() ? run.plan + ":" + std::to_string(run.test.line) : at) + ": " +
           run.outcome.failure + "\n";
    for (const PlayEvent& event : run.outcome.transcript) {
      // The text of an event can have several lines, and each gets the indent. std::getline drops
      // the line ends, so a final one adds no blank line.
      std::istringstream lines(event_text(event, cast));
      for (std::string line; std::getline(lines, line);) {
        out += "    " + line + "\n";
      }
    }
  }
  out += std::to_string(runs.size() - failed) + " passed, " + std::to_string(failed) + " failed\n";
  return out;
}

// Makes the same choice as `place_text`, with the plan's line as the last resort, so a failed
// test's "at" is an object and not null.
Json place_json(const TestRun& run) {
  const std::optional<PlayPlace>& at = run.outcome.at;
  if (!at.has_value()) {
    // nlohmann::json reads a braced list of pairs that each start with a string as an object, not
    // as an array.
    return {{"file", run.plan}, {"line", run.test.line}};
  }
  if (at->line > 0) {
    return {{"file", at->file}, {"line", at->line}};
  }
  return {{"file", at->file}, {"offset", at->offset}};
}

std::string results_json(const std::vector<TestRun>& runs) {
  // Made an array from the start, so that an empty list of runs is written as [] and not as null.
  Json tests = Json::array();
  std::size_t failed = 0;
  for (const TestRun& run : runs) {
    Json test = {{"plan", run.plan}, {"name", run.test.name}, {"passed", run.outcome.passed}};
    if (!run.outcome.passed) {
      ++failed;
      Json transcript = Json::array();
      for (const PlayEvent& event : run.outcome.transcript) {
        // `event_json` returns text; parsing it back nests the event as a JSON value instead of a
        // quoted string.
        transcript.push_back(Json::parse(event_json(event)));
      }
      test["failure"] = {
          {"message", run.outcome.failure}, {"at", place_json(run)}, {"transcript", transcript}};
    }
    tests.push_back(std::move(test));
  }
  const Json all = {{"tests", tests}, {"passed", runs.size() - failed}, {"failed", failed}};
  return all.dump() + "\n";
}

// JUnit XML as CI servers read it: a suite a plan, a case a test, a failure with its place in its
// message and the transcript up to it in its text.
std::string results_junit(const std::vector<TestRun>& runs, const CastTable& cast) {
  pugi::xml_document document;
  pugi::xml_node suites = document.append_child("testsuites");
  suites.append_attribute("name") = "evkit test";
  std::size_t failures = 0;
  // An empty pugixml handle counts as false, which is how the loop and `close_suite` know that no
  // suite is open yet.
  pugi::xml_node suite;
  std::size_t suite_tests = 0;
  std::size_t suite_failures = 0;
  // A suite's totals are known only after its last test, so they are added when the next plan
  // begins and once more after the loop. Without an open suite this does nothing.
  const auto close_suite = [&] {
    if (suite) {
      suite.append_attribute("tests") = static_cast<unsigned long long>(suite_tests);
      suite.append_attribute("failures") = static_cast<unsigned long long>(suite_failures);
      suite.append_attribute("errors") = 0;
      suite.append_attribute("skipped") = 0;
    }
  };
  std::string plan;
  for (const TestRun& run : runs) {
    // A suite starts whenever the plan differs from that of the run before. This relies on
    // `run_plans` adding the tests of a plan one after another; mixed runs would split a plan into
    // several suites.
    if (!suite || run.plan != plan) {
      close_suite();
      plan = run.plan;
      suite = suites.append_child("testsuite");
      suite.append_attribute("name") = plan.c_str();
      suite_tests = 0;
      suite_failures = 0;
    }
    ++suite_tests;
    pugi::xml_node testcase = suite.append_child("testcase");
    testcase.append_attribute("name") = run.test.name.c_str();
    testcase.append_attribute("classname") = plan.c_str();
    if (run.outcome.passed) {
      continue;
    }
    ++suite_failures;
    ++failures;
    const std::string at = place_text(run.outcome.at);
    const std::string message =
        (at.empty() ? plan + ":" + std::to_string(run.test.line) : at) + ": " + run.outcome.failure;
    pugi::xml_node failure = testcase.append_child("failure");
    failure.append_attribute("message") = message.c_str();
    failure.append_attribute("type") = "evkit.test";
    std::string transcript;
    for (const PlayEvent& event : run.outcome.transcript) {
      transcript += event_text(event, cast);
    }
    // pugixml copies the strings it is given and escapes them on saving, so `message` and
    // `transcript` may end with this turn of the loop.
    failure.append_child(pugi::node_pcdata).set_value(transcript.c_str());
  }
  // The last suite has no following plan to close it, and has to get its totals before the
  // document is saved.
  close_suite();
  suites.append_attribute("tests") = static_cast<unsigned long long>(runs.size());
  suites.append_attribute("failures") = static_cast<unsigned long long>(failures);
  std::ostringstream out;
  // pugixml's own declaration would not name the encoding, so it is switched off here and written
  // by hand below.
  document.save(out, "  ", pugi::format_default | pugi::format_no_declaration);
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + out.str();
}

Json finding_json(const ExploreFinding& finding) {
  // Stays null for a finding without a place; unlike a failed test, a finding has no plan line to
  // fall back on.
  Json at = nullptr;
  if (finding.at.has_value()) {
    at = finding.at->line > 0 ? Json{{"file", finding.at->file}, {"line", finding.at->line}}
                              : Json{{"file", finding.at->file}, {"offset", finding.at->offset}};
  }
  return {{"kind", finding_name(finding.kind)},
          {"at", at},
          {"message", finding.message},
          {"from", finding.entry},
          {"answers", finding.answers}};
}

class TestCommand : public KitCommand {
 public:
  CLI::App* add_to(CLI::App& app) override {
    CLI::App* command = app.add_subcommand(
        "test",
        "Runs the test plans (*.evtest.toml) found under the paths against the scenario there, or explores "
        "the scenario from its entry points; writes what was played as an LCOV tracefile.");
    command->footer(
        "\nA plan holds [[test]] tables: name, from = SCRIPT (or area = N, row = R), set = [\"FLAG(n)=v\"],\n"
        "choose = [answers], max_steps, and what must happen: says = [texts in messages, in order],\n"
        "reaches = [scripts], never = [scripts], flags = { n = v } at the end, end = \"no-next\" (or loop,\n"
        "max-steps, error, no-choice). Without end, a run that ends in an error or with no answer left\n"
        "fails. Exit status: 0 all passed (or nothing met), 1 a test failed (or a run met a fault),\n"
        "2 usage.\n");
    command->add_option("paths", paths_, "Plans, scripts, tables and folders (default: .)");
    command->add_option("--format", format_, "text (default), json or junit (JUnit XML)")
        ->check(CLI::IsMember({"text", "json", "junit"}));
    command->add_option("--coverage", coverage_, "Write the lines and answers played to FILE (LCOV)");
    // The options tied to this flag with `needs` are refused by the parser when it is absent, so
    // `run_plans` does not have to look at them.
    CLI::Option* explore = command->add_flag("--explore", explore_, "Explore instead of running plans");
    command
        ->add_option(
            "--from", from_,
            "Explore from these scripts (default: every script a table names, and evkit.toml's [scenario] "
            "entry)")
        ->needs(explore);
    CLI::Option* runs = command->add_option("--runs", runs_, "Random runs (default 100)")
                            ->check(CLI::PositiveNumber)
                            ->needs(explore);
    command->add_option("--seed", seed_, "The first run's seed (default 0); run i uses seed + i")
        ->needs(explore);
    CLI::Option* exhaustive =
        command->add_flag("--exhaustive", exhaustive_, "Every answer in turn, each state once")
            ->needs(explore);
    // Exhaustive exploration tries the answers in turn, so a number of random runs has no meaning
    // beside it.
    exhaustive->excludes(runs);
    command->add_option("--depth", depth_, "Exhaustive: the most answers a path gives (default 20)")
        ->check(CLI::PositiveNumber)
        ->needs(exhaustive);
    // Not tied to --explore: it limits the tests of plans as well.
    command->add_option("--max-steps", max_steps_, "Stop a run after this many records (default 100000)")
        ->check(CLI::PositiveNumber);
    return command;
  }

  int run(KitIo& io) override {
    const Found found = find_plans(paths_.empty() ? std::vector<std::string>{"."} : paths_);
    const InputList list = scenario_inputs(found.scenario);
    for (const std::string& path : list.missing) {
      io.err << "evkit: test: " << path << ": no such file or folder\n";
    }
    // Every missing path has been told by now; the command stops before anything is played or
    // written.
    if (!list.missing.empty()) {
      return kExitProblems;
    }
    ProjectSettings project;
    // The project file is looked for from the scenario's paths, not from the plans; when only
    // plans were named, these are the plans' folders.
    if (const std::optional<std::string> fault = read_project(found.scenario, project)) {
      io.err << "evkit: test: " << *fault << "\n";
      return kExitProblems;
    }
    const CastTable& cast = project.cast;
    // The scenario reads its files through this function, which reduces a read problem to nullopt.
    // The move is spelled out because returning a member of a local does not move by itself.
    PlayScenario scenario(list.inputs, [](const std::string& path) -> std::optional<std::string> {
      WholeFile read = read_file_bytes(path);
      if (!read.problem.empty()) {
        return std::nullopt;
      }
      return std::move(read.bytes);
    });
    CoverageCounter coverage(scenario);
    std::string written;
    int status = explore_ ? run_exploration(scenario, project, coverage, io)
                          : run_plans(found, scenario, cast, coverage, io);
    // The tracefile is written after failed tests and findings too, but not after a usage error.
    // The conditions are checked in order, so the file is touched only when --coverage was given;
    // `written` holds the problem, or is empty on success.
    if (status != kExitUsage && !coverage_.empty() &&
        !(written = write_file_bytes(coverage_, coverage_lcov(coverage.lines()))).empty()) {
      io.err << "evkit: test: " << coverage_ << ": " << written << "\n";
      status = kExitProblems;
    }
    return status;
  }

 private:
  // Plays the tests plan by plan and prints once at the end. The first plan that cannot be read or
  // parsed ends the command, and the results of the plans before it are not printed.
  int run_plans(const Found& found, PlayScenario& scenario, const CastTable& cast, CoverageCounter& coverage,
                KitIo& io) {
    if (found.plans.empty()) {
      io.err << "evkit: test: no test plans (*" << kPlanEnding << ") under the paths\n";
      return kExitUsage;
    }
    std::vector<TestRun> runs;
    for (const std::string& plan : found.plans) {
      const WholeFile read = read_file_bytes(plan);
      if (!read.problem.empty()) {
        io.err << "evkit: test: " << plan << ": " << read.problem << "\n";
        return kExitProblems;
      }
      ParsedPlan parsed = parse_plan(read.bytes);
      if (!parsed.tests.has_value()) {
        io.err << "evkit: test: " << plan << ": " << parsed.error << "\n";
        return kExitProblems;
      }
      for (PlanTest& test : *parsed.tests) {
        // A limit on the command line overrides the one in the plan, for each test.
        if (max_steps_.has_value()) {
          test.settings.max_steps = *max_steps_;
        }
        // The test has to be played before the next line moves it into the list.
        TestOutcome outcome = run_plan_test(scenario, cast, test, &coverage, &coverage);
        runs.push_back({.plan = plan, .test = std::move(test), .outcome = std::move(outcome)});
      }
    }
    if (format_ == "json") {
      io.out << results_json(runs);
    } else if (format_ == "junit") {
      io.out << results_junit(runs, cast);
    } else {
      io.out << results_text(runs, cast);
    }
    // Also true of an empty list, so plans that hold no tests give kExitClean.
    const bool all_passed =
        std::all_of(runs.begin(), runs.end(), [](const TestRun& run) { return run.outcome.passed; });
    return all_passed ? kExitClean : kExitProblems;
  }

  int run_exploration(PlayScenario& scenario, const ProjectSettings& project, CoverageCounter& coverage,
                      KitIo& io) {
    // Refused before anything is played; the usage status also keeps `run` from writing a
    // tracefile.
    if (format_ == "junit") {
      io.err << "evkit: test: --explore writes text or json\n";
      return kExitUsage;
    }
    ExploreOptions options{.entries = from_,
                           .more_entries = {project.entries.begin(), project.entries.end()},
                           .exhaustive = exhaustive_,
                           .runs = runs_,
                           .seed = seed_,
                           .depth = depth_};
    // Without --max-steps the default of `ExploreOptions` stays in force.
    if (max_steps_.has_value()) {
      options.max_steps = *max_steps_;
    }
    const ExploreResult result = explore(scenario, project.cast, options, &coverage, &coverage);
    // The entry points are settled inside `explore`, so their absence shows only in its result.
    if (result.entries.empty()) {
      io.err << "evkit: test: no entry points: no table names a script; give --from SCRIPT or [scenario] "
                "entry in evkit.toml\n";
      return kExitUsage;
    }
    std::vector<const ExploreFinding*> findings;
    for (const ExploreFinding& finding : result.findings) {
      findings.push_back(&finding);
    }
    if (format_ == "json") {
      Json runs = Json::array();
      for (const ExploreRun& run : result.runs) {
        runs.push_back({{"from", run.entry}, {"answers", run.answers}, {"end", end_reason_name(run.reason)}});
      }
      Json found = Json::array();
      for (const ExploreFinding* finding : findings) {
        found.push_back(finding_json(*finding));
      }
      Json all = {{"entries", result.entries},
                  {"runs", runs},
                  {"findings", found},
                  {"end_states", result.end_states}};
      // The two counts are given only for exhaustive exploration, so a reader of the JSON has to
      // expect them to be absent after random runs.
      if (exhaustive_) {
        all["states"] = result.states;
        all["cut"] = result.cut;
      }
      io.out << all.dump() << "\n";
    } else {
      for (const ExploreFinding* finding : findings) {
        const std::string at = place_text(finding->at);
        // A finding without a place is told by its entry, as "script 100". The entry and the
        // answers at the end of the line say how to play the run again.
        io.out << (at.empty() ? "script " + std::to_string(finding->entry) : at)
               << ": warning: " << finding->message << " [" << finding_name(finding->kind) << "] (from "
               << finding->entry << ", answers " << answers_text(finding->answers) << ")\n";
      }
      // `result.runs` is counted in both modes, called paths when exhaustive and runs when random.
      io.out << "explored from " << result.entries.size() << " entry points: " << result.runs.size()
             << (exhaustive_ ? " paths, " + std::to_string(result.states) + " states at a choice, "
                             : " runs, ")
             << result.end_states << " distinct end states";
      if (exhaustive_) {
        io.out << ", " << result.cut << " paths cut at depth " << depth_;
      }
      io.out << "\n";
    }
    // A single finding fails the command, as a single failed test does in `run_plans`.
    return findings.empty() ? kExitClean : kExitProblems;
  }

  std::vector<std::string> paths_;
  std::string format_ = "text";
  std::string coverage_;
  bool explore_ = false;
  std::vector<std::int64_t> from_;
  // The defaults of this and the other options are repeated in the help texts of `add_to`, so a
  // change has to be made in both.
  std::int64_t runs_ = 100;
  std::uint64_t seed_ = 0;
  bool exhaustive_ = false;
  std::int64_t depth_ = 20;
  // Empty unless the option was given, which lets the limits of the plans and of `ExploreOptions`
  // stand.
  std::optional<std::int64_t> max_steps_;
};

}  // namespace

std::unique_ptr<KitCommand> make_test_command() { return std::make_unique<TestCommand>(); }
