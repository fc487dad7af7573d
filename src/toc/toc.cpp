#include "zeltoc/toc.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/message.h"
#include "toc/fields.h"
#include "zeltoc/platform/file.h"
#include "zeltoc/read_file.h"

namespace {

// The information message and the narrow copy handed out of it, process-wide.
std::unique_ptr<ZELUnicodeString>& InfoMsg() {
    static std::unique_ptr<ZELUnicodeString> infoMsg;
    return infoMsg;
}

std::unique_ptr<char[]>& StrMsg() {
    static std::unique_ptr<char[]> strMsg;
    return strMsg;
}

// Reads the lines of a file, each without its line feeds, at most maxCount of them; a line
// of any length comes whole. Stops at the end, at a read failure or at an empty read.
template <class Store>
void ReadLines(const std::string& path, int maxCount, int bufferSize, Store store) {
    uint32_t handle = 0;
    if (maxCount < 1 || ZELFOpen(ZELUnicodeString(path), "r", handle) != 0) {
        return;
    }
    std::vector<char> buffer(static_cast<std::size_t>(std::max(bufferSize, 64)));
    const int size = static_cast<int>(buffer.size());
    int stored = 0;
    while (stored < maxCount && ZELFEof(handle) != 0) {
        std::string line;
        bool failed = false;
        // The measure sized the buffer, but a line is never split if the file grew since.
        for (;;) {
            if (ZELFGets(buffer.data(), size, handle) != 0) {
                failed = true;
                break;
            }
            const std::size_t length = std::strlen(buffer.data());
            line.append(buffer.data(), length);
            if (length == 0 || buffer[length - 1] == '\n' || ZELFEof(handle) == 0) {
                break;
            }
        }
        if (line.empty()) {
            break;
        }
        while (!line.empty() && line.back() == '\n') {
            line.pop_back();
        }
        store(stored, std::move(line));
        ++stored;
        if (failed) {
            break;
        }
    }
    ZELFClose(handle);
}

// "PCFG.list" in the directory of the TOC file: the path cut at its last separator of
// either kind; a path without one gives a name under the path itself, which never exists.
std::string VisibilityPath(const std::string& tocPath) {
    const std::size_t cut = tocPath.find_last_of("\\/");
    std::string dir = cut == std::string::npos ? tocPath : tocPath.substr(0, cut);
    dir += '/';
    dir += "PCFG.list";
    return dir;
}

std::string IndexKey(const char* name, std::size_t length, ZELINSType type) {
    std::string key(name, length);
    key.push_back('\0');
    key += std::to_string(static_cast<int>(type));
    return key;
}

std::string IndexKey(const char* name, ZELINSType type) {
    return IndexKey(name, std::strlen(name), type);
}

// A name field read as a name: up to its NUL, never past its 48 bytes.
std::size_t FieldLength(const char* field) {
    return strnlen(field, zel::kNameField);
}

void AddPosting(std::unordered_map<std::string, std::vector<int>>& postings, std::string&& key,
                int index) {
    std::vector<int>& list = postings[std::move(key)];
    // An entry listing a name twice is posted once.
    if (list.empty() || list.back() != index) {
        list.push_back(index);
    }
}

} // namespace

ZELINSToc::ZELINSToc() : trace("TOC", "STDERR", 1024) {
    traceOn = trace.IsActive() ? 1 : 0;
}

// Every member is a value or a std container: a copy owns what it holds.
ZELINSToc::ZELINSToc(const ZELINSToc& other) = default;
ZELINSToc& ZELINSToc::operator=(const ZELINSToc& other) = default;
ZELINSToc::~ZELINSToc() = default;

const ZELINSUnitToc* ZELINSToc::GetEntry(int i) const {
    if (i < 0 || i >= nbToc || static_cast<std::size_t>(i) >= entries.size()) {
        return nullptr;
    }
    return &entries[static_cast<std::size_t>(i)];
}

void ZELINSToc::Trace(const char* format, ...) const {
    if (traceOn != 1 || !format) {
        return;
    }
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (length > 0) {
        std::string text(static_cast<std::size_t>(length) + 1, '\0');
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(static_cast<std::size_t>(length));
        trace.TraPrint("%s", text.c_str());
    }
    va_end(again);
}

