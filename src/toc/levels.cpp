#include "zeltoc/levels.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "platform/message.h"
#include "toc/fields.h"
#include "toc/install_location.h"
#include "toc/toc_load.h"
#include "zeltoc/limits.h"
#include "zeltoc/platform/token.h"
#include "zeltoc/read_file.h"
#include "zeltoc/unit_toc.h"

namespace {

// The levels of the last successful read, kept until a caller passes a path list: one for
// the process, as the level queries define them, so read from one thread at a time.
struct Levels {
    int toLoad = 1;
    // A fresh copy at each read; the one handed out before stays valid until then.
    std::unique_ptr<char[]> gaLevel;
    int spkLevel = -1;
    int hfxLevel = -1;
};

Levels& State() {
    static Levels levels;
    return levels;
}

// The line without its line end.
std::string WithoutLineEnd(const ZELUnicodeString& line) {
    std::string text = line.str();
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

// Part `index` (from 0) of name split at '.'; empty when the name has fewer parts.
std::string NamePart(std::string_view name, int index) {
    for (int i = 0; i < index; ++i) {
        const std::size_t dot = name.find('.');
        if (dot == std::string_view::npos) {
            return std::string();
        }
        name.remove_prefix(dot + 1);
    }
    return std::string(name.substr(0, name.find('.')));
}

// The number that the leading digits of a level text give, as "%d" reads it: blanks, an
// optional sign, then digits, whatever follows them ("5rc" gives 5). No digits, or more
// than an int holds, leave level as it is.
void ConvertLeadingDigits(std::string_view text, int& level) {
    const std::size_t start = text.find_first_not_of(" \t\n\v\f\r");
    if (start == std::string_view::npos) {
        return;
    }
    text.remove_prefix(start);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') {
            return;
        }
    }
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc() && end != text.data()) {
        level = value;
    }
}

// The name (third ':' field, trimmed) of an SPK or HFX line.
std::string UnitName(const std::string& line) {
    ZELToken fields{ZELUnicodeString(line)};
    const ZELUnicodeString colon(":");
    fields.GetNextToken(colon);
    fields.GetNextToken(colon);
    return fields.GetNextToken(colon).Strip(3, ZELUnicodeChar(' ')).str();
}

// The next line; false at the end of the file. A read that fails (no memory) is no end of
// the file: it fails the whole read.
bool NextLine(VORReadFile& file, ZELUnicodeString& line) {
    const int result = file.GetNextLine(line);
    if (result == ENOMEM) {
        throw std::bad_alloc();
    }
    return result == 0;
}

void LoadLevels(const char* pathList) {
    Levels& levels = State();
    if (pathList) {
        levels.toLoad = 1;
    } else if (levels.toLoad == 0) {
        return;
    }

    const ZELUnicodeString present = zel::LocatePresentFile(pathList);
    if (present.GetLengthInChar() == 0) {
        return;
    }
    const std::string& path = present.str();
    int status = 0;
    VORReadFile file(present, status);
    if (status != 0) {
        zel::PrintToStderr(zel::Message("CheckIntegrity.rOpenFailed", {path, ""},
                                        zel::Format("Cannot open file %s.\n", path.c_str())));
        return;
    }

    ZELUnicodeString line;
    if (!NextLine(file, line)) {
        // An empty inventory: nothing to read, and nothing to read again.
        levels.toLoad = 0;
        return;
    }
    if (line.GetLengthInChar() == 0) {
        return;
    }
    ZELUnicodeString prepared = zel::FillEmptyFields(WithoutLineEnd(line));
    ZELToken token(prepared);
    ZELINSUnitToc first;
    ZELUnicodeString error;
    if (first.ParseLine(token, error) != 1) {
        zel::PrintToStderr(zel::LineInitFailedMessage("ZELINSInstToc", 1, path, path, error));
        return;
    }

    // The statics change only once the whole file is read: a read that fails half way
    // leaves them as they stood.
    Levels read;
    read.gaLevel = std::make_unique<char[]>(zel::kGALevelField);
    std::memcpy(read.gaLevel.get(), first.GetGALevel(),
                strnlen(first.GetGALevel(), zel::kGALevelField - 1));
    read.spkLevel = 0;
    read.hfxLevel = 0;

    std::string spkText;
    std::string hfxText;
    bool spkFound = false;
    bool hfxFound = false;
    while (NextLine(file, line) && line.GetLengthInChar() != 0) {
        const std::string text = WithoutLineEnd(line);
        // A name without the wanted part gives no text, and an earlier one stands.
        if (text.find("code:SPK:") != std::string::npos) {
            const std::string part = NamePart(UnitName(text), 1);
            if (!part.empty()) {
                spkText = part;
                spkFound = true;
            }
        } else if (text.find("code:HFX:") != std::string::npos) {
            const std::string part = NamePart(UnitName(text), 2);
            if (!part.empty()) {
                hfxText = part;
                hfxFound = true;
            }
        }
    }
    if (spkFound) {
        ConvertLeadingDigits(spkText, read.spkLevel);
    }
    if (hfxFound) {
        ConvertLeadingDigits(hfxText, read.hfxLevel);
    }
    read.toLoad = 0;
    levels = std::move(read);
}

// Runs the read for an export; a failure inside leaves the statics as they stand, says so on
// standard error, and leaves the next call to read again.
void LoadLevelsFor(const char* caller, const char* pathList) noexcept {
    try {
        zel::SetCallerName(caller);
        LoadLevels(pathList);
    } catch (const std::exception& failure) {
        State().toLoad = 1;
        zel::PrintFailure("ZELINSTocLib.Error_Read",
                          " Error ( %s ) : the levels could not be read (%s).\n", caller,
                          failure.what());
    } catch (...) {
        State().toLoad = 1;
        zel::PrintFailure("ZELINSTocLib.Error_Read",
                          " Error ( %s ) : the levels could not be read (%s).\n", caller,
                          "unknown failure");
    }
}

} // namespace

namespace zel {

void ResetLevels() {
    State() = Levels();
}

} // namespace zel

extern "C" {

const char* ZELGetGALevel(const char* installPathList) {
    LoadLevelsFor("ZELGetGALevel", installPathList);
    return State().gaLevel.get();
}

int ZELGetSPKLevel(const char* installPathList) {
    LoadLevelsFor("ZELGetSPKLevel", installPathList);
    return State().spkLevel;
}

int ZELGetHFXLevel(const char* installPathList) {
    LoadLevelsFor("ZELGetHFXlevel", installPathList);
    return State().hfxLevel;
}

} // extern "C"
