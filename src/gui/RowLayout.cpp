/*
 * Resizes a row from the inside out: the children set the minimum sizes, the sizer fits the row to
 * them, and the parent then adapts to the row's new size.
 */
#include "gui/RowLayout.h"

#include "gui/WXCrystObjBasic.h"

#include <wx/sizer.h>
#include <wx/window.h>

#include <cstdint>

namespace Tessera {

void LayOutRowAndParent(wxWindow& row, wxSizer& sizer, const WXCrystObjBasicList& children,
                        wxWindow* parent)
{
    for (std::uint32_t i = 0; i < children.GetCount(); ++i) {
        wxWindow* child = children.Get(i);
        sizer.SetItemMinSize(child, child->GetSize());
    }
    sizer.Layout();
    sizer.Fit(&row);
    if (parent == nullptr) return;
    if (wxSizer* parentSizer = parent->GetSizer()) {
        parentSizer->SetItemMinSize(&row, row.GetSize());
        parentSizer->Fit(parent);
    }
    parent->Layout();
}

} // namespace Tessera
