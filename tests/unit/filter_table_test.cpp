#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_io.h"
#include "filter/filter_csv.h"
#include "support/test_support.h"

namespace {

const std::string kNoExtraData = "コメント以外で余分なデータは存在しない。\n";
const std::string kBuildStart = "コンバートデータの作成開始。\n";
const std::string kPriorityCut =
    "優先度が255より大きい数値で設定されています。\nエラー回避のため255に設定します。\n";

std::string missing_values(int block) {
  return "パラメータが足りません。必ず３つ入れてください。" + std::to_string(block) +
         "個目のスクリプトID？\n";
}

// The block sizes a table is read in: the tool's own, and blocks so small that every row, and every CR LF
// pair, is split between blocks somewhere.
constexpr std::size_t kBlockSizes[] = {kTextBlockSize, 1, 2, 3, 7};

struct Built {
  MessageCode code;
  std::string image;  // hex
  std::vector<std::string> log;
};

// A table read as the conversion reads it: through the file layer's text mode, in blocks of the size;
// plain filter rows read sixteen bytes at a time where the processor can, or else by the byte reader.
Built build(std::string_view csv, std::size_t block_size, bool vector_rows = vector_rows_available()) {
  ScratchDirectory dir;
  write_file("table.csv", csv);
  CapturedDiagnostics captured;
  Stream stream = open_file("table.csv", "r", captured.diag);
  FilterRun run;
  run.input.block_size = block_size;
  run.vector_rows = vector_rows;
  run.input_size = file_size(stream);
  const MessageCode code = build_filter_table(run, stream, captured.diag);
  close_file(stream);
  return {code, hex(std::vector<unsigned char>(run.area_image.begin(), run.area_image.end())),
          captured.log_lines()};
}

std::string repeated(std::string_view text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) {
    all += text;
  }
  return all;
}

// Hex of several parts, one blank between them.
std::string joined(const std::vector<std::string>& parts) {
  std::string all;
  for (const std::string& part : parts) {
    if (!part.empty()) {
      all += (all.empty() ? "" : " ") + part;
    }
  }
  return all;
}

struct ValidCase {
  const char* name;
  std::string csv;
  std::string image;                        // hex
  std::vector<std::string> extra_log = {};  // between the two fixed lines
};

