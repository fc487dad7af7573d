/*
 * Splits a line of a control text into path and checksum, then tells where that path leads beneath
 * a base. LocateListed expects the listed form that ParseListedLine makes.
 */
#include "integrity/listed_path.h"

#include "integrity/text_file.h"
#include "platform/path.h"

namespace zel::integrity {

ListedLine ParseListedLine(std::string_view line) {
    ListedLine parsed;
    ParseListedLine(line, parsed);
    return parsed;
}

void ParseListedLine(std::string_view line, ListedLine& parsed) {
    // Only the first space divides: "./bin/a 77" gives written "./bin/a", checkSum "77" and listed
    // "/bin/a". Without a space the whole line is the path.
    const std::size_t space = line.find(' ');
    parsed.written = line.substr(0, space);
    parsed.hasCheckSum = space != std::string_view::npos;
    parsed.checkSum = parsed.hasCheckSum ? line.substr(space + 1) : std::string_view();
    std::string_view path = parsed.written;
    // Just one leading dot goes, so "../x" becomes "./x", which LocateListed then refuses for
    // lacking a leading "/".
    if (!path.empty() && path.front() == '.') {
        path.remove_prefix(1);
    }
    parsed.listed.assign(path);
    zel::MakeNative(parsed.listed);
}

ZELListedFileState LocateListed(const UnitBase& base, const std::string& listed) {
    if (!listed.empty() && listed.front() != '/') {
        return ZELLISTED_OUTSIDE;
    }
    // Holds whatever Open hands back until the return; only the status is used.
    zel::UniqueFd fd;
    switch (base.beneath().Open(listed, false, fd).status) {
    case zel::Beneath::Status::Ok:
        return ZELLISTED_PRESENT;
    case zel::Beneath::Status::NotFound:
        return ZELLISTED_MISSING;
    case zel::Beneath::Status::Outside:
        return ZELLISTED_OUTSIDE;
    case zel::Beneath::Status::NotRegular:
        return ZELLISTED_NOT_REGULAR;
    case zel::Beneath::Status::Failed:
        break;
    }
    // Permission, a loop, a name too long...: there or not, as the access test says.
    return Exists(base.Resolved(listed)) ? ZELLISTED_PRESENT : ZELLISTED_MISSING;
}

} // namespace zel::integrity
