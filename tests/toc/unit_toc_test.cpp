/*
 * Checks how one-line ZELINSUnitToc records are read, written, copied and compared. Most tests
 * send a line of colon-separated fields through Parse, or straight through ParseLine, and compare
 * the text from Print, or the error message, with an expected string. One table of lines and
 * results serves both routes, so the two must agree on records and messages alike. Tests that
 * check message wording set ZELMsgCatalogPath first, because a catalog can replace the built-in
 * texts. The rest cover list limits, ownership, stamps, sort callbacks and fixed-width name
 * copies.
 */
#include "zeltoc/unit_toc.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "support/scratch.h"
#include "support/unit_record.h"
#include "toc/fields.h"

namespace {

using zeltest::ScopedEnv;

using zeltest::FillEmptyFields;
using zeltest::Parse;
using zeltest::Print;

// The record printed, or "-1 " and the exact message.
std::string ParseAndPrint(const std::string& line) {
    ZELINSUnitToc record;
    std::string message;
    if (Parse(line, record, message) != 1) {
        return "-1 " + message;
    }
    return Print(record);
}

// These lengths sit on either side of the name limit: 47 characters are accepted whole and 48 are
// refused. The limit also holds for an extra, a prerequisite and either half of an if-requisite.
const std::string k47(47, 'n');
const std::string k48(48, 'n');

struct GoldenRow {
    const char* what;
    std::string line;
    std::string expected;
};

// Fields run type, package, name, extras, prerequisites, if-requisites, size, time stamp, OS, GA
// level, service-pack level, label, size slots. The printed type and pkg are positions in the
// tables checked by TextsByValue: samples:HFX:A.B.7 gives type=5 pkg=8, and hfx=7 from the digits
// after the last dot. Fields missing at the end read as empty, so size becomes 0 and the label
// empty, not null.
const std::vector<GoldenRow>& GoldenRows() {
    // The type is judged before the package, so bogus:BAD:A reports only bogus. Long quoted text
    // is cut to 80 bytes and gets three dots, or is cut sooner where a UTF-8 sequence would be
    // split: 79 x and a two-byte letter keep just the 79. Control bytes are written as escapes.
    static const std::vector<GoldenRow> rows = {
        {"framework of the worked example",
         "code:FWK:KLM::::5120:20120101120000:OSA:GA3:0:Framework KLM:",
         "type=0 pkg=0 name=KLM extras={} prereqs={} ifreqs={} size=5120 ts=20120101120000 "
         "os=OSA ga=GA3 spk=0 hfx=0 label=[Framework KLM] slots={}"},
        {"service pack of the worked example",
         "code:FSP:KLM.SP1:KLM.OLD :KLM :PQR/STU :20480:20120102130000:OSA:GA3:1:"
         "Service pack one of KLM:100 200 :",
         "type=0 pkg=6 name=KLM.SP1 extras={KLM.OLD} prereqs={KLM} ifreqs={PQR/STU} size=20480 "
         "ts=20120102130000 os=OSA ga=GA3 spk=1 hfx=0 label=[Service pack one of KLM] "
         "slots={100,200}"},
        {"hot fix with the fields in place",
         "code:HFX:KLM.HF.12::::1:20120103000000:OSA:GA3:0:Fix:",
         "type=0 pkg=8 name=KLM.HF.12 extras={} prereqs={} ifreqs={} size=1 ts=20120103000000 "
         "os=OSA ga=GA3 spk=0 hfx=12 label=[Fix] slots={}"},
        {"hot fix level after the last dot", "samples:HFX:A.B.7",
         "type=5 pkg=8 name=A.B.7 extras={} prereqs={} ifreqs={} size=0 ts= os= ga= spk=0 hfx=7 "
         "label=[] slots={}"},
        {"hot fix level not a number", "kex2:HFX:A.B.x",
         "type=1 pkg=8 name=A.B.x extras={} prereqs={} ifreqs={} size=0 ts= os= ga= spk=0 hfx=0 "
         "label=[] slots={}"},
        {"hot fix level from leading digits", "documentation:HFX:A.12x",
         "type=2 pkg=8 name=A.12x extras={} prereqs={} ifreqs={} size=0 ts= os= ga= spk=0 "
         "hfx=12 label=[] slots={}"},
        {"hot fix level only for HFX", "code:PRD:A.12",
         "type=0 pkg=2 name=A.12 extras={} prereqs={} ifreqs={} size=0 ts= os= ga= spk=0 hfx=0 "
         "label=[] slots={}"},
        {"fewer fields read as empty", "code:GRP:G1",
         "type=0 pkg=1 name=G1 extras={} prereqs={} ifreqs={} size=0 ts= os= ga= spk=0 hfx=0 "
         "label=[] slots={}"},
        {"blanks around fields and between items",
         "  code : SLT :  S1 : E1   E2\tE3 : P1 :  A/B   C/D : 7 : 20120101120000 : OSA : GA1 : "
         "2 :  a  label  with blanks  : 1   2 :",
         "type=0 pkg=4 name=S1 extras={E1,E2,E3} prereqs={P1} ifreqs={A/B,C/D} size=7 "
         "ts=20120101120000 os=OSA ga=GA1 spk=2 hfx=0 label=[a  label  with blanks] "
         "slots={1,2}"},
        {"every accepted package", "code:SMP:M::::0::::0::",
         "type=0 pkg=9 name=M extras={} prereqs={} ifreqs={} size=0 "
         "ts= os= ga= spk=0 hfx=0 label=[] slots={}"},
        {"SPK", "code:SPK:X.3::::3:20120101120000:OSB:GA2:3:X3:",
         "type=0 pkg=7 name=X.3 extras={} prereqs={} ifreqs={} size=3 ts=20120101120000 os=OSB "
         "ga=GA2 spk=3 hfx=0 label=[X3] slots={}"},
        {"PDO", "documentation:PDO:D1Doc.prd:::::",
         "type=2 pkg=3 name=D1Doc.prd extras={} "
         "prereqs={} ifreqs={} size=0 ts= os= ga= "
         "spk=0 hfx=0 label=[] slots={}"},
        {"FSP with prerequisites and no if-requisites", "code:FSP:K.SP2::K:::",
         "type=0 pkg=6 name=K.SP2 extras={} prereqs={K} ifreqs={} size=0 ts= os= ga= spk=0 "
         "hfx=0 label=[] slots={}"},
        {"if-requisite without a slash", "code:PRD:P:::A/B C",
         "type=0 pkg=2 name=P extras={} prereqs={} ifreqs={A/B,C/} size=0 ts= os= ga= spk=0 "
         "hfx=0 label=[] slots={}"},
        {"sizes read whole", "code:PRD:P::::18446744073709551615:::::x:4294967296 0 :",
         "type=0 pkg=2 name=P extras={} prereqs={} ifreqs={} size=18446744073709551615 ts= os= "
         "ga= spk=0 hfx=0 label=[x] slots={4294967296,0}"},
        {"numbers that do not convert stay 0", "code:PRD:P::::12k:::::x:3 y 18446744073709551616 :",
         "type=0 pkg=2 name=P extras={} prereqs={} ifreqs={} size=0 ts= os= ga= spk=0 hfx=0 "
         "label=[x] slots={3,0,0}"},
        {"size past 64 bits does not convert", "code:PRD:P::::18446744073709551616",
         "type=0 pkg=2 name=P extras={} prereqs={} ifreqs={} size=0 ts= os= ga= spk=0 hfx=0 "
         "label=[] slots={}"},
        {"signed service-pack level", "code:PRD:P::::::::-3:",
         "type=0 pkg=2 name=P extras={} prereqs={} ifreqs={} size=0 ts= os= ga= spk=-3 hfx=0 "
         "label=[] slots={}"},
        {"widths at the limit",
         "code:PRD:" + k47 + ":" + k47 + " :" + k47 + " :" + k47 + "/" + k47 +
             " :1:12345678901234:OS45678:GA45678:0:l:",
         "type=0 pkg=2 name=" + k47 + " extras={" + k47 + "} prereqs={" + k47 + "} ifreqs={" + k47 +
             "/" + k47 +
             "} size=1 ts=12345678901234 os=OS45678 ga=GA45678 spk=0 hfx=0 label=[l] slots={}"},

        {"unknown type", "bogus:FWK:A", "-1 ZELINSUnitToc: unknown type: bogus\n"},
        {"unknownM is refused", "unknownM:FWK:A", "-1 ZELINSUnitToc: unknown type: unknownM\n"},
        {"unknownQ is refused", "unknownQ:FWK:A", "-1 ZELINSUnitToc: unknown type: unknownQ\n"},
        {"type text is case-sensitive", "Code:FWK:A", "-1 ZELINSUnitToc: unknown type: Code\n"},
        {"empty type", ":FWK:A", "-1 ZELINSUnitToc: unknown type: \n"},
        {"empty line", "", "-1 ZELINSUnitToc: unknown type: \n"},
        {"only the first error is reported", "bogus:BAD:A",
         "-1 ZELINSUnitToc: unknown type: bogus\n"},
        {"FIX is refused", "code:FIX:A", "-1 ZELINSUnitToc: unknown package: FIX\n"},
        {"unknown package", "code:fwk:A", "-1 ZELINSUnitToc: unknown package: fwk\n"},
        {"FSP without prerequisite",
         "code:FSP:KLM.SP2:KLM.OLD ::PQR/STU :", "-1 ZELINSUnitToc: missing prereq for KLM.SP2\n"},
        {"FSP with a blank prerequisite field",
         "code:FSP:KLM.SP2::   :", "-1 ZELINSUnitToc: missing prereq for KLM.SP2\n"},
        {"name of 48 characters", "code:PRD:" + k48 + ":",
         "-1 ZELINSUnitToc: field name too long: " + k48 + "\n"},
        {"extra of 48 characters", "code:PRD:P:E " + k48 + " :",
         "-1 ZELINSUnitToc: field extras too long: " + k48 + "\n"},
        {"prerequisite of 48 characters", "code:PRD:P::" + k48 + " :",
         "-1 ZELINSUnitToc: field prereqs too long: " + k48 + "\n"},
        {"if-requisite condition of 48 characters",
         "code:PRD:P:::" + k48 + "/B :", "-1 ZELINSUnitToc: field ifreqs too long: " + k48 + "\n"},
        {"if-requisite requirement of 48 characters", "code:PRD:P:::A/" + k48 + " :",
         "-1 ZELINSUnitToc: field ifreqs too long: " + k48 + "\n"},
        {"time stamp of 15 characters", "code:PRD:P::::1:123456789012345:",
         "-1 ZELINSUnitToc: field timestamp too long: 123456789012345\n"},
        {"OS of 8 characters",
         "code:PRD:P::::1:1:OS345678:", "-1 ZELINSUnitToc: field os too long: OS345678\n"},
        {"GA level of 8 characters",
         "code:PRD:P::::1:1:OSA:GA345678:", "-1 ZELINSUnitToc: field gaLevel too long: GA345678\n"},
        {"control bytes of a quoted field are escaped", "bo\tgus\x1b[31m\r\x7f:FWK:A",
         "-1 ZELINSUnitToc: unknown type: bo\\tgus\\x1b[31m\\r\\x7f\n"},
        {"UTF-8 of a quoted field passes through", "cod\xc3\xa9:FWK:A",
         "-1 ZELINSUnitToc: unknown type: cod\xc3\xa9\n"},
        {"a long quoted field is cut", std::string(100, 'x') + ":FWK:A",
         "-1 ZELINSUnitToc: unknown type: " + std::string(80, 'x') + "...\n"},
        {"a quoted field is never cut inside a UTF-8 sequence",
         "code:" + std::string(79, 'x') + "\xc3\xa9yy:A",
         "-1 ZELINSUnitToc: unknown package: " + std::string(79, 'x') + "...\n"},
        {"a name too long is cut in its message", "code:PRD:" + std::string(200, 'n') + ":",
         "-1 ZELINSUnitToc: field name too long: " + std::string(80, 'n') + "...\n"},
        {"an escaped name in the missing-prerequisite message",
         "code:FSP:K\x01.SP1:", "-1 ZELINSUnitToc: missing prereq for K\\x01.SP1\n"},
    };
    return rows;
}

TEST(UnitTocParse, GoldenTable) {
    // The table holds the built-in wording, which a catalog would replace, as
    // WidthMessageComesFromTheCatalog shows. Without this line the result would depend on the
    // environment of whoever runs the test.
    ScopedEnv noCatalog("ZELMsgCatalogPath", nullptr);
    for (const GoldenRow& row : GoldenRows()) {
        EXPECT_EQ(ParseAndPrint(row.line), row.expected) << row.what << "\n  line: " << row.line;
    }
}

// The loaders parse each line in place, without filling its empty fields first: the same
// records and messages as the filled line through the tokenizer.
TEST(UnitTocParse, RawLinesParseInPlaceAsFilledOnes) {
    ScopedEnv noCatalog("ZELMsgCatalogPath", nullptr);
    for (const GoldenRow& row : GoldenRows()) {
        ZELINSUnitToc record;
        ZELUnicodeString message;
        const std::string printed = record.ParseLine(std::string_view(row.line), message) == 1
                                        ? Print(record)
                                        : "-1 " + message.str();
        EXPECT_EQ(printed, row.expected) << row.what << "\n  line: " << row.line;
    }
}

// A number that does not convert does not fail the line: ParseLine still returns 1, and its
// optional third argument collects a warning for each one. A single field can give several: the
// slots 3 y -1 18446744073709551616 give three, in the order read. The warning text is trimmed and
// escaped, so 4x between blanks is told as 4x.
TEST(UnitTocParse, NumbersThatDoNotConvertAreToldWithTheirField) {
    struct Row {
        const char* line;
        std::vector<std::string> warnings; // field=text
    };
    const Row rows[] = {
        {"code:PRD:P::::12k:1:OS:GA:3:l:1 2 :", {"size=12k"}},
        {"code:PRD:P::::-1:", {"size=-1"}},
        {"code:PRD:P::::18446744073709551616:", {"size=18446744073709551616"}},
        {"code:PRD:P::::2^64:::::l:", {"size=2^64"}},
        {"code:PRD:P::::1:::: 4x :l:", {"spkLevel=4x"}},
        {"code:PRD:P::::1:::::l:3 y -1 18446744073709551616 :",
         {"sizeSlots=y", "sizeSlots=-1", "sizeSlots=18446744073709551616"}},
        {"code:PRD:P::::\x01:", {"size=\\x01"}},
        // Empty and blank number fields are no numbers to warn about.
        {"code:PRD:P::::::::  :l:", {}},
        {"code:PRD:P::::18446744073709551615:::::l:0 :", {}},
    };
    for (const Row& row : rows) {
        ZELINSUnitToc record;
        ZELUnicodeString message;
        std::vector<ZELINSLoadWarning> warnings;
        ASSERT_EQ(record.ParseLine(std::string_view(row.line), message, &warnings), 1) << row.line;
        std::vector<std::string> told;
        for (const ZELINSLoadWarning& warning : warnings) {
            EXPECT_EQ(warning.kind, ZELINS_BadNumber);
            // ParseLine is handed a single line without its number, so the warning carries 0.
            EXPECT_EQ(warning.line, 0);
            told.push_back(std::string(warning.field) + "=" + warning.text);
        }
        EXPECT_EQ(told, row.warnings) << row.line;
    }
}

TEST(UnitTocParse, WorkedExamplesFormatBackExactly) {
    const std::string framework = "code:FWK:KLM::::5120:20120101120000:OSA:GA3:0:Framework KLM:";
    const std::string servicePack = "code:FSP:KLM.SP1:KLM.OLD :KLM :PQR/STU :20480:20120102130000:"
                                    "OSA:GA3:1:Service pack one of KLM:100 200 :";
    // Each empty field between two colons gets one blank, while the empty end after the last colon
    // is left as it is.
    EXPECT_EQ(FillEmptyFields(framework),
              "code:FWK:KLM: : : :5120:20120101120000:OSA:GA3:0:Framework KLM:");
    for (const std::string& line : {framework, servicePack}) {
        ZELINSUnitToc record;
        std::string message;
        ASSERT_EQ(Parse(line, record, message), 1) << message;
        // FormatLine must replace what the string held, not append to it; any leftover of this
        // text would break the exact comparison below.
        ZELUnicodeString out("previous text");
        EXPECT_EQ(record.FormatLine(out), 1);
        // Exact equality also fixes the details of the format: a blank after each list item,
        // nothing for an empty list, and a written 0 for service-pack level zero.
        EXPECT_EQ(out.str(), line);
    }

    ZELINSUnitToc record;
    std::string message;
    ASSERT_EQ(Parse(servicePack, record, message), 1);
    EXPECT_EQ(record.BaseName(), "KLM");
    // GetBaseName hands over a character array that the caller must free with delete[]; BaseName
    // gives the same text without that duty.
    std::unique_ptr<char[]> base(record.GetBaseName());
    ASSERT_NE(base, nullptr);
    EXPECT_STREQ(base.get(), "KLM");

    ZELINSUnitToc hotFix;
    // Only the last dot counts: KLM.HF.12 splits into base name KLM.HF and level 12.
    ASSERT_EQ(Parse("code:HFX:KLM.HF.12::KLM:::::::Hot fix 12:", hotFix, message), 1);
    EXPECT_EQ(hotFix.GetHFXLevel(), 12);
    EXPECT_EQ(hotFix.BaseName(), "KLM.HF");
}

// Each line is parsed, formatted and parsed again, and both records must print alike. The
// formatted text is compared with a second formatting and not with the input, because an empty
// number field and a written 0 leave the same value in the record.
TEST(UnitTocParse, FormatThenParseKeepsEveryField) {
    const std::vector<std::string> lines = {
        "samples:SMP:S::::0::::0::",
        "kex2:GRP:G:E3 E1 E2 :P2 P1 :C2/R2 C1/R1 C1/R0 :18446744073709551615:20991231235959:"
        "OS45678:GA45678:-7:label with  blanks inside:9 8 7 6 5 4 3 2 1 :",
        "documentation:PDO:" + k47 + ":" + k47 + " :" + k47 + " :" + k47 + "/" + k47 +
            " :4294967296:20120101120000:OSA:GA1:2147483647:x:18446744073709551615 :",
        "code:FSP:F.SP3:F.SP1 F.SP2 :F :F/G :1:20120101120000:OSA:GA1:3:Fsp:0 :",
        "code:HFX:F.SP3.4:::/R A/ :1:::::H:",
    };
    for (const std::string& line : lines) {
        ZELINSUnitToc first;
        std::string message;
        ASSERT_EQ(Parse(line, first, message), 1) << line << ": " << message;
        ZELUnicodeString formatted;
        first.FormatLine(formatted);
        ZELINSUnitToc second;
        ASSERT_EQ(Parse(formatted.str(), second, message), 1) << formatted.str() << ": " << message;
        EXPECT_EQ(Print(second), Print(first)) << line;
        ZELUnicodeString again;
        second.FormatLine(again);
        EXPECT_EQ(again.str(), formatted.str());
    }
}

TEST(UnitTocParse, ListsAtMostMaxNamesItems) {
    ScopedEnv noCatalog("ZELMsgCatalogPath", nullptr);
    std::string names;
    for (int i = 0; i < zel::kMaxNames; ++i) {
        names += "N" + std::to_string(i) + " ";
    }
    ZELINSUnitToc full;
    std::string message;
    ASSERT_EQ(Parse("code:PRD:P:" + names + ":", full, message), 1) << message;
    EXPECT_EQ(full.GetNbExtra(), zel::kMaxNames);
    EXPECT_STREQ(full.GetExtra(zel::kMaxNames - 1),
                 ("N" + std::to_string(zel::kMaxNames - 1)).c_str());

    ZELINSUnitToc over;
    // Exactly kMaxNames items were accepted above; one more makes the whole line fail. The surplus
    // goes into the prerequisites, so the limit is tried on a second list.
    EXPECT_EQ(Parse("code:PRD:P::" + names + "LAST :", over, message), -1);
    EXPECT_EQ(message, "ZELINSUnitToc: field prereqs has more than 4096 items\n");
}

TEST(UnitTocParse, ListItemsEndAtEveryKindOfBlankWhereverItFalls) {
    // Names of 1 to 47 characters, each ended by a space, a tab or a run of both, so that a
    // blank stands at every offset of the eight bytes read at once; the last name ends the
    // field.
    const char* const blanks[] = {" ", "\t", "  ", "\t ", " \t\t"};
    std::string field;
    std::vector<std::string> expected;
    for (std::size_t length = 1; length <= zel::kNameMax; ++length) {
        // Letter and blank both follow from the length: 27 gives 27 times b, as 27 % 26 is 1, and
        // then two spaces, as 27 % 5 is 2. Neighbouring names differ in letter and length, so a
        // misplaced cut shows up.
        expected.push_back(std::string(length, static_cast<char>('a' + length % 26)));
        field += expected.back() + blanks[length % 5];
    }
    expected.emplace_back("z");
    field += "z";
    ZELINSUnitToc entry;
    std::string message;
    // The same text stands twice on purpose: as extras its last name, z, ends at a colon, and as
    // prerequisites it ends with the line itself, with no blank after it.
    ASSERT_EQ(Parse("code:PRD:P:" + field + ":" + field, entry, message), 1) << message;
    std::vector<std::string> extras;
    std::vector<std::string> prereqs;
    for (int i = 0; i < entry.GetNbExtra(); ++i) {
        extras.emplace_back(entry.GetExtra(i));
    }
    for (int i = 0; i < entry.GetNbPrereq(); ++i) {
        prereqs.emplace_back(entry.GetPrereq(i));
    }
    EXPECT_EQ(extras, expected);
    EXPECT_EQ(prereqs, expected);
}

TEST(UnitTocParse, ListsOfEveryLengthKeepEveryItemInOrder) {
    // Short lists are read in one pass and long ones in two: lengths on both sides of the
    // change, for names and for if-requisite pairs.
    for (const int count : {0, 1, 2, 15, 16, 17, 18, 31, 32, 33, 100}) {
        SCOPED_TRACE(count);
        std::string names;
        std::string pairs;
        for (int i = 0; i < count; ++i) {
            // Two blanks follow each name but one follows each pair: a run of blanks must not
            // count as an empty item. With count 0 the three fields are empty and so are the
            // lists.
            names += "N" + std::to_string(i) + "  ";
            pairs += "C" + std::to_string(i) + "/R" + std::to_string(i) + " ";
        }
        ZELINSUnitToc entry;
        std::string message;
        ASSERT_EQ(Parse("code:PRD:P:" + names + ":" + names + ":" + pairs + ":", entry, message), 1)
            << message;
        // The counts are asserted before the loop that relies on them: GetIfreq(i) is dereferenced
        // at once there, so a short list has to stop the test first.
        ASSERT_EQ(entry.GetNbExtra(), count);
        ASSERT_EQ(entry.GetNbPrereq(), count);
        ASSERT_EQ(entry.GetNbIfreq(), count);
        for (int i = 0; i < count; ++i) {
            const std::string n = std::to_string(i);
            EXPECT_EQ(entry.GetExtra(i), "N" + n);
            EXPECT_EQ(entry.GetPrereq(i), "N" + n);
            EXPECT_EQ(entry.GetIfreq(i)->condition, "C" + n);
            EXPECT_EQ(entry.GetIfreq(i)->required, "R" + n);
        }
    }
}

// Fields are stored from left to right as they are read, so a failure on the OS leaves name,
// extras, if-requisites and size in the record. After -1 a caller must not take the record for an
// empty one. The refused field stays empty, and the label, which comes later, is still null.
TEST(UnitTocParse, ErrorReplacesMessageAndKeepsFieldsReadSoFar) {
    ScopedEnv noCatalog("ZELMsgCatalogPath", nullptr);
    ZELINSUnitToc record;
    ZELToken token{ZELUnicodeString(FillEmptyFields("code:PRD:P:E1 E2 ::A/B :1:1:OS345678:"))};
    ZELUnicodeString message("text before");
    EXPECT_EQ(record.ParseLine(token, message), -1);
    EXPECT_EQ(message.str(), "ZELINSUnitToc: field os too long: OS345678\n");
    EXPECT_STREQ(record.GetName(), "P");
    EXPECT_EQ(record.GetNbExtra(), 2);
    EXPECT_EQ(record.GetNbIfreq(), 1);
    EXPECT_EQ(record.GetSize(), 1u);
    EXPECT_STREQ(record.GetOS(), "");
    EXPECT_EQ(record.GetLabel(), nullptr);
}

TEST(UnitTocParse, WidthMessageComesFromTheCatalog) {
    // The catalog text replaces the built-in one entirely, prefix and line end included, while the
    // field name and its content are still filled in.
    ScopedEnv catalog("ZELMsgCatalogPath", ZEL_FIXTURES_DIR "/toc/rec_catalog");
    EXPECT_EQ(ParseAndPrint("code:PRD:P::::1:1:OSA:GA345678:"),
              "-1 Field gaLevel holds more than it may: GA345678");
}

TEST(UnitTocRecord, NewRecordIsEmpty) {
    // A null label tells a new record from one parsed without a label, which prints label=[].
    // Asking for slot 0 is allowed although there are no slots.
    const ZELINSUnitToc record;
    EXPECT_EQ(Print(record), "type=0 pkg=0 name= extras={} prereqs={} ifreqs={} size=0 ts= os= "
                             "ga= spk=0 hfx=0 label=null slots={}");
    EXPECT_EQ(record.GetMaxSPKLevel(), 0);
    EXPECT_EQ(record.GetSizeSlot(0), 0u);
}

TEST(UnitTocRecord, SizeSlotsOutsideTheBlockAreZero) {
    ZELINSUnitToc record;
    std::string message;
    ASSERT_EQ(Parse("code:PRD:P::::::::::5 6 :", record, message), 1);
    // Index 1 is the last of the two slots. Outside them the answer is 0 and not an error, so a 0
    // alone does not tell an absent slot from one that holds 0.
    EXPECT_EQ(record.GetSizeSlot(1), 6u);
    EXPECT_EQ(record.GetSizeSlot(2), 0u);
    EXPECT_EQ(record.GetSizeSlot(-1), 0u);
}

TEST(UnitTocRecord, RaiseMaxSPKLevelOnlyRaises) {
    ZELINSUnitToc record;
    // The return value is the level held after the call, not the one passed in: 2 against a held 3
    // gives 3.
    EXPECT_EQ(record.RaiseMaxSPKLevel(3), 3);
    EXPECT_EQ(record.RaiseMaxSPKLevel(2), 3);
    EXPECT_EQ(record.RaiseMaxSPKLevel(5), 5);
    EXPECT_EQ(record.GetMaxSPKLevel(), 5);
}

TEST(UnitTocRecord, BaseNameWithoutDotIsTheWholeName) {
    ZELINSUnitToc record;
    std::string message;
    ASSERT_EQ(Parse("code:FWK:" + k47, record, message), 1);
    std::unique_ptr<char[]> base(record.GetBaseName());
    EXPECT_STREQ(base.get(), k47.c_str());
    EXPECT_EQ(record.BaseName(), k47);
}

TEST(UnitTocRecord, ReleaseAndForgetEmptyTheListsAndLabel) {
    const std::string line = "code:FSP:K.SP1:E :K :A/B :1:20120101120000:OSA:GA1:1:L:4 :";
    // Both functions must leave the same visible state, so one expected text serves the two
    // passes. Lists, slots and label go, while name, size, time stamp, OS and levels stay as
    // parsed.
    for (int forget = 0; forget < 2; ++forget) {
        ZELINSUnitToc record;
        std::string message;
        ASSERT_EQ(Parse(line, record, message), 1);
        if (forget) {
            record.ForgetLists();
        } else {
            record.ReleaseLists();
        }
        EXPECT_EQ(Print(record), "type=0 pkg=6 name=K.SP1 extras={} prereqs={} ifreqs={} size=1 "
                                 "ts=20120101120000 os=OSA ga=GA1 spk=1 hfx=0 label=null slots={}");
    }
}

TEST(UnitTocRecord, CopiesOwnTheirLists) {
    ZELINSUnitToc original;
    std::string message;
    ASSERT_EQ(Parse("code:PRD:P:E1 :P0 :A/B :1:::::Label:7 :", original, message), 1);
    const std::string printed = Print(original);
    {
        // Releasing the copy must leave the original's lists alone. That is seen further down,
        // where the original is assigned afterwards and must still give the first text.
        ZELINSUnitToc copy(original);
        EXPECT_EQ(Print(copy), printed);
        copy.ReleaseLists();
    }
    ZELINSUnitToc assigned;
    // Assignment is a separate path from copy construction. The source is released before
    // printing, so lists shared between the two would show up as lost.
    assigned = original;
    original.ReleaseLists();
    EXPECT_EQ(Print(assigned), printed);
}

TEST(UnitTocRecord, StampWritesTheLocalTime) {
    auto now = [] {
        const std::time_t t = std::time(nullptr);
        std::tm local{};
        localtime_r(&t, &local);
        char text[15] = {};
        std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &local);
        return std::string(text);
    };
    ZELINSUnitToc record;
    // The clock may move on during the call, so the stamp is held between two readings and not
    // compared with one. All three are equal when they fall in the same second.
    const std::string before = now();
    record.Stamp();
    const std::string after = now();
    const std::string stamp = record.GetTimestamp();
    ASSERT_EQ(stamp.size(), 14u);
    EXPECT_EQ(stamp.find_first_not_of("0123456789"), std::string::npos);
    // Same-format stamps order as text.
    EXPECT_LE(before, stamp);
    EXPECT_LE(stamp, after);
}

