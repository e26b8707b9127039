// Tervalon: the one object of the running add-on (global `addOn`). It owns every window, the
// category model, the stored default element and parameter list of each element kind, the
// per-member settings of teamwork projects, the point-import options and the user options; all state
// of the running add-on hangs from it. It is built by Initialize and destroyed by FreeData.
//
// Its two persistent contents are chosen by the stream's storage tag: "PREF" the preferences content
// (module "GLOB" in the host preferences), any other tag the project content (module "MAIN" in the
// project's module data, see TervalonContent).
//
// The operations are defined in several source files, one per area:
//   Tervalon.cpp             construction, destruction, statics
//   TervalonMenus.cpp        menus, palettes, window resets and the organising operations
//   TervalonKinds.cpp        element kinds, library parts, default elements, "CLSE"/"CRLE"
//   TervalonLinks.cpp        links and parent positions
//   TervalonLocks.cpp        observers and locks of the add-on's elements
//   TervalonPersistence.cpp  preferences and project content, the module-data merge
// Other areas (categories, teamwork, display options, the change engine, the commands) add their own
// files.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory_resource>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "HostApi.hpp"
#include "core/ConnectionData.hpp"
#include "Geometry/Polygons.hpp"
#include "Geometry/Polylines.hpp"
#include "Geometry/Sectors.hpp"
#include "Geometry/Vectors.hpp"
#include "core/LinkFlag.hpp"
#include "core/PolyLineData.hpp"
#include "core/SpotLevelCategories.hpp"
#include "core/TerrainSettings.hpp"
#include "core/TervalonContent.hpp"
#include "foundation/GEOM.hpp"
#include "foundation/TypVektor.hpp"
#include "core/UserSettings.hpp"

#include "ui/CategoryCopyPalette.hpp"
#include "ui/CategoryPalette.hpp"
#include "ui/CategorySettingsDlg.hpp"
#include "ui/CommandPalettes.hpp"
#include "ui/DuplicationPalette.hpp"
#include "ui/FallLineSettingsPalette.hpp"
#include "ui/InputPalettes.hpp"
#include "ui/PolyLineTabPage.hpp"
#include "ui/RollDownPalette.hpp"
#include "ui/SelectionPalette.hpp"
#include "ui/SettingsDlg.hpp"
#include "ui/TabPages.hpp"
#include "ui/TervaSurfacePetPalette.hpp"
#include "ui/ToolPalette.hpp"

namespace GEOM {
class Vector3D;
}

class Tervalon : public TervalonContent {
public:
    // ---- element kinds ---------------------------------------------------------------------------
    enum SubType : Int32 {
        SubTypeFallLine = 0,
        SubTypeSpotLevel = 1,
        SubTypeSurface = 2,
        SubTypeRidgeLine = 3
    };
    static constexpr int SubTypeCount = 4;
    // Length of a library part's full unique identifier and of its braced main guid.
    static constexpr int UniqueIdLength = 77;
    static constexpr int MainGuidLength = 38;
    // The unique identifier of each kind's library part, zero-filled after the text.
    static char subType[SubTypeCount][256];
    // Main guid of the library part that carries the model-view options (no element kind).
    static const char* const OptionLibPartGuid;

    // ---- resources -------------------------------------------------------------------------------
    static constexpr short NameStringList = 32542;
    static constexpr short MainMenu = 32500;
    static constexpr short SupportMenu = 32502;
    static constexpr short PaletteMenu = 32503;
    static constexpr short MainMenuPrompt = 32510;
    static constexpr short SupportMenuPrompt = 32512;
    static constexpr short PaletteMenuPrompt = 32513;
    static constexpr short PanelRefCon = 32579;
    static constexpr short PanelTitleString = 32547;
    static constexpr short MenuStringList = 32570;
    static constexpr short PageTitleStringList = 32571;
    static constexpr short AlertStringList = 32550;
    static constexpr int PaletteControlFlags = 5;
    static constexpr Int32 PreferencesVersion = 11;
    static constexpr Int32 PrefModuleId = FourCC("GLOB");
    static constexpr Int32 ProjectModuleId = FourCC("MAIN");

    // One piece of a chain of 2D lines and arcs taken from the selection.
    struct SectorElem {
        API_Coord begin;
        API_Coord end;
        double arcAngle = 0.0;  // signed radians, 0 for a straight piece
        double radius = 0.0;
        API_Guid guid;
        int kind = 1;  // 1 straight, 2 arc
    };

    // One contour segment at one level with its uphill side.
    struct ContourInfo {
        double startX = 0.0, startY = 0.0, startZ = 0.0;
        double endX = 0.0, endY = 0.0, endZ = 0.0;
        bool uphill = false;  // the terrain is higher on the left of start -> end
    };

    Tervalon();
    ~Tervalon() override;
    Tervalon(const Tervalon&) = delete;
    Tervalon& operator=(const Tervalon&) = delete;

    // ---- persistence (TervalonPersistence.cpp) ---------------------------------------------------
    // By the stream's storage tag: "PREF" the preferences content, otherwise the project content.
    bool Save(CDataRecorder& stream) override;
    bool Load(CDataRecorder& stream) override;
    bool SavePreferenceContent(CDataRecorder& stream);
    // All or nothing, as the project content: false (nothing changed) for an incomplete stream.
    bool LoadPreferenceContent(CDataRecorder& stream);

    void SavePref();
    bool LoadPref();
    // Stores the project content and the categories; a stored record that could not be read is left as
    // it is while what it would be replaced with is what was in hand when it was read.
    void SaveData();
    // Why the project content is read: another project was opened, a new one created, or changes of
    // other team members were received into the project in hand.
    enum class ProjectChange { Opened, Created, Received };
    // Reads the project content and the project's categories. A project opened or created never keeps
    // the categories of the last one: without a record of its own it starts from the default categories
    // (an opened one says so), and a record that cannot be read is reported and kept as it is. Project
    // content that cannot be read is reported too: the content in hand stays, and an opened or new
    // project keeps the stored record as it is until the content in hand changes. An opened project's
    // dependants whose rule is none the add-on knows are reported by name.
    void LoadData(ProjectChange change = ProjectChange::Received);
    // The categories part of LoadData.
    void LoadCategories(ProjectChange change);
    // True while the project's stored content, which could not be read, is kept as it is.
    bool KeepsStoredContent() const { return keepStoredContent; }
    void LoadConfig();
    void Init();
    GSErrCode ModulDataMergeHandler(API_MDSetCmd mergeCommand, const GS::UniString& modulName,
                                    const API_ModulData* originalInfo, const API_ModulData* toMergeInfo,
                                    API_ModulData* destInfo);

