#include "dot.h"

namespace zeltoc_cli {

std::string DotQuote(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (c == '\n') {
            quoted += "\\n";
        } else if (c != '\r') {
            quoted += c;
        }
    }
    return quoted + '"';
}

void WriteDot(std::ostream& out, const DotGraph& graph) {
    out << "digraph " << DotQuote(graph.name) << " {\n"
        << "  rankdir=LR;\n"
        << "  node [shape=box];\n";
    for (const DotNode& node : graph.nodes) {
        out << "  " << DotQuote(node.id) << " [label=" << DotQuote(node.label)
            << (node.emphasized ? ", style=bold" : "") << "];\n";
    }
    for (const DotEdge& edge : graph.edges) {
        out << "  " << DotQuote(edge.from) << " -> " << DotQuote(edge.to)
            << " [label=" << DotQuote(edge.label) << (edge.dashed ? ", style=dashed" : "")
            << "];\n";
    }
    out << "}\n";
}

} // namespace zeltoc_cli
