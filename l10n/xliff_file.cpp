/*
 * Writes a catalog as an XLIFF 1.2 document and reads one back into a catalog. The writer builds
 * the whole pugixml tree in memory and saves it at the end; the reader loads the tree and collects
 * errors beside the entries. The two must agree on element names, attribute names and the fuzzy
 * state, since each value is looked up again under the name it was written with.
 */
#include "l10n/xliff_file.h"

#include <pugixml.hpp>

namespace {

constexpr const char* kNamespace = "urn:oasis:names:tc:xliff:document:1.2";
constexpr const char* kSourceLanguage = "ja";
// Shared by both directions: the writer sets it on a fuzzy target, and the reader takes exactly
// this state, and no other, as fuzzy.
constexpr const char* kFuzzyState = "needs-review-translation";

// The text goes in as a character data node, so pugixml escapes "<" and "&" when it saves.
void add_text(pugi::xml_node parent, const char* name, const std::string& text) {
  parent.append_child(name).append_child(pugi::node_pcdata).set_value(text.c_str());
}

void add_context(pugi::xml_node group, const char* type, const std::string& value) {
  pugi::xml_node context = group.append_child("context");
  context.append_attribute("context-type") = type;
  context.append_child(pugi::node_pcdata).set_value(value.c_str());
}

}  // namespace

std::string write_xliff_file(const Catalog& catalog, const std::string& path) {
  pugi::xml_document document;
  pugi::xml_node declaration = document.append_child(pugi::node_declaration);
  declaration.append_attribute("version") = "1.0";
  declaration.append_attribute("encoding") = "UTF-8";
  pugi::xml_node xliff = document.append_child("xliff");
  xliff.append_attribute("version") = "1.2";
  xliff.append_attribute("xmlns") = kNamespace;
  pugi::xml_node body;
  std::string current_file;
  for (const CatalogEntry& entry : catalog.entries) {
    if (entry.obsolete) {
      continue;
    }
    if (body.empty() || entry.file != current_file) {
      current_file = entry.file;
      pugi::xml_node file = xliff.append_child("file");
      file.append_attribute("original") = entry.file.c_str();
      file.append_attribute("source-language") = kSourceLanguage;
      if (!catalog.language.empty()) {
        file.append_attribute("target-language") = catalog.language.c_str();
      }
      file.append_attribute("datatype") = "plaintext";
      body = file.append_child("body");
    }
    pugi::xml_node unit = body.append_child("trans-unit");
    unit.append_attribute("id") = entry.identity.c_str();
    unit.append_attribute("xml:space") = "preserve";
    unit.append_attribute("size-unit") = "byte";
    unit.append_attribute("maxwidth") = entry.budget.line_bytes;
    unit.append_attribute("maxbytes") = entry.budget.bytes;
    add_text(unit, "source", entry.source);
    // An untranslated entry gets no <target> at all; the reader turns the missing element back
    // into an empty translation. The format wants <target> straight after <source>, before the
    // notes and alternatives.
    if (!entry.target.empty()) {
      add_text(unit, "target", entry.target);
      unit.child("target").append_attribute("state") = entry.fuzzy ? kFuzzyState : "translated";
    }
    if (!entry.previous_source.empty()) {
      pugi::xml_node previous = unit.append_child("alt-trans");
      previous.append_attribute("alttranstype") = "previous-version";
      add_text(previous, "source", entry.previous_source);
    }
    add_text(unit, "note", entry.notes);
    pugi::xml_node location = unit.append_child("context-group");
    location.append_attribute("purpose") = "location";
    add_context(location, "sourcefile", entry.file);
    add_context(location, "linenumber", std::to_string(entry.line));
  }
  // Failure is reported through the returned text; an empty string means the file was saved.
  if (!document.save_file(path.c_str(), "  ", pugi::format_default, pugi::encoding_utf8)) {
    return path + ": cannot be written";
  }
  return {};
}

// Missing elements and attributes need no checks below: pugixml returns empty handles for them,
// which read as an empty string or 0.
CatalogReading read_xliff_file(const std::string& path) {
  CatalogReading reading;
  pugi::xml_document document;
  const pugi::xml_parse_result parsed =
      document.load_file(path.c_str(), pugi::parse_default, pugi::encoding_utf8);
  if (!parsed) {
    reading.errors.push_back(path + ": byte " + std::to_string(parsed.offset) + ": " + parsed.description());
    return reading;
  }
  const pugi::xml_node xliff = document.child("xliff");
  // A missing version reads as "" and is refused like a wrong one.
  if (xliff.empty() || std::string_view(xliff.attribute("version").as_string()) != "1.2") {
    reading.errors.push_back(path + ": not an XLIFF 1.2 file");
    return reading;
  }
  for (const pugi::xml_node file : xliff.children("file")) {
    reading.catalog.language = file.attribute("target-language").as_string();
    for (const pugi::xml_node unit : file.child("body").children("trans-unit")) {
      CatalogEntry entry;
      entry.identity = unit.attribute("id").as_string();
      // Only this unit is skipped and reading goes on, so a result can hold both errors and
      // entries.
      if (entry.identity.empty()) {
        reading.errors.push_back(path + ": a trans-unit without an id, the text's identity");
        continue;
      }
      entry.source = unit.child("source").text().as_string();
      entry.target = unit.child("target").text().as_string();
      entry.fuzzy = std::string_view(unit.child("target").attribute("state").as_string()) == kFuzzyState;
      // Alternatives of other kinds, such as those a translation tool adds, are ignored; if
      // several are previous versions, the last one stands.
      for (const pugi::xml_node alternative : unit.children("alt-trans")) {
        if (std::string_view(alternative.attribute("alttranstype").as_string()) == "previous-version") {
          entry.previous_source = alternative.child("source").text().as_string();
        }
      }
      entry.notes = unit.child("note").text().as_string();
      entry.file = file.attribute("original").as_string();
      for (const pugi::xml_node context : unit.child("context-group").children("context")) {
        if (std::string_view(context.attribute("context-type").as_string()) == "linenumber") {
          entry.line = context.text().as_int();
        }
      }
      // The two byte limits are all the file holds of the budget, so its number of lines is not
      // restored.
      entry.budget.line_bytes = unit.attribute("maxwidth").as_int();
      entry.budget.bytes = unit.attribute("maxbytes").as_int();
      reading.catalog.entries.push_back(std::move(entry));
    }
  }
  return reading;
}