    // ---- menus, palettes and organising operations (TervalonMenus.cpp) ---------------------------
    void MenuHandler(const API_MenuParams* menuParams);
    void UpdateMenuStrings();
    void ResetDialogs();
    void CloseGroupPalettes();
    void ReloadLibrary();
    // When the main palette is open: closes it, rebuilds its page list and opens it again; then enables the
    // teamwork palette's buttons. The project content is read by the project events, never here.
    void RebuildMainPalette();
    // The command palette of menu 32503 item 1..9 (nullptr otherwise).
    CDialogBase* CommandPaletteOfMenuItem(short item);
    // The palettes registered with the palette manager: the main palette, then the command palettes
    // in menu order.
    std::array<CDialogBase*, 10> RegisteredPalettes();
    // The selected elements (only those the user may edit, when asked); `info`, when given, receives the
    // selection's summary (without its marquee).
    static GS::Array<API_Neig> SelectedNeigs(API_SelectionInfo* info = nullptr, bool onlyEditable = false);
    // The add-on's elements of the selection, one list per kind in the order spot levels, ridge lines, fall
    // lines, surfaces: a selected polyline or spline stands for the ridge lines it links to, a fill for its
    // surface (each once); selected objects are taken as they come.
    using SelectionByKind = std::array<GS::Array<API_Guid>, 4>;
    SelectionByKind CollectSelectionByKind();
    // Shows the categories of the selection's elements in every category pop-up.
    void DetectSelectedCategory();
    void LockSelectedRidgeLines();
    GSErrCode SetLayerForElement(const API_Guid& guid, int layer);
    bool IsContourLine(const API_Guid& guid);
    void UpdateElementLayersForModifiedCategory(int categoryIndex, int spotLevelLayer, int fallLineLayer,
                                                int ridgeLineLayer, int contourLineLayer, int surfaceLayer);
    // The show/hide text of a menu item from string list 32570.
    static void SetMenuItemText(short menuResId, short itemIndex, short stringIndex);

    // ---- element kinds, library parts, default elements (TervalonKinds.cpp) ----------------------
    bool IsSameLib(const API_Guid& guid, SubType kind, bool switchToFloorPlan);
    // The kind of the element (SubType), or -1 when it is of none.
    int GetSubType(const API_Guid& guid, bool switchToFloorPlan);
    // The loaded library part of the kind by its full unique identifier; its index, or 0 when not loaded.
    static Int32 SearchLibPart(SubType kind, API_LibPart* libPart = nullptr);
    bool UpdateDefaultElem(SubType kind);
    static bool IsLayerHidden(short layer);
    void ChangeDefault(SubType kind);
    void ShowLibErrorAlert();
    void Reset();

    // ---- links and parent positions (TervalonLinks.cpp) ------------------------------------------
    bool UpdateParentXYZParameter(const API_Guid& guid, API_ElementMemo* memo);
    // Writes into a parameter list what UpdateParentXYZParameter writes for an element without parents
    // (no parent position, the array of positions zero); true when that changed the list.
    static bool WriteNoParents(API_AddParType** params);

    // ---- migration of older elements (TervalonMigration.cpp) --------------------------------------
    // Converts the add-on's objects of the older single-object form; reports the count. Inside an
    // undoable command.
    void MigrateAllOldElements();

    // ---- observers and locks (TervalonLocks.cpp) -------------------------------------------------
    void UpdateObserverAttach();
    void LockOldElements();
    void UnlockOldElements();
    // The add-on's elements on visible layers with everything linked to them (the lock set).
    GS::Array<API_Guid> CollectLockSet();

    // ---- undo counter ----------------------------------------------------------------------------
    void OpenUndoableSession(const char* name);
    void CloseUndoableSession();

    // ---- categories and teamwork data ----------------------------------------------------------
    // The element's "iCategory" (-1 without one), read from the floor plan (switchToFloorPlan false: the
    // caller has made the floor plan current).
    int GetCategoryIndexForElement(const API_Guid& guid, bool switchToFloorPlan = true);
    // The "iCategory" of a parameter list as GetCategoryIndexForElement reads it (-1 without one), for a
    // caller that holds the element's list already.
    static int CategoryIndexOfParams(API_AddParType** params);
    GS::UniString GetCategoryNameForElement(const API_Guid& guid, bool previous);
    void SetCategoryForElement(const API_Guid& guid, int index, bool parametersOnly);
    void UpdateTeamWorkData();
    // Files a new element in the category its "prevCategoryName" names (created when missing). An element
    // that carries no name keeps its "iCategory" when a category has that index, else takes the active one.
    void FileNewElementInCategory(const API_Guid& guid);
    void UpdateGDX();

    // ---- the selection's category, the category dialogs, copies to a category (ui/) ---------------
    // Refills every category pop-up from the live model: the category palette and page, the all-commands
    // palette and the copy palette (each while it shows).
    void RefreshCategoryPopups();
    // Files the selection's elements under the active category, in one undo step "Change category for
    // selection" (none when nothing of the add-on is selected), on the floor plan whatever window is in
    // front.
    void ChangeCategoryForSelection();
    // Runs the category settings dialog; OK gives its categories to the project.
    void CategorySettingsChange();
    // Opens the copy palette beside the mouse.
    void ShowCategoryCopyPalette();
    // Copies the selection's elements, with their 2D lines and boundary fills, into the category at the
    // 1-based list position, in one undo step "Copy selection to <name>"; nothing outside the list.
    void CopySelectionToCategory(int ordinal);

    // ---- teamwork hand-over ----------------------------------------------------------------------
    void GatherAllAffectedElements(const API_Guid& guid, GS::Array<API_Guid>& list);
    API_Guid GetPolylineGuidForRidgeLine(const API_Guid& guid);
    API_Guid GetFillGuidForTervaSurface(const API_Guid& guid);
    API_Guid GetTervaSurfaceGuidForFill(const API_Guid& guid);
    GS::Array<API_Guid> GatherAllSelectedTervalonGuids();
    void ReserveSelectedTervalonElement();
    void ReleaseSelectedTervalonElement();
    void ReserveAllTervalonElements();
    void ReleaseAllTervalonElements();
    bool EveryElementFromSubtypeAndCategoryIsEditable(SubType kind, short category, GS::PagedArray<API_Guid, 8u>& list);

    // ---- display options and web pages -----------------------------------------------------------
    void ShowParent(bool show);
    void ShowHideTexts();
    void ShowParentOld(bool show);
    PolyLineTabPage* GetPanel(short refCon);
    void OpenTervalonTutorials();

