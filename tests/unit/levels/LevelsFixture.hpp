// The add-on loaded in a new project, with builders of spot levels and fall lines and the user's side
// of an input command: clicks, typed values and alert answers queued before the command runs.
#pragma once

#include <string>
#include <vector>

#include "../core/CoreFixture.hpp"
#include "foundation/CDataStorage.hpp"
#include "foundation/RARUrud.hpp"

namespace LevelsTest {

using namespace CoreTest;

class LevelsFixture : public CoreFixture {
protected:
    void SetUp() override
    {
        CoreFixture::SetUp();
        LoadAddOn();
        HostServices::DrainEventLoop();
    }

    // A spot level at (x, y) with a story-relative level, as a user places the object.
    static API_Guid Spot(double x, double y, double level, Int16 story = 0, API_AttributeIndex layer = 1)
    {
        API_Guid guid{};
        EXPECT_EQ(ACAPI_CallUndoableCommand("Spot", [&]() -> GSErrCode {
                      API_Element e;
                      e.header.typeID = API_ObjectID;
                      ACAPI_Element_GetDefaults(&e, nullptr);
                      e.header.layer = layer;
                      e.header.floorInd = story;
                      e.object.libInd = HostWorld::FindLibPart(Tervalon::subType[Tervalon::SubTypeSpotLevel]);
                      e.object.pos = {x, y};
                      e.object.level = level;
                      const GSErrCode err = ACAPI_Element_Create(&e, nullptr);
                      guid = e.header.guid;
                      return err;
                  }),
                  NoError);
        return guid;
    }

    // The user's side of the next input: a click at (x, y), on an element or on nothing.
    static void Click(double x, double y, const API_Guid& on = APINULLGuid)
    {
        HostUI::InputAction a;
        a.kind = HostUI::InputAction::Click;
        a.pos = API_Coord3D{x, y, 0.0};
        a.element = on;
        HostUI::QueueInput(a);
    }
    static void ClickOn(const API_Guid& spot)
    {
        API_Element e = Element(spot);
        Click(e.object.pos.x, e.object.pos.y, spot);
    }
    static void Cancel()
    {
        HostUI::InputAction a;
        a.kind = HostUI::InputAction::Cancel;
        HostUI::QueueInput(a);
    }
    static void MoveTo(double x, double y)
    {
        HostUI::InputAction a;
        a.kind = HostUI::InputAction::Move;
        a.pos = API_Coord3D{x, y, 0.0};
        HostUI::QueueInput(a);
    }
    // A user action while an input waits.
    static void During(std::function<void()> action)
    {
        HostUI::InputAction a;
        a.kind = HostUI::InputAction::Action;
        a.action = std::move(action);
        HostUI::QueueInput(a);
    }
    static void AnswerAlert(short type, const std::string& text)
    {
        HostUI::AlertAnswer answer;
        answer.button = 1;
        answer.type = type;
        answer.text = text;
        HostUI::QueueAlertAnswer(answer);
    }

    static std::u16string Text(const API_Guid& guid, const char* name)
    {
        API_ElementMemo memo{};
        EXPECT_EQ(ACAPI_Element_GetMemo(guid, &memo, APIMemoMask_AddPars), NoError);
        const Int32 i = RARUrud::GetParamIndex(name, memo.params);
        std::u16string v = i < 0 ? u"<none>" : std::u16string((*memo.params)[i].value.uStr);
        ACAPI_DisposeElemMemoHdls(&memo);
        return v;
    }
    static ConnectionData Record(const API_Guid& guid)
    {
        ConnectionData record;
        record.connectionType = -1;
        CDataStorage::LoadFromElement(guid, record);
        return record;
    }
    // Elements of the spot-level or fall-line part, in creation order.
    static std::vector<API_Guid> OfKind(Tervalon::SubType kind)
    {
        std::vector<API_Guid> found;
        for (const API_Guid& guid : HostWorld::Elements(API_ObjectID))
            if (addOn->IsSameLib(guid, kind, true)) found.push_back(guid);
        return found;
    }
    static void SetStoredIdentifier(const std::u16string& text)
    {
        ASSERT_TRUE(addOn->UpdateDefaultElem(Tervalon::SubTypeSpotLevel));
        API_AddParType** pars = addOn->defaultPars[Tervalon::SubTypeSpotLevel];
        const Int32 i = RARUrud::GetParamIndex("spot_ID", pars);
        ASSERT_GE(i, 0);
        std::memset((*pars)[i].value.uStr, 0, sizeof(*pars)[i].value.uStr);
        std::memcpy((*pars)[i].value.uStr, text.data(), text.size() * sizeof(char16_t));
    }
    // Creates a spot level the way the commands do, inside one command.
    static API_Guid Create(double x, double y, double z)
    {
        API_Guid guid{};
        ACAPI_CallUndoableCommand("Create", [&]() -> GSErrCode {
            guid = addOn->CreateSpotLevel(x, y, z, 1, 0.0);
            return NoError;
        });
        return guid;
    }
};

}  // namespace LevelsTest

namespace LevelsTest {

// The calls of the host's call log (recorded since the last clear) that start with one of the prefixes,
// each shortened to its prefix.
inline std::vector<std::string> CallsOf(const std::vector<std::string>& prefixes)
{
    std::vector<std::string> found;
    for (const std::string& call : HostEmu::CallLog())
        for (const std::string& p : prefixes)
            if (call.rfind(p, 0) == 0) {
                found.push_back(p);
                break;
            }
    return found;
}

}  // namespace LevelsTest
