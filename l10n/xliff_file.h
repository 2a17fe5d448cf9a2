#pragma once
// A catalog as an XLIFF 1.2 file, written and read by pugixml: a <file> per script, a <trans-unit> per
// text whose id is the text's identity, its budget as maxwidth and maxbytes in bytes (size-unit="byte"),
// its notes as a <note>, its place as a location context group. A fuzzy entry's target is in the state
// needs-review-translation, with the source it was made from as an alternative of the previous version.
// XLIFF has no obsolete entries: they are left out.

#include <string>

#include "l10n/po_file.h"

std::string write_xliff_file(const Catalog& catalog, const std::string& path);
CatalogReading read_xliff_file(const std::string& path);