    // ---- settings, selections and the duplicate check (Src/ui) -----------------------------------
    // The settings dialog; after OK the project content is saved and every open fall shows the new unit.
    void SettingsChange();
    // The selection palette, opened beside the mouse on a copy of the category model.
    void OpenSelectionPalette();
    // Selects (or deselects) the add-on's objects of the floor plan of the wanted kinds in the wanted
    // categories (category indices), a ridge line after its 2D lines; with clearFirst the selection is
    // emptied first.
    void SelectRequestedTervalonElements(const GS::Array<int>& categories, const GS::Array<SubType>& kinds,
                                         bool allCategories, bool select, bool clearFirst);
    // One element the duplicate check found equal to an earlier one of its kind.
    struct Duplicate {
        API_Guid guid = APINULLGuid;
        SubType kind = SubTypeSpotLevel;
        double x = 0.0, y = 0.0;
        double z = 0.0;       // level plus the elevation of its story
        int category = -1;    // "iCategory", -1 without one
        int layer = 0;
    };
    // The last duplicate check's result; a row of the palette's result list indexes it.
    GS::Array<Duplicate> duplicates;
    // The duplicate-check palette, opened beside the mouse.
    void DuplicationCheck();
    // Appends to `found` every object of the floor plan (of the wanted layers and categories) that equals
    // an earlier one of its kind, each once.
    void FindDuplications(const GS::Array<int>& categories, const GS::Array<int>& layers, bool visibleOnly,
                          bool allLayers, bool allCategories, GS::Array<Duplicate>& found);
    // Whether `second` (read as `b`) repeats `a` (with its memo) for an element kind.
    bool IsSameTervalonElement(const API_Element& a, const API_Element& b, const API_ElementMemo& aMemo,
                               const API_Guid& second, SubType kind);
    // The selected boundary fills replaced by their surfaces; true when a surface was selected.
    bool SelectTervaSurfaceForFill();
    // The selected polylines and splines replaced by their ridge lines, which are unlocked for their
    // settings (no undo step: the settings lock them again); true when a ridge line was selected.
    bool SelectRidgeLineForPolylineOrSpline();
    // Around the settings dialog of the selected objects of a kind: those of them that are locked are
    // unlocked; the list to lock again afterwards holds them and the ridge lines the selection command
    // unlocked for these settings (unlockedForSettings, emptied).
    GS::Array<API_Guid> UnlockForSettings(SubType kind, const GS::Array<API_Guid>& selected);
    void RelockAfterSettings(const GS::Array<API_Guid>& relock);
    GS::Array<API_Guid> unlockedForSettings;

    // ---- data exchange (exchange/) ---------------------------------------------------------------
    // Writes every spot level into a CSV file the user chooses (exchange/SpotLevelExport.hpp).
    void SaveCVS();
    // Spot levels from a delimited text file the user chooses (exchange/PointImport.hpp).
    void LoadXYZ();
    // Spot levels, fills, terrain surfaces and materials from a LandXML file the user chooses
    // (exchange/LandXMLImport.hpp).
    void LoadLandXML();

    // ---- element events and the change engine --------------------------------------------------
    // Element notifications (TervalonEvents.cpp): recorded during a batch, propagated at its end.
    GSErrCode ElementEventHandler(const API_NotifyElementType* elemType);
    // The elements tied to the element that another teamwork member holds go to `list`; true when
    // there are any.
    bool ActionNeedsToBeUndone(const API_Guid& guid, GS::PagedArray<API_Guid, 8u>& list);

    // The dependency update engine (TervalonUpdates.cpp). The dependants of changed elements with their
    // depths: an element is recomputed after every element it depends on.
    struct DependencyList {
        TypVektor<API_Guid> elements;
        TypVektor<int> depths;
        // Position of each element in `elements`: one array of slots (open addressing), no node per
        // element, as a walk over the members of a large surface adds one element per member.
        class Positions {
        public:
            // The position of the element; nullptr when the list does not hold it.
            const GS::UIndex* Find(const API_Guid& guid) const
            {
                if (size_ == 0) return nullptr;
                const Slot& s = slots_[SlotOf(guid)];
                return s.position == Empty ? nullptr : &s.position;
            }
            bool Contains(const API_Guid& guid) const { return Find(guid) != nullptr; }
            // Records the position unless the element has one; whether it was recorded.
            bool Insert(const API_Guid& guid, GS::UIndex position) { return Place(guid, position, false); }
            // Records the position, replacing the one the element had.
            void Set(const API_Guid& guid, GS::UIndex position) { Place(guid, position, true); }
            // Room for `count` elements without growing.
            void Reserve(std::size_t count)
            {
                if (2 * count > slots_.size()) Rehash(count);
            }
            std::size_t Size() const { return size_; }

        private:
            static constexpr GS::UIndex Empty = ~GS::UIndex(0);
            struct Slot {
                API_Guid guid{};
                GS::UIndex position = Empty;
            };
            static std::uint64_t Mix(std::uint64_t k)
            {
                k ^= k >> 30;
                k *= 0xbf58476d1ce4e5b9ull;
                k ^= k >> 27;
                k *= 0x94d049bb133111ebull;
                return k ^ (k >> 31);
            }
            std::size_t SlotOf(const API_Guid& guid) const
            {
                std::uint64_t words[2];
                static_assert(sizeof(API_Guid) == sizeof words, "a guid is two words");
                std::memcpy(words, &guid, sizeof words);
                const std::size_t mask = slots_.size() - 1;
                std::size_t at = static_cast<std::size_t>(Mix(Mix(words[0]) ^ words[1])) & mask;
                while (slots_[at].position != Empty && !(slots_[at].guid == guid)) at = (at + 1) & mask;
                return at;
            }
            bool Place(const API_Guid& guid, GS::UIndex position, bool replace)
            {
                if (2 * (size_ + 1) > slots_.size()) Rehash(size_ + 1);
                Slot& s = slots_[SlotOf(guid)];
                if (s.position != Empty) {
                    if (replace) s.position = position;
                    return false;
                }
                s = Slot{guid, position};
                ++size_;
                return true;
            }
            void Rehash(std::size_t count)
            {
                std::size_t n = 16;
                while (n < 2 * count) n *= 2;
                std::vector<Slot> old = std::move(slots_);
                slots_.assign(n, Slot{});
                for (const Slot& s : old)
                    if (s.position != Empty) slots_[SlotOf(s.guid)] = s;
            }
            std::vector<Slot> slots_;
            std::size_t size_ = 0;
        };
        Positions positions;
        // The links of the collected elements whose links were walked, in walking order (each element
        // once, its links in the host's order), and which elements had their links walked.
        struct Link {
            GS::UIndex from;  // position
            API_Guid to;
            GSFlags flag;
        };
        std::vector<Link> links;
        std::vector<bool> walked;
        // With `withKinds`, the walk reads the kind of each element it adds (SubType, -1 for other
        // elements) into `kinds` while it has the element at hand; an element added otherwise has
        // kind Unread until its adder reads it.
        static constexpr int Unread = -2;
        bool withKinds = false;
        std::vector<int> kinds;

