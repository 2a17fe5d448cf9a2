/*
 * Checks a JSON value against a schema by walking both together, and collects each violation as a
 * text that begins with its place. The walk starts at "$" and calls itself for array items and
 * object members, lengthening the place and adding to one shared list, so findings come in the
 * order of the walk. The schemas to check against are parsed from texts kept here.
 */
#include "support/json_schema.h"

#include <algorithm>
#include <regex>

namespace {

using nlohmann::json;

// A type name not listed here, such as "number" or "null", matches no value, so a schema that uses
// one reports every value. An integer must be stored as one: 3 passes, 3.0 does not.
bool has_type(const json& value, const std::string& type) {
  if (type == "string") {
    return value.is_string();
  }
  if (type == "integer") {
    return value.is_number_integer();
  }
  if (type == "array") {
    return value.is_array();
  }
  if (type == "object") {
    return value.is_object();
  }
  if (type == "boolean") {
    return value.is_boolean();
  }
  return false;
}

// A keyword missing from the schema demands nothing, and keywords for strings, arrays or objects
// are looked at only when the value is of that kind. The place grows with the depth: "$", then
// "$.runs", then "$.runs[0]".
void check(const json& schema, const json& value, const std::string& at, std::vector<std::string>& out) {
  auto fail = [&](const std::string& what) { out.push_back(at + ": " + what); };
  // The type must be a single string; a list of types would make the conversion throw.
  if (schema.contains("type") && !has_type(value, schema["type"])) {
    fail("is not of type " + schema["type"].get<std::string>() + ": " + value.dump());
    // A wrong type is the only finding that ends the check of a value, as the other keywords would
    // only repeat the mismatch. The rest go on, so one value can give several findings.
    return;
  }
  if (schema.contains("const") && value != schema["const"]) {
    fail("is not " + schema["const"].dump());
  }
  if (schema.contains("enum")) {
    const json& choices = schema["enum"];
    if (std::find(choices.begin(), choices.end(), value) == choices.end()) {
      fail(value.dump() + " is none of " + choices.dump());
    }
  }
  // The library orders values of different kinds by their kind, so without the number test a
  // string would be compared in a meaningless way.
  if (schema.contains("minimum") && value.is_number() && value < schema["minimum"]) {
    fail(value.dump() + " is below " + schema["minimum"].dump());
  }
  if (value.is_string()) {
    const std::string text = value.get<std::string>();
    // The size is in bytes of UTF-8, not in characters. With a minLength of 1, the only one used
    // below, both give the same answer.
    if (schema.contains("minLength") && text.size() < schema["minLength"].get<std::size_t>()) {
      fail("is shorter than " + schema["minLength"].dump());
    }
    // The pattern may match anywhere in the text, so it must bring its own anchors:
    // "^[EWK][0-9]{3,}$" takes W001 but neither W01 nor xW001.
    if (schema.contains("pattern") &&
        !std::regex_search(text, std::regex(schema["pattern"].get<std::string>()))) {
      fail(value.dump() + " does not match " + schema["pattern"].dump());
    }
  }
  if (value.is_array()) {
    if (schema.contains("minItems") && value.size() < schema["minItems"].get<std::size_t>()) {
      fail("has fewer than " + schema["minItems"].dump() + " items");
    }
    if (schema.contains("maxItems") && value.size() > schema["maxItems"].get<std::size_t>()) {
      fail("has more than " + schema["maxItems"].dump() + " items");
    }
    if (schema.contains("items")) {
      for (std::size_t i = 0; i < value.size(); ++i) {
        check(schema["items"], value[i], at + "[" + std::to_string(i) + "]", out);
      }
    }
  }
  if (value.is_object()) {
    for (const json& name : schema.value("required", json::array())) {
      if (!value.contains(name.get<std::string>())) {
        fail("lacks the required " + name.dump());
      }
    }
    const json properties = schema.value("properties", json::object());
    // The loop runs over the members the value has. A declared property that is absent is
    // therefore reported only if "required" names it.
    for (const auto& [name, member] : value.items()) {
      if (properties.contains(name)) {
        check(properties[name], member, at + "." + name, out);
      } else if (schema.value("additionalProperties", true) == false) {
        // Unknown members pass unless the schema sets additionalProperties to false, and their
        // contents are then not checked.
        fail("has the unknown member \"" + name + "\"");
      }
    }
  }
}

}  // namespace

