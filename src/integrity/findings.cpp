/*
 * Turns the findings of a check into what the caller sees: a status, text appended to the message
 * string, and a notification. A constant table, reached through Describe, gives each kind its
 * keys, its default text and the form in which it is reported. Reporter either keeps a finding for
 * a later Replay or drops it when the selection excludes it; otherwise it sets the status, appends
 * the catalog message or raw record where the form asks for one, and passes the facts to
 * NotifyFinding. The text must be appended before the notification, because the facts carry just
 * the part of the string that this finding added.
 */
#include "integrity/findings.h"

#include <cstring>

#include "platform/message.h"

namespace zel::integrity {

namespace {

constexpr const char* kFileNotFound = "%s: file not found, possible trouble in case of removal";

// Indexed by the value of ZELCheckFindingKind, so the rows must stand in the order of the
// enumerators. Rows with null texts must keep Form::Silent: Problem formats the default text of
// the other two forms without testing it.
constexpr KindInfo kKinds[] = {
    // ZELCHECK_PCFG_MISSING: its default text has a blank before the colon.
    {"PcfgMissing", "CheckIntegrity.FilenotFound",
     "%s : file not found, possible trouble in case of removal", Form::Catalog},
    // ZELCHECK_CONTROL_MISSING
    {"FilenotFound", "CheckIntegrity.FilenotFound", kFileNotFound, Form::Report},
    // ZELCHECK_CONTROL_UNREADABLE (the rOpenFailed form; see kControlUnreadable)
    {"rOpenFailed", "CheckIntegrity.rOpenFailed", "%s: unable to open this file in reading mode",
     Form::Report},
    // ZELCHECK_FILE_MISSING
    {"FilenotFound", "CheckIntegrity.FilenotFound", kFileNotFound, Form::Report},
    // ZELCHECK_FILE_UNREADABLE
    {"rOpenFailed", "CheckIntegrity.rOpenFailed", "%s: unable to open this file in reading mode",
     Form::Report},
    // ZELCHECK_CHECKSUM_MISMATCH
    {"CheckSumMisMatch", "CheckIntegrity.CheckSumMisMatch",
     "%s: CheckSum mismatch. Bad or modified file", Form::Report},
    // ZELCHECK_ALONE_FWK
    {"Alonefwk", "CheckIntegrity.Alonefwk", "%s: alone framework (no PRD or SLT prereqs it)",
     Form::Report},
    // ZELCHECK_ALONE_FSP
    {"Alonefsp", "CheckIntegrity.Alonefsp", "%s :alone FSP (no SPK prereqs it)", Form::Catalog},
    // ZELCHECK_PREREQ
    {"Prereq", "CheckIntegrity.Prereq", "%s is a prerequisite of %s, but is not installed",
     Form::Report},
    // ZELCHECK_COREQ
    {"Coreq", "CheckIntegrity.Coreq", "%s is a corequisite of %s, but is not installed",
     Form::Catalog},
    // ZELCHECK_ALLOWED_LANGUAGE, ZELCHECK_ALLOWED_FONT, ZELCHECK_ALLOWED_DELETED,
    // ZELCHECK_CHECKSUM_SKIPPED
    {"AllowedLanguage", nullptr, nullptr, Form::Silent},
    {"AllowedFont", nullptr, nullptr, Form::Silent},
    {"AllowedDeleted", nullptr, nullptr, Form::Silent},
    {"CheckSumSkipped", nullptr, nullptr, Form::Silent},
    // ZELCHECK_INTERRUPTED: its message is built by the walk, which knows the signal.
    {"Interrupted", "CheckIntegrity.Interrupted", nullptr, Form::Silent},
    // ZELCHECK_NOT_REGULAR
    {"notRegular", "CheckIntegrity.notRegular", "%s: not a regular file", Form::Report},
    // ZELCHECK_OUTSIDE
    {"outsideInstall", "CheckIntegrity.outsideInstall", "%s: outside the installation",
     Form::Report},
    // ZELCHECK_ROOT_TOO_HIGH: the control file whose own line climbs too far.
    {"rootTooHigh", "CheckIntegrity.rootTooHigh",
     "%s: its own line places the root above the installation path", Form::Report},
    // ZELCHECK_CHECK_FAILED: the operation that could not finish.
    {"checkFailed", "CheckIntegrity.checkFailed",
     "%s: the check could not be completed (out of memory or internal error)", Form::Catalog},
    // ZELCHECK_BAD_UNIT_NAME: the entry's name.
    {"badUnitName", "CheckIntegrity.badUnitName", "%s: this unit name names no control file",
     Form::Report},
    // ZELCHECK_LINE_TOO_LONG: the line's number, the control file, the line's length and its
    // first characters.
    {"lineTooLong", "CheckIntegrity.lineTooLong",
     "line %s of %s is too long (%s characters): %s...", Form::Report},
};
// Catches a missing or surplus row, but not two rows that changed places. A kind added after
// ZELCHECK_LINE_TOO_LONG needs both its row and this bound changed.
static_assert(sizeof(kKinds) / sizeof(kKinds[0]) == ZELCHECK_LINE_TOO_LONG + 1);

// The other two ways a control file can fail to be read.
constexpr KindInfo kControlUnreadable[] = {
    {"statFailed", "CheckIntegrity.statFailed", "%s: unable to determine this file's size",
     Form::Report},
    {"readFailed", "CheckIntegrity.readFailed", "%s: unable to read this file", Form::Report},
};

// Both keys equal those of the ZELCHECK_FILE_UNREADABLE row, so a raw record reads the same for
// either cause; the default text alone differs.
constexpr KindInfo kFileSumIsOne = {"rOpenFailed", "CheckIntegrity.rOpenFailed",
                                    "%s: its byte sum is 1, which a control file cannot record",
                                    Form::Report};

} // namespace

// The short key is compared by content, and one that matches nothing falls through to the kind's
// own row: "rOpenFailed" for a control file is found that way. kSumIsOne is a selector and never
// reaches the output, since the row it picks carries "rOpenFailed". The result refers to static
// storage, so its texts may be kept.
const KindInfo& Describe(ZELCheckFindingKind kind, const char* shortKey) {
    if (kind == ZELCHECK_FILE_UNREADABLE && shortKey && std::strcmp(shortKey, kSumIsOne) == 0) {
        return kFileSumIsOne;
    }
    if (kind == ZELCHECK_CONTROL_UNREADABLE && shortKey) {
        for (const KindInfo& info : kControlUnreadable) {
            if (std::strcmp(info.shortKey, shortKey) == 0) {
                return info;
            }
        }
    }
    return kKinds[kind];
}

std::string FormatParams(const char* format, const std::vector<std::string>& params) {
    // Only "%s" occurs in these texts; the parameters are put in as they are, whatever they
    // hold and however long they are.
    std::string text;
    std::size_t next = 0;
    for (const char* p = format; *p; ++p) {
        // Reading p[1] stays within the string, as *p is not the closing null. A '%' followed by
        // anything but 's' is copied like any other character.
        if (p[0] == '%' && p[1] == 's') {
            if (next < params.size()) {
                text.append(params[next]);
            }
            ++next;
            ++p;
            continue;
        }
        text.push_back(*p);
    }
    return text;
}

std::string FormatNames(const char* format, const char* first, const char* second) {
    return FormatParams(format, {first ? first : "", second ? second : ""});
}

// A null second name gives the message one parameter, while an empty one still counts as a second.
// Callers must therefore not turn null into "" on the way here.
ZELUnicodeString CatalogMessage(const char* key, const char* format, const char* first,
                                const char* second) {
    const std::string defaultText = FormatNames(format, first, second);
    if (second) {
        return zel::Message(key, {first ? first : "", second}, defaultText);
    }
    return zel::Message(key, {first ? first : ""}, defaultText);
}

// Prereq with A and B gives "Prereq|A|B" and the line feed. A null second name leaves out its bar
// as well, whereas an empty one keeps it: "Prereq|A|".
std::string RawRecord(const char* shortKey, const char* first, const char* second) {
    std::string record(shortKey);
    record.push_back('|');
    record.append(first ? first : "");
    if (second) {
        record.push_back('|');
        record.append(second);
    }
    record.push_back('\n');
    return record;
}

bool IsUnitKind(ZELCheckFindingKind kind) {
    switch (kind) {
    case ZELCHECK_ALONE_FWK:
    case ZELCHECK_ALONE_FSP:
    case ZELCHECK_PREREQ:
    case ZELCHECK_COREQ:
    case ZELCHECK_INTERRUPTED:
    case ZELCHECK_BAD_UNIT_NAME:
        return true;
    default:
        return false;
    }
}

// A check narrowed to some units hears nothing of the others: no status, no message.
bool Reporter::Selected(ZELCheckFindingKind kind, const char* first, const char* second) const {
    // A null selection lets everything through. An empty set is different: it holds no name, so
    // just the findings that concern the whole installation would pass.
    const std::unordered_set<std::string>* units = context_.selection;
    return !units || Concerns(*units, kind, context_.unit, first, second);
}

bool Concerns(const std::unordered_set<std::string>& units, ZELCheckFindingKind kind,
              const char* unit, const char* name, const char* secondName) {
    const auto holds = [&units](const char* text) { return text && units.count(text) != 0; };
    // The entry being walked decides alone, whatever names the finding carries. The names count
    // only outside the walk: with A selected, a prerequisite finding on A and B passes, and one on
    // B and C does not.
    if (unit) {
        return holds(unit);
    }
    switch (kind) {
    case ZELCHECK_ALONE_FWK:
    case ZELCHECK_ALONE_FSP:
    case ZELCHECK_PREREQ:
    case ZELCHECK_COREQ:
        return holds(name) || holds(secondName);
    default:
        return true;
    }
}

namespace {

// Null and "" must stay distinct through a deferral, because a null second name changes the shape
// of the message and of the raw record. Text is the way back, and its pointer lasts as long as the
// kept finding.
std::optional<std::string> Kept(const char* text) {
    return text ? std::optional<std::string>(text) : std::nullopt;
}

const char* Text(const std::optional<std::string>& text) {
    return text ? text->c_str() : nullptr;
}

} // namespace

// Deferral must be switched off first with Defer(nullptr), or the findings would be kept again
// instead of told. A kept finding does not record the entry it was made for, so the context's unit
// must be the same as then, both for the selection and for what the observer is told.
void Reporter::Replay(const std::vector<Deferred>& findings) {
    for (const Deferred& finding : findings) {
        // Tested first because findings kept by ProblemWithParams have problem set too.
        if (finding.withParams) {
            ProblemWithParams(finding.kind, finding.type, Text(finding.first), finding.params);
        } else if (finding.problem) {
            Problem(finding.kind, finding.type, Text(finding.first), Text(finding.second),
                    finding.shortKey, Text(finding.reason));
        } else {
            Tolerated(finding.kind, finding.type, Text(finding.first));
        }
    }
}

void Reporter::Problem(ZELCheckFindingKind kind, ZELINSType type, const char* first,
                       const char* second, const char* shortKey, const char* reason) {
    // Comes before the selection test and the status, so that a kept finding has no effect until
    // it is replayed. The texts are copied, but shortKey is kept as a bare pointer and must
    // outlive the list.
    if (deferred_) {
        deferred_->push_back(Deferred{
            true, kind, type, Kept(first), Kept(second), shortKey, Kept(reason), false, {}});
        return;
    }
    if (!Selected(kind, first, second)) {
        return;
    }
    const KindInfo& info = Describe(kind, shortKey);
    // Set before any text is built, so the status stands even if building the message throws. It
    // is overwritten rather than merged: the finding told last decides, which makes the order of
    // telling matter.
    status_ = kind == ZELCHECK_COREQ ? 2 : 0;
    // The finding's text is what its report adds to the string, whatever form it takes.
    const std::size_t before = message_.str().size();
    if (info.form == Form::Report) {
        if (toc_ && throwError_) {
            (toc_->*throwError_)(type, info.shortKey, first, second, info.defaultFormat,
                                 info.catalogKey, message_, docRecords_);
        } else {
            AppendReport(type, info.shortKey, first, second, info.defaultFormat, info.catalogKey,
                         message_, docRecords_);
        }
    } else if (info.form == Form::Catalog) {
        // docRecords_ is not consulted here, so documentation units get the catalog message for
        // these kinds as well.
        message_.Append(CatalogMessage(info.catalogKey, info.defaultFormat, first, second));
    }
    FindingFacts facts;
    facts.kind = kind;
    facts.shortKey = info.shortKey;
    facts.messageKey = info.catalogKey;
    facts.type = type;
    facts.name = first;
    facts.secondName = second;
    facts.params.emplace_back(first ? first : "");
    if (second) {
        facts.params.emplace_back(second);
    }
    facts.reported = info.form != Form::Silent;
    // If the string held 40 characters and the report added 25, this views characters 40 to 64.
    // When nothing was added, before equals the size and the view is empty. Nothing may be
    // appended to message_ until the observer has been told.
    facts.message = std::string_view(message_.str()).substr(before);
    facts.reason = reason;
    NotifyFinding(context_, facts);
}

// Unlike Problem, this goes neither through throwError_ nor by the row's form: the status is
// always 0 and the finding always counts as reported. The path is not inserted into the message by
// itself; it must also be among params if the text is to show it.
void Reporter::ProblemWithParams(ZELCheckFindingKind kind, ZELINSType type, const char* path,
                                 const std::vector<std::string>& params) {
    if (deferred_) {
        Deferred later{true,    kind,         type, Kept(path), std::nullopt,
                       nullptr, std::nullopt, true, params};
        deferred_->push_back(std::move(later));
        return;
    }
    if (!Selected(kind, path, nullptr)) {
        return;
    }
    const KindInfo& info = Describe(kind);
    status_ = 0;
    const std::size_t before = message_.str().size();
    try {
        // For a line that is too long, the record is "lineTooLong|", the path, a bar and the line
        // number. Without parameters the last field is left out.
        if (type == ZELINS_documentation && docRecords_ != 0) {
            message_.Append(
                RawRecord(info.shortKey, path, params.empty() ? nullptr : params.front().c_str()));
        } else {
            // The catalog call takes four values whatever the kind, so missing ones are filled
            // with "". A fifth parameter would not reach it.
            const auto param = [&params](std::size_t i) {
                return i < params.size() ? params[i] : std::string();
            };
            message_.Append(zel::Message(info.catalogKey, {param(0), param(1), param(2), param(3)},
                                         FormatParams(info.defaultFormat, params)));
        }
    } catch (...) {
        // A report that cannot be built (no memory) is lost; the status already tells.
    }
    // Also reached when the report could not be built, so the observer still hears of the finding.
    FindingFacts facts;
    facts.kind = kind;
    facts.shortKey = info.shortKey;
    facts.messageKey = info.catalogKey;
    facts.type = type;
    facts.name = path;
    facts.params = params;
    facts.reported = true;
    facts.message = std::string_view(message_.str()).substr(before);
    NotifyFinding(context_, facts);
}

// Touches neither the status nor the message string. The facts keep their defaults for the rest:
// no message key, no parameters, not reported.
void Reporter::Tolerated(ZELCheckFindingKind kind, ZELINSType type, const char* name) {
    if (deferred_) {
        deferred_->push_back(Deferred{
            false, kind, type, Kept(name), std::nullopt, nullptr, std::nullopt, false, {}});
        return;
    }
    if (!Selected(kind, name, nullptr)) {
        return;
    }
    FindingFacts facts;
    facts.kind = kind;
    facts.shortKey = Describe(kind).shortKey;
    facts.type = type;
    facts.name = name;
    NotifyFinding(context_, facts);
}

// Null keys and formats become "" here, but the names are passed on as they are, since a null
// second name decides how many fields or parameters there are.
void AppendReport(ZELINSType type, const char* shortKey, const char* firstName,
                  const char* secondName, const char* defaultFormat, const char* catalogKey,
                  ZELUnicodeString& message, int docRecords) {
    try {
        if (type == ZELINS_documentation && docRecords != 0) {
            message.Append(RawRecord(shortKey ? shortKey : "", firstName, secondName));
            return;
        }
        message.Append(CatalogMessage(catalogKey ? catalogKey : "",
                                      defaultFormat ? defaultFormat : "", firstName, secondName));
    } catch (...) {
        // A report that cannot be built (no memory) is lost; the status already tells.
    }
}

} // namespace zel::integrity

// Raises no exception, since AppendReport catches whatever building the report throws. It appends
// text and nothing more; the status is left to the caller, as Reporter::Problem does before
// calling through its member pointer.
void ZELINSInstToc::throwError(ZELINSType type, const char* shortKey, const char* firstName,
                               const char* secondName, const char* defaultFormat,
                               const char* catalogKey, ZELUnicodeString& message, int docRecords) {
    zel::integrity::AppendReport(type, shortKey, firstName, secondName, defaultFormat, catalogKey,
                                 message, docRecords);
}
