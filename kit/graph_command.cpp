/*
 * Turns scripts into a flow graph and hands it out as DOT text or as a picture. The parser fills
 * the option fields bound in add_to, and run then works through them in order: output name,
 * project settings, scenario, graph, optional cut to one script's part, and last the output. Each
 * step returns its exit status as soon as it fails, so the output file is not touched until the
 * complete text or picture is in memory.
 */
#include "kit/graph_command.h"

#include "base/file_io.h"
#include "kit/folder_walk.h"
#include "kit/graphviz.h"
#include "kit/project_settings.h"
#include "kit/scenario_command.h"
#include "scenario/graph.h"

namespace {

class GraphCommand : public KitCommand {
 public:
  CLI::App* add_to(CLI::App& app) override {
    CLI::App* command = app.add_subcommand(
        "graph",
        "The flow of the scripts: a node per script, an edge per GOTO and per SELECT answer, the "
        "tables' script rows as the ways in. DOT, or SVG and PNG drawn by Graphviz's dot.");
    command->add_option("PATH", paths_, "Scripts, tables and folders")->required();
    command->add_option("-o,--output", output_,
                        "The file to write: FILE.dot, FILE.svg or FILE.png (DOT on standard output without)");
    CLI::Option* from = command->add_option("--from", from_, "Only the part that this script leads to");
    // The parser refuses --depth without --from, and refuses negative depths, which keeps -1 free
    // to mean that no depth was given.
    command->add_option("--depth", depth_, "With --from: at most this many steps from it")
        ->needs(from)
        ->check(CLI::NonNegativeNumber);
    return command;
  }

  int run(KitIo& io) override {
    std::string format = "dot";
    if (!output_.empty()) {
      const std::size_t dot = output_.rfind('.');
      // The format is what follows the last dot: "flow.svg" gives "svg", while "flow" gives an
      // empty format and "out.d/flow" gives "d/flow", both refused. The comparison is exact, so
      // "flow.SVG" is refused too.
      format = dot == std::string::npos ? "" : output_.substr(dot + 1);
      if (format != "dot" && format != "svg" && format != "png") {
        io.err << "evkit: graph: " << output_ << ": the output must end in .dot, .svg or .png\n";
        return kExitUsage;
      }
    }
    // The project's entry scripts, beside the tables' script rows: what neither reaches is grey.
    ProjectSettings project;
    std::vector<std::string> given;
    for (const std::string& path : paths_) {
      given.push_back(given_path(path));
    }
    if (const std::optional<std::string> bad = read_project(given, project)) {
      io.err << "evkit: " << *bad << "\n";
      return kExitUsage;
    }
    const CommandScenario loaded = load_command_scenario(paths_, {}, io);
    if (loaded.missing) {
      return kExitProblems;
    }
    FlowGraph graph = flow_graph(loaded.scenario.index, project.entries);
    if (from_.has_value()) {
      std::optional<FlowGraph> part = graph_from(graph, *from_, depth_.value_or(-1));
      if (!part.has_value()) {
        io.err << "evkit: graph: no script " << *from_ << " in the scenario\n";
        return kExitProblems;
      }
      graph = std::move(*part);
    }
    const std::string dot_text = graph_dot(graph);
    // Problems in the input do not stop the drawing: the graph of what was loaded is still
    // written, and the status tells of them.
    const int status = loaded.problems ? kExitProblems : kExitClean;
    // Without an output name the format stays "dot", so past this return output_ always names a
    // file.
    if (format == "dot" && output_.empty()) {
      io.out << dot_text;
      return status;
    }
    std::string drawn;
    if (format != "dot") {
      const std::string dot = find_on_path("dot");
      if (dot.empty()) {
        io.err << "evkit: graph: Graphviz's dot program is not on PATH, and it draws the " << format
               << " output; install Graphviz, or write DOT (-o FILE.dot)\n";
        return kExitProblems;
      }
      if (const std::string failure = render_dot(dot, dot_text, format, drawn); !failure.empty()) {
        io.err << "evkit: graph: " << output_ << ": " << failure << "\n";
        return kExitProblems;
      }
    }
    if (const std::string problem = replace_whole_file(output_, format == "dot" ? dot_text : drawn);
        !problem.empty()) {
      io.err << "evkit: graph: " << output_ << ": cannot be written: " << problem << "\n";
      return kExitProblems;
    }
    return status;
  }

 private:
  std::vector<std::string> paths_;
  std::string output_;
  // Optional, so that --from 0 differs from no --from at all.
  std::optional<std::int32_t> from_;
  std::optional<std::int32_t> depth_;
};

}  // namespace

std::unique_ptr<KitCommand> make_graph_command() { return std::make_unique<GraphCommand>(); }