        bool Contains(const API_Guid& guid) const { return positions.Contains(guid); }
        void Append(const API_Guid& guid, int depth);
        // Appends the element unless the list holds it; whether it was appended.
        bool AppendOnce(const API_Guid& guid, int depth);
    };
    // Recomputes every dependant of the changed elements, parents first, each once. The level-splines
    // option goes to the ridge-line update; with skip-changed the changed elements are not recomputed.
    void UpdatePositions(TypVektor<API_Guid>& changed, bool levelSplines, bool skipChanged);
    // Collects the dependants of one element into the list (depth for its direct dependants).
    void AddChildsOnce(const API_Guid& guid, int depth, DependencyList& list);
    // Appends each of the elements the list does not hold yet (depth 0), each followed by its dependants
    // as AddChildsOnce collects them.
    void AddWithChildsOnce(const API_Guid* roots, std::size_t count, DependencyList& list);
    // Makes a spot level independent of its parents.
    void DecouplingSpotLevel(const API_Guid& guid);
    // Decouples the selected spot levels in one undo step.
    void DecouplingSpotLevels();
    // Tells the user of every element of the add-on whose stored dependency rule is none of the known
    // ones (such an element is never recomputed from its parents), naming each.
    void ReportUnknownDependencyRules();
    // "Spot level {guid}" and the like: an element as the report window names it, by its kind (SubType,
    // any other value for an element of no kind).
    GS::UniString ElementName(const API_Guid& guid);
    static GS::UniString ElementName(int kind, const API_Guid& guid);

    // ---- spot levels, level rules, fall lines (Src/levels) --------------------------------------
    // Creation and numbering (TervalonSpotLevels.cpp). z is an absolute height. The null guid when
    // nothing was made; `error` then receives why: the host's answer, or APIERR_BADPARS for a position,
    // height or angle that is not a number.
    API_Guid CreateSpotLevel(double x, double y, double z, int spotType, double symbolAngle,
                             GSErrCode* error = nullptr);
    // The next automatic identifier of the stored default spot level, read after the default is brought
    // up to date with its library part unless the caller has just done so (`refreshDefault` false);
    // `advance` moves the default on to the identifier after it.
    GS::UniString GetSpotLevelID(bool advance, bool refreshDefault = true);
    void IncreaseSpotLevelID(bool refreshDefault);
    static void DrawSpotLevel(const API_RubberLineInfo* info);
    static void SetCursor(API_GetPointType& pointInfo, API_CursorFormID form);
    // Placing, the input snapshot and the heights shown while the cursor moves (TervalonPlacing.cpp).
    void PlaceSpotLevels();
    static void GatherSpotLevelsAndTervaSurfaces(bool spotLevelsOnly);
    static int GetSpotPointIndex(double x, double y);
    static void SpotLevelInput(const API_RubberLineInfo* info);
    static double UpdateZLevel(const API_RubberLineInfo* info);
    static double UpdateContourPaletteZLevel(const API_RubberLineInfo* info);
    void AddSpotLevel(const API_Coord3D* point);
    void DeleteSpotLevel(const API_Coord3D* point);
    // Level rules and the interpolation commands (TervalonLevelRules.cpp). The absolute height at
    // (x, y) by the rule; false, *level untouched, for a type without a rule, too few parents, missing
    // values, or parents that span no plane (see the source file).
    static bool CalculateLevel(double x, double y, double* level, ConnectionData::ConnectionType type,
                               GS::Array<API_Element>& parents, API_Coord3D* values);
    void InterpolationPoints(int parentCount);
    void ConstGradInterpolation();
    void GradientInterpolation();
    // Fall lines (TervalonFallLines.cpp).
    void PlaceFallLine();
    // The fall-line settings palette on the selected pair (TervalonSelection.cpp).
    void ScanSelection(const API_Neig* selElemNeig);
    // The selection the last scan read (sorted when `scannedSorted`), and whether a scan runs.
    std::vector<API_Guid> scannedSelection;
    bool scannedSorted = true;
    bool scanningSelection = false;

    // ---- terrain surface readers (Src/surface) ---------------------------------------------------
    // The highest terrain height at (x, y) over the surfaces of the input snapshot: true with *z set
    // when at least one surface gave a height there, else false with *z untouched.
    static bool GetTervaSurfaceZ(double x, double y, double* z);
    static void GetTervaSurfacePolygon(API_AddParType** params, Geometry::CustomIrregularPolygon2D& outline,
                                       const API_Coord& offset);
    static bool GetZPointOnTriangles(const TypVektor<Geometry::Triangle3D>& triangles, double x, double y, double* z);
    static void GetTrianglesFromTervaSurface(const API_Element* element, API_AddParType** params,
                                             TypVektor<Geometry::Triangle3D>& triangles,
                                             TypVektor<API_Coord3D>* ridgePoints);
    static bool IsPointInTriangle(double x, double y, const Geometry::Triangle3D& triangle);
    static void GetTrianglePolygon(const Geometry::Triangle3D& triangle, Geometry::CustomIrregularPolygon2D& polygon);

    // ---- terrain surface: triangulation of members (TervalonSurfaceTriangulation.cpp) ---------------
    // The triangles (absolute) of the candidates and their dependants without the excluded elements; the
    // hull of the points and the break-line segments (pairs of ends) of the member ridge lines when asked
    // for; the member ridge lines.
    void GetTrianglesFromElems(const TypVektor<API_Guid>& candidates, TypVektor<Geometry::Triangle3D>& triangles,
                               TypVektor<API_Coord3D>* hull, TypVektor<API_Coord3D>* breakLines,
                               TypVektor<API_Guid>& ridgeLines, const TypVektor<API_Guid>& excluded);
    void FilterElemListAccordingToCategory(TypVektor<API_Guid>& elements, int categoryIndex);
    // Keeps the spot levels, then the ridge lines, that some triangle vertex touches.
    void FilterUnusedSpotLevelsAndRidgeLinesAccordingToTriangulation(const TypVektor<Geometry::Triangle3D>& triangles,
                                                                     TypVektor<API_Guid>& candidates,
                                                                     const Geometry::CustomIrregularPolygon2D* unused);

    // ---- terrain surface: geometry writer and contour lines -------------------------------------------
    // Triangles, hull, points, edges and their break-line flags of the members (TervalonSurfaceWriter.cpp).
    void UpdateTrianglesPolyInTervaSurface(const API_Element& surface, const TypVektor<API_Guid>& candidates,
                                           API_AddParType** params, const TypVektor<API_Guid>& excluded);
    // Boundary and holes of the fill, arcs replaced by chords, into memo.params.
    void UpdateTervaSurfaceCoordinates(const API_Element& surface, API_ElementMemo& memo, const API_Guid& fill);
    // Outline and contour lines from the stored triangles (TervalonContours.cpp).
    void UpdateLevelLines(API_AddParType** params, double start, double end, double interval, double baseHeight,
                          const API_Elem_Head& fillHeader);
    static void OrganizeContours(TypVektor<ContourInfo>& segments);

