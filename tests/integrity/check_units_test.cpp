// The check of some units (ZELCheckUnitsWithFindings) against the whole check filtered to
// them, and the predicate that says which findings concern which units.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "integ_support.h"
#include "zeltoc/check_units.h"

namespace {

using integtest::Installation;
using integtest::LoadPresent;
using integtest::StopGuard;
using integtest::Unit;

// ZEL_FIXTURES_DIR has to expand to a string literal, because it is joined to the next literal at
// compile time. Both directories must hold control/PRESENT, which the tests load from them.
const std::string kExample = ZEL_FIXTURES_DIR "/../../examples/install/linux64";
const std::string kDamaged = ZEL_FIXTURES_DIR "/../cli/fixtures/damaged/linux64";

// The findings of the whole check that belong to the units, written out apart from the
// library's own rule: those of the entries the walk examined, those naming a unit among
// the dependency findings, and the rest, which are about the whole installation.
std::vector<ZELCheckFindingValue> Filtered(const std::vector<ZELCheckFindingValue>& findings,
                                           const std::vector<std::string>& units) {
    // An absent name never matches. Present names are compared whole and with case, so X does not
    // match X.1.
    const auto named = [&units](const std::optional<std::string>& name) {
        return name && std::find(units.begin(), units.end(), *name) != units.end();
    };
    std::vector<ZELCheckFindingValue> kept;
    for (const ZELCheckFindingValue& finding : findings) {
        // These four kinds carry no unit but still name units in name or secondName, so they need
        // a test of their own. Other findings without a unit are kept whatever units were asked
        // for.
        const bool aboutUnits = finding.kind == ZELCHECK_ALONE_FWK ||
                                finding.kind == ZELCHECK_ALONE_FSP ||
                                finding.kind == ZELCHECK_PREREQ || finding.kind == ZELCHECK_COREQ;
        // A finding's unit decides alone when it is set, even if name or secondName would match.
        // For units {X}, a prerequisite finding with name P.prd and secondName X is kept through
        // its second name, while a file finding whose unit is P.prd is dropped.
        if (finding.unit ? named(finding.unit)
                         : !aboutUnits || named(finding.name) || named(finding.secondName)) {
            kept.push_back(finding);
        }
    }
    return kept;
}

// The status that findings give: 2 with a co-requisite problem, 0 with another problem.
int StatusOf(const std::vector<ZELCheckFindingValue>& findings) {
    // 1 stands while nothing is reported. A co-requisite finding sets 2 whether or not it is
    // reported, and the test for 1 below keeps later findings from lowering it: reported,
    // co-requisite, reported gives 0, then 2, then still 2.
    int status = 1;
    for (const ZELCheckFindingValue& finding : findings) {
        if (finding.kind == ZELCHECK_COREQ) {
            status = 2;
        } else if (finding.reported && status == 1) {
            status = 0;
        }
    }
    return status;
}

std::vector<std::string> Names(const ZELINSInstToc& toc) {
    std::vector<std::string> names;
    // Entries are numbered from 0 and the names keep the order of the table, duplicates included.
    for (int i = 0; i < toc.GetNbToc(); ++i) {
        names.emplace_back(toc.GetEntry(i)->GetName());
    }
    return names;
}

// Checks units and compares with the whole check filtered to them: findings, message
// string, status and the entries counted.
void ExpectSubsetOfWhole(ZELINSInstToc& toc, const std::string& dir, int level, int docRecords,
                         const std::vector<std::string>& units) {
    ZELUnicodeString wholeMessage;
    // Both checks get the same table, directory, level and docRecords, so the list of units is the
    // only difference between them. The whole check runs first and its findings are the source of
    // everything expected below.
    const ZELCheckResult whole =
        ZELCheckIntegrityWithFindings(toc, wholeMessage, dir.c_str(), level, docRecords);
    ZELUnicodeString message;
    const ZELCheckResult subset =
        ZELCheckUnitsWithFindings(toc, message, dir.c_str(), level, docRecords, units);
    // The comparison is of whole vectors, so the order of the findings has to match as well as
    // their contents.
    const std::vector<ZELCheckFindingValue> expected = Filtered(whole.findings, units);
    EXPECT_EQ(subset.findings, expected);
    EXPECT_EQ(subset.status, StatusOf(expected));
    std::string text;
    // The message string is the findings' messages in order with nothing between them, and the
    // loop takes each expected finding whether reported or not.
    for (const ZELCheckFindingValue& finding : expected) {
        text += finding.message;
    }
    EXPECT_EQ(message.str(), text);
    int entries = 0;
    for (const std::string& name : Names(toc)) {
        // Each entry of the table counts at most once, however often units repeats its name, and a
        // name the table does not hold adds nothing.
        entries += std::count(units.begin(), units.end(), name) != 0 ? 1 : 0;
    }
    EXPECT_EQ(subset.entriesTotal, entries);
    // Reached equals total because these checks are expected to run to their end.
    EXPECT_EQ(subset.entriesReached, entries);
}

TEST(CheckUnits, EachUnitGivesWhatTheWholeCheckGivesForIt) {
    const StopGuard guard;
    struct Case {
        std::string dir;
        int level;
        int docRecords;
    };
    // The cases vary level and docRecords because the filtered result has to agree with the whole
    // check under each setting, not just at level 2.
    const Case cases[] = {
        {kExample, 2, 0}, {kExample, 0, 1}, {kDamaged, 2, 0}, {kDamaged, 2, 1}, {kDamaged, 1, 0},
    };
    for (const Case& c : cases) {
        integtest::Loaded loaded = LoadPresent(c.dir + "/control/PRESENT");
        // The assertion must come before the table is dereferenced, and it ends the test rather
        // than going on to the next case.
        ASSERT_EQ(loaded.result, 1) << loaded.message;
        const std::vector<std::string> names = Names(*loaded.toc);
        for (const std::string& name : names) {
            SCOPED_TRACE(c.dir + " level " + std::to_string(c.level) + " " + name);
            ExpectSubsetOfWhole(*loaded.toc, c.dir, c.level, c.docRecords, {name});
        }
        SCOPED_TRACE(c.dir + " every unit");
        // With all names listed, the dependency findings between two units and the entry counts
        // are compared for the complete set, which the single-unit calls above cannot show.
        ExpectSubsetOfWhole(*loaded.toc, c.dir, c.level, c.docRecords, names);
        // The same pair is used for both directories. Where a table lacks one of the names, the
        // expected entry count simply leaves it out.
        ExpectSubsetOfWhole(*loaded.toc, c.dir, c.level, c.docRecords, {"GEOM", "Tool.prd"});
    }
}

// A service pack listed before its base: the whole check examines the family from the
// service pack's entry, so the base named alone gets none of the family's files.
TEST(CheckUnits, AServicePackFamilyIsExaminedFromItsFirstEntry) {
    const StopGuard guard;
    Installation inst;
    // The order of this list is the point of the test: X.1 stands before its base X, so the walk
    // meets the family at X.1 first.
    inst.Present({Unit("code", "SPK", "S.1", "", "X/X.1", 1),
                  Unit("code", "FSP", "X.1", "X", "", 1), Unit("code", "FWK", "X"),
                  Unit("code", "PRD", "P.prd", "X")});
    inst.Pcfg();
    // The first line has one directory between the dot and control, which places the root one
    // level above the installation, so the second line means bin/gone.so inside it. Neither
    // gone.so nor base.so is created, and each therefore gives a missing-file finding.
    inst.Control("X.1", {".\\inst\\control\\X.1", ".\\inst\\bin\\gone.so 12"});
    inst.Control("X", {".\\inst\\control\\X", ".\\inst\\bin\\base.so"});
    inst.Control("P.prd", {".\\inst\\control\\P.prd"});
    inst.Control("S.1", {".\\inst\\control\\S.1"});
    ZELINSInstToc& toc = inst.Load();
    // Each unit is first compared with the filtered whole check. The explicit expectations further
    // down then pin the result for X and X.1, so an error shared by both checks would still show.
    for (const std::vector<std::string>& units :
         std::vector<std::vector<std::string>>{{"X"}, {"X.1"}, {"P.prd"}, {"S.1"}}) {
        SCOPED_TRACE(units.front());
        ExpectSubsetOfWhole(toc, inst.dir(), 2, 0, units);
    }
    ZELUnicodeString message;
    // base.so is listed in X's own control file, yet asking for X alone finds nothing and gives
    // status 1, since that file is examined under X.1.
    const ZELCheckResult x =
        ZELCheckUnitsWithFindings(toc, message, inst.dir().c_str(), 2, 0, {"X"});
    EXPECT_EQ(x.status, 1);
    EXPECT_TRUE(x.findings.empty());
    const ZELCheckResult sp =
        ZELCheckUnitsWithFindings(toc, message, inst.dir().c_str(), 2, 0, {"X.1"});
    // The family's files, from the service pack's control file and its base's.
    std::vector<std::string> messages;
    for (const ZELCheckFindingValue& finding : sp.findings) {
        messages.push_back(finding.message);
        // The finding for base.so carries X.1 too, although the line comes from X's control file:
        // the unit is the entry being examined, not the file that lists the path.
        EXPECT_EQ(finding.unit, "X.1");
    }
    const std::string notFound = ": file not found, possible trouble in case of removal";
    // The order is fixed: the service pack's own files come before those of its base.
    EXPECT_EQ(messages, (std::vector<std::string>{inst.Path("bin/gone.so") + notFound,
                                                  inst.Path("bin/base.so") + notFound}));
}

TEST(CheckUnits, TheObserverHearsOfTheNamedEntriesOnly) {
    const StopGuard guard;
    integtest::Loaded loaded = LoadPresent(kDamaged + "/control/PRESENT");
    ASSERT_EQ(loaded.result, 1);
    // The recorder is not handed to the check, so it has to exist before the call for its lists to
    // be filled.
    integtest::Recorder recorder;
    ZELUnicodeString message;
    const ZELCheckResult result = ZELCheckUnitsWithFindings(*loaded.toc, message, kDamaged.c_str(),
                                                            2, 0, {"Viewer.prd", "NoCtl.prd"});
    // Position and total count the named entries, not those of the table, hence 1/2 and 2/2.
    EXPECT_EQ(recorder.entries, (std::vector<std::string>{"1/2 Viewer.prd", "2/2 NoCtl.prd"}));
    // The missing PCFG.list belongs to no unit, shown by the dash, and is still told when only
    // some units are checked. Viewer.prd is visited but adds no finding.
    EXPECT_EQ(recorder.findings,
              (std::vector<std::string>{"PcfgMissing 0 - " + kDamaged + "/control/PCFG.list R",
                                        "FilenotFound 0 NoCtl.prd " + kDamaged +
                                            "/control/NoCtl.prd R"}));
    // Findings are reported but none is a co-requisite problem, so the status is 0 and not 2.
    EXPECT_EQ(result.status, 0);
}

TEST(CheckUnits, WhichFindingsConcernWhichUnits) {
    // The second name defaults to absent, as most kinds name one thing at most.
    const auto finding = [](ZELCheckFindingKind kind, std::optional<std::string> unit,
                            std::optional<std::string> name,
                            std::optional<std::string> second = std::nullopt) {
        ZELCheckFindingValue value;
        value.kind = kind;
        value.unit = std::move(unit);
        value.name = std::move(name);
        value.secondName = std::move(second);
        return value;
    };
    struct Case {
        ZELCheckFindingValue finding;
        bool concernsA;
    };
    // The false cases guard against loose matching: a path ending in A under unit B, the
    // lower-case a, and A.1, which merely starts with A. The last four have no unit and concern
    // the whole installation, so they are true for whatever units are asked, even when name holds
    // a path or nothing.
    const Case cases[] = {
        {finding(ZELCHECK_FILE_MISSING, "A", "/i/a.so"), true},
        {finding(ZELCHECK_FILE_MISSING, "B", "/i/A"), false},
        {finding(ZELCHECK_CONTROL_MISSING, "a", "/i/control/a"), false},
        {finding(ZELCHECK_PREREQ, std::nullopt, "A", "B"), true},
        {finding(ZELCHECK_PREREQ, std::nullopt, "B", "A"), true},
        {finding(ZELCHECK_COREQ, std::nullopt, "B", "C"), false},
        {finding(ZELCHECK_ALONE_FWK, std::nullopt, "A"), true},
        {finding(ZELCHECK_ALONE_FSP, std::nullopt, "A.1"), false},
        {finding(ZELCHECK_PCFG_MISSING, std::nullopt, "/i/control/PCFG.list"), true},
        {finding(ZELCHECK_NOT_REGULAR, std::nullopt, "/i/NLS.txt"), true},
        {finding(ZELCHECK_INTERRUPTED, std::nullopt, std::nullopt), true},
        {finding(ZELCHECK_CHECK_FAILED, std::nullopt, "CheckPrereqIfreq"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.finding.kind);
        EXPECT_EQ(ZELCheckFindingConcerns(c.finding, {"A", "X"}), c.concernsA);
    }
}

} // namespace
