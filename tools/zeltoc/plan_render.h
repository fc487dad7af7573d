// zeltoc plan's one renderer: a gathered plan report as text, as a JSON document or as a
// Graphviz graph of why each unit is planned.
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
    // The installation directory holds no inventory yet: the plan is that of a first
    // installation, onto nothing installed.
    bool firstInstallation = false;
    std::string type;
    std::vector<std::string> request;
    bool why = false;
    // Sizes in the text as KiB, MiB, GiB...; JSON keeps bytes.
    bool human = false;
    ZELINSPlan plan;
    PlanSpace space;
};

// The name of a planner in the document: size, ga, spk, hfx.
const char* PlannerName(ZELINSPlanner planner);
// The plan's status is a refusal (ZELINSPlan::Refused).
bool Refused(const PlanReport& report);
// What the planner said (or the tool for it), as one text.
std::string PlanMessages(const PlanReport& report);
// The sentence of a unit's reason.
std::string ReasonText(const ZELINSPlanUnit& unit);

// A size for a reader: below 1024 bytes the bytes ("1023 B"), else the largest IEC unit
// whose value, rounded to one decimal, stays below 1024 ("1.0 KiB", "16.0 EiB"). The count
// is in bytes, or in kibibytes when kibibytes is set (the medium's kilobytes).
std::string HumanSize(uint64_t count, bool kibibytes = false);

void RenderPlanText(const PlanReport& report, std::ostream& out, std::ostream& err);
Json RenderPlanJson(const PlanReport& report);
// The graph of why each unit is in the plan: the requested units inside a box "requested",
// an edge from the unit that brought a unit in (dashed and labelled with its condition for
// an if-requisite pair). The planner's messages, and a plan that does not fit, go to err.
void RenderPlanDot(const PlanReport& report, std::ostream& out, std::ostream& err);
// 0 planned (and fitting) or nothing to install; 1 refused or not fitting.
int PlanExitStatus(const PlanReport& report);

} // namespace zeltoc_cli