    // ---- terrain surface: update (TervalonSurfaceUpdate.cpp) ----------------------------------------
    void UpdateTervaSurface(const API_Guid& surface);
    void UpdateTervaSurface(const API_Guid& surface, API_AddParType** params);
    void UpdateTervaSurfaceSecondHalf(const API_Guid& surface, API_AddParType** params, TypVektor<API_Guid>& candidates,
                                      API_Guid fill, bool fromPalette, const TypVektor<API_Guid>& newElements,
                                      bool pointSlopes);
    void UnlinkUnusedSpotLevelsAndRidgeLines(const API_Guid& surface, API_AddParType** params,
                                             const TypVektor<API_Guid>& keep);
    // What follows a rebuilt surface: its point slopes (link 11) and ridge slopes (link 10) are
    // recomputed; the volumetrics surfaces built on it (link 15) go into `volumetrics`, each once, for the
    // caller to rebuild after all its surfaces, or without a list are rebuilt at once.
    void FollowTervaSurface(const API_Guid& surface, GS::Array<API_Guid>* volumetrics = nullptr);
    // The rebuild (one-argument update) and what follows it.
    void RebuildTervaSurface(const API_Guid& surface, GS::Array<API_Guid>* volumetrics = nullptr);
    // Lasting faults of surfaces (a kind number and the surface) reported since the project was opened:
    // each is reported once, not at every rebuild or height lookup that meets it again.
    std::set<std::pair<int, API_Guid>> reportedSurfaceFaults;

    // ---- persistence state (TervalonPersistence.cpp) ------------------------------------------------
    // The project's stored content could not be read: it stays as it is while the content in hand writes
    // the bytes it wrote then (keptContent).
    bool keepStoredContent = false;
    std::vector<char> keptContent;
    // The project content as a save would store it now; empty when it cannot be written.
    std::vector<char> ProjectContentBytes();
    bool TervaSurfaceNeedsFullUpdate(const API_Element& before, const API_Element& current,
                                     const API_ElementMemo& beforeMemo, const API_ElementMemo& currentMemo);
    void TransferArcSegmentationDistanceFromTSToFill(const API_Guid& surface);

    // ---- terrain surface: creation (TervalonSurfaceCreation.cpp) ------------------------------------
    void CreateTervaSurface();
    void CreateTervaSurfaceAfterInitialization(int fillCount, const API_Guid& boundary, const API_Guid& surface,
                                               const API_GetPolyType& polygon, const TypVektor<API_Guid>& candidates);
    // The element writer: creates the surface (or re-creates *surface) on the fill; *surface receives the
    // surface, the null guid when the host refused it.
    void CreateTervaSurface(const TypVektor<API_Guid>& members, const API_Guid* fill, API_Coord** coords,
                            API_PolyArc** arcs, Int32** ends, const TypVektor<API_Guid>& excluded, API_Guid* surface);
    void SaveExcludedGuids(const API_Guid& surface, const TypVektor<API_Guid>& excluded);

    // ---- terrain surface: edits after creation (TervalonSurfaceHoles.cpp, TervalonSurfaceMembers.cpp) ----
    // Cuts a hole (a selected fill's or slab's outline, or a drawn polygon) into the selected surface.
    void CreateTervaSurfaceHole();
    // Makes the selected spot levels and ridge lines members of the selected surfaces.
    void AddPointsToTervaSurface();
    // Excludes the selected spot levels and ridge lines from the selected surfaces and says how many.
    void ReleaseFromTervaSurface();
    // Selects the members of the selected surface and asks in the confirmation palette which stay.
    void ChangeLinksForTervaSurface();
    // The confirmation: links what the user added, excludes what was left out (the member list follows)
    // and writes the surface's geometry into the parameter list and the surface.
    void ChangeLinksForTervaSurface(const API_Guid& surface, TypVektor<API_Guid>& members, API_AddParType** params,
                                    API_Guid fill);

    // ---- terrain surface and host meshes (TervalonMeshExport.cpp, TervalonMeshImport.cpp) -----------
    // A host mesh of the same shape for each selected surface.
    void CreateMeshFromTervaSurface();
    // Spot levels and ridge lines (with `withSurface` also a boundary fill and a surface) from the
    // selected meshes, in one undo step.
    void CreateSpotLevelsFromSelectedMeshes(bool withSurface);
    void CreateSpotLevelsAndTervaSurfaceFromMesh(API_Guid mesh, bool withSurface);

