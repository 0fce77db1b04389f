// The covenant trait icon: the picture and tool-tip of a covenant's trait by
// its place in the list, nothing for a place the covenant lacks, and the
// picture following the covenant as it changes.
#include <gtest/gtest.h>

#include <string>

#include "gamedata/CovenantTrait.h"
#include "support/UIStandInClient.h"
#include "ui/widgets/UICovenantTraitIcon.h"
#include "ui/widgets/UINameTables.h"

namespace {
struct TraitRig {
    TraitRig() {
        pious.Name = "$$TraitPious$$";
        pious.Desc = "$$TraitPiousDesc$$";
        pious.TextureName = "Textures/Icons/Traits/pious.tga";
        grasping.Name = "$$TraitGrasping$$";
        grasping.TextureName = "Textures/Icons/Traits/grasping.tga";
        UICovenantInfo one;  // a single trait
        one.index = 0;
        one.traits = {&pious};
        client.covenants[0] = one;
        UICovenantInfo two;  // a trait without a description second
        two.index = 1;
        two.traits = {&pious, &grasping};
        client.covenants[1] = two;
        setUIClientAccess(&client);
    }
    ~TraitRig() { setUIClientAccess(nullptr); }
    CovenantTrait pious, grasping;
    UIStandInClient client;
};
}  // namespace

TEST(UICovenantTraitIcon, PictureAndToolTipByTheTraitsPlace) {
    TraitRig rig;
    struct Row {
        int32_t covenant, traitIndex;
        const char* texture;
        const char* tip;  // null: no tool-tip
    };
    const Row rows[] = {
        {0, 0, "Textures/Icons/Traits/pious.tga", "$$TraitPious$$\n$$TraitPiousDesc$$"},
        // A covenant with a single trait: the second icon shows nothing.
        {0, 1, "", nullptr},
        {1, 1, "Textures/Icons/Traits/grasping.tga", "$$TraitGrasping$$"},
        {1, 2, "", nullptr},
        {1, -1, "", nullptr},
        {1, -7, "", nullptr},
        // No such covenant.
        {5, 0, "", nullptr},
    };
    for (const Row& row : rows) {
        UICovenantTraitIcon icon;
        icon.entityType = UIEntity::EnemyCovenant;
        icon.entityIndex = row.covenant;
        icon.traitIndex = row.traitIndex;
        icon.update(0.0f);
        EXPECT_EQ(icon.textureName, row.texture) << row.covenant << " " << row.traitIndex;
        std::string tip = "before", extra;
        EXPECT_EQ(icon.getToolTip(0, 0, tip, extra), row.tip != nullptr) << row.covenant << " " << row.traitIndex;
        EXPECT_EQ(tip, row.tip ? row.tip : "before") << row.covenant << " " << row.traitIndex;
    }
}

TEST(UICovenantTraitIcon, ThePictureFollowsTheCovenant) {
    TraitRig rig;
    UICovenantTraitIcon icon;
    icon.entityType = UIEntity::EnemyCovenant;
    icon.entityIndex = 1;
    icon.traitIndex = 1;
    icon.update(0.0f);
    EXPECT_EQ(icon.textureName, "Textures/Icons/Traits/grasping.tga");
    // The covenant loses its second trait: the picture goes.
    rig.client.covenants[1].traits.pop_back();
    icon.update(0.0f);
    EXPECT_EQ(icon.textureName, "");
    // Only a covenant counts: an entity type that names none shows nothing.
    rig.client.covenants[1].traits.push_back(&rig.grasping);
    icon.entityType = UIEntity::Client;
    icon.update(0.0f);
    EXPECT_EQ(icon.textureName, "");
    std::string tip, extra;
    EXPECT_FALSE(icon.getToolTip(0, 0, tip, extra));
    // The player's own covenant by its own kind.
    rig.client.covenants[UIClientAccess::kPlayerCovenant] = rig.client.covenants[1];
    icon.entityType = UIEntity::PlayerCovenant;
    icon.update(0.0f);
    EXPECT_EQ(icon.textureName, "Textures/Icons/Traits/grasping.tga");
}
