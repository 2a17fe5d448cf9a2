// evkit explain CODE: what an error or warning code means, with a wrong and a right example.

#include "kit/code_explanations.h"
#include "kit/decompile_commands.h"

namespace {

// add_to hands CLI11 references to the two fields, which parsing fills before run reads them, so
// the object must outlive the parse.
class ExplainCommand final : public KitCommand {
 public:
  CLI::App* add_to(CLI::App& app) override {
    CLI::App* command = app.add_subcommand(
        "explain", "Explains an error or warning code (E133, W001, K001, missing-newline)");
    command->add_option("CODE", code_, "The code: E, W or K and its number, or a warning's or error's name")
        ->required();
    // Any other value is refused while parsing; without the option language_ stays empty, and
    // chosen_language gets the locale beside it.
    command->add_option("--lang", language_, "The language of the explanation; the locale's without")
        ->check(CLI::IsMember({"ja", "en"}));
    return command;
  }

  int run(KitIo& io) override {
    const std::optional<std::string> text = explain_code(code_, chosen_language(language_, io.locale));
    // An unknown code writes only to err and returns the usage code, so out holds nothing but
    // explanations.
    if (!text) {
      io.err << "evkit explain: unknown code '" << code_
             << "' (E100 to E310, a warning: W001, missing-newline, or evkit's own error: K001)\n";
      return kExitUsage;
    }
    io.out << *text;
    return kExitClean;
  }

 private:
  std::string code_;
  std::string language_;
};

}  // namespace

std::unique_ptr<KitCommand> make_explain_command() { return std::make_unique<ExplainCommand>(); }
