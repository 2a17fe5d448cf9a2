#pragma once
// A catalog as a PO file (or its template, a .pot), written and read by GNU's libgettextpo: each entry's
// identity is its msgctxt, the notes its extracted comments, the source's file and line its reference.

#include <string>
#include <vector>

#include "l10n/catalog.h"

// Writes the catalog to the file; the fault, worded for the user, or empty.
std::string write_po_file(const Catalog& catalog, const std::string& path);

struct CatalogReading {
  Catalog catalog;
  std::vector<std::string> errors;  // "FILE:LINE: what is wrong", as the reader found them
  bool ok() const { return errors.empty(); }
};

// The catalog of a PO file; the header gives its language, and entries without a msgctxt are errors.
CatalogReading read_po_file(const std::string& path);
