#pragma once
// A small JSON Schema checker for the companion's outputs, and the schemas of its JSON Lines and SARIF.
// It knows the keywords the schemas below use: type, enum, const, properties, required,
// additionalProperties (false), items, minItems, maxItems, minimum, minLength, pattern.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

// Every place where the value breaks the schema, as "$.runs[0].tool: ...", or nothing.
std::vector<std::string> schema_violations(const nlohmann::json& schema, const nlohmann::json& value);

// One line of `evkit check --format json`.
nlohmann::json json_line_schema();

// The part of SARIF 2.1.0 that `evkit check --format sarif` writes and code-scanning tools read.
nlohmann::json sarif_schema();