    // ---- ridge lines (Src/levels) -----------------------------------------------------------------
    // The 3D vertices and end angles of ridge-line objects (TervalonRidgeGeometry.cpp).
    void UpdateRidgeLineCoordinates(API_Element& ridge, API_ElementMemo& memo, const API_Guid& line, bool levelSplines);
    static double DistanceFromPreviousSpotLevel(API_ElementMemo& memo, GS::Array<API_Coord3D>& spots, int spotCount,
                                                int vertex, int arcCount, double* z, bool& found);
    static double DistanceFromNextSpotLevel(API_ElementMemo& memo, GS::Array<API_Coord3D>& spots, int spotCount,
                                            int coordCount, int vertex, int arcCount, double* z, bool& found);
    static Geometry::Point2<double> RotateCoordAlongArc(Geometry::Point2<double> point, Geometry::Point2<double> centre,
                                                        double angle, bool clockwise);
    static double CalculateRotateAngle(double sagitta, double radius);
    static double GetTwoPointDistance(API_Coord& a, API_Coord& b);
    static double GetTwoPointDistance(Geometry::Vector3<double>& a, Geometry::Vector3<double>& b);
    void UpdateRidgeLineSlopeAngles(API_Guid& ridge, API_ElementMemo* memo);
    // Spot levels and 2D lines following each other (TervalonLineFollowing.cpp).
    void UpdateRidgeLinesForSpotLevel(API_Guid& spot, API_Coord& from, API_Coord& to, TypVektor<API_Guid>& changed);
    void UpdateSpotLevelsForRidgeLine(bool isPolyline, API_Guid& line, API_ElementMemo* before, API_ElementMemo* after,
                                      TypVektor<API_Guid>& affected);
    void UpdateParentArrowsToLineEnds(GS::Array<API_Guid> spots, API_Guid path);
    void UpdateParentArrowsToLineEnds(API_Guid element, API_Coord& start, API_Coord& end);
    void Link2DLineToSlopeSpots(GS::Array<API_Guid> spots, API_Guid path);
    API_Guid GetRidge3DGuidForRidge2D(API_Guid line);
    static Int32 GetTriangleCount(API_AddParType** params);
    // Decoupling ridge lines from their spot levels (TervalonRidgeDecoupling.cpp).
    void DecouplingChildRidges();
    void DecouplingRidgeLine(const API_Guid& ridge);
    // A straight ridge line far beyond two points, on a polyline of its own, tied to no spot level.
    void CreateHelperRidgeLine(API_Coord3D* p1, API_Coord3D* p2);
    // Chains of lines and arcs (TervalonChains.cpp): pieces of selected elements, their order into one
    // chain (true when every piece joined it), and polylines from and into chains.
    SectorElem CreateLine(const API_Neig& neig);
    SectorElem CreateArc(const API_Neig& neig);
    SectorElem GetPolyLineElem(const API_Neig& neig, int vertex);
    static SectorElem CreateLine(const API_Coord& begin, const API_Coord& end);
    static SectorElem CreateArc(const API_Coord& begin, const API_Coord& end, double angle);
    void CreateSectorElemArray();
    bool SortSectorElemArray2();
    // Writes the polyline's geometry into the polyline element (past its locks); the host's answer.
    GSErrCode ConvertGeometryPolylineToAPI_Polyline(Geometry::CustomPolyline2D& polyline, API_Element& element,
                                                    API_ElementMemo& memo);
    API_Guid CreatePolylineFromBackupSectorElemArray(GS::Array<SectorElem> chain);
    // A new polyline along the chain on the layer (current story); null when the host refuses it, and
    // `error` then receives the host's answer.
    static API_Guid CreatePolylineOfChain(const GS::Array<SectorElem>& chain, API_AttributeIndex layer,
                                          GSErrCode* error = nullptr);
    // The ridge-line command and its input callbacks (TervalonRidgeLines.cpp).
    void CreateRidgeLine();
    static void RidgeLineInput(const API_RubberLineInfo* info);
    static void RidgeRubberLine(const API_RubberLineInfo* info);
    void CreateRidgeLineOld();
    // Contour lines (TervalonContourLines.cpp).
    void CreateContourLine();
    // Spot levels put on ridge lines (TervalonSpotsOnRidges.cpp).
    void AddSpotLevelToRidgeLine();
    void AddSelectedSpotLevelsToRidgeLine();
    // Spot levels as nodes of 2D lines, and whether a position lies on one (TervalonRidgeNodes.cpp).
    void AddSpotLevelCoordsToRidgeLine2DAsNodes(const API_Guid& line, const GS::Array<API_Guid>& spots);
    bool IsPolylineCoord(const API_Guid& line, const API_Coord& position);
    bool IsSplineCoord(const API_Guid& line, const API_Coord& position);
    // Ridge-line objects and their links (TervalonRidgeObjects.cpp). Null guids on failure. The ridge
    // object goes on the active category's ridge-line layer; when the host refuses to create it, `error`
    // receives its answer (APIERR_BADPARS for a line that is no readable polyline or spline).
    API_Guid CreateRidgeLineOnElement(API_Guid& line, bool setAngle, double angle, bool side, GSErrCode* error = nullptr);
    void MakeRidgeLineConnections(GS::Array<API_Guid>& spots, API_Guid& line, API_Guid& ridge, bool siblings);
    API_Guid CreateRidgeLineBetweenSpotLevels(const API_Guid& a, const API_Guid& b);

    // ---- volumetrics (Src/surface/TervalonVolumetrics*.cpp) ------------------------------------------
    // The rebuild of a volumetrics surface into its parameter list (the caller writes it back): the
    // difference of its bases with its hull, points and edges, the boundary and holes of its fill, the
    // contour lines of the difference. Its cut/fill table stays as it is. Bases that are not both terrain
    // surfaces leave the list as it is (and the report window says so).
    void UpdateVolumetricsSurface(const API_Guid& surface, API_AddParType** params, const API_Guid& first,
                                  const API_Guid& second, const API_Guid& fill);
    // The difference surface of two surfaces, second minus first, absolute (see Volumetrics::DifferenceSurface);
    // the outline of the common area when asked for. The last two arguments are not used.
    void GetTrianglesFromTervaSurfaces(const API_Guid& first, const API_Guid& second, TypVektor<Geometry::Triangle3D>& triangles,
                                       TypVektor<API_Coord3D>* outline, TypVektor<API_Coord3D>* unusedPoints,
                                       TypVektor<API_Guid>* unusedGuids);
    // The plan triangle of the three vertices, each moved by the offset.
    static void GetTrianglePolygon(const Geometry::Triangle3D* triangle, Geometry::CustomIrregularPolygon2D& polygon,
                                   const API_Coord& offset);
    // The height on the second list minus the height on the first at (x, y); 0 when either has none there.
    static double CalculateZDifferenceBetweenTwoTervaSurfaces(const TypVektor<Geometry::Triangle3D>& first,
                                                              TypVektor<Geometry::Triangle3D> second, double x, double y);
    // Where the line through a and b meets z = 0, when that point lies on the plan triangle (its boundary
    // included); a line within 0.00001 of level meets it nowhere.
    static bool TriangleSideCrossesZeroPlane(Geometry::Vector3<double>* a, Geometry::Vector3<double>* b,
                                             GEOM::Vector3D& crossing, Geometry::Triangle3D* triangle);
    // Where the segment from a to b crosses z = 0 (the crossing's z is 0); ends whose heights differ by
    // less than 0.00001 cross nowhere.
    static bool LineCrossesZeroPlane(Geometry::Vector3<double>* a, Geometry::Vector3<double>* b,
                                     Geometry::Vector3<double>& crossing);
    // The commands "Create Volumetrics Surface" and "Recalculate Volumetrics", and the stamp.
    void CreateVolumetricsSurface();
    void RecalculateVolumetrics();
    // Whether the plan outlines of the two surfaces overlap.
    bool TervasurfacesOverlap(const API_Guid& first, const API_Guid& second);
    // "bShowStamp", "stampX", "stampY" (relative to the surface's position) and "tTitle"; true when written.
    bool InitializeVolumetricsStamp(const API_Guid& surface, double x, double y);
    // The cut/fill table "tSheet" of the surface from its stored triangles; true when written.
    bool CalculateVolumetrics(const API_Guid& surface);

    // ---- slopes (Src/slopes) -----------------------------------------------------------------------
    // Clears the slope-arrow counts of a ridge-line object.
    void RemoveRidgeParentLines(const API_Guid& line);
    // The recomputations of a point slope and a ridge slope from their sources. Each records its call
    // (name and element) in slopeServiceCalls, so that the order in which the other areas call them shows.
    void UpdatePointSlope(const API_Guid& spot);
    void UpdateRidgeSlope(const API_Guid& slope);
    static GS::Array<GS::UniString> slopeServiceCalls;