int ZELINSToc::Init(const char* path, ZELUnicodeString& message) {
    try {
        const std::string file = path ? path : "";
        tocFileName = file;
        nbToc = -1;
        maxLineSize = 0;
        lines.clear();
        entries.clear();
        visibleNames.clear();
        visibleSet_.clear();
        nbVisible = 0;
        allVisible = 1;
        // The entries are empty until the loader parses them: no index yet.
        indexValid_ = false;
        index_.clear();
        superseding_.clear();
        prerequing_.clear();
        ifrequing_.clear();
        Trace("ZELINSToc::Init DEBUT file = %s\n", file.c_str());

        ZELUnicodeString filePath(file);
        if (file.empty() || ZELFileAccess(filePath, 0) != 0) {
            message = zel::Message("ZELINSToc.Error_Init3", {file},
                                   zel::Format("ZELINSToc::file %s  not found\n", file.c_str()));
            return -1;
        }

        int nbLines = 0;
        int longest = 0;
        maxLineSize = ZELInsFicGetInfo(filePath, nbLines, longest);
        if (nbLines <= 0) {
            return -1;
        }
        Trace("ZELINSToc::Init: NbToc = %d\n", nbLines);
        try {
            lines.assign(static_cast<std::size_t>(nbLines), ZELUnicodeString());
            entries.resize(static_cast<std::size_t>(nbLines));
        } catch (const std::bad_alloc&) {
            lines.clear();
            entries.clear();
            message =
                zel::Message("ZELINSToc.Error_Allocate", {std::to_string(nbLines), tocFileName},
                             zel::Format("ZELINSToc::Init unable to allocate %d entries from %s\n",
                                         nbLines, tocFileName.c_str()));
            return -1;
        }
        // A last line without a line feed is not an entry: only nbLines lines are kept.
        ReadLines(file, nbLines, maxLineSize, [this](int i, std::string&& line) {
            lines[static_cast<std::size_t>(i)] = ZELUnicodeString(std::move(line));
        });
        nbToc = nbLines;

        const std::string visibility = VisibilityPath(file);
        ZELUnicodeString visibilityPath(visibility);
        if (ZELFileAccess(visibilityPath, 0) == 0) {
            allVisible = 0;
            int nbNames = 0;
            const int bufferSize = ZELInsFicGetInfo(visibilityPath, nbNames, longest);
            int lineNumber = 0;
            ReadLines(visibility, nbNames, bufferSize, [&](int, std::string&& name) {
                ++lineNumber;
                // A name too long for its field is refused rather than cut, so that
                // it cannot make a different, shorter name visible.
                if (name.size() > zel::kNameMax) {
                    sAppendInfoMsg(zel::Message(
                        "ZELINSToc.Error_VisibleName", {std::to_string(lineNumber), visibility},
                        zel::Format("ZELINSToc::Init: name longer than %zu characters on line "
                                    "number %d from file %s is left out\n",
                                    zel::kNameMax, lineNumber, visibility.c_str())));
                    return;
                }
                std::array<char, zel::kNameField> slot{};
                std::memcpy(slot.data(), name.data(), name.size());
                visibleNames.push_back(slot);
                visibleSet_.insert(std::move(name));
            });
            nbVisible = static_cast<int>(visibleNames.size());
        }
        return 1;
    } catch (...) {
        nbToc = -1;
        lines.clear();
        entries.clear();
        return -1;
    }
}

int ZELINSToc::SetOS(ZELUnicodeString& message) try {
    if (nbToc < 1 || entries.empty()) {
        return 1;
    }
    zel::CopyField(os, sizeof os, entries[0].GetOS());
    const std::size_t count = std::min(entries.size(), static_cast<std::size_t>(nbToc));
    for (std::size_t i = 1; i < count; ++i) {
        const ZELINSUnitToc& entry = entries[i];
        // Only code must run on the TOC's system; documentation and the like may differ.
        if (entry.GetType() == ZELINS_code && std::strncmp(entry.GetOS(), os, sizeof os - 1) != 0) {
            const std::string found(entry.GetOS(), strnlen(entry.GetOS(), sizeof os - 1));
            message = zel::Message(
                "SetOS.Error", {std::to_string(i + 1), tocFileName, os, found},
                zel::Format("ZELINSToc::SetOS: Operating system mismatch on line number %zu "
                            "from file %s:\n%s operating system expected, and %s operating "
                            "system found\n",
                            i + 1, tocFileName.c_str(), os, found.c_str()));
            return 0;
        }
    }
    return 1;
} catch (...) {
    return 0;
}

