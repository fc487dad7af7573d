// zeltoc plan's one renderer: a gathered plan report as text or as a JSON document.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "cli.h"
#include "zeltoc/plan.h"

namespace zeltoc_cli {

// Free space on the file system of the installation, when --install asks for it.
struct PlanSpace {
    bool asked = false;
    bool known = false;
    uint64_t free = 0;
    uint64_t needed = 0;
    bool fits = true;
    // Why the free space could not be read.
    std::string error;
};

// Everything zeltoc plan shows: what was asked, and the planner's value.
struct PlanReport {
    std::string media;
    // Empty when not given.
    std::string present;
    std::string installDir;
    std::string type;
    std::vector<std::string> request;
    bool why = false;
    ZELINSPlan plan;
    // The tool's own message when it did not run the planner; else empty.
    std::string toolMessage;
    PlanSpace space;
};

// The name of a planner in the document: size, ga, spk, hfx.
const char* PlannerName(ZELINSPlanner planner);
// The planner answered all bits set.
bool Refused(const PlanReport& report);
// What the planner said (or the tool for it), as one text.
std::string PlanMessages(const PlanReport& report);
// The sentence of a unit's reason.
std::string ReasonText(const ZELINSPlanUnit& unit);

void RenderPlanText(const PlanReport& report, std::ostream& out, std::ostream& err);
Json RenderPlanJson(const PlanReport& report);
// 0 planned (and fitting) or nothing to install; 1 refused or not fitting.
int PlanExitStatus(const PlanReport& report);

} // namespace zeltoc_cli
