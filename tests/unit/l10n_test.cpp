// The texts of a script as the translation files and the voice script take them, the checks a
// translation passes before it goes back into a script, the update of a translation file, and the PO
// and XLIFF files read back. Script texts below are CP932 (the compiler stores them so); the texts of
// the translation files are UTF-8, written as u8 literals.

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "l10n/catalog_file.h"
#include "l10n/merge.h"
#include "l10n/update.h"
#include "l10n/voice_script.h"
#include "l10n/xliff_file.h"
#include "support/kit_run.h"
#include "support/test_support.h"

namespace {

// Takes one small scene, kScene, through the translation steps: its texts are listed, put into a
// catalog, translated, checked, merged back into the script and compiled, or carried over to a
// changed script. The same scene also feeds the voice script, the message counts and the round
// trip through PO and XLIFF. Script text is CP932 and catalog text UTF-8, so expected values must
// be written in the encoding of the side they are compared with. The helper here turns a u8
// literal into a std::string without changing its bytes.
std::string utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// Lines 1 to 9; the texts stand at the byte offsets noted beside each case.
constexpr const char* kScene =
    "// a morning\r\n"
    "NAME 3\r\n"
    "VOICE 120\r\n"
    "MSG \"おはよう。/今日は早いね。\"\r\n"
    "\tMSGN 1, \"やあ\"   // a comment\r\n"
    "SELECT \"どこへ？\", \"東\", 13, \"西\", 14\r\n"
    "VOICE 7\r\n"
    "MSG \"またね\"\r\n"
    "VOICE 9\r\n";

// Texts are numbered from 1 in script order, and messages, questions and answers share the one
// sequence. A speaker stays in force until replaced: NAME 3 covers the first message, and MSGN 1
// covers its own message and the last one. A VOICE belongs only to the next message, so the second
// message has none.
TEST(SceneTexts, EveryTextInScriptOrderWithWhatSurroundsIt) {
  const ScriptTexts texts = scene_texts(12, kScene);
  struct Expected {
    std::string identity;
    TextKind kind;
    std::string source;
    std::int32_t line;
    std::size_t offset;
    std::int32_t speaker;
    std::optional<std::int32_t> voice;
    // For an answer this is the number of its question within the script, here 3 for 12:3. It is 0
    // for other texts.
    std::int32_t question;
    std::optional<std::int32_t> target;
  };
  const std::vector<Expected> expected{
      {"12:1", TextKind::message, "おはよう。/今日は早いね。", 4, 5, 3, 120, 0, std::nullopt},
      // A tab and MSGN's number before the quote: "\tMSGN 1, \"" is 10 bytes.
      {"12:2", TextKind::message, "やあ", 5, 10, 1, std::nullopt, 0, std::nullopt},
      {"12:3", TextKind::question, "どこへ？", 6, 8, -1, std::nullopt, 0, std::nullopt},
      // "SELECT \"どこへ？\", \"" is 8 + 8 + 4 bytes.
      {"12:4", TextKind::answer, "東", 6, 20, -1, std::nullopt, 3, 13},
      {"12:5", TextKind::answer, "西", 6, 30, -1, std::nullopt, 3, 14},
      {"12:6", TextKind::message, "またね", 8, 5, 1, 7, 0, std::nullopt},
  };
  ASSERT_EQ(texts.texts.size(), expected.size());
  // The table is in the same order as the result, so the size asserted above is what makes
  // indexing both with i valid.
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const SceneText& text = texts.texts[i];
    const Expected& want = expected[i];
    SCOPED_TRACE(want.identity);
    EXPECT_EQ(text.identity(), want.identity);
    EXPECT_EQ(text.kind, want.kind);
    EXPECT_EQ(text.source, want.source);
    EXPECT_EQ(text.line, want.line);
    // Offsets count CP932 bytes from the start of the line, beginning at 0. The second answer
    // follows from the first: 20, plus 2 bytes for its one character, plus 8 for the closing
    // quote, the number 13 with its commas and spaces, and the next opening quote, gives 30.
    EXPECT_EQ(text.offset, want.offset);
    EXPECT_EQ(text.voice, want.voice);
    EXPECT_EQ(text.question, want.question);
    EXPECT_EQ(text.target, want.target);
    // The speaker matters for messages only. The -1 given for the question and the answers is a
    // filler that is not compared.
    if (text.kind == TextKind::message) {
      EXPECT_EQ(text.speaker, want.speaker);
    }
  }
  EXPECT_EQ(texts.texts[0].budget.lines, 3);
  EXPECT_EQ(texts.texts[0].budget.line_bytes, 35);
  // Entry 3 is the first answer, which has the wide budget of a choice and not the 35 bytes of a
  // message line.
  EXPECT_EQ(texts.texts[3].budget.line_bytes, 254);
  // The context of a message after a SELECT is the question, not the last answer before it.
  EXPECT_EQ(texts.texts[5].context, "どこへ？");
  // VOICE 9 ends the script with no message after it.
  ASSERT_EQ(texts.lone_voices.size(), 1u);
  EXPECT_EQ(texts.lone_voices[0].line, 9);
  EXPECT_EQ(texts.lone_voices[0].voice, 9);
}

