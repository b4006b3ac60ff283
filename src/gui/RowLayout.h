#pragma once

#include "gui/WXCrystObjBasicList.h"

class wxSizer;
class wxWindow;

namespace Tessera {

// Lays out a one-sizer row window: each listed child keeps its current size
// as its minimum, the row fits its sizer, and the parent refits around the
// row. The caller guards against re-entry (size events call Layout again).
void LayOutRowAndParent(wxWindow& row, wxSizer& sizer, const WXCrystObjBasicList& children,
                        wxWindow* parent);

} // namespace Tessera