TEST(BuildFilterTable, CompilesTables) {
  const ValidCase cases[] = {
      {"one group, one set, one filter", "100,0,5\n,2,1,2,3\n",
       "00 14 00 00 00 01 00  0D 00 64 00 05 01  02 01 00 02 00 03 00"},
      {"crlf line ends", "100,0,5\r\n,2,1,2,3\r\n",
       "00 14 00 00 00 01 00  0D 00 64 00 05 01  02 01 00 02 00 03 00"},
      {"a set without filters", "7,0,1\n", "00 0D 00 00 00 01 00  06 00 07 00 01 00"},
      {"a single row without any lf", "100,0,5", "00 0D 00 00 00 01 00  06 00 64 00 05 00"},
      {"a single row without lf before 0x1a", "100,0,5\x1A,2,1,2,3\n",
       "00 0D 00 00 00 01 00  06 00 64 00 05 00"},
      {"a last row without lf is not read", "100,0,5\n,2,1,2,3", "00 0D 00 00 00 01 00  06 00 64 00 05 00"},
      {"rows after 0x1a are not read", "100,0,5\n\x1A,2,1,2,3\n", "00 0D 00 00 00 01 00  06 00 64 00 05 00"},
      {"types 0 0 1 3", "1,0,10\n,1,2,3,4\n2,0,20\n3,1,30\n,5,6,7,8\n,9,10,11,12\n4,3,40\n",
       "00 1A 00 00 00 02 00  0D 00 01 00 0A 01  01 02 00 03 00 04 00  06 00 02 00 14 00 "
       "01 1B 00 00 00 01 00  14 00 03 00 1E 02  05 06 00 07 00 08 00  09 0A 00 0B 00 0C 00 "
       "03 0D 00 00 00 01 00  06 00 04 00 28 00"},
      {"two blocks with one script id", "5,0,1\n5,0,2\n",
       "00 13 00 00 00 02 00  06 00 05 00 01 00  06 00 05 00 02 00"},
      {"columns after the sixth", "100,0,5,a,b,c,7,8,notes, more notes\n,2,1,2,3,x,-1,9\n",
       "00 14 00 00 00 01 00  0D 00 64 00 05 01  02 01 00 02 00 03 00"},
      {"six columns, and seven", "1,2,3,d,e,f\n,1,2,3,4,5,6,7\n",
       "02 14 00 00 00 01 00  0D 00 01 00 03 01  01 02 00 03 00 04 00"},
      {"a note longer than a block", "100,0,5,,,," + std::string(300, 'n') + "\r\n,2,1,2,3\r\n",
       "00 14 00 00 00 01 00  0D 00 64 00 05 01  02 01 00 02 00 03 00"},
      {"text after the last lf", "1,2\n3", "02 0D 00 00 00 01 00  06 00 01 00 00 00"},
      {"no lf at all, seven columns", "1,2,3,4,5,6,7", "02 0D 00 00 00 01 00  06 00 01 00 03 00"},
      {"no lf, 0x1a",
       "1,2\x1A"
       "3\n",
       "02 0D 00 00 00 01 00  06 00 01 00 00 00"},
      {"crlf rows and an empty row", "1\r\n\r\n2\r\n",
       "00 13 00 00 00 02 00  06 00 01 00 00 00  06 00 02 00 00 00"},
      {"a lone cr before the lf", "7,0,3\r\r\n", "00 0D 00 00 00 01 00  06 00 07 00 03 00"},
      {"columns and empty rows before a cr lf",
       "1,0,\r\n,1,2,3,4\r\n\r\n,5,6,7,8\r\n\r\r\n2,1,1234567890\r\n,1,2,3,\r\n3,2\r\n,1,2,3,4\r\r\n4,3,7 "
       "\r\n",
       "00 21 00 00 00 02 00  14 00 01 00 00 02  01 02 00 03 00 04 00  05 06 00 07 00 08 00  06 00 00 00 00 "
       "00 "
       "01 14 00 00 00 01 00  0D 00 02 00 FF 01  01 02 00 03 00 00 00 "
       "02 14 00 00 00 01 00  0D 00 03 00 00 01  01 02 00 03 00 04 00 "
       "03 0D 00 00 00 01 00  06 00 04 00 07 00",
       {kPriorityCut}},
      {"empty rows between and inside blocks", "100,0,5\n\n,2,1,2,3\n\n200,0,6\n\n\n",
       "00 1A 00 00 00 02 00  0D 00 64 00 05 01  02 01 00 02 00 03 00  06 00 C8 00 06 00"},
      {"an empty fifth column at the row's end reads 0", "100,0,5\n,1,2,3,\n9,0,1\n",
       "00 1A 00 00 00 02 00  0D 00 64 00 05 01  01 02 00 03 00 00 00  06 00 09 00 01 00"},
      {"an empty third column reads 0", "100,0,5\n,2,,2,3\n",
       "00 14 00 00 00 01 00  0D 00 64 00 05 01  02 00 00 02 00 03 00"},
      {"missing script columns read 0, not the next row", "100\n5,1,1\n6,2\n",
       "00 0D 00 00 00 01 00  06 00 64 00 00 00  01 0D 00 00 00 01 00  06 00 05 00 01 00 "
       "02 0D 00 00 00 01 00  06 00 06 00 00 00"},
      {"values are cut to their fields", "  70000,0, +7xyz\n,258, -1,65537,2147483648\n",
       "00 14 00 00 00 01 00  0D 00 70 11 07 01  02 FF FF 01 00 FF FF"},
      {"trigger type 9", "1,9,0\n", "09 0D 00 00 00 01 00  06 00 01 00 00 00"},
      {"priorities 300, 65536, 256, 255 and -1",
       "1,0,300\n2,0,65536\n3,0,256\n4,0,255\n5,0,-1\n",
       "00 25 00 00 00 05 00  06 00 01 00 FF 00  06 00 02 00 00 00  06 00 03 00 FF 00 "
       "06 00 04 00 FF 00  06 00 05 00 FF 00",
       {kPriorityCut, kPriorityCut, kPriorityCut}},
      {"255 filter rows", "7,0,0\n" + repeated(",1,2,3,4\n", 255),
       joined({"00 06 07 00 00 01 00  FF 06 07 00 00 FF", repeated("01 02 00 03 00 04 00 ", 255)})},
      // Each filter row here has a long row behind it, so a reader may look far ahead of it.
      {"filter rows of one to four digits a column, and beside them",
       "1,0,0\n"
       ",1,2,3,4\n,9999,9999,9999,9999\n,0001,0010,0100,1000\n,1,12345,2,3\n,12345,1,2,3\n,1,2,3,4,5\n"
       ",1,2,3,\n,,2,3,4\n,1,,3,4\n,1, 2,3,4 \n,1,2,3,4:\n,1,/,3,4\n,7,8,9,65535\n,1,2,3,4\r\r\n"
       ",1,2,3,4,\x83\x41\n"
       "2,0,0,,,," +
           std::string(40, 'n') + "\n",
       "00 7C 00 00 00 02 00  6F 00 01 00 00 0F "
       "01 02 00 03 00 04 00  0F 0F 27 0F 27 0F 27  01 0A 00 64 00 E8 03  01 39 30 02 00 03 00 "
       "39 01 00 02 00 03 00  01 02 00 03 00 04 00  01 02 00 03 00 00 00  00 02 00 03 00 04 00 "
       "01 00 00 03 00 04 00  01 02 00 03 00 04 00  01 02 00 03 00 04 00  01 00 00 03 00 04 00 "
       "07 08 00 09 00 FF FF  01 02 00 03 00 04 00  01 02 00 03 00 04 00 "
       "06 00 02 00 00 00"},
      {"65535 script rows", repeated("1,0,0\n", 65535),
       joined({"00 01 00 06 00 FF FF", repeated("06 00 01 00 00 00 ", 65535)})},
  };
  for (const ValidCase& c : cases) {
    std::vector<std::string> log = {kNoExtraData};
    log.insert(log.end(), c.extra_log.begin(), c.extra_log.end());
    log.push_back(kBuildStart);
    for (const std::size_t block_size : kBlockSizes) {
      const Built built = build(c.csv, block_size);
      EXPECT_EQ(built.code, code::extraction_done) << c.name << ", blocks of " << block_size;
      EXPECT_EQ(built.image, hex(unhex(c.image))) << c.name << ", blocks of " << block_size;
      EXPECT_EQ(built.log, log) << c.name << ", blocks of " << block_size;
    }
  }
}