    // Ridge-slope geometry (TervalonRidgeSlopeGeometry.cpp): nothing here changes an element. A side flag
    // true is side 1, the left of the ridge in its vertex order; angles are slope angles in radians,
    // positive for a slope falling away from the ridge.
    // The fall direction (or, with `normal`, a normal of the slope plane) of the segment a -> b; its length
    // is the segment's plan length. With `planAxis` the segment's plan direction is the axis.
    static GEOM::Vector3D GetRidgeSlopeVector(const API_Coord3D& a, const API_Coord3D& b, double& angle, bool sideFlag,
                                              bool normal, bool planAxis);
    // -10 x the unit direction of the line where the planes through the point meet; the zero vector for
    // parallel planes or a normal too short to give one.
    static GEOM::Vector3D SlopePlaneIntersection(const GEOM::Vector3D& normalA, const GEOM::Vector3D& normalB,
                                                 const API_Coord3D& point);
    // The hit of the line through a and b on the triangles, preferring hits on the slope's side of a.
    static bool IntersectSectorWithTervasurfaceTriangles(const TypVektor<Geometry::Triangle3D>& triangles,
                                                         const API_Coord3D& a, const API_Coord3D& b, API_Coord3D& hit,
                                                         double angle);
    // The foot line of the rays (origins moved by the offset in plan), appended to `result`.
    static void IntersectVectorsWithSurface(const GS::Array<GEOM::Vector3D>& directions, const GS::Array<API_Coord3D>& origins,
                                            const API_Coord& offset, const TypVektor<Geometry::Triangle3D>& triangles,
                                            GS::Array<API_Coord3D>& result, double angle);
    static bool LineCrossesItself(GS::Array<API_Coord3D> feet, int count, GS::Array<Geometry::Point2<double>>& crossings);
    static void CutLoops(GS::Array<API_Coord3D>& feet, int& count, const GS::Array<Geometry::Point2<double>>& crossings,
                         GS::Array<API_Coord3D>& outOrigins, GS::Array<API_Coord3D>& outFeet,
                         const GS::Array<API_Coord3D>& origins);
    // The bend points of the cut pieces between two feet (the pieces are replaced by those kept); true when
    // a chain of pieces was followed to the second foot.
    static bool FindImportantPointsInLineChain(const API_Coord3D& p1, const API_Coord3D& p2,
                                               GS::Array<Geometry::Sector>& pieces, GS::Array<API_Coord3D>& points);
    static bool PassesAngleTest(const Geometry::Sector& segment, double x, double y);
    static void SaveImportantPointFromSubSector(const Geometry::Sector& segment, const API_Coord& begin, const API_Coord& end,
                                                GS::Array<API_Coord3D>& points);
    // Whether the plan point lies on the segment, within a hundredth of its length, ends included.
    static bool IsSectorCoord(const Geometry::Sector& segment, double x, double y);
    // One ray direction per vertex of a ridge (vertices absolute, no two consecutive ones at one plan position).
    static GS::Array<GEOM::Vector3D> RidgeSlopeRays(const GS::Array<API_Coord3D>& vertices, double angle, bool sideFlag);
    // The foot line of the ridge object on the surface (side 1 or 2); first and last receive the ridge's
    // absolute end vertices. Fewer than two vertices give an empty line and leave first and last alone.
    void CalculateRidgeSlopeCoordinates(const API_Guid& surface, int index, const API_Element& ridge, const API_ElementMemo& memo,
                                        double angle, int side, GS::Array<API_Coord3D>& footLine, int& count,
                                        API_Coord3D& first, API_Coord3D& last);

    // Point slopes (TervalonPointSlope.cpp).
    void CreatePointSlopeToTervasurface();
    // The hit nearest in plan to `reference` of the line from `start` along `direction` rising by `fall`
    // percent, on the first `count` surfaces; hit, triangle and surface written and hitCount increased only
    // for each accepted hit.
    void CalculatePointSlopeCoordinates(int count, GS::Array<API_Guid>& surfaces, API_Coord3D start, API_Coord reference,
                                        Geometry::Vector2<double> direction, double fall, Geometry::Vector3<double>& hit,
                                        Geometry::Triangle3D& triangle, int& hitCount, API_Guid& surface);
    // "nParent" and "ParentXYZ" of the point slope: its start spot level and the corners of the triangle.
    void UpdatePointSlopeArrows(const API_Guid& spotLevel, const API_Guid& parent, const Geometry::Triangle3D& triangle);

    // Ridge slopes (TervalonRidgeSlope.cpp).
    void CreateRidgeSlope();
    // The slope arrows from the ridge's ends to the corners of the triangles under the foot line's ends;
    // an end without a triangle keeps its arrow.
    void UpdateRidgeSlopeArrows(const API_Guid& slope, const Geometry::Triangle3D* startTriangle,
                                const Geometry::Triangle3D* endTriangle, const API_Coord3D* start, const API_Coord3D* end);
    // Replaces the slope's outline and "pCoordinates" by the foot line; false, changing nothing, for fewer
    // than two points or an outline the host refuses.
    bool UpdateRidgeSlopeCoordinates(const API_Guid& slope, const GS::Array<API_Coord3D>& points);
    // The triangles of the list, in list order, whose plan outline holds the point.
    static TypVektor<Geometry::Triangle3D> GetTrianglesForOneSpotLevel(const TypVektor<Geometry::Triangle3D>& triangles,
                                                                     double x, double y);

    // Connected ridge slopes (TervalonConnectedRidgeSlopes.cpp): one selected slope during a connect.
    struct RidgeSlopeParent {
        API_Guid parentRidge{};
        API_Guid ridgeSlope{};
        GS::Array<API_Coord3D> parentCoords;  // absolute, in chain order
        double angle = 0.0;
        bool side = false;  // true: side 1, left of parentCoords in their order
        double posX = 0.0, posY = 0.0;
        GS::Array<GEOM::Vector3D> vectors;  // one ray direction per vertex
        GS::Array<API_Coord3D> slopeCoords;  // the new foot line
        bool reversed = false;  // parentCoords run against the parent ridge's own order
    };
    void ConnectRidgeSlopes();
    // The records that chain end to end (x, y and z within the tolerance), in chain order, those against the
    // chain's direction reversed.
    static GS::Array<RidgeSlopeParent> SortParentRidgesByConnections(const GS::Array<RidgeSlopeParent>& records);
    void CalculateConncetedRidgeSlopeCoords(GS::Array<RidgeSlopeParent>& chain, const API_Guid& surface);
    void UpdateRidgeSlopeArrows(const API_Guid& slope, const API_Guid& parentRidge, const API_Guid& surface, bool reversed);

