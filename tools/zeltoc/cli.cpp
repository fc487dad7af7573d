/*
 * Holds what the tool's commands share: translated messages, error output, text measuring, loading
 * of inventories, name tables and checked standard output. Texts are built by Message, and errors
 * leave through PrintError, which Fail calls before it adds a JSON document when one is asked for.
 * While a CheckedOutput exists, std::cout writes through it, and the first write error is kept for
 * Finish to return. The loaders and MakeNames signal failure by an empty result and a text in the
 * caller's error string.
 */
#include "cli.h"

#include "errors.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include <unistd.h>

namespace zeltoc_cli {

// Builds the default text itself and hands it to the catalog with the key and the parameters,
// which a translation needs separately. "%s:%s" with "a" and "3" gives the default "a:3".
std::string Message(const char* key, const char* defaultFormat,
                    std::initializer_list<std::string> params) {
    std::string text;
    auto next = params.begin();
    for (const char* p = defaultFormat; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            // A %s without a parameter left is dropped; parameters beyond the last %s are missing
            // from the default text but still go to the catalog.
            if (next != params.end()) {
                text += *next++;
            }
            ++p;
        } else {
            text += *p;
        }
    }
    std::vector<ZELUnicodeString> values;
    for (const std::string& param : params) {
        values.emplace_back(param);
    }
    const ZELUnicodeString built = ZELMsgCatalog::BuildMessage(
        ZELString("zeltoc"), ZELString(key), values.empty() ? nullptr : values.data(),
        static_cast<int>(values.size()), ZELUnicodeString(text));
    return built.str();
}

// Line feeds at the end are removed before the escaping, and exactly one is written back.
void PrintError(const std::string& text) {
    std::string line = text;
    while (!line.empty() && line.back() == '\n') {
        line.pop_back();
    }
    // Messages name paths and units: their control bytes never reach the terminal raw.
    line = EscapeControls(line, true);
    // Output already given to std::cout goes out first, so that on a terminal the error follows
    // the lines it belongs to.
    std::cout.flush();
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

std::string Text(const ZELUnicodeString& message) {
    std::string text = message.str();
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

// Accepts LF and CR LF endings and drops empty lines: "a", CR LF, LF, "b" gives "a" and "b". A
// last line without an ending is kept.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(from, end - from);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty()) {
            lines.push_back(std::move(line));
        }
        from = end + 1;
    }
    return lines;
}

// Counts the bytes that are not UTF-8 continuation bytes, so "é" is one column. Characters that a
// terminal draws two columns wide also count as one.
std::size_t DisplayWidth(const std::string& text) {
    std::size_t width = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) != 0x80) {
            ++width;
        }
    }
    return width;
}

// A text that is already too wide comes back whole, never cut.
std::string PadRight(const std::string& text, std::size_t width) {
    const std::size_t have = DisplayWidth(text);
    return have >= width ? text : text + std::string(width - have, ' ');
}

// The name must match exactly, case included; its index in the name table is the enumerator's
// value.
std::optional<ZELINSType> ParseType(const std::string& text) {
    for (int i = 0; i < zel::kTypeCount; ++i) {
        if (text == ZELINSTypeName[i]) {
            return static_cast<ZELINSType>(i);
        }
    }
    return std::nullopt;
}

std::optional<ZELINSPkg> ParsePkg(const std::string& text) {
    // ZELINS_SMP is itself a valid value, so the bound is inclusive here and in the functions
    // below, unlike the count used for types.
    for (int i = 0; i <= ZELINS_SMP; ++i) {
        if (text == ZELINSPkgName[i]) {
            return static_cast<ZELINSPkg>(i);
        }
    }
    return std::nullopt;
}

// A number outside the table is shown as digits instead of being used as an index.
std::string TypeName(ZELINSType type) {
    const int i = static_cast<int>(type);
    return i >= 0 && i < zel::kTypeCount ? ZELINSTypeName[i] : std::to_string(i);
}

std::string PkgName(ZELINSPkg pkg) {
    const int i = static_cast<int>(pkg);
    return i >= 0 && i <= ZELINS_SMP ? ZELINSPkgName[i] : std::to_string(i);
}

std::vector<std::string> TypeNames() {
    return std::vector<std::string>(ZELINSTypeName, ZELINSTypeName + zel::kTypeCount);
}

std::vector<std::string> PkgNames() {
    return std::vector<std::string>(ZELINSPkgName, ZELINSPkgName + ZELINS_SMP + 1);
}