// The row with each of its bytes changed in turn to each of `bytes`, with each of `endings`.
void add_changed_rows(std::vector<std::string>& rows, const std::string& row, std::string_view bytes,
                      std::initializer_list<const char*> endings) {
  for (std::size_t place = 0; place < row.size(); ++place) {
    for (const char changed : bytes) {
      std::string changed_row = row;
      changed_row[place] = changed;
      for (const char* ending : endings) {
        rows.push_back(changed_row + ending);
      }
    }
  }
}

// The table read with plain rows read by vector where the processor can, and by the byte reader.
void expect_read_as_by_bytes(const std::string& csv, const std::string& row) {
  const Built by_vector = build(csv, kTextBlockSize);
  const Built by_bytes = build(csv, kTextBlockSize, false);
  EXPECT_EQ(by_vector.code, by_bytes.code) << row;
  EXPECT_EQ(by_vector.log, by_bytes.log) << row;
  if (by_bytes.code == code::extraction_done) {  // a refused table leaves no image
    EXPECT_EQ(by_vector.image, by_bytes.image) << row;
  }
}

// Filter rows of every shape of none to four digits in the kind and none to nine in each value (the
// vector reading takes up to three and six by the row's shape, up to eight by the columns' places), ended
// by an LF, a CR LF, a comma before further columns or text behind the last value, in one table; the
// rows that the reader refuses (an empty second value, an empty last value before further columns) each
// in a table of its own, as are some rows with one byte changed to a byte that is no digit or to a digit;
// a long row behind each table's rows.
TEST(BuildFilterTable, ReadsPlainRowsAsTheByteReaderDoes) {
  const std::string long_row = "2,0,0,,,," + std::string(40, 'n') + "\n";
  constexpr std::array<int, 4> kLongest = {5, 10, 10, 10};
  std::string every_shape = "1,0,0\n";
  std::vector<std::string> own_tables;
  for (int shape = 0; shape < 5 * 10 * 10 * 10; ++shape) {
    std::string row;
    std::array<int, 4> lengths{};
    for (int column = 0, rest = shape; column < 4; rest /= kLongest[column], ++column) {
      row += ',';
      lengths[column] = rest % kLongest[column];
      for (int digit = 0; digit < lengths[column]; ++digit) {
        row += static_cast<char>('0' + (shape + 3 * column + digit) % 10);
      }
    }
    for (const char* ending : {"\n", "\r\n", ",\n", ",note,\x83\x81\r\n", "kg\n", " \x83\x81\r\n"}) {
      const bool refused = lengths[2] == 0 || (lengths[3] == 0 && ending[0] == ',');
      if (!refused) {
        every_shape += row + ending;
      } else if (shape % 37 == 0) {
        own_tables.push_back(row + ending);
      }
    }
    if (shape % 557 == 0) {
      add_changed_rows(own_tables, row, std::string_view("/:,\r\n7\x83"), {"\n", "\r\n"});
    }
  }
  expect_read_as_by_bytes(every_shape + long_row, "every shape");
  for (const std::string& row : own_tables) {
    expect_read_as_by_bytes("1,0,0\n" + row + row + long_row, row);
  }
}

