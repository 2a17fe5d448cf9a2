/*
 * Holds the table of evkit's own errors and looks its rows up by enumerator or by text. A check at
 * compile time ties row order to the enumeration, which lets the lookup by enumerator be a plain
 * index.
 */
#include "check/own_errors.h"

#include <array>

namespace {

constexpr auto kOwnErrors = std::to_array<OwnErrorKind>({
    {OwnError::output_collision, "K001", "output-collision",
     "two inputs compile to one output file (one folder's scripts of one number, or tables of one area)",
     "2 "
     "つの入力が同じ出力ファイルにコンパイルされます（同じフォルダーの同じ番号のスクリプト、または同じエリア"
     "の"
     "テーブル）。"},
    {OwnError::number_used_twice, "K002", "number-used-twice",
     "scripts of one number in different folders: the game has one script of each number",
     "別のフォルダーに同じ番号のスクリプトがあります。ゲームでは番号ごとにスクリプトは 1 つです。"},
});

constexpr bool codes_and_names_are_unique() {
  for (std::size_t i = 0; i < kOwnErrors.size(); ++i) {
    // Row i must hold the enumerator of value i, since kind_of() indexes by it.
    if (static_cast<std::size_t>(kOwnErrors[i].id) != i) {
      return false;
    }
    for (std::size_t j = i + 1; j < kOwnErrors.size(); ++j) {
      if (kOwnErrors[i].code == kOwnErrors[j].code || kOwnErrors[i].name == kOwnErrors[j].name) {
        return false;
      }
    }
  }
  // Ties the row count to the last enumerator: 1 + 1 == 2 rows. An enumerator added behind it must
  // be named here instead.
  return static_cast<std::size_t>(OwnError::number_used_twice) + 1 == kOwnErrors.size();
}
static_assert(codes_and_names_are_unique(),
              "every error has a code and a name of its own, in the enumeration's order");

}  // namespace

std::span<const OwnErrorKind> own_error_kinds() { return kOwnErrors; }

const OwnErrorKind& kind_of(OwnError error) { return kOwnErrors[static_cast<std::size_t>(error)]; }

// Matches exactly, case included: "K001" finds a row, "k001" gives null. The pointer is into the
// static table, so callers never free it.
const OwnErrorKind* find_own_error(std::string_view code_or_name) {
  for (const OwnErrorKind& kind : kOwnErrors) {
    if (kind.code == code_or_name || kind.name == code_or_name) {
      return &kind;
    }
  }
  return nullptr;
}