using Name = char[zel::kNameField];

std::vector<std::string> Sorted(std::vector<std::string> names,
                                int (*compare)(const void*, const void*)) {
    // qsort needs the names side by side at a fixed stride, hence arrays of kNameField bytes. They
    // start as zeros and strncpy writes at most kNameField - 1 bytes, so the last byte stays NUL
    // even when a name is cut.
    std::vector<std::array<char, zel::kNameField>> fields(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::strncpy(fields[i].data(), names[i].c_str(), zel::kNameField - 1);
    }
    std::qsort(fields.data(), fields.size(), zel::kNameField, compare);
    std::vector<std::string> out;
    for (const auto& field : fields) {
        out.emplace_back(field.data());
    }
    return out;
}

TEST(UnitTocCompare, NameOrders) {
    using V = std::vector<std::string>;
    // Length decides first, and names of equal length fall back to ascending order: AB, BB, then
    // A. The descending order goes by text alone, so B precedes AB.
    EXPECT_EQ(Sorted({"A", "BB", "AB"}, ZELINSUnitToc::CompareNamesLongestFirst),
              (V{"AB", "BB", "A"}));
    EXPECT_EQ(Sorted({"A", "B", "AB"}, ZELINSUnitToc::CompareNamesDescending), (V{"B", "AB", "A"}));
    // Bytes compare as unsigned: \xe9 is 233 and sorts after b, where a signed char would be
    // negative and come first.
    EXPECT_EQ(Sorted({"b", "\xe9", "B", "a"}, ZELINSUnitToc::CompareNames),
              (V{"B", "a", "b", "\xe9"}));
}

