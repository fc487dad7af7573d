/*
 * Splits a control text line into path and checksum, then tells where that path stands beneath a
 * unit's base. The written path and checksum are views into the caller's line, which must outlive
 * them; only the native path is a copy. OpenListed expects that copy, not the written form.
 */
#include "integrity/listed_path.h"

#include "platform/path.h"

namespace zel::integrity {

ListedLine ParseListedLine(std::string_view line) {
    ListedLine parsed;
    ParseListedLine(line, parsed);
    return parsed;
}

std::string_view WrittenDirectory(std::string_view line) {
    // Without a space, find gives npos and the whole line is the path. "./bin/tool 12" yields
    // "./bin"; "/tool 12" and "tool 12" both yield "".
    const std::string_view written = line.substr(0, line.find(' '));
    const std::size_t separator = written.find_last_of("/\\");
    return written.substr(0, separator == std::string_view::npos ? 0 : separator);
}

void ParseListedLine(std::string_view line, ListedLine& parsed) {
    const std::size_t space = line.find(' ');
    parsed.written = line.substr(0, space);
    parsed.hasCheckSum = space != std::string_view::npos;
    // The guard matters: npos + 1 wraps to 0, which would make the whole line its own checksum.
    parsed.checkSum = parsed.hasCheckSum ? line.substr(space + 1) : std::string_view();
    std::string_view path = parsed.written;
    // Just one dot goes: "./a" becomes "/a", but "../a" becomes "./a", which OpenListed then
    // answers as outside.
    if (!path.empty() && path.front() == '.') {
        path.remove_prefix(1);
    }
    parsed.listed.assign(path);
    zel::MakeNative(parsed.listed);
}

namespace {

ZELListedFileState StateOf(zel::Beneath::Status status) {
    switch (status) {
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
    return ZELLISTED_UNREADABLE;
}

} // namespace

OpenedListed OpenListed(const UnitBase& base, const std::string& listed, bool forReading,
                        zel::UniqueFd& fd, const zel::HeldDirectories* held) {
    // Emptied first, so an early return never leaves the caller a previous file.
    fd.reset();
    OpenedListed result;
    if (!listed.empty() && listed.front() != '/') {
        result.state = ZELLISTED_OUTSIDE;
        return result;
    }
    const zel::Beneath::Result opened =
        held && !forReading ? held->Locate(listed) : base.beneath().Open(listed, forReading, fd);
    result.state = StateOf(opened.status);
    result.error = opened.error;
    result.size = opened.size;
    if (opened.status != zel::Beneath::Status::Failed || !forReading) {
        return result;
    }
    // Refused for reading (permission, a loop, a name too long...): a handle that reads
    // nothing tells whether it is there, and only beneath the base, like the open.
    zel::UniqueFd handle;
    const zel::Beneath::Result there = base.beneath().Open(listed, false, handle);
    // The first open's error stays unless this lookup fails too, so a present state with a nonzero
    // error means there but unreadable.
    result.state = StateOf(there.status);
    if (there.status == zel::Beneath::Status::Failed) {
        result.error = there.error;
    }
    return result;
}

ZELListedFileState LocateListed(const UnitBase& base, const std::string& listed) {
    zel::UniqueFd fd;
    return OpenListed(base, listed, false, fd).state;
}

} // namespace zel::integrity
