#pragma once
// A translation file brought up to date with the scripts: each text keeps the translation its identity
// had; one whose source changed keeps it marked fuzzy, with the source it was made from; a text moved
// to another place takes the translation of its source there, fuzzy; a new text comes untranslated;
// a translated text the scripts no longer hold stays behind as obsolete.

#include "l10n/catalog.h"

Catalog update_catalog(const Catalog& old, const Catalog& current);