TEST(CheckTranslation, RefusesWhatDoesNotFitOrBreaksTheLine) {
  // Three full lines with their two slashes make 3 * 35 + 2 = 107 bytes, the most a message can
  // hold. One more byte on any line is refused.
  const std::string line35(35, 'a');
  const std::string line36(36, 'a');
  // An empty fault means the translation is accepted. The text a/b/c/d appears under both budgets
  // because a slash breaks the line in a message and is an ordinary character in a choice.
  const struct {
    std::string translation;
    TextBudget budget;
    std::string fault;
  } cases[] = {
      {line35 + "/" + line35 + "/" + line35, kMessageBudget, ""},
      {line35 + "/" + line36, kMessageBudget, "line 2 holds 36 bytes, above 35"},
      {line36, kMessageBudget, "the text holds 36 bytes, above 35"},
      // 17 double-byte characters fit, with one byte to spare; an 18th does not.
      {utf8(u8"あいうえおかきくけこさしすせそたち") + "a", kMessageBudget, ""},
      {utf8(u8"あいうえおかきくけこさしすせそたちつ"), kMessageBudget, "the text holds 36 bytes, above 35"},
      {"a/b/c/d", kMessageBudget, "a line too many: 4 lines, a message holds 3"},
      {std::string(254, 'x'), kChoiceBudget, ""},
      {std::string(255, 'x'), kChoiceBudget, "the text holds 255 bytes, above 254"},
      {"a/b/c/d", kChoiceBudget, ""},
      {utf8(u8"Tea ☃"), kMessageBudget, utf8(u8"the character \"☃\" (U+2603) has no CP932 code")},
      {utf8(u8"Grüße"), kMessageBudget, utf8(u8"the character \"ü\" (U+00FC) has no CP932 code")},
      {"say \"hi\"", kMessageBudget, "a \" ends the text on its line"},
      {"#1 prize", kMessageBudget, "a \"#\" begins a code, which stops the compiler"},
      {utf8(u8"はい　いいえ"), kMessageBudget, "a full-width space (U+3000), which stops the compiler"},
      {"one\ntwo", kMessageBudget, "a line end cuts the script's line (\"/\" breaks a message's line)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(check_translation(c.translation, c.budget).fault, c.fault) << c.translation;
  }
  // The accepted text comes back converted: the two characters go in as 6 bytes of UTF-8 and come
  // out as 4 bytes of CP932, which is how the plain literal is stored.
  EXPECT_EQ(check_translation(utf8(u8"はい"), kMessageBudget).bytes, "はい");
}

// The scene's catalog with translations given by identity.
Catalog translated(const std::vector<std::pair<std::string, std::string>>& targets, bool fuzzy = false) {
  // An identity that is not in the scene matches no entry and is passed over silently, so a
  // mistyped one shows only in the caller's expectations. The fuzzy flag is set on the entries
  // given a target and leaves the others as they were.
  Catalog catalog = catalog_of({{"12.txt", 12, scene_texts(12, kScene)}}, CastTable{});
  for (CatalogEntry& entry : catalog.entries) {
    for (const auto& [identity, target] : targets) {
      if (entry.identity == identity) {
        entry.target = target;
        entry.fuzzy = fuzzy;
      }
    }
  }
  return catalog;
}

TEST(MergeCatalog, PutsTheTranslationsWhereTheTextsStood) {
  // The translations are given out of script order on purpose of no effect: translated finds each
  // entry by identity, and the catalog keeps the order of the scene.
  const MergeOutcome outcome =
      merge_catalog(translated({{"12:1", "Morning./Early today."}, {"12:4", "East"}, {"12:2", "Hi"}}),
                    {{"12.txt", 12, kScene}});
  ASSERT_TRUE(outcome.errors.empty());
  ASSERT_EQ(outcome.scripts.size(), 1u);
  // Only the bytes between the quotes may change. The comments, the tab, the line ends and the
  // untranslated texts on the same SELECT line stay as they were, although the new texts differ in
  // length from the old.
  EXPECT_EQ(outcome.scripts[0].source,
            "// a morning\r\n"
            "NAME 3\r\n"
            "VOICE 120\r\n"
            "MSG \"Morning./Early today.\"\r\n"
            "\tMSGN 1, \"Hi\"   // a comment\r\n"
            "SELECT \"どこへ？\", \"East\", 13, \"西\", 14\r\n"
            "VOICE 7\r\n"
            "MSG \"またね\"\r\n"
            "VOICE 9\r\n");
  EXPECT_EQ(outcome.scripts[0].source_name, "12.txt");
  EXPECT_EQ(outcome.scripts[0].compiled_name, "12.dat");
  // The compiled MSG record of the first text: opcode 1, length + 1, the text, 0.
  const std::string record = unhex("01 16") + "Morning./Early today." + std::string(1, '\0');
  const std::string compiled(outcome.scripts[0].compiled.begin(), outcome.scripts[0].compiled.end());
  EXPECT_NE(compiled.find(record), std::string::npos);
  // The texts not translated are listed, in the source's language.
  std::vector<std::string> kept;
  // Identity and message are joined so that one comparison covers which texts were kept, in what
  // order and why.
  for (const EntryNote& note : outcome.kept) {
    kept.push_back(note.identity + " " + note.message);
  }
  EXPECT_EQ(kept,
            (std::vector<std::string>{"12:3 not translated", "12:5 not translated", "12:6 not translated"}));
}

TEST(MergeCatalog, WritesNothingWhenOneTranslationDoesNotFit) {
  // The first translation is fine by itself, but its script is held back as well. Both failures
  // are reported, so a translator sees them all after one run.
  const MergeOutcome outcome =
      merge_catalog(translated({{"12:1", "fine"}, {"12:2", std::string(36, 'a')}, {"12:6", utf8(u8"☃")}}),
                    {{"12.txt", 12, kScene}});
  EXPECT_TRUE(outcome.scripts.empty());
  ASSERT_EQ(outcome.errors.size(), 2u);
  EXPECT_EQ(outcome.errors[0].identity, "12:2");
  // The line is that of the text in the script, where the MSGN stands, and not a line of a
  // translation file.
  EXPECT_EQ(outcome.errors[0].line, 5);
  EXPECT_EQ(outcome.errors[0].message, "the text holds 36 bytes, above 35");
  EXPECT_EQ(outcome.errors[1].identity, "12:6");
  const std::string unmappable = utf8(u8"the character \"☃\" (U+2603) has no CP932 code");
  EXPECT_EQ(outcome.errors[1].message, unmappable);
}

TEST(MergeCatalog, KeepsFuzzyAndOutdatedEntriesInTheSource) {
  // The fuzzy flag reaches only 12:1. The second entry is then given a target that is not fuzzy
  // but whose source differs from the script, so the two reasons for keeping the source text are
  // tested apart.
  Catalog catalog = translated({{"12:1", "Morning."}}, true);
  catalog.entries[1].target = "Hi";
  catalog.entries[1].source = utf8(u8"やあ！");  // translated from an older source
  const MergeOutcome outcome = merge_catalog(catalog, {{"12.txt", 12, kScene}});
  ASSERT_TRUE(outcome.errors.empty());
  EXPECT_EQ(outcome.scripts[0].source, kScene);
  // At least two, because the four texts without a translation are listed as well. The two under
  // test come first, in catalog order.
  ASSERT_GE(outcome.kept.size(), 2u);
  EXPECT_EQ(outcome.kept[0].message, "fuzzy");
  EXPECT_EQ(outcome.kept[1].message, "translated from another source text: update the translation file");
}

TEST(UpdateCatalog, MarksAChangedSourceFuzzyAndKeepsWhatItWas) {
  // Only messages are translated here. The question and the answers have no target, which matters
  // for the number of entries expected below.
  const Catalog old = translated({{"12:1", "Morning."}, {"12:2", "Hi"}, {"12:6", "Bye"}});
  // The second message changes, a message comes in before the last, and the answers go.
  const std::string changed =
      "NAME 3\r\nVOICE 120\r\nMSG \"おはよう。/今日は早いね。\"\r\nMSGN 1, \"やあ！\"\r\n"
      "MSG \"新しい\"\r\nMSG \"またね\"\r\n";
  const Catalog current = catalog_of({{"12.txt", 12, scene_texts(12, changed)}}, CastTable{});
  // Entries are matched by their source text before their place. The old sixth text is found again
  // as the fourth, while the second, whose text changed in place, keeps its target but is marked
  // fuzzy together with its former source.
  const Catalog updated = update_catalog(old, current);
  struct Expected {
    std::string identity;
    std::string target;
    bool fuzzy;
    std::string previous;
    bool obsolete;
  };
  const std::vector<Expected> expected{
      {"12:1", "Morning.", false, "", false},
      {"12:2", "Hi", true, utf8(u8"やあ"), false},
      {"12:3", "", false, "", false},
      // The last message moved from the sixth place to the fourth: its translation follows it.
      {"12:4", "Bye", false, "", false},
  };
  // Four entries and no more: the question and answers that disappeared had no translation, so
  // nothing is kept of them as obsolete.
  ASSERT_EQ(updated.entries.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].identity);
    EXPECT_EQ(updated.entries[i].identity, expected[i].identity);
    EXPECT_EQ(updated.entries[i].target, expected[i].target);
    EXPECT_EQ(updated.entries[i].fuzzy, expected[i].fuzzy);
    EXPECT_EQ(updated.entries[i].previous_source, expected[i].previous);
    EXPECT_EQ(updated.entries[i].obsolete, expected[i].obsolete);
  }
}

