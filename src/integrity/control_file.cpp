/*
 * Reads single control-file lines and works out where the paths they list are rooted. Two readings
 * of a unit's own line stand side by side: ParseWriterLine and IsWriterOwnLine split off a
 * checksum first, while FindOwnLineDepth matches the raw end of each line, so a checksum after the
 * name keeps a line from matching. The depth it yields suits BaseDirectory, which shortens the
 * installation directory by that many components. Nothing is kept between calls, and a parsed name
 * is a view into the caller's line, which must outlive it.
 */
#include "integrity/control_file.h"

#include "integrity/text_file.h"
#include "platform/path.h"

namespace zel::integrity {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Whether the number at the start of text, read as atol reads it (blanks, a sign, digits
// up to the first other character), is not zero.
bool LeadingNumberIsNonZero(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) {
        ++i;
    }
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    // Stops at the first non-zero digit without converting, so a long number cannot overflow:
    // "-012x" is true at the 1, while "0x5" ends at the x and is false.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (text[i] != '0') {
            return true;
        }
    }
    return false;
}

bool EndsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

} // namespace

bool NamesControlFile(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string_view::npos;
}

WriterLine ParseWriterLine(std::string_view line) {
    WriterLine parsed;
    const std::size_t last = LastSeparator(line);
    if (last == std::string_view::npos) {
        return parsed;
    }
    std::string_view name = line.substr(last + 1);
    const std::size_t space = name.find(' ');
    // A space that ends the name separates nothing: it stays part of the name.
    if (space != std::string_view::npos && space + 1 < name.size()) {
        const std::string_view checkSum = name.substr(space + 1);
        // Only the exact text "0" may stand for zero: "12ab" passes for its leading 12, but "00"
        // and "abc" are malformed, and the name then stays empty.
        if (checkSum != "0" && !LeadingNumberIsNonZero(checkSum)) {
            parsed.malformed = true;
            return parsed;
        }
        name = name.substr(0, space);
        parsed.hasCheckSum = true;
    }
    parsed.name = name;
    return parsed;
}

bool IsWriterOwnLine(std::string_view line, const WriterLine& parsed, std::string_view ownName) {
    if (parsed.name != ownName) {
        return false;
    }
    const std::size_t last = LastSeparator(line);
    if (last == std::string_view::npos) {
        return false;
    }
    const std::string_view directory = line.substr(0, last);
    constexpr std::string_view kControl = "control";
    // The size test keeps the index from wrapping: ".\control" is 9 long, so position 1 is looked
    // at, and a bare "control" is turned down.
    return directory.size() > kControl.size() && EndsWith(directory, kControl) &&
           zel::IsPathSeparator(directory[directory.size() - kControl.size() - 1]);
}

std::optional<int> FindOwnLineDepth(std::string_view text, std::string_view entryName) {
    constexpr std::string_view kControl = "control";
    for (const std::string_view line : SplitLines(text)) {
        if (line.size() < kControl.size() + 1 + entryName.size() || !EndsWith(line, entryName)) {
            continue;
        }
        const std::string_view head = line.substr(0, line.size() - entryName.size());
        if (zel::IsPathSeparator(head.back()) &&
            EndsWith(head.substr(0, head.size() - 1), kControl)) {
            // ".\control\X" has two separators and gives 0; ".\a\control\X" has three and gives 1.
            return CountSeparators(line) - 2;
        }
    }
    return std::nullopt;
}

int OwnLineDepth(std::string_view text, std::string_view entryName) {
    return FindOwnLineDepth(text, entryName).value_or(0);
}

std::string BaseDirectory(std::string_view installDir, int depth) {
    std::string base(installDir);
    // With a closing separator added where there is none, both spellings of a directory count the
    // same number of separators.
    if (base.empty() || !zel::IsPathSeparator(base.back())) {
        base.push_back('/');
    }
    if (depth <= 0) {
        base.pop_back();
        return base;
    }
    // Cut before the (b - depth)-th separator from the left: the components after it are
    // the ones the depth climbs over.
    const int keep = CountSeparators(base) - depth;
    if (keep <= 0) {
        return std::string();
    }
    // "/opt/zel/v5" at depth 1 is now "/opt/zel/v5/" with 4 separators, so keep is 3 and the cut
    // at index 8 leaves "/opt/zel".
    int seen = 0;
    for (std::size_t i = 0; i < base.size(); ++i) {
        if (zel::IsPathSeparator(base[i]) && ++seen == keep) {
            base.resize(i);
            break;
        }
    }
    return base;
}

std::string MergeKey(std::string_view line) {
    const std::size_t space = line.find(' ');
    if (space != std::string_view::npos) {
        line = line.substr(0, space);
    } else {
        while (!line.empty() && line.back() == '\n') {
            line.remove_suffix(1);
        }
    }
    std::string key(line);
    for (char& c : key) {
        if (c == '/') {
            c = '\\';
        } else if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return key;
}

} // namespace zel::integrity