// The byte reader hands a set's filter rows to the vector reading, which can take a long last row up
// to the end of the block's rows: the bytes after the last LF are then no row of this block, whether
// they are the start of a row or nothing, and the rows are read as the byte reader alone reads them.
TEST(BuildFilterTable, TheVectorReadingCanEndAtTheLastLf) {
  const std::string head = "1,0,0\n,\xB4,1,2,3\n";
  const std::string long_row = ",4,11,2,3,x,-1,\t,a,b,f,7,8,notes, more more notes\n";
  for (const std::string tail : {"", ",4,1,2,", ",4,1,2,3", "2,0,0"}) {
    expect_read_as_by_bytes(head + long_row + tail, hex(tail));
    expect_read_as_by_bytes(head + long_row + long_row + tail, hex(tail));
  }
}

// Script rows of one to nine digits in their first and third columns and of one, four, five and nine
// in their second (the trigger type, 1 in each), ended in several ways, in one table, then some of them
// with one byte changed, each in a table of its own; a long row behind each table's rows.
TEST(BuildFilterTable, ReadsPlainScriptRowsAsTheByteReaderDoes) {
  const std::string long_row = "2,9,0,,,," + std::string(40, 'n') + "\n";
  std::string every_length;
  std::vector<std::string> changed_rows;
  for (int id = 1; id <= 9; ++id) {
    for (const int type : {1, 4, 5, 9}) {
      for (int priority = 1; priority <= 9; ++priority) {
        const std::string row = std::string("123456789").substr(0, id) + "," + std::string(type - 1, '0') +
                                "1," + std::string("987654321").substr(0, priority);
        for (const char* ending : {"\n", "\r\n", ",\n", ",,,,note\r\n", ",7,8\r\r\n"}) {
          every_length += row + ending + ",1,2,3,4\n";
        }
        if (type == 1 && (3 * id + priority) % 13 == 0) {
          add_changed_rows(changed_rows, row, "/:,\r\n -", {",\r\n", "\r\n"});
        }
      }
    }
  }
  expect_read_as_by_bytes(every_length + long_row, "every length");
  for (const std::string& row : changed_rows) {
    expect_read_as_by_bytes(row + ",1,2,3,4\n" + row + long_row, row);
  }
}

struct InvalidCase {
  const char* name;
  std::string csv;
  MessageCode code;
  std::string line;  // logged after the extraction's line; none when empty
};