TEST(UpdateCatalog, KeepsAVanishedTranslationAsObsolete) {
  const Catalog old = translated({{"12:4", "East"}});
  const Catalog current =
      catalog_of({{"12.txt", 12, scene_texts(12, "MSG \"おはよう。/今日は早いね。\"\r\n")}}, CastTable{});
  const Catalog updated = update_catalog(old, current);
  // Unlike an untranslated text, a translated one outlives its removal from the script. It is
  // placed after the current entries and keeps its old identity, so the work can still be found.
  ASSERT_EQ(updated.entries.size(), 2u);
  EXPECT_FALSE(updated.entries[0].obsolete);
  EXPECT_TRUE(updated.entries[1].obsolete);
  EXPECT_EQ(updated.entries[1].identity, "12:4");
  EXPECT_EQ(updated.entries[1].target, "East");
}

// What both files keep of an entry.
std::vector<std::string> kept_fields(const Catalog& catalog) {
  std::vector<std::string> fields;
  for (const CatalogEntry& entry : catalog.entries) {
    // Obsolete entries are left out of the comparison. The budget is not among the fields either,
    // and is checked separately for XLIFF.
    if (!entry.obsolete) {
      fields.push_back(entry.identity + "|" + entry.source + "|" + entry.target + "|" +
                       (entry.fuzzy ? "fuzzy" : "") + "|" + entry.previous_source + "|" + entry.notes + "|" +
                       entry.file + ":" + std::to_string(entry.line));
    }
  }
  return fields;
}