int ZELINSToc::SetGALevel(ZELUnicodeString& message) try {
    if (nbToc < 1 || entries.empty()) {
        return 1;
    }
    zel::CopyField(gaLevel, sizeof gaLevel, entries[0].GetGALevel());
    const std::size_t count = std::min(entries.size(), static_cast<std::size_t>(nbToc));
    for (std::size_t i = 1; i < count; ++i) {
        const ZELINSUnitToc& entry = entries[i];
        if (std::strncmp(entry.GetGALevel(), gaLevel, sizeof gaLevel - 1) != 0) {
            const std::string found(entry.GetGALevel(),
                                    strnlen(entry.GetGALevel(), sizeof gaLevel - 1));
            message = zel::Message(
                "SetGALevel.Error", {std::to_string(i + 1), tocFileName, gaLevel, found},
                zel::Format("ZELINSToc::SetGALevel:GA level mismatch on line number %zu from "
                            "file %s:\n%s GA level expected, and %s GA level found\n",
                            i + 1, tocFileName.c_str(), gaLevel, found.c_str()));
            return 0;
        }
    }
    return 1;
} catch (...) {
    return 0;
}

int ZELINSToc::SetOS() {
    try {
        ZELUnicodeString message;
        const int result = SetOS(message);
        if (result == 0) {
            sAppendInfoMsg(message);
        }
        return result;
    } catch (...) {
        return 0;
    }
}

int ZELINSToc::SetGALevel() {
    try {
        ZELUnicodeString message;
        const int result = SetGALevel(message);
        if (result == 0) {
            sAppendInfoMsg(message);
        }
        return result;
    } catch (...) {
        return 0;
    }
}

void ZELINSToc::SetSPKLevel() {
    spkLevel = 0;
    previousSpkLevel = 0;
    const std::size_t count =
        std::min(entries.size(), static_cast<std::size_t>(std::max(nbToc, 0)));
    for (std::size_t i = 0; i < count; ++i) {
        const ZELINSUnitToc& entry = entries[i];
        if ((entry.GetPkg() == ZELINS_SPK || entry.GetPkg() == ZELINS_HFX) &&
            entry.GetSPKLevel() > spkLevel) {
            previousSpkLevel = spkLevel;
            spkLevel = entry.GetSPKLevel();
        }
    }
}

void ZELINSToc::SetHFXLevel() {
    hfxLevel = 0;
    const std::size_t count =
        std::min(entries.size(), static_cast<std::size_t>(std::max(nbToc, 0)));
    for (std::size_t i = 0; i < count; ++i) {
        if (entries[i].GetPkg() == ZELINS_HFX) {
            hfxLevel = entries[i].GetHFXLevel();
        }
    }
}

int ZELINSToc::SetHFXName() {
    std::memset(hfxName, 0, sizeof hfxName);
    const std::size_t count =
        std::min(entries.size(), static_cast<std::size_t>(std::max(nbToc, 0)));
    for (std::size_t i = 0; i < count; ++i) {
        if (entries[i].GetPkg() == ZELINS_HFX) {
            zel::CopyField(hfxName, sizeof hfxName, entries[i].GetName());
            break;
        }
    }
    return 1;
}

void ZELINSToc::SetTimestamp() {
    if (nbToc >= 1 && !entries.empty()) {
        entries[0].Stamp();
    }
}

void ZELINSToc::EntryRemoved(int) {}

void ZELINSToc::RebuildIndex() {
    index_.clear();
    superseding_.clear();
    prerequing_.clear();
    ifrequing_.clear();
    indexValid_ = false;
    try {
        const std::size_t count =
            std::min(entries.size(), static_cast<std::size_t>(std::max(nbToc, 0)));
        index_.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            const ZELINSUnitToc& entry = entries[i];
            const int at = static_cast<int>(i);
            const ZELINSType type = entry.GetType();
            // emplace keeps the first entry in file order.
            index_.emplace(IndexKey(entry.GetName(), FieldLength(entry.GetName()), type), at);
            for (int k = 0; k < entry.GetNbExtra(); ++k) {
                AddPosting(superseding_,
                           IndexKey(entry.GetExtra(k), FieldLength(entry.GetExtra(k)), type), at);
            }
            for (int k = 0; k < entry.GetNbPrereq(); ++k) {
                AddPosting(prerequing_,
                           IndexKey(entry.GetPrereq(k), FieldLength(entry.GetPrereq(k)), type), at);
            }
            for (int k = 0; k < entry.GetNbIfreq(); ++k) {
                const char* required = entry.GetIfreq(k)->required;
                AddPosting(ifrequing_, IndexKey(required, FieldLength(required), type), at);
            }
        }
        indexValid_ = true;
    } catch (...) {
        // Without memory for the indexes the lookups fall back to scanning the entries.
        index_.clear();
        superseding_.clear();
        prerequing_.clear();
        ifrequing_.clear();
    }
}