    // Path chains and distances along paths (TervalonPathChains.cpp). Plan only; a distance of a point on
    // no segment is -1.0.
    void SortLineArcPolylineChain(GS::Array<API_Guid>& chain, GS::Array<bool>& reversed);
    void CreatePseudoPolylineFromLineArcPolylineChain(GS::Array<API_Guid>& chain, GS::Array<API_Coord>& coords,
                                                      GS::Array<API_PolyArc>& arcs);
    static bool IsPseudoPolylineCoord(const GS::Array<API_Coord>& coords, const GS::Array<API_PolyArc>& arcs,
                                      const API_Coord& point);
    double CalculateDistanceAlongPolyline(const API_Coord& point, const API_Guid& polyline);
    static double CalculateDistanceAlongPseudoPolyline(const API_Coord& point, const GS::Array<API_Coord>& coords,
                                                       const GS::Array<API_PolyArc>& arcs);
    double CalculateDistanceAlongSpline(const API_Coord& point, const API_Guid& spline);
    API_Coord FindPlaceAlongPolyline(const API_Guid& polyline, double distance);
    static API_Coord FindPlaceAlongPseudoPolyline(const GS::Array<API_Coord>& coords, const GS::Array<API_PolyArc>& arcs,
                                                  double distance);
    static void CalculateSpotsAlongSpline(const API_Element& spline, const API_ElementMemo& memo, GS::Array<API_Coord>& places,
                                          double start, double step, int count, int controlPointCount, bool reversed);
    // One polyline in place of the chain's elements, in one undo step "Create Polyline"; null, with nothing
    // changed, when the host refuses the polyline or a deletion.
    API_Guid CreatePolylineFromLineArcPolylineChain(GS::Array<API_Guid>& chain);

    // Polyline slope (TervalonPolylineSlope.cpp).
    void CreatePolylineSlope();

    // ---- windows (in construction order) -----------------------------------------------------------
    ToolPalette toolPalette;
    FallPalette fallPalette;
    LevelPalette levelPalette;
    SlopeAlongPalette slopeAlongPalette;
    ContourPalette contourPalette;
    VolumetricsPalette volumetricsPalette;
    CategoryCopyPalette categoryCopyPalette;
    DuplicationPalette duplicationPalette;
    SelectionPalette selectionPalette;
    RollDownPalette rollDownPalette;
    TervaSurfacePetPalette petPalette;
    SettingsDlg settingsDlg;
    CategorySettingsDlg categorySettingsDlg;

    // ---- model -----------------------------------------------------------------------------------
    SpotLevelCategories categories;
    GS::Array<API_Guid> slopeSpotGuids;
    GS::Array<SectorElem> sectorElems;
    Int16 libErrorKind = 0;

    FallLineSettingsPalette fallLineSettingsPalette;
    // The tool-settings panel of polylines, splines and fills; never deleted (the host may still
    // hold its page when the add-on object goes).
    PolyLineTabPage* polyLinePanel = nullptr;

    SpotLevelTabPage spotLevelTabPage;
    FallLineTabPage fallLineTabPage;
    RidgeLineTabPage ridgeLineTabPage;
    TervaSurfaceTabPage tervaSurfaceTabPage;
    DependencyTabPage dependencyTabPage;
    FileTabPage fileTabPage;
    SettingsTabPage settingsTabPage;
    CategoryTabPage categoryTabPage;
    TeamworkTabPage teamworkTabPage;

    SpotLevelPalette spotLevelPalette;
    FallLinePalette fallLinePalette;
    RidgeLinePalette ridgeLinePalette;
    TervaSurfacePalette tervaSurfacePalette;
    DependencyPalette dependencyPalette;
    FilePalette filePalette;
    SettingsPalette settingsPalette;
    CategoryPalette categoryPalette;
    TeamworkPalette teamworkPalette;

    // ---- statics ---------------------------------------------------------------------------------
    static Int32 undoNum;
    static API_Coord3D spotLevelCoord;
    static TypVektor<API_Guid> spotGuids;
    static TypVektor<API_Coord3D> spotLevels;
    static TypVektor<API_Coord3D> ridgePoints;
    static TypVektor<API_Guid> tervaGuids;
    static TypVektor<TypVektor<Geometry::Triangle3D>> tervaSurfacesTriangles;
};

// The one add-on object; null before Initialize, during its construction and after FreeData.
extern Tervalon* addOn;

// Pending teamwork hand-over. A target is 0 to release, the current member to reserve, another member to
// grant. `toGrantTargets` holds the target of each element of `toGrantElements` (the group of each
// deciding element goes to its own target); `toGrantUser` is the last decision, and the target of elements
// listed without one.
extern short toGrantUser;
extern GS::Array<API_Guid> toGrantElements;
extern GS::Array<short> toGrantTargets;

// ---- host callbacks (free functions installed by Initialize) -------------------------------------
GSErrCode MenuHandler(const API_MenuParams* menuParams);
GSErrCode NotificationHandler(API_NotifyEventID notifID, Int32 param);
GSErrCode ElementEventHandler(const API_NotifyElementType* elemType);
GSErrCode SelectionChangeHandler(const API_Neig* selElemNeig);
GSErrCode ReservationChangeHandler(const GS::HashTable<API_Guid, short>& reserved, const GS::HashSet<API_Guid>& released,
                                   const GS::HashSet<API_Guid>& deleted);
GSErrCode GrantElements(GSHandle params, GSPtr resultData, bool silentMode);
GSErrCode ChangeTervaSurfaceSettings(GSHandle params, GSPtr resultData, bool silentMode);
GSErrCode ChangeRidgeLineSettings(GSHandle params, GSPtr resultData, bool silentMode);
GSErrCode LockRidgeLine(GSHandle params, GSPtr resultData, bool silentMode);
GSErrCode PanelCreateProc(Int32 refCon, const DG::TabControl* tabControl, TBUI::IAPIToolUIData* data,
                          DG::TabPage** tabPage);
GSErrCode PanelDestroyProc(Int32 refCon, DG::TabPage* tabPage);
GSErrCode APIAddonObjectSaveOldFormatHandler(API_FTypeID planFileType, const GS::Array<API_AddonObject>& current,
                                             GS::Array<API_AddonObject>& oldFormat);
GSErrCode APIAddonObjectConvertNewFormatHandler(API_FTypeID planFileType, const GS::Array<API_AddonObject>& oldFormat,
                                                GS::Array<API_AddonObject>& current);
void CopyAPIAddOnObject(API_AddonObject& destination, const API_AddonObject& source);
GSErrCode ModulDataMergeHandlerProc(API_MDSetCmd mergeCommand, const GS::UniString& modulName,
                                    const API_ModulData* originalInfo, const API_ModulData* toMergeInfo,
                                    API_ModulData* destInfo);