TEST(CatalogFiles, PoAndXliffReadBackIntoTheSameEntries) {
  const ScratchDirectory scratch;
  CastTable cast;
  // Speaker 3 gets a name here so that the notes show both the name and the number.
  cast.set(3, utf8(u8"アイコ"));
  Catalog catalog = catalog_of({{"12.txt", 12, scene_texts(12, kScene)}}, cast);
  catalog.language = "en";
  catalog.entries[0].target = "Morning.";
  catalog.entries[1].target = "Hi";
  catalog.entries[1].fuzzy = true;
  catalog.entries[1].previous_source = utf8(u8"やあ！");
  // The notes are UTF-8, but source_hash is given the text as the script stores it, in CP932.
  // Hashing the UTF-8 form would give other bytes to the hash.
  EXPECT_EQ(catalog.entries[0].notes,
            utf8(u8"message (MSG), speaker: アイコ (3)\n"
                 u8"voice: 120\n"
                 u8"budget: 3 lines of 35 bytes, 107 bytes in all (CP932; \"/\" breaks the line)\n"
                 u8"source hash: ") +
                source_hash("おはよう。/今日は早いね。") + "\n");
  // An answer's notes name its question by identity and the script it runs, so a translator can
  // follow the branch without opening the script.
  EXPECT_EQ(catalog.entries[3].notes, utf8(u8"answer (SELECT)\nanswers 12:3 \"どこへ？\", runs script "
                                           u8"13\nbudget: 1 line of 254 bytes (CP932)\n"
                                           u8"source hash: ") +
                                          source_hash("東") + "\n");
  for (const std::string name : {"texts.po", "texts.xlf"}) {
    SCOPED_TRACE(name);
    // The format is chosen by the ending of the name. The result is dereferenced unchecked, so a
    // name added to this list must have a known ending.
    const CatalogFormat format = *catalog_format(name);
    // The writer returns the text of an error, and an empty string means the file was written.
    ASSERT_EQ(write_catalog_file(catalog, name, format), "");
    const CatalogReading reading = read_catalog_file(name, format);
    ASSERT_TRUE(reading.ok()) << reading.errors.front();
    EXPECT_EQ(reading.catalog.language, "en");
    // Both formats are compared with the same original catalog, so they must also agree with each
    // other on these fields.
    EXPECT_EQ(kept_fields(reading.catalog), kept_fields(catalog));
  }
  // Reads the file the second pass of the loop above left in the scratch directory.
  const CatalogReading xliff = read_catalog_file("texts.xlf", CatalogFormat::xliff);
  EXPECT_EQ(xliff.catalog.entries[0].budget.line_bytes, 35);
  EXPECT_EQ(xliff.catalog.entries[0].budget.bytes, 107);
}