int ZELINSToc::GetIndex(const char* name, ZELINSType type) const {
    if (!name || nbToc < 1) {
        return -1;
    }
    if (indexValid_) {
        try {
            const auto it = index_.find(IndexKey(name, type));
            return it == index_.end() ? -1 : it->second;
        } catch (...) {
            // Fall through to the scan.
        }
    }
    const std::size_t count = std::min(entries.size(), static_cast<std::size_t>(nbToc));
    for (std::size_t i = 0; i < count; ++i) {
        if (entries[i].GetType() == type &&
            std::strncmp(entries[i].GetName(), name, zel::kNameField) == 0 &&
            std::strlen(name) < zel::kNameField) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

const std::vector<int>& ZELINSToc::Related(Relation relation, const char* name, ZELINSType type,
                                           std::vector<int>& scratch) const {
    scratch.clear();
    if (!name || nbToc < 1) {
        return scratch;
    }
    if (indexValid_) {
        const Postings& postings = relation == Relation::Extra    ? superseding_
                                   : relation == Relation::Prereq ? prerequing_
                                                                  : ifrequing_;
        const auto it = postings.find(IndexKey(name, type));
        return it == postings.end() ? scratch : it->second;
    }
    if (std::strlen(name) >= zel::kNameField) {
        return scratch;
    }
    const std::size_t count = std::min(entries.size(), static_cast<std::size_t>(nbToc));
    for (std::size_t i = 0; i < count; ++i) {
        const ZELINSUnitToc& entry = entries[i];
        if (entry.GetType() != type) {
            continue;
        }
        const int items = relation == Relation::Extra    ? entry.GetNbExtra()
                          : relation == Relation::Prereq ? entry.GetNbPrereq()
                                                         : entry.GetNbIfreq();
        for (int k = 0; k < items; ++k) {
            const char* item = relation == Relation::Extra    ? entry.GetExtra(k)
                               : relation == Relation::Prereq ? entry.GetPrereq(k)
                                                              : entry.GetIfreq(k)->required;
            if (std::strncmp(item, name, zel::kNameField) == 0) {
                scratch.push_back(static_cast<int>(i));
                break;
            }
        }
    }
    return scratch;
}

void ZELINSToc::sResetInfoMsg() {
    StrMsg().reset();
    InfoMsg().reset();
    try {
        InfoMsg() = std::make_unique<ZELUnicodeString>();
    } catch (...) {
        // Left without an information message: appends are dropped.
    }
}

void ZELINSToc::sClearInfoMsg() {
    StrMsg().reset();
    InfoMsg().reset();
}

ZELUnicodeString& ZELINSToc::sGetInfoMsg() {
    if (InfoMsg()) {
        return *InfoMsg();
    }
    // Callers create the message first; without one they read an empty text.
    static ZELUnicodeString scratch;
    scratch = ZELUnicodeString();
    return scratch;
}

void ZELINSToc::sGetInfoMsg(char** out) {
    if (!out) {
        return;
    }
    const std::unique_ptr<ZELUnicodeString>& info = InfoMsg();
    if (info && info->GetLengthInChar() > 0) {
        try {
            const std::string& text = info->str();
            auto copy = std::make_unique<char[]>(text.size() + 1);
            std::memcpy(copy.get(), text.c_str(), text.size() + 1);
            // The copy handed out before is released here, not leaked.
            StrMsg() = std::move(copy);
        } catch (...) {
            // Out of memory: the previous copy is handed out again.
        }
    }
    *out = StrMsg().get();
}

void ZELINSToc::sAppendInfoMsg(const ZELUnicodeString& text) {
    if (InfoMsg()) {
        try {
            InfoMsg()->Append(text);
        } catch (...) {
            // A message that does not fit in memory is dropped.
        }
    }
}