// Between 1 and 1024; sysconf gives -1 when it cannot tell, which counts as one processor.
int OnlineProcessors() {
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(std::min<long>(online, 1024)) : 1;
}

std::string PresentOf(const std::string& installDir) {
    std::string path = installDir;
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) {
        path.pop_back();
    }
    return path + "/control/PRESENT";
}

namespace {

// Shared by both loaders, which differ only in the class and in the member function passed as
// load. That function must return 1 for success.
template <class Toc, class Load>
std::unique_ptr<Toc> LoadToc(const std::string& path, const InputForms& forms, std::string& error,
                             LoadFailure* failure, Load load) {
    auto toc = std::make_unique<Toc>();
    ZELUnicodeString message;
    if (((*toc).*load)(path.c_str(), message) != 1) {
        // The details are copied out while the object still exists, as it is destroyed on return.
        // The caller's failure may be null when only the text is wanted.
        const LoadFailure why{toc->GetLoadError(), toc->GetLoadErrorLine(),
                              toc->GetLoadErrorSystem()};
        error = LoadErrorText(why, message, path, forms);
        if (failure) {
            *failure = why;
        }
        return nullptr;
    }
    return toc;
}

} // namespace

std::unique_ptr<ZELINSInstToc> LoadInventory(const std::string& path, const InputForms& forms,
                                             std::string& error, LoadFailure* failure) {
    return LoadToc<ZELINSInstToc>(path, forms, error, failure, &ZELINSInstToc::InitInst);
}

std::unique_ptr<ZELINSMediaToc> LoadMedia(const std::string& path, const InputForms& forms,
                                          std::string& error, LoadFailure* failure) {
    return LoadToc<ZELINSMediaToc>(path, forms, error, failure, &ZELINSMediaToc::InitMedia);
}

// Gives the line of the first warning of that kind, or 0 when there is none.
int UnterminatedLastLine(const ZELINSToc& toc) {
    for (int i = 0; i < toc.GetNbLoadWarnings(); ++i) {
        if (toc.GetLoadWarning(i)->kind == ZELINS_UnterminatedLine) {
            return toc.GetLoadWarning(i)->line;
        }
    }
    return 0;
}

std::optional<NameArray> MakeNames(const std::vector<std::string>& names, std::string& error) {
    if (names.size() > static_cast<std::size_t>(zel::kMaxNames)) {
        error = Message("zeltoc.Error_TooManyNames", "at most %s names can be given",
                        {std::to_string(zel::kMaxNames)});
        return std::nullopt;
    }
    NameArray array;
    // make_unique zeroes the elements and copy below writes no terminator, so the zeros after a
    // name come from here. The extra element stays all zero behind the last name.
    array.names = std::make_unique<_TabcharNameLength[]>(names.size() + 1);
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Tested before the copy, which has no bound of its own. On failure the names copied so
        // far are released with the array.
        if (names[i].size() > zel::kNameMax) {
            error = Message("zeltoc.Error_NameTooLong", "%s: a unit name has at most %s characters",
                            {names[i], std::to_string(zel::kNameMax)});
            return std::nullopt;
        }
        names[i].copy(array.names[i], names[i].size());
    }
    array.count = names.size();
    return array;
}

std::string NeedText(const ZELINSNeed& need) {
    switch (need.kind) {
    case ZELINSNeedKind::Prerequisite:
        return Message("zeltoc.Msg_NeedPrereq", "%s needs %s as a prerequisite",
                       {need.unit, need.needed});
    case ZELINSNeedKind::IfRequisite:
        return Message("zeltoc.Msg_NeedIfreq",
                       "%s needs %s through its if-requisite pair %s/%s, whose condition is "
                       "installed",
                       {need.unit, need.needed, need.condition, need.needed});
    case ZELINSNeedKind::Framework:
        return Message("zeltoc.Msg_NeedFramework", "%s needs %s as its framework",
                       {need.unit, need.needed});
    case ZELINSNeedKind::ServicePack:
        // Leaves the switch so that the last return also serves a value that has no case.
        break;
    }
    return Message("zeltoc.Msg_NeedServicePack",
                   "%s needs %s as a framework service pack it lists (pair %s/%s)",
                   {need.unit, need.needed, need.condition, need.needed});
}

Json NeedJson(const ZELINSNeed& need) {
    // Indexed by the enumerator's value, so the names have to stand in the order of
    // ZELINSNeedKind.
    static const char* const kKinds[] = {"prerequisite", "if-requisite", "framework",
                                         "service-pack"};
    return {{"unit", need.unit},
            {"pkg", PkgName(need.pkg)},
            {"kind", kKinds[static_cast<int>(need.kind)]},
            {"needed", need.needed},
            {"condition", need.condition.empty() ? Json(nullptr) : Json(need.condition)},
            {"depth", need.depth}};
}