TEST(CatalogFiles, ReportsWhatIsNoTranslationFile) {
  const ScratchDirectory scratch;
  // The msgstr has no closing quote. The next file is well formed as PO but lacks the context line
  // that ties an entry to a text of a script, and the XLIFF file ends with its elements still
  // open.
  write_file("broken.po", "msgid \"a\"\nmsgstr \"b\n");
  write_file("nocontext.po", "msgid \"a\"\nmsgstr \"b\"\n");
  write_file("broken.xlf", "<xliff version=\"1.2\"><file>");
  EXPECT_FALSE(read_po_file("broken.po").ok());
  // This file was never written: a missing file is reported through the reading's errors like a
  // malformed one.
  EXPECT_FALSE(read_po_file("missing.po").ok());
  const CatalogReading no_context = read_po_file("nocontext.po");
  ASSERT_EQ(no_context.errors.size(), 1u);
  EXPECT_EQ(no_context.errors[0], "nocontext.po: the entry \"a\" has no msgctxt, the text's identity");
  EXPECT_FALSE(read_xliff_file("broken.xlf").ok());
}

TEST(VoiceScript, ARowPerMessageAndTheWarningsOfARecording) {
  CastTable cast;
  cast.set(1, "Ren");
  const std::string other = "VOICE 120\r\nMSG \"別の\"\r\n";
  // Script 13 is included because the first answer of script 12 runs it, which lets the voice
  // script link a recording to the choice before it.
  const VoiceScript script =
      voice_script({{"12.txt", 12, scene_texts(12, kScene)}, {"13.txt", 13, scene_texts(13, other)}}, cast);
  // The text column turns the slash into a real line break and so needs quotes, while the column
  // for the text before keeps the slash. Quotes inside a field are doubled. Speaker 1 has a name
  // in the cast, speaker 3 falls back to Name 3, and script 13 sets no speaker, so that field is
  // empty.
  EXPECT_EQ(script.csv, utf8(u8"\uFEFFvoice,speaker,text,script,line,before,choice,take,notes\r\n"
                             u8"120,Name 3,\"おはよう。\n今日は早いね。\",12.txt,4,,,,\r\n"
                             u8",Ren,やあ,12.txt,5,おはよう。/今日は早いね。,,,\r\n"
                             u8"7,Ren,またね,12.txt,8,どこへ？,,,\r\n"
                             u8"120,,別の,13.txt,2,,\"12:4 \"\"東\"\"\",,\r\n"));
  // The translation file tells the same: the first text of script 13 comes after the answer that runs it.
  const Catalog catalog =
      catalog_of({{"12.txt", 12, scene_texts(12, kScene)}, {"13.txt", 13, scene_texts(13, other)}}, cast);
  // The last entry is the only text of script 13. With no speaker set, the notes leave out the
  // speaker instead of showing a fallback name.
  EXPECT_EQ(
      catalog.entries.back().notes,
      utf8(u8"message (MSG)\nvoice: 120\nafter the answer 12:4 \"東\"\n"
           u8"budget: 3 lines of 35 bytes, 107 bytes in all (CP932; \"/\" breaks the line)\nsource hash: ") +
          source_hash("別の") + "\n");
  std::vector<std::string> warnings;
  for (const VoiceWarning& warning : script.warnings) {
    warnings.push_back(warning.file + ":" + std::to_string(warning.line) + ": " + warning.message);
  }
  // The second message of script 12 is reported because other messages of that script are voiced.
  // Voice 120 is reported at its second use, pointing back to the first, since one recording
  // cannot speak two texts.
  EXPECT_EQ(warnings, (std::vector<std::string>{"12.txt:5: a message of a voiced scene without a VOICE",
                                                "12.txt:9: no message follows VOICE 9",
                                                "13.txt:2: voice 120 has another text at 12.txt:4"}));
}

