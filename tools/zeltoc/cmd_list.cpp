// zeltoc list TOC --pkg KIND --type TYPE [--media] [--visible]: the packages of a kind,
// with their labels (GetPackage).
#include <algorithm>
#include <iostream>
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "cli.h"

namespace zeltoc_cli {

namespace {

struct ListOptions {
    std::string toc;
    std::string pkg;
    std::string type = "code";
    bool media = false;
    bool visible = false;
};

int RunList(const Context& ctx, const ListOptions& opts) {
    const ZELINSPkg pkg = *ParsePkg(opts.pkg);
    const ZELINSType type = *ParseType(opts.type);
    std::string error;
    std::unique_ptr<ZELINSToc> toc;
    if (opts.media) {
        toc = LoadMedia(opts.toc, error);
    } else {
        toc = LoadInventory(opts.toc, error);
    }
    if (!toc) {
        return Fail(ctx, "list", error, kExitUsage);
    }

    ZELINSToc::sResetInfoMsg();
    // Large (4096 names and labels): on the heap, zero-filled.
    auto list = std::make_unique<ZELINSStockName>();
    toc->GetPackage(pkg, type, list.get(), opts.visible ? 1 : 0);
    const std::string messages = ZELINSToc::sGetInfoMsg().str();
    ZELINSToc::sClearInfoMsg();

    const int count = static_cast<int>(list->GetNbName());
    if (ctx.json) {
        Json document = Document("list");
        document["toc"] = opts.toc;
        document["media"] = opts.media;
        document["pkg"] = opts.pkg;
        document["type"] = opts.type;
        document["visibleOnly"] = opts.visible;
        Json packages = Json::array();
        for (int i = 0; i < count; ++i) {
            const char* label = list->GetLabel(i);
            packages.push_back({{"name", list->GetName(i)}, {"label", label ? label : ""}});
        }
        document["packages"] = std::move(packages);
        document["messages"] = Lines(messages);
        EmitJson(document);
    } else {
        std::size_t width = 0;
        for (int i = 0; i < count; ++i) {
            width = std::max(width, DisplayWidth(list->GetName(i)));
        }
        for (int i = 0; i < count; ++i) {
            const std::string name = list->GetName(i);
            const char* label = list->GetLabel(i);
            std::cout << PadRight(name, width + 2) << (label ? label : "") << '\n';
        }
        if (!messages.empty()) {
            PrintError(messages);
        }
    }
    // The query stops with a message when a listed name has no entry to label it.
    return messages.empty() ? kExitOk : kExitNegative;
}

} // namespace

Command RegisterList(CLI::App& app) {
    auto opts = std::make_shared<ListOptions>();
    CLI::App* sub = app.add_subcommand("list", "The packages of a kind in a TOC, with labels");
    sub->add_option("TOC", opts->toc, "An inventory (PRESENT) or, with --media, a medium's TOC")
        ->required();
    sub->add_option("--pkg", opts->pkg, "Package kind")
        ->required()
        ->type_name("KIND")
        ->check(CLI::IsMember(PkgNames()));
    sub->add_option("--type", opts->type, "Content type (unknownQ: every type)")
        ->type_name("TYPE")
        ->check(CLI::IsMember(TypeNames()))
        ->capture_default_str();
    sub->add_flag("--media", opts->media, "TOC is a medium's TOC (lines with a medium prefix)");
    sub->add_flag("--visible", opts->visible,
                  "Only the names that the PCFG.list beside the TOC lists");
    return {sub, [opts](const Context& ctx) { return RunList(ctx, *opts); }};
}

} // namespace zeltoc_cli
