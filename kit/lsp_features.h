#pragma once
// The language features of the server over the files of a workspace: diagnostics, hover, completion,
// signature help, definition, references, document symbols, rename of a flag and formatting. Each takes
// the request's parameters as the protocol gives them and answers with the protocol's result; a
// request that cannot be answered throws FeatureError.

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "check/check.h"
#include "kit/lsp_protocol.h"
#include "kit/lsp_workspace.h"
#include "kit/project_settings.h"

struct FeatureError : std::runtime_error {
  FeatureError(int code, const std::string& text) : std::runtime_error(text), code(code) {}
  int code;
};

// What every feature reads besides its parameters.
struct FeatureContext {
  Workspace& workspace;
  PositionEncoding encoding = PositionEncoding::utf16;
  Language language = Language::japanese;
  const ProjectSettings* project = nullptr;  // the workspace's evkit.toml, when there is one
};

// The diagnostics of a file, as evkit check gives them, with an error at each character that CP932
// cannot hold: the `diagnostics` of publishDiagnostics.
Json file_diagnostics(const FeatureContext& context, const WorkspaceFile& file);

// The check of a file's bytes alone, which may run on any thread over a copy of them; and the
// diagnostics of the file from what it found, as file_diagnostics gives them.
std::vector<Diagnostic> check_document(const std::string& path, std::string_view cp932, Language language);
Json diagnostics_json(const FeatureContext& context, const WorkspaceFile& file,
                      const std::vector<Diagnostic>& found);

Json hover(const FeatureContext& context, const Json& params);
Json completion(const FeatureContext& context, const Json& params);
Json signature_help(const FeatureContext& context, const Json& params);
Json definition(const FeatureContext& context, const Json& params);
Json references(const FeatureContext& context, const Json& params);
Json document_symbols(const FeatureContext& context, const Json& params);
Json prepare_rename(const FeatureContext& context, const Json& params);
Json rename(const FeatureContext& context, const Json& params);
Json formatting(const FeatureContext& context, const Json& params);
