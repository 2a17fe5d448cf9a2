// evkit docs (hidden): writes the language reference from the command table, or with --codes the page of
// every code's explanation.

#include <string>

#include "kit/code_explanations.h"
#include "kit/decompile_commands.h"
#include "kit/file_bytes.h"
#include "kit/language_reference.h"

namespace {

// add_to() binds the two options to the fields and run() reads them after the parse. The page is
// built whole in memory before a file is touched, then goes either to standard output or to the
// named file.
class DocsCommand final : public KitCommand {
 public:
  CLI::App* add_to(CLI::App& app) override {
    CLI::App* command = app.add_subcommand("docs", "Writes the language reference (docs/language.md)");
    command->group("");  // hidden from --help
    command->add_option("-o,--output", output_, "The file to write; standard output without");
    command->add_flag("--codes", codes_, "Writes the page of the codes' explanations (docs/codes.html)");
    return command;
  }

  int run(KitIo& io) override {
    const std::string reference = codes_ ? codes_page() : language_reference();
    // An empty name means that no --output was given.
    if (output_.empty()) {
      io.out << reference;
      return kExitClean;
    }
    // The answer is the problem's text, empty on success, so the page counts as written only when
    // nothing comes back.
    if (const std::string problem = write_file_bytes(output_, reference); !problem.empty()) {
      io.err << output_ << ": error: cannot write the file: " << problem << "\n";
      return kExitProblems;
    }
    return kExitClean;
  }

 private:
  std::string output_;
  bool codes_ = false;
};

}  // namespace

std::unique_ptr<KitCommand> make_docs_command() { return std::make_unique<DocsCommand>(); }
