// Attributes of the element world: a name that is not UTF-8 is refused when it is given, so that the
// project file written later holds only names it can write.
#include <cstring>

#include "WorldFixture.hpp"

namespace WorldTest {

TEST_F(ElementWorld, AttributeNamesThatAreNotUtf8AreRefusedWhenGiven)
{
    Command("layers", [&] {
        API_Attribute layer;
        layer.header.typeID = API_LayerID;
        for (const char* bad : {"Site\xC3", "\xFF", "Over\xC0\xAF" "long", "\xED\xA0\x80surrogate"}) {
            std::memset(layer.header.name, 0, sizeof layer.header.name);
            std::strcpy(layer.header.name, bad);
            EXPECT_EQ(ACAPI_Attribute_Create(&layer), APIERR_BADNAME) << bad;
        }
        std::strcpy(layer.header.name, "Böschung 日本");
        EXPECT_EQ(ACAPI_Attribute_Create(&layer), NoError);
        std::strcpy(layer.header.name, "Site\xC3");
        EXPECT_EQ(ACAPI_Attribute_Modify(&layer), APIERR_BADNAME);
        return NoError;
    });
    EXPECT_NO_THROW(HostEmu::ProjectFileText());
    API_Attr_Head h{};
    h.typeID = API_LayerID;
    std::strcpy(h.name, "Böschung 日本");
    EXPECT_EQ(ACAPI_Attribute_Search(&h), NoError);
}

}  // namespace WorldTest
