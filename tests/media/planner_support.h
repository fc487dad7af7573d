// Test helpers for the planners: media and inventories written to a scratch directory and
// loaded, the caller's outputs released whatever the call did, and a call's outcome as
// one comparable value.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/scratch.h"
#include "zeltoc/inst_toc.h"
#include "zeltoc/media_toc.h"
#include "zeltoc/plan_reason.h"

namespace plantest {

inline constexpr uint64_t kFailed = ~uint64_t{0};
// What the outputs hold before a call, to tell "left as it was" from "written".
inline constexpr uint64_t kUntouched = 0xC0FFEEu;

using zeltest::ScratchDir;

// Lines joined, each ended by a line feed.
inline std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += '\n';
    }
    return text;
}

// A loaded medium and, when lines are given, a loaded inventory.
class Setup {
  public:
    explicit Setup(const std::vector<std::string>& mediumLines,
                   const std::optional<std::vector<std::string>>& inventoryLines = {})
        : media_(std::make_unique<ZELINSMediaToc>()) {
        ZELUnicodeString message;
        const std::string mediaPath = scratch_.Write("media.toc", Lines(mediumLines));
        loaded_ = media_->InitMedia(mediaPath.c_str(), message) == 1;
        error_ = message.ConvertToChar();
        if (loaded_ && inventoryLines) {
            inst_ = std::make_unique<ZELINSInstToc>();
            ZELUnicodeString instMessage;
            const std::string instPath = scratch_.Write("PRESENT", Lines(*inventoryLines));
            loaded_ = inst_->InitInst(instPath.c_str(), instMessage) == 1;
            error_ = instMessage.ConvertToChar();
        }
    }
    bool Loaded() const { return loaded_; }
    const std::string& Error() const { return error_; }
    ZELINSMediaToc& Media() { return *media_; }
    ZELINSInstToc* Inst() { return inst_.get(); }

  private:
    ScratchDir scratch_;
    std::unique_ptr<ZELINSMediaToc> media_;
    std::unique_ptr<ZELINSInstToc> inst_;
    bool loaded_ = false;
    std::string error_;
};

// A media TOC line; lists are blank-separated, pairs written condition/required.
struct Unit {
    std::string name;
    int seq = 3;
    std::string prereqs;
    std::string ifreqs;
    uint64_t size = 0;
    uint64_t mediaSize = 0;
    std::string pkg = "PRD";
    int spkLevel = 0;
    std::string type = "code";
    char mark = '1';
    std::string slots;

    std::string Line() const {
        return std::string(1, mark) + ":" + std::to_string(seq) + ":" + std::to_string(mediaSize) +
               ":" + InventoryLine();
    }
    // The same unit as a line of an inventory.
    std::string InventoryLine() const {
        return type + ":" + pkg + ":" + name + "::" + prereqs + ":" + ifreqs + ":" +
               std::to_string(size) + ":20120101120000:OSA:GA3:" + std::to_string(spkLevel) +
               ":Label of " + name + ":" + slots;
    }
};

inline std::vector<std::string> MediaLines(const std::vector<Unit>& units) {
    std::vector<std::string> lines;
    for (const Unit& unit : units) {
        lines.push_back(unit.Line());
    }
    return lines;
}

// Request names in 48-byte fields.
class Names {
  public:
    Names() = default;
    Names(std::initializer_list<std::string> names) {
        for (const std::string& name : names) {
            Add(name);
        }
    }
    explicit Names(const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            Add(name);
        }
    }
    void Add(const std::string& name) {
        std::array<char, 48> field{};
        name.copy(field.data(), 47);
        fields_.push_back(field);
    }
    const _TabcharNameLength* Data() const {
        return fields_.empty() ? nullptr
                               : reinterpret_cast<const _TabcharNameLength*>(fields_.data());
    }
    uint64_t Size() const { return fields_.size(); }

  private:
    std::vector<std::array<char, 48>> fields_;
};

