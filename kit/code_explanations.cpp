/*
 * Explains each diagnostic code in English or Japanese, with a wrong and a right example taken
 * from one constant table. explain_code() is the centre: it looks a code up as a warning, then as
 * one of evkit's own errors or a code that became one, then as a compiler error number, and
 * append_example() adds the files of the table's entry. explained_codes() asks explain_code()
 * which error numbers have a text, and codes_page() prints every listed code in both languages.
 * Literals with Japanese in them are held as CP932 bytes and become UTF-8 through cp932_text()
 * only when shown, while ExampleFile::bytes() returns them unconverted.
 */
#include "kit/code_explanations.h"

#include <charconv>

#include "base/messages.h"
#include "check/own_errors.h"
#include "report/html.h"
#include "text/codec.h"

namespace {

// Builds the entry of a fault that one script can show: both versions are named 1.txt, and the
// line is the one in the wrong file that the code is reported at, counted from 1. In E150's
// "ADV\nBG x\n" the fault is BG x, so its line is 2. Entries that need a note, another file name,
// a repeated line or a second file are written out in the table instead.
constexpr CodeExample script(std::string_view code, std::int32_t line, std::string_view wrong,
                             std::string_view right) {
  // The views are stored as they are given, without a copy, so the arguments have to be literals
  // or other text that lives as long as the table. Fields not named here keep the defaults of
  // CodeExample.
  return {.code = code, .line = line, .wrong = {{{"1.txt", wrong}}}, .right = {{{"1.txt", right}}}};
}

// The same for a fault in a table. The extension is what matters in the name 1.csv: the checks
// tell a table from a script by its path, so an entry made with the wrong helper would be read as
// the other kind of file.
constexpr CodeExample table(std::string_view code, std::int32_t line, std::string_view wrong,
                            std::string_view right) {
  return {.code = code, .line = line, .wrong = {{{"1.csv", wrong}}}, .right = {{{"1.csv", right}}}};
}

// Each wrong example is a small file that shows its code and nothing else; its right example mends only
// that fault. Worked out from the language's rules: the commands' parameters, ranges and codes, the
// tables' rows, and what the compiler accepts but changes.
constexpr CodeExample kExamples[] = {
    table("E106", 2, "10,2,5\n11,1,5\n", "11,1,5\n10,2,5\n"),
    table("E107", 1, ",1,2,3,4\n10,0,5\n", "10,0,5\n,1,2,3,4\n"),
    table("E108", 2, "10,0,5\n,1,2\n", "10,0,5\n,1,2,3,4\n"),
    {.code = "E109",
     .line = 2850,
     .wrong = {{{"1.txt", "", "MSG \"今日もいい天気ですね\"\n", 2850}}},
     .right = {{{"1.txt", "", "MSG \"今日もいい天気ですね\"\n", 2849}}},
     .note = "A compiled script holds at most 65535 bytes: 2 of header and 23 for each such message (ten "
             "double-byte characters), so 2850 messages make 65552 bytes and 2849 make 65529.",
     .note_ja =
         "コンパイルしたスクリプトは最大 65535 バイトです。ヘッダーが 2 バイト、この MSG（全角 10 文字）が"
         "1 行 23 バイトなので、2850 行で 65552 バイト、2849 行で 65529 バイトになります。"},
    script("E115", 1, "MSG　\"やあ\"\n", "MSG \"やあ\"\n"),
    script("E116", 1, "MSG \"#1\"\n", "MSG \"1\"\n"),
    script("E117", 1, "WAIT #1\n", "WAIT 1\n"),
    script("E118", 1, "MSG やあ\"\n", "MSG \"やあ\"\n"),
    script("E119", 1, "MSG \"やあ\n", "MSG \"やあ\"\n"),
    {.code = "E120",
     .wrong = {{{"1.txt", "MSG \"今日はとても良い天気ですね。散歩に行こう\"\n"}}},
     .right = {{{"1.txt", "MSG \"今日はとても良い天気ですね。/散歩に行こう\"\n"}}},
     .note = "A line of a message holds 35 bytes, 17 double-byte characters; this one has 20.",
     .note_ja = "メッセージの 1 行は 35 バイト（全角 17 文字）までです。この行は全角 20 文字です。"},
    script("E121", 1, "MSG \"一/二/三/四\"\n", "MSG \"一/二/三\"\n"),
    script("E122", 1, "NAME 太郎\nMSG \"やあ\"\n", "NAME 1\nMSG \"やあ\"\n"),
    script("E123", 1, "SELECT 行く？\", \"はい\", 2\n", "SELECT \"行く？\", \"はい\", 2\n"),
    script("E124", 1, "SELECT \"行く？\", \"はい\", 2, \"いいえ, 3\n",
           "SELECT \"行く？\", \"はい\", 2, \"いいえ\", 3\n"),
    script(
        "E125", 1,
        "SELECT \"何月？\", \"1\", 1, \"2\", 2, \"3\", 3, \"4\", 4, \"5\", 5, \"6\", 6, \"7\", 7, \"8\", 8, "
        "\"9\", 9, \"10\", 10, \"11\", 11, \"12\", 12, \"13\", 13\n",
        "SELECT \"何月？\", \"1\", 1, \"2\", 2, \"3\", 3, \"4\", 4, \"5\", 5, \"6\", 6, \"7\", 7, \"8\", 8, "
        "\"9\", 9, \"10\", 10, \"11\", 11, \"12\", 12\n"),
    script("E126", 1, "SELECT \"行く？\"\n", "SELECT \"行く？\", \"はい\", 2\n"),
    script("E127", 1, "SELECT \"行く？\", \"はい\" 2\n", "SELECT \"行く？\", \"はい\", 2\n"),
    script("E128", 1, "SELECT \"行く？\", \"はい\", ２\n", "SELECT \"行く？\", \"はい\", 2\n"),
    {.code = "E129",
     .wrong = {{{"1.txt",
                 "SELECT \"ずっと前から言いたかったことがあるの。ずっと前から言いたかったことがあるの。"
                 "ずっと前から言いたかったことがあるの。ずっと前から言いたかったことがあるの。"
                 "ずっと前から言いたかったことがあるの。ずっと前から言いたかったことがあるの。"
                 "ずっと前から言いたかったことがあるの。\", \"聞く\", 2\n"}}},
     .right = {{{"1.txt",
                 "SELECT \"ずっと前から言いたかったことがあるの。ずっと前から言いたかったことがあるの。"
                 "ずっと前から言いたかったことがあるの。ずっと前から言いたかったことがあるの。"
                 "ずっと前から言いたかったことがあるの。ずっと前から言いたかったことがあるの。\", \"聞く\", "
                 "2\n"}}},
     .note = "A question or an answer holds 254 bytes: this question is 7 times 19 double-byte characters, "
             "266 bytes; 6 times make 228.",
     .note_ja =
         "質問と回答はそれぞれ 254 バイトまでです。この質問は全角 19 文字の 7 回分で 266 バイト、6 回分なら "
         "228 バイトです。"},
    script("E130", 1, "GOTO x\n", "GOTO 2\n"),
    script("E132", 1, "WAIT +5\n", "WAIT 5\n"),
    script("E133", 1, "WAIT 0\n", "WAIT 1\n"),
    script("E134", 1, "WAIT 256\n", "WAIT 255\n"),
    script("E135", 1, "KEYWAIT x\n", "KEYWAIT 1\n"),
    script("E136", 1, "FLAGSET 1, FLAG 2\n", "FLAGSET 1, FLAG2\n"),
    script("E137", 1, "FLAGSET 1\n", "FLAGSET 1, 1\n"),
    script("E138", 1, "FLAGADD 1, +1\n", "FLAGADD 1, 1\n"),
    script("E139", 1, "FLAGADD 1 1\n", "FLAGADD 1, 1\n"),
    script("E140", 1, "FLAGSUB 1, -1\n", "FLAGSUB 1, 1\n"),
    script("E141", 1, "FLAGSUB 1 1\n", "FLAGSUB 1, 1\n"),
    script("E142", 1, "FLAGMUL 1, FLAG 2\n", "FLAGMUL 1, FLAG2\n"),
    script("E143", 1, "FLAGMUL 1 2\n", "FLAGMUL 1, 2\n"),
    script("E144", 1, "FLAGDIV 1, x\n", "FLAGDIV 1, 2\n"),
    script("E145", 1, "FLAGDIV 1 2\n", "FLAGDIV 1, 2\n"),
    script("E146", 1, "FLAGDIV 1, 0\n", "FLAGDIV 1, 2\n"),
    script("E147", 1, "FLAGMOD 1, x\n", "FLAGMOD 1, 2\n"),
    script("E148", 1, "FLAGMOD 1 2\n", "FLAGMOD 1, 2\n"),
    script("E149", 1, "FLAGMOD 1, 0\n", "FLAGMOD 1, 2\n"),
    script("E150", 2, "ADV\nBG x\n", "ADV\nBG 1\n"),
    script("E152", 1, "BG 1\n", "ADV\nBG 1\n"),
    script("E154", 1, "CHILL 3, x\n", "CHILL 3, 7\n"),
    script("E155", 1, "CHILL 3\n", "CHILL 3, 7\n"),
    script("E156", 1, "CHILL 3, 256\n", "CHILL 3, 255\n"),
    script("E157", 1, "CHILL 3, 0\n", "CHILL 3, 1\n"),
    script("E160", 1, "SHOWWINDOW x\n", "SHOWWINDOW 1\n"),
    script("E161", 1, "SHOWWINDOW 2\n", "SHOWWINDOW 1\n"),
    script("E162", 1, "MONEY x\n", "MONEY 100\n"),
    script("E163", 1, "MONEY 100000001\n", "MONEY 100000000\n"),
    script("E164", 1, "ITEM 5, 1, x\n", "ITEM 5, 1, 3\n"),
    script("E165", 1, "ITEM 5\n", "ITEM 5, 1, 3\n"),
    script("E166", 1, "ITEM 65536, 1, 1\n", "ITEM 65535, 1, 1\n"),
    script("E167", 1, "ITEM 1, 0, 100\n", "ITEM 1, 0, 99\n"),
    script("E168", 1, "ITEM 1, 0\n", "ITEM 1, 0, 1\n"),
    script("E169", 1, "BGM x\n", "BGM 1\n"),
    script("E170", 1, "BGMSTOP x\n", "BGMSTOP 1\n"),
    script("E171", 1, "SE x\n", "SE 1\n"),
    script("E172", 1, "SESTOP x\n", "SESTOP 1\n"),
    script("E173", 1, "VOICE x\n", "VOICE 1\n"),
    script("E174", 1, "OBJSET 1, 300, 191\n", "OBJSET 1, 300, 191, 7\n"),
    script("E175", 1, "OBJSET x, 300, 191, 7\n", "OBJSET 1, 300, 191, 7\n"),
    script("E176", 1, "OBJSET 256, 300, 191, 7\n", "OBJSET 255, 300, 191, 7\n"),
    script("E177", 1, "OBJSET 1, 65536, 191, 7\n", "OBJSET 1, 65535, 191, 7\n"),
    script("E178", 1, "OBJSET 1, 300, 192, 7\n", "OBJSET 1, 300, 191, 7\n"),
    script("E179", 1, "OBJSET 1, 300, 191, 8\n", "OBJSET 1, 300, 191, 7\n"),
    script("E180", 1, "OBJDEL x\n", "OBJDEL 1\n"),
    script("E181", 2, "ADV\nAREA x\n", "ADV\nAREA 3\n"),
    script("E182", 1, "JOIN x\n", "JOIN 3\n"),
    script("E183", 2, "ADV\nBATTLE x\n", "ADV\nBATTLE 3\n"),
    script("E184", 2, "ADV\nMOVIE x\n", "ADV\nMOVIE 3\n"),
    script("E185", 2, "ADV\nSHAKE 1, 2\n", "ADV\nSHAKE 1, 2, 3\n"),
    script("E186", 2, "ADV\nSHAKE -1, 2, 3\n", "ADV\nSHAKE 1, 2, 3\n"),
    script("E187", 2, "ADV\nSHAKE 6, 1, 1\n", "ADV\nSHAKE 5, 1, 1\n"),
    script("E188", 2, "ADV\nSHAKE 5, 256, 1\n", "ADV\nSHAKE 5, 255, 1\n"),
    script("E189", 2, "ADV\nSHAKE 5, 1, 256\n", "ADV\nSHAKE 5, 1, 255\n"),
    script("E190", 1, "FLASH 2 1\n", "FLASH 2, 1\n"),
    script("E191", 1, "FLASH x, 1\n", "FLASH 2, 1\n"),
    script("E192", 1, "FLASH 3, 1\n", "FLASH 2, 1\n"),
    script("E193", 1, "FADEIN 1, 30\n", "FADEIN 1, 30, 0\n"),
    script("E194", 1, "FADEIN x, 30, 0\n", "FADEIN 1, 30, 0\n"),
    script("E195", 1, "FADEIN 2, 30, 0\n", "FADEIN 1, 30, 0\n"),
    script("E196", 2, "ADV\nMOSAICIN 4\n", "ADV\nMOSAICIN 4, 2\n"),
    script("E197", 2, "ADV\nMOSAICIN 4, x\n", "ADV\nMOSAICIN 4, 2\n"),
    script("E198", 1, "FRIENDSHIPADD 3\n", "FRIENDSHIPADD 3, 10\n"),
    script("E199", 1, "FRIENDSHIPADD x, 10\n", "FRIENDSHIPADD 3, 10\n"),
    script("E200", 1, "IF [FLAG[1] == 1]\nENDIF\n", "IF (FLAG(1) == 1)\nENDIF\n"),
    script("E201", 1, "IF (FLAG(1) == 1))\nENDIF\n", "IF (FLAG(1) == 1)\nENDIF\n"),
    script("E202", 1, "IF (FLG(1) == 1)\nENDIF\n", "IF (FLAG(1) == 1)\nENDIF\n"),
    script("E203", 1, "IF (FLAG(x) == 1)\nENDIF\n", "IF (FLAG(1) == 1)\nENDIF\n"),
    script("E204", 1, "IF (ITEM1(x) >= 1)\nENDIF\n", "IF (ITEM1(5) >= 1)\nENDIF\n"),
    script("E205", 1, "IF (ITEM2(x, 1) >= 1)\nENDIF\n", "IF (ITEM2(5, 1) >= 1)\nENDIF\n"),
    script("E206", 1, "IF (ITEM2(5 1) >= 1)\nENDIF\n", "IF (ITEM2(5, 1) >= 1)\nENDIF\n"),
    script("E207", 1, "IF (ITEM3(x, 1) >= 1)\nENDIF\n", "IF (ITEM3(5, 1) >= 1)\nENDIF\n"),
    script("E208", 1, "IF (ITEM3(5 1) >= 1)\nENDIF\n", "IF (ITEM3(5, 1) >= 1)\nENDIF\n"),
    script("E209", 1, "IF (FLAG(1) == 1)\n", "IF (FLAG(1) == 1)\nENDIF\n"),
    script("E210", 1, "DELIVERYSELECT 3\n", "DELIVERYSELECT 3, 2\n"),
    script("E211", 1, "DELIVERYSELECT x, 2\n", "DELIVERYSELECT 3, 2\n"),
    script("E213", 1, "DELIVERYITEMSUB x, 2\n", "DELIVERYITEMSUB 7, 2\n"),
    script("E214", 1, "DELIVERYITEMSUB\n", "DELIVERYSELECT 1, 1\nDELIVERYITEMSUB\n"),
    script("E215", 1, "QUESTSET 5\n", "QUESTSET 5, 3\n"),
    script("E216", 1, "QUESTSET x, 3\n", "QUESTSET 5, 3\n"),
    script("E218", 1, "QUESTCANCEL x\n", "QUESTCANCEL 5\n"),
    script("E219", 1, "RUMORSET 3\n", "RUMORSET 3, 1\n"),
    script("E220", 1, "RUMORSET x, 1\n", "RUMORSET 3, 1\n"),
    script("E222", 1, "RUMORCANCEL x\n", "RUMORCANCEL 3\n"),
    script("E223", 1, "FQPARAMADD 2\n", "FQPARAMADD 2, 1000\n"),
    script("E224", 1, "FQPARAMADD x, 1000\n", "FQPARAMADD 2, 1000\n"),
    script("E225", 1, "CHSCALEC x\n", "CHSCALEC 100\n"),
    script("E226", 1, "CHMOVEL 1, 2, 3\n", "CHMOVEL 1, 2, 3, 4\n"),
    script("E227", 1, "CHMOVEL 1, 2, x, 4\n", "CHMOVEL 1, 2, 3, 4\n"),
    script("E228", 1, "BGBRIGHT 1, 2\n", "BGBRIGHT 1, 2, 3\n"),
    script("E229", 1, "BGBRIGHT 1, x, 3\n", "BGBRIGHT 1, 2, 3\n"),
    script("E230", 1, "CHBRIGHTL 1, 2, 3\n", "CHBRIGHTL 1, 2, 3, 4\n"),
    script("E231", 1, "CHBRIGHTL 1, x, 3, 4\n", "CHBRIGHTL 1, 2, 3, 4\n"),
    script("E232", 2, "ADV\nBG2 x\n", "ADV\nBG2 5\n"),
    script("E233", 1, "MSGN 1 \"やあ\"\n", "MSGN 1, \"やあ\"\n"),
    script("E234", 1, "MSGN 1, やあ\n", "MSGN 1, \"やあ\"\n"),
    script("E235", 1, "MINIGAME x\n", "MINIGAME 1\n"),
    script("E236", 1, "MSGCHG x\n", "MSGCHG 1\n"),
    script("E237", 1, "SE 256\n", "SE 255\n"),
    script("E238", 1, "GOTO 65536\n", "GOTO 65535\n"),
    script("E239", 1, "msg \"やあ\"\n", "MSG \"やあ\"\n"),
    table("E290", 1, "10,10,5\n", "10,9,5\n"),
    {.code = "E291",
     .line = 257,
     .wrong = {{{"1.csv", "10,0,5\n", ",1,2,3,4\n", 256}}},
     .right = {{{"1.csv", "10,0,5\n", ",1,2,3,4\n", 255}}}},
    {.code = "E292",
     .line = 65536,
     .wrong = {{{"1.csv", "", "10,0,5\n", 65536}}},
     .right = {{{"1.csv", "", "10,0,5\n", 65535}}}},
    script("E300", 2, "ADV\nDATEADD\n", "ADV\n"),
    script("E310", 2, "GOTO 2\nWAIT 1\n", "WAIT 1\nGOTO 2\n"),
    script("W001", 1, "WAIT 1", "WAIT 1\n"),
    table("W002", 2, "10,0,5\n11,0,5", "10,0,5\n11,0,5\n"),
    script("W003", 1, "FLAGSET 70000, 1\n", "FLAGSET 7000, 1\n"),
    script("W004", 1, "WAIT 10秒\n", "WAIT 10\n"),
    script("W005", 1, "WAIT 1, 2\n", "WAIT 1\n"),
    script("W006", 1, "IF (FLAG(1) == 1) AND (FLAG(2) == 1)\nENDIF\n",
           "IF (FLAG(1) == 1)\nIF (FLAG(2) == 1)\nENDIF\nENDIF\n"),
    script("W007", 1, "ENDIF\nIF (FLAG(1) == 1)\n", "IF (FLAG(1) == 1)\nENDIF\n"),
    {.code = "W008",
     .wrong = {{{"1.txt", "MSG \"やあ\xFD\"\n"}}},
     .right = {{{"1.txt", "MSG \"やあ\"\n"}}},
     .note = "The byte 0xFD after the text begins no Shift-JIS character.",
     .note_ja = "文字列の後のバイト 0xFD は Shift-JIS のどの文字も始めません。"},
    {.code = "W009",
     .wrong = {{{"1.txt", "MSG \"\xE3\x82\x84\xE3\x81\x82\"\n"}}},
     .right = {{{"1.txt", "MSG \"やあ\"\n"}}},
     .note = "The wrong file holds \"やあ\" in UTF-8 (E3 82 84 E3 81 82), as an editor that saves UTF-8 "
             "writes it; read as Shift-JIS it is what is shown.",
     .note_ja =
         "誤りのファイルは「やあ」を UTF-8（E3 82 84 E3 81 82）で保存しています。Shift-JIS として読むと"
         "上のようになります。"},
    table("W010", 1, "10，0,5\n", "10,0,5\n"),
    table("W011", 2, "10,0,5\n11,0,\"5\"\n", "10,0,5\n11,0,5\n"),
    table("W012", 1, "script,trigger,priority\n10,0,5\n", "10,0,5\n"),
    table("W013", 1, "10,0,300\n", "10,0,255\n"),
    {.code = "W014", .line = 1, .wrong = {{{"1.TXT", "WAIT 1\n"}}}, .right = {{{"1.txt", "WAIT 1\n"}}}},
    // An open quote always stands in text that the line's command ignores.
    {.code = "W015",
     .line = 1,
     .wrong = {{{"1.txt", "MSG \"や\"あ\"\n"}}},
     .right = {{{"1.txt", "MSG \"やあ\"\n"}}},
     .also = "W004"},
    {.code = "W020",
     .line = 1,
     .wrong = {{{"1.txt", "GOTO 3\n"}, {"2.txt", "WAIT 1\n"}}},
     .right = {{{"1.txt", "GOTO 2\n"}, {"2.txt", "WAIT 1\n"}}},
     .across_files = true},
    {.code = "W022",
     .line = 1,
     .wrong = {{{"1.txt", "IF (FLAG(5) == 1)\nENDIF\n"}}},
     .right = {{{"1.txt", "FLAGSET 5, 1\nIF (FLAG(5) == 1)\nENDIF\n"}}},
     .across_files = true},
    {.code = "W023",
     .line = 1,
     .wrong = {{{"2.txt", "WAIT 1\n"}}},
     .right = {{{"2.txt", "WAIT 1\n"}, {"1.csv", "2,0,5\n"}}},
     .across_files = true},
    {.code = "W024",
     .line = 1,
     .wrong = {{{"opening.txt", "MSG \"はじまり\"\n"}}},
     .right = {{{"1_opening.txt", "MSG \"はじまり\"\n"}}},
     .across_files = true},
    {.code = "W025",
     .line = 1,
     .wrong = {{{"2.txt", "SELECT \"もう一度？\", \"はい\", 2\n"},
                {"1.txt", "WAIT 1\n"},
                {"1.csv", "1,0,5\n"}}},
     .right = {{{"2.txt", "SELECT \"もう一度？\", \"はい\", 2\n"},
                {"1.txt", "GOTO 2\n"},
                {"1.csv", "1,0,5\n"}}},
     .across_files = true,
     .note = "Script 2 asks whether to run itself again, and no script that the table starts leads to it.",
     .note_ja =
         "スクリプト 2 は自分をもう一度実行するか尋ねますが、表が始めるスクリプトからはたどり着けません。"},
    {.code = "W026",
     .line = 2,
     .wrong = {{{"1.txt", "FLAGSET 1, 1\nIF (FLAG(1) == 2)\nENDIF\n"}}},
     .right = {{{"1.txt", "FLAGSET 1, 2\nIF (FLAG(1) == 2)\nENDIF\n"}}},
     .across_files = true,
     .note = "Flag 1 is 0 until a script sets it, and the scripts set it only to 1.",
     .note_ja = "フラグ 1 はスクリプトが設定するまで 0 で、スクリプトは 1 にしか設定しません。"},
    {.code = "W027",
     .line = 1,
     .wrong = {{{"1.txt", "FLAGSET 1, 1\n"}}},
     .right = {{{"1.txt", "FLAGSET 1, 1\nIF (FLAG(1) == 1)\nENDIF\n"}}},
     .across_files = true},
    // evkit's own errors are about the files as a whole (line 0).
    {.code = "K001",
     .line = 0,
     .wrong = {{{"105_old.txt", "WAIT 1\n"}, {"105.txt", "WAIT 2\n"}}},
     .right = {{{"106.txt", "WAIT 1\n"}, {"105.txt", "WAIT 2\n"}}},
     .across_files = true},
    {.code = "K002",
     .line = 0,
     .wrong = {{{"town/12.txt", "WAIT 1\n"}, {"12.txt", "WAIT 2\n"}}},
     .right = {{{"town/13.txt", "WAIT 1\n"}, {"12.txt", "WAIT 2\n"}}},
     .across_files = true},
};

// Every literal that may hold Japanese must pass through here exactly once on its way into a text:
// left out, raw CP932 bytes end up among UTF-8; done twice, UTF-8 is read as CP932 and garbled.
// W009's wrong example makes use of just that misreading, since its bytes are already UTF-8.
std::string cp932_text(std::string_view text) { return cp932_to_utf8(text); }

// The number of an E code ("E133" or "133"), or null.
std::optional<MessageCode> error_number(std::string_view code) {
  // One letter at most is taken off, in either case, so "E133", "e133" and "133" all give 133,
  // while "EE133" leaves "E133" and fails as a number below.
  if (code.starts_with('E') || code.starts_with('e')) {
    code.remove_prefix(1);
  }
  MessageCode number = 0;
  // from_chars skips no spaces, takes no plus sign and reports overflow as a failure instead of
  // wrapping, so a code with far too many digits is refused rather than turned into some valid
  // number.
  const auto [end, failure] = std::from_chars(code.data(), code.data() + code.size(), number);
  // The end must be reached as well: "133x" parses as 133 but stops before the x, and is refused.
  // The range test keeps out numbers below the first error code and those past the message table,
  // so the callers can look the result up without testing it again.
  if (code.empty() || failure != std::errc{} || end != code.data() + code.size() ||
      number < kFirstErrorCode || number >= kMessageTableSize) {
    return std::nullopt;
  }
  return number;
}

// The lines of a file, indented, as its heading says: "Wrong (1.txt, line 2):".
void append_file(std::string& text, const std::string& heading, const ExampleFile& file, bool english) {
  // The heading is appended as it is, so it must already be UTF-8; the file's own text is
  // converted below.
  text.append("\n").append(heading).append(":\n");
  // Indents each line by four spaces and puts the suffix after it. Only the source is converted
  // here, so a suffix in Japanese has to arrive as UTF-8. An empty source adds nothing, as for
  // E109, whose file consists of its repeated line alone.
  const auto append_lines = [&](std::string_view source, std::string_view suffix) {
    const std::string shown = cp932_text(source);
    std::size_t start = 0;
    // For "ADV\nBG x\n" the first line feed is at 3 and the second at 8, so "ADV" and "BG x" are
    // appended and start becomes 9, the size, which ends the loop. A final line feed therefore
    // gives no empty line after it.
    while (start < shown.size()) {
      const std::size_t end = shown.find('\n', start);
      text.append("    ").append(shown, start, end == std::string::npos ? std::string::npos : end - start);
      if (end == std::string::npos) {
        // Reached when the last line has no line feed. It is said in words because W001 and W002
        // are about precisely that, and their wrong and right examples would otherwise look the
        // same. The note begins with the line feed that ends the line just appended.
        text.append(english ? "\n    (no line feed at the end)\n" : cp932_text("\n    （最後の改行なし）\n"));
        return;
      }
      text.append(suffix).append("\n");
      start = end + 1;
    }
  };
  append_lines(file.text, "");
  // The repeated line is shown once with its count, not written out: E291's wrong file appears as
  // its first row and one ",1,2,3,4" marked as standing 256 times. The whole file, 257 lines,
  // comes only from ExampleFile::bytes(). A repeated text of several lines would carry the suffix
  // on each of them.
  if (file.times > 0) {
    const std::string times = std::to_string(file.times);
    append_lines(file.repeated, english ? "    (this line " + times + " times)"
                                        : cp932_text("    （この行を ") + times + cp932_text(" 回）"));
  }
}

void append_example(std::string& text, std::string_view code, Language language) {
  // The code must be spelled as in the table, so callers pass the name they looked up and not what
  // the user typed. A code without an entry, such as E131, leaves the text unchanged: it is
  // explained without an example.
  const CodeExample* example = example_of(code);
  if (example == nullptr) {
    return;
  }
  const bool english = language == Language::english;
  const auto append_folder = [&](std::string_view name, std::span<const ExampleFile> files, bool wrong) {
    for (const ExampleFile& file : files) {
      const std::string path(file.path);
      std::string heading;
      // The first file is recognised by its address, which works only because the loop variable is
      // a reference into the span; a copy would never compare equal, and every file would be
      // headed as a neighbour.
      if (&file != files.data()) {
        heading =
            english ? "Beside it (" + path + ")" : cp932_text("同じフォルダに（") + path + cp932_text("）");
      } else if (wrong && example->line > 0) {
        const std::string line = std::to_string(example->line);
        heading = english ? std::string(name) + " (" + path + ", line " + line + ")"
                          : std::string(name) + cp932_text("（") + path + cp932_text("、") + line +
                                cp932_text(" 行目）");
      } else {
        heading = english ? std::string(name) + " (" + path + ")"
                          : std::string(name) + cp932_text("（") + path + cp932_text("）");
      }
      append_file(text, heading, file, english);
    }
  };
  append_folder(english ? "Wrong" : cp932_text("誤り"), example->wrong_files(), true);
  append_folder(english ? "Right" : cp932_text("正しい例"), example->right_files(), false);
  if (!example->note.empty()) {
    // The English note is converted too, because it may quote Japanese, as W009's does; plain
    // ASCII letters and digits come through unchanged. Only the English note is tested for being
    // empty, so an entry with a note needs both languages, or the Japanese text would end in a
    // blank line.
    text.append("\n").append(cp932_text(english ? example->note : example->note_ja)).append("\n");
  }
}

}  // namespace

