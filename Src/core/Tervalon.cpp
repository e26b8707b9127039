// The add-on object: construction, destruction and the statics of the running add-on.
#include "core/Tervalon.hpp"

Tervalon* addOn = nullptr;

char Tervalon::subType[Tervalon::SubTypeCount][256] = {
    "{570F1E03-C4BA-4245-AF93-53264B43474A}-{8CBAFACA-FDAE-49C5-B738-621AC2DC0D0A}",
    "{BF672E24-97BF-4233-8241-9ED725B681B3}-{A25D7D0A-B97E-4654-ACF0-1ED8B6595A39}",
    "{662BC977-65AF-42BD-BC35-8C06A632158B}-{F9F9CCAC-A657-441A-9620-D2EF2EA71461}",
    "{D646AE6E-2673-452D-96FE-E4D8379EA368}-{B0548D56-9BDC-4D14-8402-E86187F577D4}"};

const char* const Tervalon::OptionLibPartGuid = "{52D6E2C2-077B-4346-9111-95D2EBA9E5A3}";

Int32 Tervalon::undoNum = 0;
API_Coord3D Tervalon::spotLevelCoord;
TypVektor<API_Guid> Tervalon::spotGuids;
TypVektor<API_Coord3D> Tervalon::spotLevels;
TypVektor<API_Coord3D> Tervalon::ridgePoints;
TypVektor<API_Guid> Tervalon::tervaGuids;
TypVektor<TypVektor<Geometry::Triangle3D>> Tervalon::tervaSurfacesTriangles;

Tervalon::Tervalon()
{
    undoNum = 0;
    for (int kind = 0; kind < KindCount; ++kind) {
        defaultElem[kind] = API_Element();
        defaultPars[kind] = nullptr;
    }
    separator = 1;
    columnLayout = 1;
    category = 1;
    unit = 1;
    autoFallLineInfo = false;
    placeTextInteractively = false;
    slopeInputMode = SlopePercent;
    libErrorKind = 0;
    polyLinePanel = new PolyLineTabPage(PanelRefCon);
    migrationPending = true;

    const auto palettes = RegisteredPalettes();
    for (CDialogBase* palette : palettes) palette->SetControlFlags(PaletteControlFlags);
    for (CDialogBase* palette : palettes) CDialogBase::AddPaletteToCallback(palette->GetResourceDialogID(), palette);
}

Tervalon::~Tervalon()
{
    // The panel object stays alive while the host may still hold its page; without a page it goes
    // with the object.
    if (polyLinePanel != nullptr && polyLinePanel->GetTabPage() == nullptr) {
        delete polyLinePanel;
        polyLinePanel = nullptr;
    }
    // The windows close and leave the palette registry in their own destructors; the stored
    // parameter lists go with the content.
}

void Tervalon::OpenUndoableSession(const char* /*name*/) { ++undoNum; }

void Tervalon::CloseUndoableSession()
{
    if (undoNum > 0) --undoNum;
}
