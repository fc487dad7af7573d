/// @file
/// One TOC entry (one line of a TOC file) and its one-line text form.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "zeltoc/export.h"
#include "zeltoc/limits.h"
#include "zeltoc/platform/token.h"
#include "zeltoc/platform/unicode_string.h"

/// Content type of a unit; the line carries the text of ZELINSTypeName. The underlying int
/// is fixed so that any value a caller passes is a valid one to test and refuse.
enum ZELINSType : int {
    ZELINS_code = 0,          ///< "code": programs and their resources
    ZELINS_kex2 = 1,          ///< "kex2"
    ZELINS_documentation = 2, ///< "documentation"
    ZELINS_unknownM = 3,      ///< "unknownM": printed, never accepted in a line
    ZELINS_unknownQ = 4,      ///< "unknownQ": never in a line; to GetPackage, code or kex2
    ZELINS_samples = 5        ///< "samples"
};

/// Package kind of a unit; the line carries the text of ZELINSPkgName.
enum ZELINSPkg : int {
    ZELINS_FWK = 0, ///< "FWK": a framework
    ZELINS_GRP = 1, ///< "GRP": a group
    ZELINS_PRD = 2, ///< "PRD": a product
    ZELINS_PDO = 3, ///< "PDO": a documentation product
    ZELINS_SLT = 4, ///< "SLT": a solution
    ZELINS_FIX = 5, ///< "FIX": printed, never accepted in a line; its lists sort descending
    ZELINS_FSP = 6, ///< "FSP": a framework's service pack ("FRAMEWORK.suffix", a prerequisite)
    ZELINS_SPK = 7, ///< "SPK": a service pack; sets the service-pack level
    ZELINS_HFX = 8, ///< "HFX": a hot fix; its level is the number after the name's last '.'
    ZELINS_SMP = 9  ///< "SMP": samples
};

extern "C" {
/// The text of each ZELINSType value, indexed by the value: "code" to "samples".
ZEL_EXPORT extern const char* const ZELINSTypeName[6];
/// The text of each ZELINSPkg value, indexed by the value: "FWK" to "SMP".
ZEL_EXPORT extern const char* const ZELINSPkgName[10];
}

/// If-requisite pair: when `condition` is installed, `required` must be too.
struct ZEL_EXPORT ZELINSIfreq {
    char condition[zel::kNameField]; ///< the unit whose presence calls for required
    char required[zel::kNameField];  ///< the unit that must then be installed too
};

/// What a load accepts but a reader of the file should know about.
enum ZELINSLoadWarningKind : int {
    /// A number field that holds text but does not convert ("12k", "-1" as a size, a size
    /// past 2^64 - 1): its value is read as 0.
    ZELINS_BadNumber = 0,
    /// A medium's sequence number that an earlier line already carries.
    ZELINS_DuplicateSeq = 1,
    /// The file's last line has no line feed: it is no entry (a rewrite of the file from its
    /// entries would drop it). Its line number, and its text in the warning's text.
    ZELINS_UnterminatedLine = 2
};

/// One warning of a load or of a parse, as a value (ZELINSToc::GetLoadWarning).
struct ZELINSLoadWarning {
    ZELINSLoadWarningKind kind = ZELINS_BadNumber; ///< what the warning is about
    /// The line, counted from 1 (0 when a line was parsed on its own).
    int line = 0;
    /// The field: "size", "spkLevel", "sizeSlots", "seq" or "mediaSize".
    const char* field = "";
    /// The field's text as the file holds it, control bytes escaped, cut to 80 bytes.
    std::string text;
    /// ZELINS_DuplicateSeq: the first line that carries the number.
    int firstLine = 0;
};

/// One unit: one line of a TOC file, its type, package kind, name, lists (extras,
/// prerequisites, if-requisite pairs, size slots), size, time stamp, operating system, levels
/// and label. The record owns its lists and label; copies are deep, so nothing is shared.
/// Threads: different records may be used on several threads at once, and one read on
/// several (its const operations) while no thread changes it.
class ZEL_EXPORT ZELINSUnitToc {
  public:
    /// A record that no line filled: code FWK, no name, no list, no label, every number 0.
    ZELINSUnitToc();
    /// A deep copy: lists and label included.
    ZELINSUnitToc(const ZELINSUnitToc&) = default;
    /// Replaces this record by a deep copy of the other.
    ZELINSUnitToc& operator=(const ZELINSUnitToc&) = default;
    /// Takes the other's lists; its label stays where it is on the heap.
    ZELINSUnitToc(ZELINSUnitToc&&) noexcept = default;
    /// Takes the other's lists and label.
    ZELINSUnitToc& operator=(ZELINSUnitToc&&) noexcept = default;
    virtual ~ZELINSUnitToc();

    /// Reads a prepared line (empty fields already filled with a blank) from the
    /// tokenizer. 1 when read; -1 on an error, with message replaced.
    int ParseLine(ZELToken& token, ZELUnicodeString& message);
    /// Reads a line as a TOC file holds it, without its line end (empty fields need no
    /// filling), in place. warnings, when given, receives each number field that does not
    /// convert. 1 when read; -1 on an error, with message replaced.
    int ParseLine(std::string_view line, ZELUnicodeString& message,
                  std::vector<ZELINSLoadWarning>* warnings = nullptr);
    /// Replaces out with the line, without line end. Returns 1; 0 when no line could be made
    /// (no memory), out then empty.
    int FormatLine(ZELUnicodeString& out) const;
    /// Sets the time stamp to the local time now.
    void Stamp();
    /// Releases the lists and the label.
    void ReleaseLists();
    /// Empties the lists and the label (nothing is shared, so nothing leaks).
    void ForgetLists();