std::string ExampleFile::bytes() const {
  std::string all(text);
  for (std::int32_t i = 0; i < times; ++i) {
    all.append(repeated);
  }
  return all;
}

// The span and the pointers from example_of() refer to the constant table itself, so they stay
// valid for the whole run and need no release.
std::span<const CodeExample> code_examples() { return kExamples; }

// An exact, case-sensitive search from the top; if two entries had one code, the second would
// never be found.
const CodeExample* example_of(std::string_view code) {
  for (const CodeExample& example : kExamples) {
    if (example.code == code) {
      return &example;
    }
  }
  return nullptr;
}

// Returns UTF-8 text ending in a line feed, or null for a code that nothing explains. Whether it
// is null does not depend on the language, which codes_page() relies on when it takes both texts
// without a test; a new early return must keep to that.
std::optional<std::string> explain_code(std::string_view code, Language language) {
  const bool english = language == Language::english;
  if (const WarningKind* warning = find_warning(code); warning != nullptr) {
    std::string text = std::string(warning->code) + " (-W" + std::string(warning->name) +
                       "): " + std::string(warning->help) + "\n";
    // The sentence names the switch that changes the default, hence -Wno- for a warning that is on
    // and -W for one that is off. Only the Japanese pieces are converted; the warning's name is
    // put between them as it is.
    text +=
        warning->on_by_default
            ? (english
                   ? "On by default; -Wno-" + std::string(warning->name) + " turns it off.\n"
                   : cp932_text("既定で有効。-Wno-") + std::string(warning->name) + cp932_text(" で無効。\n"))
            : (english
                   ? "Off by default; -W" + std::string(warning->name) + " turns it on.\n"
                   : cp932_text("既定で無効。-W") + std::string(warning->name) + cp932_text(" で有効。\n"));
    append_example(text, warning->code, language);
    return text;
  }
  const OwnErrorKind* error = find_own_error(code);
  // Asked only when the code is not a current error, so a current one always wins over a former
  // warning of the same code.
  const OwnErrorKind* retired = error == nullptr ? retired_warning(code) : nullptr;
  if (error != nullptr || retired != nullptr) {
    std::string text;
    // From here on the new error stands in for the old code, so the explanation and the example
    // below are those of the new code, and the line put in front is the only place where the old
    // one is still named.
    if (retired != nullptr) {
      // A former warning's code: what it became.
      error = retired;
      text = std::string(code) + (english ? " is now " : cp932_text(" は現在 ")) + std::string(error->code) +
             (english ? ".\n" : cp932_text(" です。\n"));
    }
    text += std::string(error->code) + " (" + std::string(error->name) +
            "): " + (english ? std::string(error->help) : cp932_text(error->japanese)) + "\n";
    text += english ? "An error of evkit's own, which check, build and the language server tell alike; no "
                      "setting turns it off.\n"
                    : cp932_text(
                          "evkit 独自のエラーで、check、build、言語サーバーが同じく報告します。設定では無効に"
                          "できません。\n");
    append_example(text, error->code, language);
    return text;
  }
  const std::optional<MessageCode> number = error_number(code);
  if (!number) {
    return std::nullopt;
  }
  // The name is made anew from the number, so that "133" and "e133" are both headed E133 and find
  // the example stored under that spelling.
  const std::string name = error_code_name(*number);
  const Message message = lookup_message(*number);
  const std::string_view english_text = english_message(*number);
  // Both conditions are needed: a number for which the lookup falls back may still have an English
  // text of its own, and is then explained. The English text is compared whatever the language
  // asked for, so both languages agree on which numbers are gaps.
  if (message.kind == MessageKind::fallback && english_text == kEnglishDefaultMessage) {
    return std::nullopt;  // a gap of the table: the compiler stops on no such code
  }
  // The Japanese text is used only when the message is the number's own; otherwise the English one
  // is shown in both languages. Only message.text needs converting.
  std::string shown =
      english || message.kind != MessageKind::own ? std::string(english_text) : cp932_text(message.text);
  // Line feeds at the end of a message are taken off so that exactly one follows it, and the
  // example's own leading line feed then makes a single blank line between them.
  while (shown.ends_with('\n')) {
    shown.pop_back();
  }
  std::string text = name + ": " + shown + "\n";
  append_example(text, name, language);
  return text;
}