TEST(MessageCounts, PerSpeakerPerScriptAndForTheScenario) {
  const ScenarioCounts counts = count_messages({{"12.txt", 12, scene_texts(12, kScene)}});
  // おはよう。/今日は早いね。: 2 lines, 5 + 7 characters; やあ 1 line, 2; またね 1 line, 3.
  EXPECT_EQ(counts.speakers.at(3).messages, 1);
  // The slash separates two lines and is not counted as a character, which gives 5 + 7 = 12.
  // Characters are counted, not bytes: in CP932 each of these takes two.
  EXPECT_EQ(counts.speakers.at(3).lines, 2);
  EXPECT_EQ(counts.speakers.at(3).characters, 12);
  EXPECT_EQ(counts.speakers.at(1).messages, 2);
  EXPECT_EQ(counts.speakers.at(1).characters, 5);
  // The question and the two answers are not messages, so the scene's six texts count as three.
  EXPECT_EQ(counts.scenario.messages, 3);
  EXPECT_EQ(counts.scenario.lines, 4);
  EXPECT_EQ(counts.scripts.at("12.txt").characters, 17);
  // With an empty cast each speaker is shown by number, and the speakers are listed in ascending
  // order although speaker 3 talks first.
  EXPECT_EQ(counts_text(counts, CastTable{}),
            "speakers:\n"
            "  Name 1: 2 messages, 2 lines, 5 characters\n"
            "  Name 3: 1 messages, 2 lines, 12 characters\n"
            "scripts:\n"
            "  12.txt: 3 messages, 4 lines, 17 characters\n"
            "scenario: 3 messages, 4 lines, 17 characters\n");
  // Both sides are parsed before comparing, so spacing and the order of keys do not matter, but
  // the order within the arrays does.
  EXPECT_EQ(nlohmann::json::parse(counts_json(counts, CastTable{})), nlohmann::json::parse(R"({"speakers": [
                {"speaker": 1, "name": "Name 1", "messages": 2, "lines": 2, "characters": 5},
                {"speaker": 3, "name": "Name 3", "messages": 1, "lines": 2, "characters": 12}],
              "scripts": [{"file": "12.txt", "messages": 3, "lines": 4, "characters": 17}],
              "scenario": {"messages": 3, "lines": 4, "characters": 17}})"));
}