Json Document(const std::string& command) {
    Json document;
    document["schema"] = kJsonSchema;
    document["command"] = command;
    return document;
}

void EmitJson(const Json& document) {
    // File names need not be UTF-8; the replace handler writes U+FFFD for bad bytes, where the
    // default one would throw.
    std::cout << document.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
    std::cout.flush();
}

// Takes the place of std::cout's buffer, which is kept so that the destructor can put it back.
CheckedOutput::CheckedOutput() {
    setp(buffer_, buffer_ + sizeof buffer_);
    previous_ = std::cout.rdbuf(this);
}

CheckedOutput::~CheckedOutput() {
    // What is still buffered goes out before the old buffer returns. An error met here can no
    // longer be asked for, so Finish has to be called earlier by whoever needs it.
    Drain();
    std::cout.rdbuf(previous_);
}

bool CheckedOutput::Drain() {
    const char* from = pbase();
    const char* const end = pptr();
    // A write may take only part of the bytes, so the loop goes on from where it stopped; a write
    // interrupted by a signal is tried again. Any other error is kept and ends this and later
    // attempts.
    while (error_ == 0 && from < end) {
        const ssize_t written = ::write(STDOUT_FILENO, from, static_cast<std::size_t>(end - from));
        if (written < 0) {
            if (errno != EINTR) {
                error_ = errno;
            }
            continue;
        }
        from += written;
    }
    // After a failure the rest is dropped: the run already failed.
    setp(buffer_, buffer_ + sizeof buffer_);
    return error_ == 0;
}

CheckedOutput::int_type CheckedOutput::overflow(int_type ch) {
    // Called when the buffer is full. Draining empties it, which makes room for ch; an end-of-file
    // ch asks for the draining alone.
    if (!Drain()) {
        return traits_type::eof();
    }
    if (!traits_type::eq_int_type(ch, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(ch);
        pbump(1);
    }
    return traits_type::not_eof(ch);
}

// Copies in pieces as large as the free space and drains between them, so a text longer than the
// buffer passes through. A count short of the one asked for tells the stream that writing failed.
std::streamsize CheckedOutput::xsputn(const char* text, std::streamsize count) {
    std::streamsize done = 0;
    while (done < count) {
        if (pptr() == epptr() && !Drain()) {
            return done;
        }
        const std::streamsize room = std::min<std::streamsize>(epptr() - pptr(), count - done);
        std::memcpy(pptr(), text + done, static_cast<std::size_t>(room));
        pbump(static_cast<int>(room));
        done += room;
    }
    return done;
}

int CheckedOutput::sync() {
    // The -1 makes a flush of std::cout set its error state.
    return Drain() ? 0 : -1;
}

int CheckedOutput::Finish() {
    Drain();
    return error_;
}

// Compares whole names and passes over null entries.
bool IsEntry(const ZELINSInstToc& inventory, const std::string& name) {
    for (int i = 0; i < inventory.GetNbToc(); ++i) {
        const ZELINSUnitToc* entry = inventory.GetEntry(i);
        if (entry && name == entry->GetName()) {
            return true;
        }
    }
    return false;
}

// The error that ends a command in the tool's one form, "zeltoc: COMMAND: ...": a message
// that names the tool but not the command gets the command, one that names neither both.
std::string InCommandForm(const std::string& command, const std::string& message) {
    // For the command "check", "zeltoc: no file" and "no file" both become "zeltoc: check: no
    // file", while a text starting with "zeltoc check" stays as it is.
    const std::string tool = "zeltoc: ";
    const std::string own = tool + command + ":";
    if (message.rfind(own, 0) == 0 || message.rfind("zeltoc " + command, 0) == 0) {
        return message;
    }
    if (message.rfind(tool, 0) == 0) {
        return own + " " + message.substr(tool.size());
    }
    return own + " " + message;
}

// Returns the status it is given, so that a command can end with one return statement. In JSON
// mode the error is told twice: as text on standard error and as a document on standard output.
int Fail(const Context& ctx, const std::string& command, const std::string& message, int status) {
    const std::string told = InCommandForm(command, message);
    PrintError(told);
    if (ctx.json) {
        Json document = Document(command);
        document["error"] = Text(ZELUnicodeString(told));
        document["exitStatus"] = status;
        EmitJson(document);
    }
    return status;
}

} // namespace zeltoc_cli
