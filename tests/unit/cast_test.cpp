/*
 * Feeds project file text to the reader and checks the names the table then gives and the exact
 * wording of refusals; nullopt means the text was accepted.
 */
#include "scenario/cast.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

TEST(CastTable, NamesTheSpeakersTheProjectFileNames) {
  CastTable cast;
  ASSERT_EQ(read_cast_table(
                "[warnings]\nerror = false\n[names]\n0 = \"Narrator\"\n3 = \"Aiko\"\n255 = \"Last\"\n", cast),
            std::nullopt);
  EXPECT_EQ(cast.name_of(0), "Narrator");
  EXPECT_EQ(cast.name_of(3), "Aiko");
  EXPECT_EQ(cast.name_of(255), "Last");
  // 4 is in range but unnamed, while -1 and 256 lie just outside 0 to 255; all three give an empty
  // name.
  EXPECT_EQ(cast.name_of(4), "");
  EXPECT_EQ(cast.name_of(-1), "");
  EXPECT_EQ(cast.name_of(256), "");
  EXPECT_EQ(cast.display_name(3), "Aiko");
  // Unlike name_of, display_name makes up a label from the number.
  EXPECT_EQ(cast.display_name(4), "Name 4");
  EXPECT_FALSE(cast.empty());

  CastTable none;
  ASSERT_EQ(read_cast_table("[warnings]\nerror = true\n", none), std::nullopt);
  EXPECT_TRUE(none.empty());
}

TEST(CastTable, RefusesWhatIsNoSpeakerOrNoName) {
  const struct {
    const char* toml;
    const char* error;
  } cases[] = {
      {"[names]\n256 = \"x\"\n", "names.256: a speaker is a number from 0 to 255"},
      {"[names]\n-1 = \"x\"\n", "names.-1: a speaker is a number from 0 to 255"},
      {"[names]\naiko = \"x\"\n", "names.aiko: a speaker is a number from 0 to 255"},
      {"[names]\n3 = 4\n", "names.3 must be a name in double quotes"},
      {"[names]\n3 = \"\"\n", "names.3 must be a name in double quotes"},
      {"names = 3\n", "[names] must be a table of speaker numbers and their names"},
  };
  for (const auto& c : cases) {
    // A new table for each case, so that no earlier input affects it.
    CastTable cast;
    EXPECT_EQ(read_cast_table(c.toml, cast), std::optional<std::string>(c.error)) << c.toml;
  }
  CastTable cast;
  // For broken TOML only the presence of an error is tested, not its wording.
  EXPECT_TRUE(read_cast_table("[names\n", cast).has_value());
}