    /// The content type (line field 1).
    ZELINSType GetType() const { return type_; }
    /// The package kind (line field 2).
    ZELINSPkg GetPkg() const { return pkg_; }
    /// The unit name, at most 47 characters (line field 3); "" before a parse.
    const char* GetName() const { return name_; }
    /// The number of extras: the units this one includes and supersedes (line field 4).
    int GetNbExtra() const { return static_cast<int>(extras_.size()); }
    /// Extra i; i must be in 0..GetNbExtra()-1 (not checked).
    const char* GetExtra(int i) const { return extras_[i].data(); }
    /// The number of prerequisites (line field 5).
    int GetNbPrereq() const { return static_cast<int>(prereqs_.size()); }
    /// Prerequisite i; i must be in 0..GetNbPrereq()-1 (not checked).
    const char* GetPrereq(int i) const { return prereqs_[i].data(); }
    /// The number of if-requisite pairs (line field 6).
    int GetNbIfreq() const { return static_cast<int>(ifreqs_.size()); }
    /// If-requisite pair i; i must be in 0..GetNbIfreq()-1 (not checked).
    const ZELINSIfreq* GetIfreq(int i) const { return &ifreqs_[i]; }
    /// The unit's size in bytes (line field 7).
    uint64_t GetSize() const { return size_; }
    /// The number of size slots (line field 13).
    int GetNbSizeSlot() const { return static_cast<int>(sizeSlots_.size()); }
    /// 0 when i is outside the slots.
    uint64_t GetSizeSlot(int i) const;
    /// The time stamp, 14 digits "%Y%m%d%H%M%S" (line field 8).
    const char* GetTimestamp() const { return timestamp_; }
    /// The operating system code, at most 7 characters (line field 9).
    const char* GetOS() const { return os_; }
    /// The GA level text, at most 7 characters (line field 10).
    const char* GetGALevel() const { return gaLevel_; }
    /// The service-pack level (line field 11).
    int GetSPKLevel() const { return spkLevel_; }
    /// For a hot fix, the number after the last '.' of its name; 0 otherwise.
    int GetHFXLevel() const { return hfxLevel_; }
    /// For a framework of an installed inventory, the highest service-pack level among its
    /// FSP units; 0 otherwise.
    int GetMaxSPKLevel() const { return maxSpkLevel_; }
    /// Raises maxSpkLevel to level when larger; returns the resulting value.
    int RaiseMaxSPKLevel(int level);
    /// A new 48-byte block (release with delete[]): the name cut at its last '.'.
    char* GetBaseName() const;
    /// The same as a string.
    std::string BaseName() const;
    /// Null for a record that no line filled.
    const char* GetLabel() const { return label_.Get(); }

    // Comparators for qsort and bsearch.
    /// Two 48-byte name fields, as strncmp: -1, 0 or 1.
    static int CompareNames(const void* a, const void* b);
    /// CompareNames the other way round.
    static int CompareNamesDescending(const void* a, const void* b);
    /// Longer names first; names of one length by CompareNames.
    static int CompareNamesLongestFirst(const void* a, const void* b);
    /// Two int32 positions: the sign of their difference (no overflow).
    static int CompareIndexes(const void* a, const void* b);
    /// Two ZELINSIfreq pairs, by condition, then by required; -1 when either is null.
    static int CompareIfreqs(const void* a, const void* b);

  private:
    using Name = std::array<char, zel::kNameField>;

    /// Sets the message of a parse that ran out of memory; answers -1.
    static int MemoryError(ZELUnicodeString& message);

    ZELINSType type_ = ZELINS_code;
    ZELINSPkg pkg_ = ZELINS_FWK;
    char name_[zel::kNameField] = {};
    std::vector<Name> extras_;
    std::vector<Name> prereqs_;
    std::vector<ZELINSIfreq> ifreqs_;
    std::vector<uint64_t> sizeSlots_;
    uint64_t size_ = 0;
    char timestamp_[zel::kTimestampField] = {};
    char os_[zel::kOSField] = {};
    char gaLevel_[zel::kGALevelField] = {};
    int spkLevel_ = 0;
    int maxSpkLevel_ = 0;
    int hfxLevel_ = 0;
    /// The label lives on the heap and stays where it is when the record moves, so the
    /// label pointers that name lists keep stay valid when Remove moves entries down.
    class Label {
      public:
        Label() = default;
        Label(const Label& other) { Set(other.Get()); }
        Label& operator=(const Label& other) {
            if (this != &other) {
                Set(other.Get());
            }
            return *this;
        }
        Label(Label&&) noexcept = default;
        Label& operator=(Label&&) noexcept = default;

        const char* Get() const { return text_.get(); }
        std::size_t Size() const { return text_ ? std::char_traits<char>::length(text_.get()) : 0; }
        /// A copy of text; null leaves no label.
        void Set(const char* text) {
            if (!text) {
                text_.reset();
                return;
            }
            Set(std::string_view(text));
        }
        void Set(std::string_view text) {
            std::unique_ptr<char[]> copy(new char[text.size() + 1]);
            if (!text.empty()) {
                std::char_traits<char>::copy(copy.get(), text.data(), text.size());
            }
            copy[text.size()] = '\0';
            text_ = std::move(copy);
        }
        void Reset() { text_.reset(); }

      private:
        std::unique_ptr<char[]> text_;
    };
    Label label_;
};