TEST(UnitTocCompare, ResultsAndSigns) {
    const Name a = "A", b = "B", ab = "AB", e = "\xe9";
    EXPECT_EQ(ZELINSUnitToc::CompareNames(a, b), -1);
    EXPECT_EQ(ZELINSUnitToc::CompareNames(b, a), 1);
    EXPECT_EQ(ZELINSUnitToc::CompareNames(a, a), 0);
    EXPECT_EQ(ZELINSUnitToc::CompareNames(e, b), 1);
    EXPECT_EQ(ZELINSUnitToc::CompareNamesDescending(a, b), 1);
    EXPECT_EQ(ZELINSUnitToc::CompareNamesLongestFirst(a, ab), 1);
    EXPECT_EQ(ZELINSUnitToc::CompareNamesLongestFirst(ab, a), -1);
    EXPECT_EQ(ZELINSUnitToc::CompareNamesLongestFirst(a, b), -1);

    // Small indexes give their plain difference, 3 - 5 = -2. From INT_MIN to 1 the difference does
    // not fit in 32 bits, and a wrapped one would have the wrong sign, so only the sign is checked
    // there.
    const int32_t three = 3, five = 5, low = INT_MIN, one = 1;
    EXPECT_EQ(ZELINSUnitToc::CompareIndexes(&three, &five), -2);
    EXPECT_EQ(ZELINSUnitToc::CompareIndexes(&five, &three), 2);
    EXPECT_EQ(ZELINSUnitToc::CompareIndexes(&five, &five), 0);
    EXPECT_LT(ZELINSUnitToc::CompareIndexes(&low, &one), 0);
    EXPECT_GT(ZELINSUnitToc::CompareIndexes(&one, &low), 0);

    // Conditions are compared first and requirements only between equal conditions: A/B precedes
    // A/C, while B with an empty requirement follows A/C.
    const ZELINSIfreq ab1{"A", "B"}, ac{"A", "C"}, b0{"B", ""};
    EXPECT_EQ(ZELINSUnitToc::CompareIfreqs(&ab1, &ac), -1);
    EXPECT_EQ(ZELINSUnitToc::CompareIfreqs(&ac, &ab1), 1);
    EXPECT_EQ(ZELINSUnitToc::CompareIfreqs(&ab1, &ab1), 0);
    EXPECT_EQ(ZELINSUnitToc::CompareIfreqs(&b0, &ac), 1);
    EXPECT_EQ(ZELINSUnitToc::CompareIfreqs(nullptr, &ac), -1);
    EXPECT_EQ(ZELINSUnitToc::CompareIfreqs(&ac, nullptr), -1);
}

