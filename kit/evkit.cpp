#include <CLI/CLI.hpp>
#include <algorithm>

#include "kit/kit.h"

int run_evkit(int argc, const char* const* argv, KitIo& io) {
  CLI::App app{"evkit: checks, builds and explores event scripts and trigger-filter tables.", "evkit"};
  app.set_version_flag("--version", std::string("evkit ") + kToolVersion);
  app.require_subcommand(1);
  // A path that begins with "/" is a path on Windows too (CLI11 would take it for a Windows option);
  // the subcommands take this from the app as they are added.
  app.allow_windows_style_options(false);
  // A line whose first word names a command has that command alone built: the options of all the others
  // took most of the start of a short run, and with one subcommand allowed a later word is never taken
  // for another. --version alone needs none. Any other line (the help, an error) has them all, as it may
  // list them.
  const std::span<const KitCommandRow> rows = kit_commands();
  const auto alone = argc > 1 ? std::find_if(rows.begin(), rows.end(),
                                             [&](const KitCommandRow& row) { return row.name == argv[1]; })
                              : rows.end();
  const bool version_alone = argc == 2 && std::string_view(argv[1]) == "--version";
  std::vector<std::unique_ptr<KitCommand>> commands;
  std::vector<CLI::App*> subcommands;
  for (auto row = rows.begin(); row != rows.end() && !version_alone; ++row) {
    if (alone == rows.end() || row == alone) {
      commands.push_back(row->make());
      subcommands.push_back(commands.back()->add_to(app));
    }
  }
  // A first word that is no command is named as such, not taken for a missing one.
  if (argc > 1 && argv[1][0] != '-' &&
      std::none_of(subcommands.begin(), subcommands.end(),
                   [&](const CLI::App* subcommand) { return subcommand->check_name(argv[1]); })) {
    io.err << "evkit: unknown command '" << argv[1] << "'\n\n" << app.help();
    return kExitUsage;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    io.out << app.help();
    return kExitClean;
  } catch (const CLI::CallForAllHelp&) {
    io.out << app.help("", CLI::AppFormatMode::All);
    return kExitClean;
  } catch (const CLI::CallForVersion&) {
    io.out << app.version() << "\n";
    return kExitClean;
  } catch (const CLI::ParseError& error) {
    // The usage of the subcommand the line chose, when it chose one.
    const CLI::App* chosen = &app;
    for (const CLI::App* subcommand : subcommands) {
      if (subcommand->parsed()) {
        chosen = subcommand;
      }
    }
    io.err << "evkit: " << error.what() << "\n\n" << chosen->help();
    return kExitUsage;
  }
  for (std::size_t i = 0; i < commands.size(); ++i) {
    if (subcommands[i]->parsed()) {
      return commands[i]->run(io);
    }
  }
  return kExitUsage;
}
