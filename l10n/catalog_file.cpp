/*
 * Chooses between PO and XLIFF by a file name's extension and passes reads and writes on to that
 * format's functions, so callers deal with one catalog type.
 */
#include "l10n/catalog_file.h"

#include "l10n/xliff_file.h"

std::optional<CatalogFormat> catalog_format(const std::string& path) {
  // Only what follows the last dot counts, and case matters: "fr.PO" gives no format, nor does a
  // name without a dot.
  const std::size_t dot = path.rfind('.');
  const std::string extension = dot == std::string::npos ? "" : path.substr(dot + 1);
  if (extension == "po" || extension == "pot") {
    return CatalogFormat::po;
  }
  if (extension == "xlf" || extension == "xliff") {
    return CatalogFormat::xliff;
  }
  return std::nullopt;
}

std::string write_catalog_file(const Catalog& catalog, const std::string& path, CatalogFormat format) {
  return format == CatalogFormat::po ? write_po_file(catalog, path) : write_xliff_file(catalog, path);
}

CatalogReading read_catalog_file(const std::string& path, CatalogFormat format) {
  return format == CatalogFormat::po ? read_po_file(path) : read_xliff_file(path);
}
