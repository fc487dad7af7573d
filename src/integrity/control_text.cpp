// A unit's control text: its control file, or a service pack's merged with its base unit's,
// each opened by name beneath the control directory and read line by line in bounded memory.
#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_set>

#include "integrity/control_file.h"
#include "integrity/element_core.h"
#include "integrity/findings.h"
#include "integrity/owning_directory.h"
#include "integrity/text_file.h"

namespace zel::integrity {

namespace {

// Text after a NUL byte is not part of a control text, which callers receive as a narrow
// string.
void CutAtNul(std::string& text) {
    const std::size_t nul = text.find('\0');
    if (nul != std::string::npos) {
        text.resize(nul);
    }
}

// Each line left out for its length, by its number: nothing of it but its first characters.
void TellLongLines(Reporter& report, const std::string& path, const BoundedText& read,
                   ZELINSType type) {
    for (const LongLine& line : read.longLines) {
        report.ProblemWithParams(
            ZELCHECK_LINE_TOO_LONG, type, path.c_str(),
            {std::to_string(line.number), path, std::to_string(line.length), line.head});
    }
}

// Reads an opened control file; false after the finding that it could not be read (a file
// that gives no byte cannot be read either).
bool ReadOpened(Reporter& report, int fd, const std::string& path, ZELINSType type,
                bool emptyIsProblem, std::string& text) {
    BoundedText read;
    if (ReadBoundedText(fd, read) != ReadStatus::Ok || (emptyIsProblem && read.empty)) {
        report.Problem(ZELCHECK_CONTROL_UNREADABLE, type, path.c_str(), nullptr, "readFailed");
        return false;
    }
    TellLongLines(report, path, read, type);
    text.swap(read.text);
    CutAtNul(text);
    return true;
}

// How a control file opened, told in the order of the steps that would have failed first:
// its resolution and status, then its open.
enum class Opening { Ok, StatFailed, Outside, OpenFailed, NotRegular };

Opening OpenControlFile(const OwnedFile& file, zel::UniqueFd& fd) {
    switch (file.Open(true, fd).status) {
    case zel::Beneath::Status::Ok:
        return Opening::Ok;
    case zel::Beneath::Status::NotFound:
        return Opening::StatFailed;
    case zel::Beneath::Status::Outside:
        return Opening::Outside;
    case zel::Beneath::Status::NotRegular:
        return Opening::NotRegular;
    case zel::Beneath::Status::Failed:
        break;
    }
    // Permission, a loop, a name too long: whether it is there tells which step it was.
    zel::UniqueFd handle;
    return file.Open(false, handle).status == zel::Beneath::Status::Ok ? Opening::OpenFailed
                                                                       : Opening::StatFailed;
}

// The steps before an open: a file whose status cannot be read, or that lies outside.
bool FailsBeforeOpen(Opening opening) {
    return opening == Opening::StatFailed || opening == Opening::Outside;
}

// Reports a control file that failed to open; false when it opened.
bool ReportOpening(Reporter& report, Opening opening, const std::string& path, ZELINSType type) {
    switch (opening) {
    case Opening::Ok:
        return false;
    case Opening::StatFailed:
        report.Problem(ZELCHECK_CONTROL_UNREADABLE, type, path.c_str(), nullptr, "statFailed");
        break;
    case Opening::Outside:
        report.Problem(ZELCHECK_OUTSIDE, type, path.c_str());
        break;
    case Opening::OpenFailed:
        report.Problem(ZELCHECK_CONTROL_UNREADABLE, type, path.c_str(), nullptr, "rOpenFailed");
        break;
    case Opening::NotRegular:
        report.Problem(ZELCHECK_NOT_REGULAR, type, path.c_str());
        break;
    }
    return true;
}

} // namespace

bool ControlFilePresent(Reporter& report, const OwningDirectory& controlDir,
                        const std::string& name, ZELINSType type, bool required) {
    if (!NamesControlFile(name)) {
        if (required) {
            report.Problem(ZELCHECK_BAD_UNIT_NAME, type, name.c_str());
        }
        return false;
    }
    const std::string path = controlDir.PathOf(name);
    zel::UniqueFd handle;
    switch (controlDir.Open(name, false, handle).status) {
    case zel::Beneath::Status::Ok:
    case zel::Beneath::Status::NotRegular:
        return true;
    case zel::Beneath::Status::Outside:
        report.Problem(ZELCHECK_OUTSIDE, type, path.c_str());
        return false;
    case zel::Beneath::Status::NotFound:
        break;
    case zel::Beneath::Status::Failed:
        // Permission, a loop, a name too long...: there or not, as the access test says.
        if (Exists(path)) {
            return true;
        }
        break;
    }
    if (required) {
        report.Problem(ZELCHECK_CONTROL_MISSING, type, path.c_str());
    }
    return false;
}

bool ReadControlText(Reporter& report, const OwnedFile& file, ZELINSType type, std::string& text) {
    const std::string path = file.Path();
    zel::UniqueFd fd;
    switch (file.Open(true, fd).status) {
    case zel::Beneath::Status::Ok:
        break;
    case zel::Beneath::Status::Outside:
        report.Problem(ZELCHECK_OUTSIDE, type, path.c_str());
        return false;
    case zel::Beneath::Status::NotRegular:
        report.Problem(ZELCHECK_NOT_REGULAR, type, path.c_str());
        return false;
    case zel::Beneath::Status::NotFound:
    case zel::Beneath::Status::Failed:
        // A file that is not there is one that could not be opened: its presence was
        // tested before.
        report.Problem(ZELCHECK_CONTROL_UNREADABLE, type, path.c_str(), nullptr, "rOpenFailed");
        return false;
    }
    return ReadOpened(report, fd.get(), path, type, true, text);
}

bool MergeControlTexts(const ZELINSInstToc& toc, Reporter& report, const OwnedFile& primary,
                       const char* baseName, const OwnedFile& secondary, ZELINSType type,
                       std::string& result) {
    const std::string primaryPath = primary.Path();
    const std::string secondaryPath = secondary.Path();
    zel::UniqueFd primaryFd;
    const Opening primaryOpening = OpenControlFile(primary, primaryFd);
    if (FailsBeforeOpen(primaryOpening)) {
        return !ReportOpening(report, primaryOpening, primaryPath, type);
    }
    const bool baseInstalled = toc.IsInstalled(baseName ? baseName : "", type) == 0;
    zel::UniqueFd secondaryFd;
    const Opening secondaryOpening =
        baseInstalled ? OpenControlFile(secondary, secondaryFd) : Opening::Ok;
    if (FailsBeforeOpen(secondaryOpening)) {
        return !ReportOpening(report, secondaryOpening, secondaryPath, type);
    }
    if (ReportOpening(report, primaryOpening, primaryPath, type)) {
        return false;
    }
    std::string text;
    if (!ReadOpened(report, primaryFd.get(), primaryPath, type, true, text)) {
        return false;
    }
    std::replace(text.begin(), text.end(), '/', '\\');
    if (baseInstalled) {
        if (ReportOpening(report, secondaryOpening, secondaryPath, type)) {
            return false;
        }
        // An empty base file adds nothing; only a file that cannot be read is a problem.
        std::string base;
        if (!ReadOpened(report, secondaryFd.get(), secondaryPath, type, false, base)) {
            return false;
        }
        // The paths the service pack lists, compared as the rescan of each base line
        // against every service-pack line compares them: case folded, '/' read as '\'.
        std::unordered_set<std::string> listed;
        for (const std::string_view line : SplitLines(text)) {
            listed.insert(MergeKey(line));
        }
        const std::size_t primaryEnd = text.size();
        for (const std::string_view line : SplitLines(base)) {
            if (listed.count(MergeKey(line)) != 0) {
                continue;
            }
            // A service-pack text whose last line has no line feed must not swallow the
            // first added line.
            if (text.size() == primaryEnd && !text.empty() && text.back() != '\n') {
                text.push_back('\n');
            }
            const std::size_t space = line.find(' ');
            std::string added(line.substr(0, space));
            std::replace(added.begin(), added.end(), '/', '\\');
            if (space != std::string_view::npos) {
                added.append(line.substr(space));
            }
            text.append(added).push_back('\n');
        }
    }
    result.swap(text);
    return true;
}

bool ObtainControlText(const ZELINSInstToc& toc, Reporter& report, int spkLevelInst, int spkMax,
                       SeenNames& seen, const char* baseName, ZELINSType type,
                       const OwningDirectory& controlDir, const std::string& name,
                       std::string& text) {
    if (spkLevelInst < 1 || spkMax < 1) {
        return ReadControlText(report, OwnedFile{&controlDir, name}, type, text);
    }
    const std::string base = baseName ? baseName : "";
    if (!seen.Add(base)) {
        return false;
    }
    const OwnedFile primary{&controlDir, base + "." + std::to_string(spkMax)};
    const OwnedFile secondary{&controlDir, base};
    return MergeControlTexts(toc, report, primary, base.c_str(), secondary, type, text);
}

} // namespace zel::integrity
