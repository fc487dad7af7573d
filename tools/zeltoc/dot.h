// Graphviz DOT texts, for the commands that draw why units are where they are: any name or
// label as a quoted DOT string, and a directed graph of nodes and edges.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace zeltoc_cli {

// The text as a DOT quoted string, usable as an ID or as a label: quotes and backslashes
// are escaped, so that a name holding them stays one ID and reads as written in a label
// (a lone backslash would start an escape such as \N or \l there); a line feed becomes
// the label's line break \n, so that a statement stays on one line.
std::string DotQuoted(std::string_view text);

struct DotNode {
    std::string id;
    std::string label;
    // The node the graph is about is drawn apart.
    bool emphasized = false;
};

struct DotEdge {
    std::string from;
    std::string to;
    std::string label;
    // Conditional edges (if-requisite pairs) are dashed.
    bool dashed = false;
};

struct DotGraph {
    std::string name;
    std::vector<DotNode> nodes;
    std::vector<DotEdge> edges;
};

void WriteDot(std::ostream& out, const DotGraph& graph);

} // namespace zeltoc_cli
