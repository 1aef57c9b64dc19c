#ifndef NODLOG_TOOLS_KESTREL_VIEWS_NODE_TABLE_H_
#define NODLOG_TOOLS_KESTREL_VIEWS_NODE_TABLE_H_

#include <cstddef>
#include <string>
#include <vector>

#include "kestrel/reading/node_status.h"

namespace nodlog::kestrel {

// The lines as a table (UTF-8, each line ended by LF): node, name, city, security, speed,
// the day and time of the log-on and the minutes so far, and for a stale record how to clear
// it; "free" for a node nobody is on. Fitted to a terminal `width` columns wide (see
// RenderTable); 0 for every column.
std::string NodeTable(const std::vector<NodeLine>& lines, size_t width);

// The same as an HTML page, headed by the board's name `title` when there is one.
std::string NodePage(const std::vector<NodeLine>& lines, const std::string& title);
// The page's <table> element alone, its rows of classes "free", "on_line" and "stale".
std::string NodeTableHtml(const std::vector<NodeLine>& lines);

}  // namespace nodlog::kestrel

#endif  // NODLOG_TOOLS_KESTREL_VIEWS_NODE_TABLE_H_