// Records hold positions in these tables, so inserting or moving a text would change what a stored
// number means. unknownM, unknownQ and FIX keep their places here although the parser refuses them
// as input.
TEST(UnitTocTables, TextsByValue) {
    const std::vector<std::string> types(ZELINSTypeName, ZELINSTypeName + 6);
    const std::vector<std::string> pkgs(ZELINSPkgName, ZELINSPkgName + 10);
    EXPECT_EQ(types, (std::vector<std::string>{"code", "kex2", "documentation", "unknownM",
                                               "unknownQ", "samples"}));
    EXPECT_EQ(pkgs, (std::vector<std::string>{"FWK", "GRP", "PRD", "PDO", "SLT", "FIX", "FSP",
                                              "SPK", "HFX", "SMP"}));
}

} // namespace

TEST(NameField, CopiesCutToTheFieldAndEndedByNul) {
    const std::string longest(zel::kNameMax, 'n');
    const struct {
        std::string name;
        std::string copied;
    } cases[] = {{"", ""}, {"CAA", "CAA"}, {longest, longest}, {longest + "XY", longest}};
    for (const auto& c : cases) {
        // The buffer is one byte longer than the field and filled with #, so a write past the
        // field shows in its last byte. The fourth case is two characters too long and must lose
        // them, with its NUL still inside the field.
        char field[zel::kNameField + 1];
        std::memset(field, '#', sizeof field);
        zel::CopyName(field, std::string_view(c.name));
        EXPECT_EQ(std::string(field), c.copied);
        // What follows the NUL is the caller's.
        EXPECT_EQ(field[zel::kNameField], '#');

        std::memset(field, '#', sizeof field);
        zel::CopyName(field, c.name.c_str());
        EXPECT_EQ(std::string(field), c.copied);

        std::memset(field, '#', sizeof field);
        zel::CopyField(field, zel::kNameField, c.name.c_str());
        EXPECT_EQ(std::string(field), c.copied);
        // CopyField must also clear the rest of the field: after CAA the other kNameField - 3
        // bytes are NUL. The comparison goes by length because a C string would stop at the first
        // NUL.
        EXPECT_EQ(std::string(field + c.copied.size(), zel::kNameField - c.copied.size()),
                  std::string(zel::kNameField - c.copied.size(), '\0'));
        EXPECT_EQ(field[zel::kNameField], '#');
    }
}
