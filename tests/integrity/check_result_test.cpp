// The check's findings as values: what ZELCheckIntegrityWithFindings collects and what the
// observer is told, against the message string they come from.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "integ_support.h"
#include "zeltoc/check_result.h"

namespace {

using integtest::Installation;
using integtest::ScopedEnv;
using integtest::ScratchDir;
using integtest::StopGuard;
using integtest::Unit;

// Keeps null and the empty string apart: null becomes an empty optional, while "" becomes an
// optional that holds an empty string, so the two never compare equal.
std::optional<std::string> Text(const char* text) {
    return text ? std::optional<std::string>(text) : std::nullopt;
}

// A reported finding about a path: its one parameter and its name are the path.
ZELCheckFindingValue AboutPath(ZELCheckFindingKind kind, const std::string& key,
                               const std::string& messageKey, int type, const char* unit,
                               const std::string& path, const std::string& message) {
    ZELCheckFindingValue value;
    value.kind = kind;
    value.key = key;
    value.messageKey = messageKey;
    value.type = type;
    // The unit may be null, as for the PCFG.list finding, which belongs to no unit. secondName is
    // not set here, since a finding about a path has only one name.
    value.unit = Text(unit);
    value.name = path;
    value.path = path;
    value.params = {path};
    value.reported = true;
    value.message = message;
    return value;
}

// Every field of what the observer is told, kept as the value type holds it.
class ValueRecorder {
  public:
    ValueRecorder() {
        // The entry callback is left null, so only findings are recorded. The object's own address
        // goes along as the user pointer and comes back in OnFinding.
        const ZELCheckObserver observer{nullptr, &ValueRecorder::OnFinding, this};
        ZELCheckSetObserver(&observer);
    }
    // The registered user pointer is this object, so the observer has to go before the object
    // does. A check run later would otherwise write into a vector that no longer exists.
    ~ValueRecorder() { ZELCheckSetObserver(nullptr); }
    // A copy would have a different address from the registered one, and its destructor would
    // remove the observer while the first recorder still needs it.
    ValueRecorder(const ValueRecorder&) = delete;
    ValueRecorder& operator=(const ValueRecorder&) = delete;

    std::vector<ZELCheckFindingValue> findings;

  private:
    static void OnFinding(void* user, const ZELCheckFinding* f) {
        ZELCheckFindingValue value;
        value.kind = f->kind;
        value.key = f->key;
        // The value type holds this key as a plain string, so null is stored as "". That is what
        // lets a tolerated finding, which has no message, compare equal to a value whose
        // messageKey was never set.
        value.messageKey = f->messageKey ? f->messageKey : "";
        value.type = f->type;
        value.unit = Text(f->unit);
        value.name = Text(f->name);
        value.secondName = Text(f->secondName);
        value.path = Text(f->path);
        for (int i = 0; i < f->paramCount; ++i) {
            value.params.emplace_back(f->params[i]);
        }
        value.reported = f->reported != 0;
        value.message = f->message;
        static_cast<ValueRecorder*>(user)->findings.push_back(std::move(value));
    }
};

class CheckResult : public ::testing::Test {
  protected:
    // Both variables are unset so that the outcome does not depend on the environment the tests
    // are started from. A test that needs a skip list or a catalog sets the variable again in its
    // own scope.
    ScopedEnv noSkipList{"ZELReffilesPath", std::nullopt};
    ScopedEnv noCatalog{"ZELMsgCatalogPath", std::nullopt};
    StopGuard guard;
    Installation inst;

