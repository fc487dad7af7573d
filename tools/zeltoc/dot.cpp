/*
 * Writes a graph as one DOT digraph, nodes before edges, passing every name, ID and label through
 * DotQuoted so that callers hand over plain text.
 */
#include "dot.h"

namespace zeltoc_cli {

std::string DotQuoted(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text) {
        // For example, a"b\c comes out as "a\"b\\c".
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (c == '\n') {
            quoted += "\\n";
        } else {
            quoted += c;
        }
    }
    quoted += '"';
    return quoted;
}

void WriteDot(std::ostream& out, const DotGraph& graph) {
    out << "digraph " << DotQuoted(graph.name) << " {\n"
        << "  rankdir=LR;\n"
        << "  node [shape=box];\n";
    for (const DotNode& node : graph.nodes) {
        out << "  " << DotQuoted(node.id) << " [label=" << DotQuoted(node.label)
            << (node.emphasized ? ", style=bold" : "") << "];\n";
    }
    // An edge meets its nodes only by equal text: from and to must match the node IDs exactly.
    for (const DotEdge& edge : graph.edges) {
        out << "  " << DotQuoted(edge.from) << " -> " << DotQuoted(edge.to)
            << " [label=" << DotQuoted(edge.label) << (edge.dashed ? ", style=dashed" : "")
            << "];\n";
    }
    out << "}\n";
}

} // namespace zeltoc_cli