// The order is compiler errors by number, then warnings, then evkit's own errors, and the page
// follows it. Codes of former warnings are not listed, though explain_code() still answers for
// them.
std::vector<std::string> explained_codes() {
  std::vector<std::string> codes;
  for (MessageCode number = kFirstErrorCode; number < kMessageTableSize; ++number) {
    // The explanation is made only to see whether there is one. That costs a full text for each
    // number, but the list cannot then name a code that explain_code() refuses. The warnings and
    // own errors below need no such test, as they come from the kinds it looks up first.
    if (explain_code(error_code_name(number), Language::english)) {
      codes.push_back(error_code_name(number));
    }
  }
  for (const WarningKind& warning : warning_kinds()) {
    codes.emplace_back(warning.code);
  }
  for (const OwnErrorKind& error : own_error_kinds()) {
    codes.emplace_back(error.code);
  }
  return codes;
}

// Returns the whole page as one string and writes nothing itself. Its own markup is plain ASCII
// and the explanations are already UTF-8, so the charset it declares holds without a conversion
// here.
std::string codes_page() {
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<title>evkit: the error and warning codes</title>\n"
      "<style>body{font-family:sans-serif;max-width:60em;margin:auto;padding:0 1em}"
      "pre{background:#f4f4f4;padding:.5em;white-space:pre-wrap}</style>\n</head>\n<body>\n"
      "<h1>The error and warning codes</h1>\n"
      "<p>What <code>evkit explain CODE</code> says of every code, in English and in Japanese, with a "
      "wrong and a right example where a file can show one. Written by <code>evkit docs --codes</code>; "
      "the tools are described in README.md beside this page.</p>\n";
  page += "<nav>\n<p>";
  // The links and the sections below both come from explained_codes(), and the code serves as link
  // target and as id unchanged, so each link has its section.
  for (const std::string& code : explained_codes()) {
    page += "<a href=\"#" + code + "\">" + code + "</a>\n";
  }
  page += "</p>\n</nav>\n";
  for (const std::string& code : explained_codes()) {
    page += "<section id=\"" + code + "\">\n<h2>" + code + "</h2>\n";
    for (const auto& [language, tag] :
         {std::pair{Language::english, "en"}, std::pair{Language::japanese, "ja"}}) {
      // The dereference holds because every listed code has an explanation, in Japanese whenever
      // it has one in English. The text is escaped since examples contain quotes and signs such as
      // the > in E204's condition, and pre keeps its lines and indentation.
      page += std::string("<pre lang=\"") + tag + "\">" + escaped(*explain_code(code, language)) + "</pre>\n";
    }
    page += "</section>\n";
  }
  return page + "</body>\n</html>\n";
}