TEST(L10nCommands, MergeWritesNothingWhenATranslationDoesNotFitAndNeverOverAnInput) {
  const ScratchDirectory scratch;
  std::filesystem::create_directory("scenario");
  write_file("scenario/12.txt", kScene);
  ASSERT_EQ(evkit({"l10n", "extract", "scenario", "-o", "texts.po"}).status, 0);
  std::string po = read_file("texts.po");
  // The empty msgstr is part of the search text, so the replacement fills in exactly this entry.
  // The new text is 39 bytes long, 4 above the limit of a message line.
  const std::string untranslated = utf8(u8"msgid \"やあ\"\nmsgstr \"\"");
  const std::size_t at = po.find(untranslated);
  ASSERT_NE(at, std::string::npos);
  po.replace(at, untranslated.size(),
             utf8(u8"msgid \"やあ\"\nmsgstr \"Hello there, my dear old friend of old!\""));
  write_file("long.po", po);
  const RunResult refused = evkit({"l10n", "merge", "long.po", "scenario", "-o", "out"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err,
            "12.txt:5: error: 12:2: the text holds 39 bytes, above 35\n"
            "evkit: l10n merge: 1 translations do not fit: nothing written\n");
  // The output folder itself must not appear, so the translations are checked before anything is
  // created.
  EXPECT_FALSE(std::filesystem::exists("out"));

  // This catalog has no translations, so nothing in it fails to fit and the refusal comes only
  // from the output folder: writing 12.txt there would replace the script being read.
  const RunResult over = evkit({"l10n", "merge", "texts.po", "scenario", "-o", "scenario"});
  EXPECT_EQ(over.status, 1);
  EXPECT_EQ(over.err, "evkit: l10n merge: scenario/12.txt is an input: nothing written\n");
  EXPECT_EQ(read_file("scenario/12.txt"), kScene);
  // The compiled file would not overwrite an input, but it is held back together with the script.
  EXPECT_FALSE(std::filesystem::exists("scenario/12.dat"));

  // A name ending in .txt selects neither of the two translation formats, which gives status 2,
  // unlike the status 1 of the refusals above.
  EXPECT_EQ(evkit({"l10n", "extract", "scenario", "-o", "texts.txt"}).status, 2);
  // Two scripts of one number would give their texts the same identities.
  write_file("scenario/12b.txt", "MSG \"b\"\r\n");
  // The name 12b.txt is taken as script 12 too. This run comes last because the added file would
  // make every later extraction from the folder fail.
  const RunResult twice = evkit({"l10n", "extract", "scenario", "-o", "texts.po"});
  EXPECT_EQ(twice.status, 1);
  EXPECT_EQ(
      twice.err,
      "evkit: l10n extract: scenario/12b.txt and scenario/12.txt are both script 12: only one of them can be "
      "translated\n");
}

}  // namespace
