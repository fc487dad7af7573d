// One TOC entry (one line of a TOC file) and its one-line text form.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "zeltoc/export.h"
#include "zeltoc/limits.h"
#include "zeltoc/platform/token.h"
#include "zeltoc/platform/unicode_string.h"

// Content type of a unit; the line carries the text of ZELINSTypeName. The underlying int
// is fixed so that any value a caller passes is a valid one to test and refuse.
enum ZELINSType : int {
    ZELINS_code = 0,
    ZELINS_kex2 = 1,
    ZELINS_documentation = 2,
    ZELINS_unknownM = 3,
    ZELINS_unknownQ = 4,
    ZELINS_samples = 5
};

// Package kind of a unit; the line carries the text of ZELINSPkgName.
enum ZELINSPkg : int {
    ZELINS_FWK = 0,
    ZELINS_GRP = 1,
    ZELINS_PRD = 2,
    ZELINS_PDO = 3,
    ZELINS_SLT = 4,
    ZELINS_FIX = 5,
    ZELINS_FSP = 6,
    ZELINS_SPK = 7,
    ZELINS_HFX = 8,
    ZELINS_SMP = 9
};

extern "C" {
ZEL_EXPORT extern const char* const ZELINSTypeName[6];
ZEL_EXPORT extern const char* const ZELINSPkgName[10];
}

// If-requisite pair: when `condition` is installed, `required` must be too.
struct ZEL_EXPORT ZELINSIfreq {
    char condition[zel::kNameField];
    char required[zel::kNameField];
};

class ZEL_EXPORT ZELINSUnitToc {
  public:
    ZELINSUnitToc();
    ZELINSUnitToc(const ZELINSUnitToc&) = default;
    ZELINSUnitToc& operator=(const ZELINSUnitToc&) = default;
    ZELINSUnitToc(ZELINSUnitToc&&) noexcept = default;
    ZELINSUnitToc& operator=(ZELINSUnitToc&&) noexcept = default;
    virtual ~ZELINSUnitToc();

    // Reads a prepared line (empty fields already filled with a blank) from the
    // tokenizer. 1 when read; -1 on an error, with message replaced.
    int ParseLine(ZELToken& token, ZELUnicodeString& message);
    // Replaces out with the line, without line end. Returns 1; 0 when no line could be made
    // (no memory), out then empty.
    int FormatLine(ZELUnicodeString& out) const;
    // Sets the time stamp to the local time now.
    void Stamp();
    // Releases the lists and the label.
    void ReleaseLists();
    // Empties the lists and the label (nothing is shared, so nothing leaks).
    void ForgetLists();

    ZELINSType GetType() const { return type_; }
    ZELINSPkg GetPkg() const { return pkg_; }
    const char* GetName() const { return name_; }
    int GetNbExtra() const { return static_cast<int>(extras_.size()); }
    const char* GetExtra(int i) const { return extras_[i].data(); }
    int GetNbPrereq() const { return static_cast<int>(prereqs_.size()); }
    const char* GetPrereq(int i) const { return prereqs_[i].data(); }
    int GetNbIfreq() const { return static_cast<int>(ifreqs_.size()); }
    const ZELINSIfreq* GetIfreq(int i) const { return &ifreqs_[i]; }
    uint64_t GetSize() const { return size_; }
    int GetNbSizeSlot() const { return static_cast<int>(sizeSlots_.size()); }
    // 0 when i is outside the slots.
    uint64_t GetSizeSlot(int i) const;
    const char* GetTimestamp() const { return timestamp_; }
    const char* GetOS() const { return os_; }
    const char* GetGALevel() const { return gaLevel_; }
    int GetSPKLevel() const { return spkLevel_; }
    int GetHFXLevel() const { return hfxLevel_; }
    int GetMaxSPKLevel() const { return maxSpkLevel_; }
    // Raises maxSpkLevel to level when larger; returns the resulting value.
    int RaiseMaxSPKLevel(int level);
    // A new 48-byte block (release with delete[]): the name cut at its last '.'.
    char* GetBaseName() const;
    // The same as a string.
    std::string BaseName() const;
    // Null for a record that no line filled.
    const char* GetLabel() const { return label_.Get(); }

    static int CompareNames(const void* a, const void* b);
    static int CompareNamesDescending(const void* a, const void* b);
    static int CompareNamesLongestFirst(const void* a, const void* b);
    static int CompareIndexes(const void* a, const void* b);
    static int CompareIfreqs(const void* a, const void* b);

  private:
    using Name = std::array<char, zel::kNameField>;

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
    // The label lives on the heap and stays where it is when the record moves, so the
    // label pointers that name lists keep stay valid when Remove moves entries down.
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
        // A copy of text; null leaves no label.
        void Set(const char* text) {
            if (!text) {
                text_.reset();
                return;
            }
            const std::size_t size = std::char_traits<char>::length(text);
            std::unique_ptr<char[]> copy(new char[size + 1]);
            std::char_traits<char>::copy(copy.get(), text, size + 1);
            text_ = std::move(copy);
        }
        void Reset() { text_.reset(); }

      private:
        std::unique_ptr<char[]> text_;
    };
    Label label_;
};