    // One call yields both forms of the outcome, the message string and the collected findings, so
    // a test can compare them knowing that they come from the same run.
    ZELCheckResult Run(int level, int docRecords, std::string* message = nullptr) {
        ZELUnicodeString text;
        ZELCheckResult result =
            ZELCheckIntegrityWithFindings(inst.toc(), text, inst.dir().c_str(), level, docRecords);
        if (message) {
            *message = text.str();
        }
        return result;
    }
};

TEST_F(CheckResult, EachFindingCarriesItsNamesKeysParametersAndText) {
    // F is present and meets half of P's prerequisites; GONE is not, and gives the one
    // prerequisite finding. PCFG.list is deliberately not created, and D gets no control file, so
    // each adds a finding of its own.
    inst.Present({Unit("code", "FWK", "F"), Unit("code", "PRD", "P", "F GONE"),
                  Unit("code", "PRD", "E"), Unit("documentation", "PRD", "D")});
    // The listed sum 1 does not match the content "abc" written below, which gives the mismatch at
    // level 2. The file of P has no sum and does not exist, so it is reported as missing.
    inst.Control("F", {".\\a 1"});
    inst.Control("P", {".\\gone"});
    // The control file exists but lists nothing, and the check reports that as unable to read, not
    // as missing.
    inst.Control("E", {});
    inst.File("a", "abc");
    inst.Load();
    const std::string d = inst.dir();
    const std::string pcfg = d + "/control/PCFG.list";
    const std::string fileMissing = "CheckIntegrity.FilenotFound";
    std::string message;
    // The recorder has to be installed before the run. It shows that collecting findings does not
    // take them away from an observer.
    ValueRecorder told;
    const ZELCheckResult result = Run(2, 1, &message);

    // Built by hand because AboutPath would fill in a path and a single parameter. The missing
    // unit comes first and the one that needs it second, in the names as in the parameters.
    ZELCheckFindingValue prereq;
    prereq.kind = ZELCHECK_PREREQ;
    prereq.key = "Prereq";
    prereq.messageKey = "CheckIntegrity.Prereq";
    prereq.name = "GONE";
    prereq.secondName = "P";
    prereq.params = {"GONE", "P"};
    prereq.reported = true;
    prereq.message = "GONE is a prerequisite of P, but is not installed";
    // The order is part of what is tested: PCFG.list first, then the units as listed (F, P, E, D),
    // and the prerequisite last, although P is only the second entry.
    const std::vector<ZELCheckFindingValue> expected = {
        AboutPath(ZELCHECK_PCFG_MISSING, "PcfgMissing", fileMissing, 0, nullptr, pcfg,
                  pcfg + " : file not found, possible trouble in case of removal"),
        AboutPath(ZELCHECK_CHECKSUM_MISMATCH, "CheckSumMisMatch", "CheckIntegrity.CheckSumMisMatch",
                  0, "F", d + "/a", d + "/a: CheckSum mismatch. Bad or modified file"),
        AboutPath(ZELCHECK_FILE_MISSING, "FilenotFound", fileMissing, 0, "P", d + "/gone",
                  d + "/gone: file not found, possible trouble in case of removal"),
        AboutPath(ZELCHECK_CONTROL_UNREADABLE, "readFailed", "CheckIntegrity.readFailed", 0, "E",
                  d + "/control/E", d + "/control/E: unable to read this file"),
        // Records mode: the raw record is the text, line feed included.
        AboutPath(ZELCHECK_CONTROL_MISSING, "FilenotFound", fileMissing, ZELINS_documentation, "D",
                  d + "/control/D", "FilenotFound|" + d + "/control/D\n"),
        // About units: no path, two names.
        prereq,
    };
    EXPECT_EQ(result.findings, expected);
    EXPECT_EQ(told.findings, expected);
    EXPECT_EQ(result.status, 0);
    // Entries are units: four are present and four are reached, even though there are six
    // findings.
    EXPECT_EQ(result.entriesReached, 4);
    EXPECT_EQ(result.entriesTotal, 4);
    EXPECT_FALSE(result.interrupted);
    // The texts, in order, are the message string.
    std::string joined;
    // Nothing is put between the texts. Only the raw record brings a line feed of its own.
    for (const ZELCheckFindingValue& finding : result.findings) {
        joined += finding.message;
    }
    EXPECT_EQ(joined, message);
}

// A catalog may give a message an empty text: that finding's text is empty, the others
// keep theirs.
TEST_F(CheckResult, AnEmptyCatalogTextFallsBackToTheDefault) {
    ScratchDir catalog;
    // The empty text for readFailed gives way to the built-in sentence, while /p1 in the other is
    // replaced by the first parameter, so the missing file reads as its path followed by "
    // manque".
    catalog.Write("ZELWFToc.msg", "CheckIntegrity.readFailed = \"\"\n"
                                  "CheckIntegrity.FilenotFound = \"/p1 manque\"\n");
    const ScopedEnv env("ZELMsgCatalogPath", catalog.path());
    inst.Pcfg();
    inst.Present({Unit("code", "PRD", "E"), Unit("code", "PRD", "P")});
    inst.Control("E", {});
    inst.Control("P", {".\\gone"});
    inst.Load();
    std::string message;
    const ZELCheckResult result = Run(1, 0, &message);
    ASSERT_EQ(result.findings.size(), 2u);
    EXPECT_EQ(result.findings[0].key, "readFailed");
    EXPECT_EQ(result.findings[0].message, inst.Path("control/E") + ": unable to read this file");
    EXPECT_TRUE(result.findings[0].reported);
    EXPECT_EQ(result.findings[1].message, inst.Path("gone") + " manque");
    EXPECT_EQ(message, inst.Path("control/E") + ": unable to read this file" + inst.Path("gone") +
                           " manque");
}

TEST_F(CheckResult, ToleratedFindingsHaveNoMessage) {
    inst.Pcfg();
    inst.File("NLS.txt", "");
    inst.Present({Unit("code", "PRD", "P")});
    // The backslashes of the control line become slashes below the installation directory. The
    // file does not exist, yet it comes out as an allowed language and not as a missing file.
    inst.Control("P", {".\\msgcatalog\\German\\a"});
    inst.Load();
    const ZELCheckResult result = Run(1, 0);
    const std::string path = inst.Path("msgcatalog/German/a");
    // No message, so no key, parameter or text.
    ZELCheckFindingValue allowed;
    allowed.kind = ZELCHECK_ALLOWED_LANGUAGE;
    allowed.key = "AllowedLanguage";
    allowed.unit = "P";
    allowed.name = path;
    allowed.path = path;
    const std::vector<ZELCheckFindingValue> expected = {allowed};
    EXPECT_EQ(result.findings, expected);
    // The finding is collected but not reported, so the status stays 1, whereas reported findings
    // bring it to 0 in the first test.
    EXPECT_EQ(result.status, 1);
}

TEST_F(CheckResult, AnInterruptionNamesItsSignal) {
    inst.Pcfg();
    inst.Present({Unit("code", "PRD", "A"), Unit("code", "PRD", "B")});
    inst.Control("A", {});
    inst.Control("B", {});
    inst.Load();
    // The stop is asked for before the check begins, so the walk ends ahead of the first unit: 0
    // of 2 entries reached, and nothing is said about the control files of A and B.
    ZELCheckRequestStop(15);
    const ZELCheckResult result = Run(0, 0);
    ZELCheckFindingValue interrupted;
    interrupted.kind = ZELCHECK_INTERRUPTED;
    interrupted.key = "Interrupted";
    interrupted.messageKey = "CheckIntegrity.Interrupted";
    // The signal appears twice: as decimal text in the only parameter, and as a number in the
    // result.
    interrupted.params = {"15"};
    interrupted.reported = true;
    interrupted.message = "CheckIntegrity has been interrupted (signal 15)";
    const std::vector<ZELCheckFindingValue> expected = {interrupted};
    EXPECT_EQ(result.findings, expected);
    EXPECT_TRUE(result.interrupted);
    EXPECT_EQ(result.signal, 15);
    EXPECT_EQ(result.entriesReached, 0);
    EXPECT_EQ(result.entriesTotal, 2);
}

// The check goes on as if the list were empty whenever it cannot be used; the caller
// learns why from the result, and the message string and status stay as they are.
TEST_F(CheckResult, TheSkipListsStateIsTold) {
    inst.Pcfg();
    inst.Present({Unit("code", "PRD", "P")});
    // The sum is wrong on purpose. Every case yields exactly this mismatch unless a skip list
    // naming a.dll is in use, so the message shows whether the list took effect.
    inst.Control("P", {".\\a.dll 1"});
    inst.File("a.dll", "abc");
    inst.Load();
    const std::string mismatch = inst.Path("a.dll") + ": CheckSum mismatch. Bad or modified file";
    ScratchDir refs;
    // The line ends in CR LF, and the name must still match a.dll.
    refs.Write("loaded/CI3SkippedFiles", "a.dll\r\n");
    refs.Write("empty/CI3SkippedFiles", "");
    // Writing a file below it makes CI3SkippedFiles itself a directory. In the next line x serves
    // only to create the directory that the FIFO goes into.
    refs.Write("directory/CI3SkippedFiles/x", "");
    refs.Write("fifo/x", "");
    const std::string fifo = refs.File("fifo/CI3SkippedFiles");
    // A plain open of a FIFO for reading blocks until a writer comes, so a check that did this
    // before looking at the file type would hang here.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The content would suppress the mismatch if it were read, so the expected mismatch proves
    // that the list was not applied.
    const std::string unreadable = refs.Write("unreadable/CI3SkippedFiles", "a.dll\n");
    ASSERT_EQ(::chmod(unreadable.c_str(), 0), 0);
    struct Case {
        std::optional<std::string> value;
        ZELCheckSkipList skipList;
        std::string message;
    };
    // Each skip list made by a call: g++ 12 at -O2 and above reports the path of a braced
    // ZELCheckSkipList inside a braced list of cases as maybe uninitialized.
    const auto list = [](ZELCheckSkipListState state, const std::string& path) {
        ZELCheckSkipList skipList;
        skipList.state = state;
        skipList.path = path;
        return skipList;
    };
    // A value made only of separators counts as unset and has no path. Where a directory is given,
    // the path tried is told even if no list is there.
    std::vector<Case> cases = {
        {std::nullopt, list(ZELCHECK_SKIPLIST_UNSET, ""), mismatch},
        {";;", list(ZELCHECK_SKIPLIST_UNSET, ""), mismatch},
        {refs.File("loaded"), list(ZELCHECK_SKIPLIST_LOADED, refs.File("loaded/CI3SkippedFiles")),
         ""},
        {refs.File("empty"), list(ZELCHECK_SKIPLIST_EMPTY, refs.File("empty/CI3SkippedFiles")),
         mismatch},
        {refs.File("nowhere"),
         list(ZELCHECK_SKIPLIST_MISSING, refs.File("nowhere/CI3SkippedFiles")), mismatch},
        {refs.File("directory"),
         list(ZELCHECK_SKIPLIST_NOT_REGULAR, refs.File("directory/CI3SkippedFiles")), mismatch},
        {refs.File("fifo"), list(ZELCHECK_SKIPLIST_NOT_REGULAR, fifo), mismatch},
    };
    // Permissions do not hold for the super-user.
    if (::geteuid() != 0) {
        cases.push_back(
            {refs.File("unreadable"), list(ZELCHECK_SKIPLIST_UNREADABLE, unreadable), mismatch});
    }
    for (const Case& c : cases) {
        // The variable changes between runs in one process, so the check has to look it up on each
        // run and not keep an earlier list.
        const ScopedEnv env("ZELReffilesPath", c.value);
        std::string message;
        const ZELCheckResult result = Run(2, 0, &message);
        EXPECT_EQ(result.skipList, c.skipList) << c.value.value_or("unset");
        EXPECT_EQ(message, c.message) << c.value.value_or("unset");
        EXPECT_EQ(result.status, c.message.empty() ? 1 : 0) << c.value.value_or("unset");
    }
}

} // namespace
