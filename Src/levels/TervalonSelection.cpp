// The selection scan: when the selection stands for one pair of spot levels (two spot levels, a fall
// line, or a fall line with its spot levels) and the fall-line information option is on, the fall-line
// settings palette shows that pair; otherwise it closes.
#include <algorithm>
#include <vector>

#include "core/Tervalon.hpp"
#include "foundation/RARUrud.hpp"

namespace {

// The first two parents of a fall line (its LinkParent and LinkContourSibling targets, in link order).
GS::Array<API_Guid> FallLineParents(const API_Guid& fallLine)
{
    GS::Array<API_Guid> targets, parents;
    ACAPI_Element_GetLinks(fallLine, &targets);
    for (const API_Guid& to : targets) {
        GSFlags flag = -1;
        if (ACAPI_Element_GetLinkFlags(fallLine, to, &flag) != NoError) continue;
        if (flag != LinkParent && flag != LinkContourSibling) continue;
        parents.Push(to);
        if (parents.GetSize() == 2) break;
    }
    return parents;
}

}  // namespace

void Tervalon::ScanSelection(const API_Neig* /*selElemNeig*/)
{
    if (scanningSelection) return;
    // The same selection as at the last scan changes nothing. A selection of another size is another: the
    // guids are sorted to be compared only when the sizes agree and the order differs.
    const GS::Array<API_Neig> neigs = SelectedNeigs();
    std::vector<API_Guid> selection;
    selection.reserve(neigs.GetSize());
    for (const API_Neig& neig : neigs) selection.push_back(neig.guid);
    if (selection.size() == scannedSelection.size()) {
        if (selection == scannedSelection) return;
        std::sort(selection.begin(), selection.end());
        if (!scannedSorted) std::sort(scannedSelection.begin(), scannedSelection.end());
        scannedSorted = true;
        if (selection == scannedSelection) return;
        scannedSelection = std::move(selection);
    } else {
        scannedSelection = std::move(selection);
        scannedSorted = false;
    }
    scanningSelection = true;

    const GS::UIndex n = neigs.GetSize();
    bool acceptable = n >= 1 && n <= 3;
    GS::Array<API_Guid> pair;
    // More than three elements stand for no pair whatever they are: they are not looked at (a proposal
    // may select a million spot levels).
    for (GS::UIndex i = 0; acceptable && i < n; ++i) {
        const API_Neig& neig = neigs[i];
        if (RARUrud::Neig_To_ElemID(neig.neigID) != API_ObjectID) continue;
        const int kind = GetSubType(neig.guid, true);
        if (kind == SubTypeSpotLevel) {
            if (pair.Contains(neig.guid)) continue;
            if (pair.GetSize() < 2)
                pair.Push(neig.guid);
            else
                acceptable = false;
        } else if (kind == SubTypeFallLine && acceptable) {
            const GS::Array<API_Guid> parents = FallLineParents(neig.guid);
            // A fall line that lost a parent stands for no pair.
            if (parents.GetSize() < 2) {
                acceptable = false;
            } else if (pair.IsEmpty()) {
                pair = parents;
            } else if (pair.GetSize() == 1) {
                if (parents.Contains(pair[0])) {
                    for (const API_Guid& parent : parents)
                        if (!pair.Contains(parent)) pair.Push(parent);
                } else {
                    acceptable = false;
                }
            } else if (!(parents.Contains(pair[0]) && parents.Contains(pair[1]))) {
                acceptable = false;
            }
        }
    }

    FallLineSettingsPalette& palette = fallLineSettingsPalette;
    const bool open = palette.GetDialogType() != DialogTypeClosed;
    if (acceptable && pair.GetSize() == 2 && autoFallLineInfo) {
        if (!open) {
            const DGMousePosData mouse = DGGetMousePosition();
            palette.positionX = static_cast<short>(mouse.x + 30);
            palette.positionY = static_cast<short>(mouse.y + 50);
            palette.endSpotLevels[0] = pair[0];
            palette.endSpotLevels[1] = pair[1];
            palette.MakePaletteDialog(PaletteControlFlags);
        } else if (palette.endSpotLevels[0] != pair[0] || palette.endSpotLevels[1] != pair[1]) {
            // A new pair while the palette is open: it shows the new pair where it stands.
            palette.endSpotLevels[0] = pair[0];
            palette.endSpotLevels[1] = pair[1];
            palette.Refresh();
        }
    } else if (open) {
        palette.endSpotLevels[0] = APINULLGuid;
        palette.endSpotLevels[1] = APINULLGuid;
        palette.Close();
    }
    scanningSelection = false;
}
