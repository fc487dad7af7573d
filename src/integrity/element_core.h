// The work on one installed unit: its control text, its listed files, and the lists the walk
// keeps (seen units, skipped files, languages). The public operations of ZELINSInstToc and
// the walk share these; the walk holds its lists indexed, so that it costs no square.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "integrity/findings.h"
#include "integrity/owning_directory.h"
#include "platform/beneath.h"
#include "platform/held_directories.h"
#include "zeltoc/inst_toc.h"
#include "zeltoc/platform/unicode_string.h"
#include "zeltoc/seal.h"

namespace zel::integrity {

// The skip list: ":" then each entry followed by ":". Holds(e) tells whether ":" e ":"
// occurs in the text, answered from an index of the entries.
class SkipList {
  public:
    SkipList() : SkipList(std::string(":")) {}
    explicit SkipList(std::string text);
    bool Holds(std::string_view entry) const;
    const std::string& text() const { return text_; }

  private:
    std::string text_;
    std::unordered_set<std::string> entries_;
};

// The flags of "NLS.txt", in its order: French, German, Italian, Russian, Japanese,
// Simplified Chinese, Korean, language-indexed fonts. A set flag: the installation has it.
// The lines of "NLS.txt" the check knows: seven languages whose catalogs may be missing when
// the language is not installed, then the language-indexed fonts. LanguageFlags follows
// this order.
inline constexpr std::array<std::string_view, 8> kLanguageNames = {
    "French",   "German",
    "Italian",  "Russian",
    "Japanese", "Simplified_Chinese",
    "Korean",   "Language-indexed fonts"};
inline constexpr std::size_t kFontsFlag = 7;

struct LanguageFlags {
    std::array<int, kLanguageNames.size()> present{1, 1, 1, 1, 1, 1, 1, 1};
};

// The base names of the service-pack units already examined.
class SeenNames {
  public:
    virtual ~SeenNames() = default;
    // False when name was already there; otherwise adds it and answers true.
    virtual bool Add(const std::string& name) = 0;
};

// The seen list as the public operation gets it: ":"-delimited text.
class SeenText : public SeenNames {
  public:
    explicit SeenText(ZELUnicodeString& text) : text_(text) {}
    bool Add(const std::string& name) override;

  private:
    ZELUnicodeString& text_;
};

// The walk's seen list, held as a set.
class SeenIndex : public SeenNames {
  public:
    bool Add(const std::string& name) override;

  private:
    std::unordered_set<std::string> names_;
};

// The installation directory as the check takes it: blanks gone from both ends, each run of
// separators made one (a leading pair, a network path, stays a pair), no trailing
// separator, and the native separator throughout.
std::string CleanInstallDir(std::string_view dir);

// The name less a final point and number: the text from the last point on goes when a
// decimal digit follows that point.
std::string SpkBaseName(std::string_view name);

// The service-pack maximum of a base name: GetMaxSPKLevel when it is installed for the type,
// else how many of base.1, base.2, ... are installed in a row.
int SpkMaximum(const ZELINSInstToc& toc, const std::string& base, ZELINSType type);

// Whether the control file of the entry name is there beneath the control directory. False
// after the finding that tells why not: a name that names no control file, a file that is
// missing, or one that leads out of the directory; with required false, only the last is
// told (a documentation product needs no control file).
bool ControlFilePresent(Reporter& report, const OwningDirectory& controlDir,
                        const std::string& name, ZELINSType type, bool required = true);

// Reads one control file whole, its lines too long left out and told. False after a reported
// problem.
bool ReadControlText(Reporter& report, const OwnedFile& file, ZELINSType type, std::string& text);

// The service-pack control file (primary) merged with the base one (secondary): every line of
// the base file whose path the primary does not list, in any letter case or with either
// separator, is added. False after a reported problem.
bool MergeControlTexts(const ZELINSInstToc& toc, Reporter& report, const OwnedFile& primary,
                       const char* baseName, const OwnedFile& secondary, ZELINSType type,
                       std::string& result);

// The control text of a unit. False when it is passed over: seen already, or a problem was
// reported. name is the entry's name, a file of controlDir.
bool ObtainControlText(const ZELINSInstToc& toc, Reporter& report, int spkLevelInst, int spkMax,
                       SeenNames& seen, const char* baseName, ZELINSType type,
                       const OwningDirectory& controlDir, const std::string& name,
                       std::string& text);

// Whether the checksum of a listed file is verified: Skipped when the skip list spares it.
enum class Verification { None, Skipped, Wanted };
Verification VerificationOf(bool hasCheckSum, std::string_view checkSumText, int checkLevel,
                            bool skipListLoaded, std::string_view filePath,
                            const SkipList& skipList);

// The base directory of a unit, placed on the installation directory as the file system
// resolves it, and named in the form the caller gave the installation directory.
class UnitBase {
  public:
    UnitBase(std::string resolved, std::vector<std::string> climbed, std::string given,
             std::string textual);
    // The listed path (after its leading ".", native separators) as findings name it.
    std::string Shown(std::string_view listed) const;
    // The same, absolute and through resolved directories.
    std::string Resolved(std::string_view listed) const;
    const zel::Beneath& beneath() const { return beneath_; }