TEST(BuildFilterTable, RefusesTables) {
  const InvalidCase cases[] = {
      {"first row begins with a comma", ",2,1,2,3\n", code::no_script_id, ""},
      {"first row is empty", "\n100,0,5\n", code::no_script_id, ""},
      {"first row is empty, crlf", "\r\n100,0,5\r\n", code::no_script_id, ""},
      {"an empty file", "", code::no_script_id, ""},
      {"nothing before 0x1a",
       "\x1A"
       "100,0,5\n",
       code::no_script_id, ""},
      {"one comma", ",", code::no_script_id, ""},
      {"only 0x1a", "\x1A\x1A", code::no_script_id, ""},
      {"only 0xff bytes, no lf", "\xFF\xFF", code::no_script_id, ""},
      {"fourth column empty", "100,0,5\n,2,1,2,3\n200,0,5\n,2,1,,3\n", code::missing_filter_values,
       missing_values(2)},
      {"fifth column empty before a comma", "100,0,5\n,2,1,2,,9\n", code::missing_filter_values,
       missing_values(1)},
      {"four columns", "100,0,5\n,2,1,2\n", code::missing_filter_values, missing_values(1)},
      {"short rows with a column missing, a long row behind them",
       "100,0,5\n,2,1,2,3\n,2,1,,3\n200,0,5,,,," + std::string(40, 'n') + "\n", code::missing_filter_values,
       missing_values(1)},
      {"a short row of four columns, a long row behind it",
       "100,0,5\n,2,1,2\n200,0,5,,,," + std::string(40, 'n') + "\n", code::missing_filter_values,
       missing_values(1)},
      {"two columns", "100,0,5\n,2\n", code::missing_filter_values, missing_values(1)},
      {"block number counts across empty rows", "1,0,0\n\n2,0,0\n\n,2,1,,3\n", code::missing_filter_values,
       missing_values(2)},
      {"missing values are found before a decreasing type", "100,1,5\n200,0,5\n,1,,\n",
       code::missing_filter_values, missing_values(2)},
      {"types 1 then 0", "100,1,5\n200,0,5\n", code::decreasing_trigger,
       "トリガータイプの数値が減りました。\nスクリプトID [200] のトリガタイプ [0] のフィルタセットです。\n"
       "直前のスクリプトIDは [100] トリガタイプは [1] です。\n"},
      {"types 0 3 3 2", "1,0,0\n2,3,0\n,1,1,1,1\n3,3,0\n4,2,0\n", code::decreasing_trigger,
       "トリガータイプの数値が減りました。\nスクリプトID [4] のトリガタイプ [2] のフィルタセットです。\n"
       "直前のスクリプトIDは [3] トリガタイプは [3] です。\n"},
      {"trigger type 10", "1,10,0\n", code::trigger_type_out_of_range,
       "スクリプトID [1] のトリガタイプ [10] が0～9の範囲外です。\n"},
      {"trigger type 256", "1,0,0\n2,256,0\n", code::trigger_type_out_of_range,
       "スクリプトID [2] のトリガタイプ [256] が0～9の範囲外です。\n"},
      {"trigger type -1", "1,0,0\n2,-1,0\n", code::trigger_type_out_of_range,
       "スクリプトID [2] のトリガタイプ [-1] が0～9の範囲外です。\n"},
      {"256 filter rows", "1,0,0\n7,0,0\n" + repeated(",1,2,3,4\n", 256), code::too_many_filter_rows,
       "スクリプトID [7] のフィルタが255個を超えています。\n"},
      {"65536 script rows", repeated("1,0,0\n", 65535) + "9,0,0\n", code::too_many_script_rows,
       "スクリプトIDが65535個を超えています。65536個目のスクリプトIDは [9] です。\n"},
  };
  for (const InvalidCase& c : cases) {
    std::vector<std::string> log = {kNoExtraData};
    if (!c.line.empty()) {
      log.push_back(c.line);
    }
    for (const std::size_t block_size : kBlockSizes) {
      const Built built = build(c.csv, block_size);
      EXPECT_EQ(built.code, c.code) << c.name << ", blocks of " << block_size;
      EXPECT_EQ(built.log, log) << c.name << ", blocks of " << block_size;
    }
  }
}

}  // namespace
