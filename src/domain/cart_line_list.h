#pragma once

#include "domain/sales_flow_types.h"

#include <memory>
#include <vector>

// The lines of a cart in cart order; the list owns them. Positions matter: the tax
// engine returns its per-line results by position.
using TCartLineList = std::vector<std::unique_ptr<TCartLine>>;

// A read-only view of lines in cart order, for code that prices lines it does not own.
using TCartLineView = std::vector<const TCartLine*>;

inline TCartLineView ViewOfLines(const TCartLineList& lines) {
  TCartLineView view;
  view.reserve(lines.size());
  for (const auto& line : lines) view.push_back(line.get());
  return view;
}