  private:
    zel::Beneath beneath_;
    // The components the climb left, from the top.
    std::vector<std::string> climbed_;
    std::string given_;
    // The caller's directory less its last components, when that names the same directory;
    // else empty, and the listed paths are named from the caller's directory itself.
    std::string textual_;
};

// The installation directory of a check, as given (cleaned) and resolved.
class InstallRoot {
  public:
    explicit InstallRoot(std::string given);
    // The base directory depth levels above; null when the climb would leave no component
    // of the resolved directory.
    const UnitBase* Place(int depth);

  private:
    std::string given_;
    std::vector<std::string> components_;
    std::unordered_map<int, std::unique_ptr<UnitBase>> bases_;
};

class SealPass;

// What every listed file of a walk is checked with.
struct ListedChecks {
    const LanguageFlags& flags;
    const SkipList& skipList;
    bool skipListLoaded;
    int checkLevel;
    // The seal the files are verified against in the same pass; none: no seal.
    SealPass* seal = nullptr;
};

// What examining one path found for a seal: its entry, or the finding that tells why it has
// none.
struct PathSeal {
    std::optional<ZELSealEntry> entry;
    std::optional<ZELSealFinding> finding;
};

// What examining one listed line found, kept until it is told: examining touches the file
// system only, so that it may run on any thread; telling makes the findings.
struct LineOutcome {
    // Unreadable: the system refused the lookup, so whether the file is there is unknown.
    enum class Found { Missing, Outside, NotRegular, Unreadable, Present };
    Found found = Found::Missing;
    // The system's error of a lookup refused, or of a file there that could not be opened.
    int error = 0;
    // The line examined, a view into the control text, which outlives the outcome.
    std::string_view line;
    // The path as findings name it, when examining needed it already (for the skip list);
    // otherwise it is built only for a finding that names it.
    std::optional<std::string> shown;
    Verification verification = Verification::None;
    std::string_view checkSumText;
    // The checksum of a file whose verification is wanted; none when it could not be read.
    std::optional<std::uint32_t> sum;
    // What the seal sees there, when the walk verifies one.
    std::optional<PathSeal> seal;
};

struct ListedLine;

// Examines one non-empty line of a control text against the unit's base directory; parsed
// receives the line's parts. held: the base's directories held open, through which a file
// whose presence is all that counts is looked up.
LineOutcome ExamineLine(const UnitBase& base, std::string_view line, const ListedChecks& checks,
                        ListedLine& parsed, const zel::HeldDirectories* held = nullptr);
// Makes the findings of an outcome of a line examined against base.
void TellOutcome(Reporter& report, const UnitBase& base, const LineOutcome& outcome,
                 ZELINSType type, const ListedChecks& checks);

// The base directory that the text's own line for one of names places; null after the
// finding that controlFile's own line climbs too far.
const UnitBase* PlaceText(Reporter& report, InstallRoot& root, std::string_view text,
                          const std::vector<std::string>& names, const std::string& controlFile,
                          ZELINSType type);

// The non-empty lines of a control text, in order.
std::vector<std::string_view> ListedLines(std::string_view text);

// The listed files of a unit's control text, against the base directory its own line
// places, examined and told one after the other. controlFile names the text in a finding
// when the own line climbs too far.
void CheckUnitFiles(Reporter& report, InstallRoot& root, const std::string& text,
                    const std::vector<std::string>& ownNames, const std::string& controlFile,
                    ZELINSType type, const ListedChecks& checks);

// A listed file that exists: 1 when it was not verified, 0 when it was (match or not).
int CheckListedFile(Reporter& report, bool hasCheckSum, std::string_view checkSumText,
                    int checkLevel, bool skipListLoaded, const std::string& filePath,
                    const SkipList& skipList, ZELINSType type);

// A listed file that is missing: reported unless it may be missing.
void CheckMissingFile(Reporter& report, const std::string& filePath, const LanguageFlags& flags,
                      const SkipList& skipList, ZELINSType type);

} // namespace zel::integrity
