// The add-on loaded in a new project, with builders of the add-on's elements tied by dependency records
// and links as the commands tie them, and readers of what the change engine made of them.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "CoreFixture.hpp"
#include "foundation/CDataStorage.hpp"
#include "foundation/RARUrud.hpp"

namespace CoreTest {

class EngineFixture : public CoreFixture {
protected:
    void SetUp() override
    {
        CoreFixture::SetUp();
        LoadAddOn();
        HostServices::DrainEventLoop();
        Tervalon::slopeServiceCalls.Clear();
    }

    static API_Guid Spot(double x, double y, double level, API_AttributeIndex layer = 1)
    {
        return CreateObject(Tervalon::subType[Tervalon::SubTypeSpotLevel], x, y, layer, level);
    }
    static API_Guid Object(Tervalon::SubType kind, double x, double y, double level = 0.0)
    {
        return CreateObject(Tervalon::subType[kind], x, y, 1, level);
    }

    // The dependency record of `element` and its links to the parents, as the commands make them:
    // element -> parent LinkParent, parent -> element LinkChild.
    static void Depend(const API_Guid& element, Int16 type, const std::vector<API_Guid>& parents, double gradient = 0.0,
                       API_Coord direction = API_Coord{0.0, 0.0})
    {
        ASSERT_EQ(ACAPI_CallUndoableCommand("Depend", [&]() -> GSErrCode {
                      ConnectionData record;
                      record.connectionType = type;
                      record.gradient = gradient;
                      record.direction = direction;
                      CDataStorage::SaveToElement(element, ConnectionData::UserDataVersion, record);
                      for (const API_Guid& parent : parents) {
                          LinkElements(element, parent, LinkParent);
                          LinkElements(parent, element, LinkChild);
                      }
                      return NoError;
                  }),
                  NoError);
    }

    // Runs the engine over the changed elements inside one command.
    static void Update(std::vector<API_Guid> changed, bool skipChanged = false)
    {
        TypVektor<API_Guid> list;
        for (const API_Guid& g : changed) list.Append(g);
        ASSERT_EQ(ACAPI_CallUndoableCommand("Update", [&]() -> GSErrCode {
                      addOn->UpdatePositions(list, false, skipChanged);
                      return NoError;
                  }),
                  NoError);
    }

    // Sets an object's level (story-relative) as a set-up change, without notifications.
    static void SetLevel(const API_Guid& guid, double level)
    {
        ASSERT_EQ(ACAPI_CallUndoableCommand("Level", [&]() -> GSErrCode {
                      API_Element e;
                      e.header.guid = guid;
                      ACAPI_Element_Get(&e);
                      e.object.level = level;
                      API_Element mask;
                      ACAPI_ELEMENT_MASK_CLEAR(mask);
                      ACAPI_ELEMENT_MASK_SET(mask, API_ObjectType, level);
                      return ACAPI_Element_Change(&e, &mask, nullptr, 0, true);
                  }),
                  NoError);
    }

    static double Level(const API_Guid& guid) { return Element(guid).object.level; }
    static bool Exists(const API_Guid& guid) { return HostWorld::Exists(guid); }

    static Int32 Rows(const API_Guid& guid, const char* name)
    {
        API_ElementMemo memo{};
        EXPECT_EQ(ACAPI_Element_GetMemo(guid, &memo, APIMemoMask_AddPars), NoError);
        const Int32 i = RARUrud::GetParamIndex(name, memo.params);
        const Int32 rows = i < 0 ? -1 : (*memo.params)[i].dim1;
        ACAPI_DisposeElemMemoHdls(&memo);
        return rows;
    }
    static Int16 Type(const API_Guid& guid)
    {
        ConnectionData record;
        record.connectionType = -1;
        CDataStorage::LoadFromElement(guid, record);
        return record.connectionType;
    }
    static std::vector<API_Guid> Targets(const API_Guid& from)
    {
        GS::Array<API_Guid> targets;
        ACAPI_Element_GetLinks(from, &targets);
        return targets.Std();
    }

    // The host calls logged while `body` runs that start with `prefix`.
    template <class F>
    static std::vector<std::string> CallsDuring(const std::string& prefix, F body)
    {
        HostEmu::ClearCallLog();
        HostEmu::SetCallLogging(true);
        body();
        HostEmu::SetCallLogging(false);
        std::vector<std::string> found;
        for (const std::string& call : HostEmu::CallLog())
            if (call.rfind(prefix, 0) == 0) found.push_back(call);
        return found;
    }

    static std::string G(const API_Guid& g) { return APIGuidToString(g).ToUtf8(); }
};

}  // namespace CoreTest