std::vector<std::string> schema_violations(const json& schema, const json& value) {
  std::vector<std::string> out;
  check(schema, value, "$", out);
  return out;
}

// A member added to the output must be added here too, since unknown ones are refused. "command"
// is listed but not required, so a line may lack it; line and column may be 0.
json json_line_schema() {
  return json::parse(R"({
    "type": "object",
    "additionalProperties": false,
    "required": ["file", "line", "column", "severity", "code", "message", "detail", "notes"],
    "properties": {
      "file": {"type": "string", "minLength": 1},
      "line": {"type": "integer", "minimum": 0},
      "column": {"type": "integer", "minimum": 0},
      "severity": {"enum": ["error", "warning"]},
      "code": {"type": "string", "pattern": "^[EWK][0-9]{3,}$"},
      "message": {"type": "string"},
      "detail": {"type": "array", "items": {"type": "string"}},
      "notes": {"type": "array", "items": {"type": "string"}},
      "command": {"type": "string", "minLength": 1}
    }
  })");
}

json sarif_schema() {
  return json::parse(R"({
    "type": "object",
    "required": ["version", "runs"],
    "properties": {
      "$schema": {"type": "string", "minLength": 1},
      "version": {"const": "2.1.0"},
      "runs": {"type": "array", "minItems": 1, "maxItems": 1, "items": {
        "type": "object",
        "required": ["tool", "results"],
        "properties": {
          "columnKind": {"enum": ["utf16CodeUnits", "unicodeCodePoints"]},
          "tool": {"type": "object", "required": ["driver"], "properties": {
            "driver": {"type": "object", "required": ["name", "version", "rules"], "properties": {
              "name": {"const": "evkit"},
              "version": {"type": "string", "pattern": "^[0-9]+\\.[0-9]+\\.[0-9]+$"},
              "rules": {"type": "array", "items": {
                "type": "object",
                "required": ["id", "shortDescription"],
                "properties": {
                  "id": {"type": "string", "pattern": "^[EWK][0-9]{3,}$"},
                  "shortDescription": {"type": "object", "required": ["text"], "properties": {
                    "text": {"type": "string", "minLength": 1}}},
                  "fullDescription": {"type": "object", "required": ["text"], "properties": {
                    "text": {"type": "string", "minLength": 1}}},
                  "help": {"type": "object", "required": ["text"], "properties": {
                    "text": {"type": "string", "minLength": 1}}}
                }
              }}
            }}
          }},
          "results": {"type": "array", "items": {
            "type": "object",
            "required": ["ruleId", "ruleIndex", "level", "message", "locations"],
            "properties": {
              "ruleId": {"type": "string", "pattern": "^[EWK][0-9]{3,}$"},
              "ruleIndex": {"type": "integer", "minimum": 0},
              "level": {"enum": ["error", "warning", "note", "none"]},
              "message": {"type": "object", "required": ["text"], "properties": {
                "text": {"type": "string", "minLength": 1}}},
              "locations": {"type": "array", "minItems": 1, "items": {
                "type": "object",
                "required": ["physicalLocation"],
                "properties": {
                  "physicalLocation": {"type": "object", "required": ["artifactLocation"], "properties": {
                    "artifactLocation": {"type": "object", "required": ["uri"], "properties": {
                      "uri": {"type": "string", "minLength": 1, "pattern": "^[A-Za-z0-9._~/%:-]+$"}}},
                    "region": {"type": "object", "required": ["startLine"], "properties": {
                      "startLine": {"type": "integer", "minimum": 1},
                      "startColumn": {"type": "integer", "minimum": 1}}}
                  }}
                }
              }}
            }
          }}
        }
      }}
    }
  })");
}
