#pragma once
// The rule every error of the checking road answers to: deleting the reported lines one by one, in the
// order reported, leads the compiler through exactly the reported codes and then to success. The
// compiler is the tool's own conversion, run in memory up to its image.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/messages.h"
#include "check/diagnostic.h"

// The code the compiler stops on for a file of these bytes at `path` (its ending decides script or
// table), or 0 when it compiles.
MessageCode compiled_code(std::string_view path, std::string_view bytes);

// The first break of the rule, in words, or nothing when the diagnostics keep it. `complete` says that
// the diagnostics are all the errors (no limit cut them short), so that the file must compile at the end.
std::optional<std::string> deletion_rule_broken(std::string_view path, std::string_view bytes,
                                                const std::vector<Diagnostic>& diagnostics, bool complete);