// The outputs of a planner call; whatever the call handed over is released here.
struct Outputs {
    uint64_t nbToInstall = kUntouched;
    _TabcharNameLength* tabName = nullptr;
    char* tabMedia = nullptr;
    uint64_t nbOnMedia = kUntouched;
    char** tabOnMedia = nullptr;

    Outputs() = default;
    Outputs(const Outputs&) = delete;
    Outputs& operator=(const Outputs&) = delete;
    ~Outputs() {
        delete[] tabName;
        delete[] tabMedia;
        if (tabOnMedia) {
            for (uint64_t i = 0; nbOnMedia != kUntouched && i < nbOnMedia; ++i) {
                std::free(tabOnMedia[i]);
            }
            std::free(tabOnMedia);
        }
    }
};

// What a call did, as one value: the result, the outputs as written (nullopt: left as
// the caller had them) and the messages.
struct Outcome {
    uint64_t result = 0;
    std::optional<uint64_t> count;
    // "name:mark" each (just the name when no marks were asked for).
    std::optional<std::vector<std::string>> planned;
    std::optional<uint64_t> onMediaCount;
    std::optional<std::vector<std::string>> onMedia;
    std::string message;
    bool operator==(const Outcome&) const = default;
};

inline std::string MarkText(char mark) {
    return mark == '\0' ? std::string("\\0") : std::string(1, mark);
}

inline Outcome Capture(uint64_t result, const Outputs& out, bool marks,
                       const std::string& message) {
    Outcome outcome;
    outcome.result = result;
    if (out.nbToInstall != kUntouched) {
        outcome.count = out.nbToInstall;
    }
    if (out.tabName) {
        std::vector<std::string> planned;
        for (uint64_t i = 0; out.nbToInstall != kUntouched && i < out.nbToInstall; ++i) {
            std::string item = out.tabName[i];
            if (marks) {
                item += ":" + (out.tabMedia ? MarkText(out.tabMedia[i]) : std::string("?"));
            }
            planned.push_back(item);
        }
        outcome.planned = planned;
    }
    if (out.nbOnMedia != kUntouched) {
        outcome.onMediaCount = out.nbOnMedia;
    }
    if (out.tabOnMedia) {
        std::vector<std::string> names;
        for (uint64_t i = 0; out.nbOnMedia != kUntouched && i < out.nbOnMedia; ++i) {
            names.push_back(out.tabOnMedia[i]);
        }
        outcome.onMedia = names;
    }
    outcome.message = message;
    return outcome;
}

inline std::ostream& operator<<(std::ostream& os, const Outcome& o) {
    os << "{result " << (o.result == kFailed ? std::string("-1") : std::to_string(o.result));
    os << ", count " << (o.count ? std::to_string(*o.count) : std::string("untouched"));
    os << ", planned";
    if (o.planned) {
        for (const std::string& item : *o.planned) {
            os << ' ' << item;
        }
    } else {
        os << " untouched";
    }
    os << ", on-media "
       << (o.onMediaCount ? std::to_string(*o.onMediaCount) : std::string("untouched"));
    if (o.onMedia) {
        for (const std::string& item : *o.onMedia) {
            os << ' ' << item;
        }
    }
    os << ", message \"" << o.message << "\"}";
    return os;
}

// GetSize with the information message reset before the call.
inline Outcome RunGetSize(ZELINSMediaToc& media, const Names& names, ZELINSType type,
                          int mediaSizeFlag, ZELINSInstToc* inst, bool marks = true,
                          bool onMedia = false) {
    Outputs out;
    ZELINSToc::sResetInfoMsg();
    const uint64_t result =
        media.GetSize(names.Data(), names.Size(), type, mediaSizeFlag, &out.nbToInstall,
                      out.tabName, inst, marks ? &out.tabMedia : nullptr,
                      onMedia ? &out.nbOnMedia : nullptr, onMedia ? &out.tabOnMedia : nullptr);
    const std::string message = ZELINSToc::sGetInfoMsg().ConvertToChar();
    ZELINSToc::sClearInfoMsg();
    return Capture(result, out, marks, message);
}

} // namespace plantest
