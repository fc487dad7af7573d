// A directed graph written in Graphviz DOT, for the commands that draw why units are
// where they are.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace zeltoc_cli {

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

// A text as a DOT quoted string: quotes and backslashes escaped, line ends as \n.
std::string DotQuote(const std::string& text);

void WriteDot(std::ostream& out, const DotGraph& graph);

} // namespace zeltoc_cli
