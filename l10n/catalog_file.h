#pragma once
// The translation file a name asks for: FILE.po or FILE.pot a PO file, FILE.xlf or FILE.xliff XLIFF.

#include <optional>
#include <string>

#include "l10n/po_file.h"

enum class CatalogFormat : std::uint8_t { po, xliff };

std::optional<CatalogFormat> catalog_format(const std::string& path);

std::string write_catalog_file(const Catalog& catalog, const std::string& path, CatalogFormat format);
CatalogReading read_catalog_file(const std::string& path, CatalogFormat format);
