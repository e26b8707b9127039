// Links between add-on elements and the parent positions that dependent elements draw.
#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/CDataStorage.hpp"
#include "foundation/RARUrud.hpp"
#include "core/Tervalon.hpp"

// Makes sure the link exists with exactly this flag. An existing link with the same flag counts as
// success; one with another flag is removed and made again, so a pair of elements ends with the
// new flag in place of the old one.
GSErrCode LinkElements(const API_Guid& from, const API_Guid& to, LinkFlag flag)
{
    GSErrCode err = ACAPI_Element_Link(from, to, flag);
    if (err == APIERR_LINKEXIST) {
        GSFlags current = -1;
        if (ACAPI_Element_GetLinkFlags(from, to, &current) == NoError && current == flag) return NoError;
        ACAPI_Element_Unlink(from, to);
        err = ACAPI_Element_Link(from, to, flag);
    }
    return err;
}

GS::Array<API_Guid> GetLinkedElements(const API_Guid& from, LinkFlag flag)
{
    GS::Array<API_Guid> targets;
    GS::Array<API_Guid> result;
    if (ACAPI_Element_GetLinks(from, &targets) != NoError) return result;
    for (const API_Guid& to : targets) {
        GSFlags flags = -1;
        // Flags are compared for equality, not as bits, so a link matches only when its whole
        // value is the requested flag. Links whose flags cannot be read are left out.
        if (ACAPI_Element_GetLinkFlags(from, to, &flags) == NoError && flags == flag) result.Push(to);
    }
    return result;
}

namespace {

// Writes nParent and ParentXYZ into the list; true when either changed.
bool WriteParentParameters(API_AddParType** params, const std::vector<API_Coord3D>& parents)
{
    if (params == nullptr) return false;
    bool changed = false;
    const Int32 n = static_cast<Int32>(parents.size());

    // A parameter the library part does not have is skipped, so a part with only one of the two
    // still gets that one.
    const Int32 countIndex = RARUrud::GetParamIndex("nParent", params);
    if (countIndex >= 0) {
        API_AddParType& p = (*params)[countIndex];
        if (static_cast<Int32>(p.value.real) != n) changed = true;
        p.value.real = n;
    }

    const Int32 arrayIndex = RARUrud::GetParamIndex("ParentXYZ", params);
    if (arrayIndex >= 0 && (*params)[arrayIndex].typeMod == API_ParArray) {
        API_AddParType& p = (*params)[arrayIndex];
        const Int32 rows = p.dim1 > 0 ? p.dim1 : 0;
        // The array has one column per parent but never fewer than two, so for no parent or one
        // the spare columns hold zeros and nParent tells how many are real.
        const Int32 columns = n > 2 ? n : 2;
        const std::size_t count = static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns);
        GSSize bytes = 0;
        if (!RARUrud::HandleBytes(count, sizeof(double), &bytes)) return changed;  // more than a handle holds
        std::vector<double> cells(count, 0.0);
        for (Int32 c = 0; c < n; ++c) {
            const double values[3] = {parents[c].x, parents[c].y, parents[c].z};
            // Cells lie row by row: x in row 0, y in row 1, z in row 2. With three parents and
            // three rows there are 9 cells, and the y of the second parent goes to 1 * 3 + 1 = 4.
            // Rows beyond the third stay zero.
            for (Int32 r = 0; r < rows && r < 3; ++r) cells[static_cast<std::size_t>(r * columns + c)] = values[r];
        }
        const GSSize oldBytes = p.value.array != nullptr ? BMGetHandleSize(p.value.array) : 0;
        // Size and column count are checked before the bytes, so memcmp never reads past the old
        // array.
        const bool same = p.dim2 == columns && oldBytes == bytes &&
                          (bytes == 0 || std::memcmp(*p.value.array, cells.data(), static_cast<std::size_t>(bytes)) == 0);
        if (!same) {
            // The new block is allocated before the old one is freed. If memory runs out, the list
            // keeps its old array and dim2, which still fit each other.
            GSHandle fresh = BMAllocateHandle(bytes);
            if (fresh != nullptr || bytes == 0) {
                if (bytes > 0) std::memcpy(*fresh, cells.data(), static_cast<std::size_t>(bytes));
                if (p.value.array != nullptr) BMKillHandle(&p.value.array);
                p.value.array = fresh;
                p.dim2 = columns;
                changed = true;
            }
        }
    }
    return changed;
}

}  // namespace

// An empty parent list sets nParent to 0 and fills ParentXYZ with two columns of zeros.
bool Tervalon::WriteNoParents(API_AddParType** params) { return WriteParentParameters(params, {}); }

bool Tervalon::UpdateParentXYZParameter(const API_Guid& guid, API_ElementMemo* memo)
{
    ConnectionData connection;
    CDataStorage::LoadFromElement(guid, connection);
    // Elements of this connection type return before any link is read, and their parameters stay
    // untouched.
    if (connection.connectionType == ConnectionData::ConnPointSlope) return true;

    // The parents in link order, deleted ones left out.
    GS::Array<API_Guid> targets;
    ACAPI_Element_GetLinks(guid, &targets);
    API_Coord offset;
    ACAPI_Database(APIDb_GetOffsetID, &offset);
    std::vector<API_Coord3D> parents;
    for (const API_Guid& to : targets) {
        GSFlags flags = -1;
        if (ACAPI_Element_GetLinkFlags(guid, to, &flags) != NoError) continue;
        // Only these two link kinds supply a parent position; other links of the element are
        // passed over.
        if (flags != LinkParent && flags != LinkContourSibling) continue;
        API_Element parent;
        parent.header.guid = to;
        if (ACAPI_Element_Get(&parent, APIElemMask_FromFloorplan) != NoError) continue;
        API_Coord3D c;
        if (parent.header.typeID == API_ObjectID) {
            // The database offset is added to the stored position, and the level is counted from
            // the floor: a level of 0.5 on a floor at 3.0 gives z = 3.5.
            c.x = parent.object.pos.x + offset.x;
            c.y = parent.object.pos.y + offset.y;
            c.z = parent.object.level + RARUrud::GetFloorHeight(parent.header.floorInd);
        } else {
            // A parent that is not an object gives no position of its own, so its column holds the
            // offset and the height of its floor. The column is still needed to keep the count and
            // the order of the parents.
            c.x = offset.x;
            c.y = offset.y;
            c.z = RARUrud::GetFloorHeight(parent.header.floorInd);
        }
        parents.push_back(c);
    }

    // With a memo the caller's list is edited in place and the caller has to write it to the
    // element. Without one, the method loads the list, writes it back and frees it itself.
    if (memo != nullptr) return WriteParentParameters(memo->params, parents);

    API_ElementMemo own;
    std::memset(static_cast<void*>(&own), 0, sizeof own);
    if (ACAPI_Element_GetMemo(guid, &own, APIMemoMask_AddPars) != NoError) return false;
    const bool changed = WriteParentParameters(own.params, parents);
    RARUrud::ForceChangeParameters(guid, &own, APIMemoMask_AddPars, false);
    ACAPI_DisposeElemMemoHdls(&own);
    return changed;
}
