// What a hero's client is sent of the world beyond its own rectangle, and
// the hero's own state record.
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/net/BitStream.h"
#include "server/Sentient.h"
#include "server/objects/Item.h"
#include "server/objects/ItemGround.h"

void Player::writeCharacter(BitStream& stream) const {
    stream.writeInt(32, entityNumber());
    stream.writeInt(32, health());
    stream.writeInt(32, maxHealth());
    stream.writeInt(32, stats().get(CharacterStat::Level));
}

bool Player::isInRangeOf(const Entity* entity) {
    if (!entity) return false;
    if (isPartyMember(entity)) return true;
    // A soul stone: a ground item bound to a character class.
    if (const auto* ground = dynamic_cast<const ItemGround*>(entity)) {
        const Item* item = ground->item();
        if (item && item->linkedMonster && item->linkedMonster->getType() == EntryTypeClass) return true;
    }
    return entity == autoTarget();
}
