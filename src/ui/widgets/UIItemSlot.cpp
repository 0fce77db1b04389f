/*
 * Shows and operates one inventory place, which may lie in a bag, the worn equipment, a vendor's
 * stock or a stash. The slot keeps an address (group and index) and asks uiClient() for the item
 * whenever it needs it; changes go out as text commands or client calls, and the slot does not
 * alter the item itself. Each frame update compares the entry found at the address with the one
 * last shown and refreshes the picture when they differ. A drag is the shared uiDragObject()
 * pointing at the source slot, and the slot clicked next decides between buying, selling and
 * moving.
 */
#include "ui/widgets/UIItemSlot.h"

#include <cmath>
#include <cstdio>

#include "engine/console/UserVarSystem.h"
#include "engine/core/ColorSystem.h"
#include "engine/core/StringUtils.h"
#include "engine/core/TextParser.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/data/LocalizationTokens.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/InputSystem.h"
#include "ui/widgets/UIClientAccess.h"
#include "ui/widgets/UITextSupport.h"
#include "ui/widgets/UIWidgetHost.h"

namespace {
constexpr int32_t kMain = InventoryGroupIndex::Main;
constexpr int32_t kEquipment = InventoryGroupIndex::Equipment;
constexpr int32_t kLoot = InventoryGroupIndex::Loot;
constexpr int32_t kHouse = InventoryGroupIndex::House;
constexpr int32_t kBookshelf = InventoryGroupIndex::Bookshelf;
constexpr int32_t kCovenantMoney = 10;
constexpr int32_t kHeroMoney = 96;
// Compared with a widget's entityType in acceptDrop.
constexpr int32_t kPartyMember = 4;  // the widget entity type of a party member

// The six decoration images, after UIBlack and White.
const char* const kShaderKeys[6] = {
    "TextureNameEquipmentSlotHighlight", "TextureNameEquipmentSlotHighlightBad", "TextureNameItemOutline",
    "TextureNameUnidentifiedItem",       "TextureNameAlmostBrokenItem",          "TextureNameBrokenItem"};
// Indexes into shaders. The constructor stores key i at i + 2, so the order here must follow
// kShaderKeys: key 2, the item outline, lands at 4, which is Outline.
enum Shader { Black, White, Highlight, HighlightBad, Outline, Unidentified, AlmostBroken, Broken };

// Reads the remembered target, while clearSlot asks for the current one. The result must be
// checked before out is used.
bool target(UIEntityInfo& out) { return uiClient().entity(UIClientAccess::kRememberedTarget, 0, out); }

// The range test guards the table index; a negative or too large type gives "None".
const char* slotTypeName(int32_t type) {
    return type >= 0 && type < ItemSlotType::Count ? kItemSlotTypeNames[type] : "None";
}

// Joins two tokens, the second built from the type's name, so a type outside the table asks for
// "NoneOnlyHold".
std::string onlyHoldText(int32_t type) {
    return makeLocToken("SlotCanOnlyHold") + " " + makeLocToken(std::string(slotTypeName(type)) + "OnlyHold") + "!";
}

bool shiftHeld() { return gInputSystem && gInputSystem->shiftDown(); }

bool eitherButtonUses() { return gGameData && gGameData->eitherButtonToUseItem; }

// Looked up at each call, so a change of the setting shows at once; a missing or invalid variable
// counts as off.
bool simpleTips() {
    if (!gUserVarSystem) return false;
    const UserVarRef var = gUserVarSystem->getVar("ui_showSimpleTips", std::string());
    return var.isValid(false) && var.boolValue();
}
}  // namespace

// Colour 0 of the table becomes the tint of an empty slot until a "color" property replaces it.
// Without game data the font and the decoration images are not set here.
UIItemSlot::UIItemSlot() {
    canClick = true;
    clickButton = 6;
    if (gGameData) setFont(gGameData->getFontName(2));
    uitext::tableColour(0, emptyColor);
    if (gGameData)
        for (int32_t i = 0; i < 6; ++i) {
            const std::string name = gGameData->getGameSystemString(kShaderKeys[i]);
            // The offset of 2 leaves room for Black and White, which draw takes from the graphics
            // system's standard handles instead.
            if (!name.empty()) uitext::requestImage(name, shaders[i + 2], 6);
        }
}

UIItemSlot::~UIItemSlot() = default;

// The copy keeps the address, object and pictures of the source but starts with no mouse repeat
// running. It is a plain new object, handed to the caller.
UIWidget* UIItemSlot::cloneSelf() const {
    UIItemSlot* copy = new UIItemSlot(*this);
    copy->mouseRepeating = false;
    return copy;
}

// ---- Slot operations ----

void UIItemSlot::getSlotAddress(int32_t& kind, int32_t& container, int32_t& slotIndex) {
    kind = int32_t(SlotKind::Item);
    container = group;
    slotIndex = index;
}

// Remembers the entry found at the new address, or null for an empty place, so that refreshObject
// can look for it after it has moved. The picture is left to the next update.
void UIItemSlot::setSlotAddress(int32_t container, int32_t slotIndex) {
    group = container;
    index = slotIndex;
    UIItemInfo item;
    objectEntry = getItem(item) ? item.entry : nullptr;
}

// An index of -1 means no place; getItem and update stop at it. objectEntry stays, so
// refreshObject can still search for the object and give the slot an address again.
void UIItemSlot::clearSlotAddress() {
    group = 0;
    index = -1;
}

int32_t UIItemSlot::getObjectId() { return objectEntry ? objectEntry->index : -1; }

// An id of -1, which getObjectId gives for no object, is ignored and leaves the present object in
// place.
void UIItemSlot::setObjectById(int32_t id) {
    if (id == -1) return;
    objectEntry = gDatabase ? gDatabase->getEntry(id) : nullptr;
}

// Keeps the address if it still holds the remembered entry; otherwise searches the groups from 0
// to Bag4 and moves the address to the first match. Matching is by entry, so of two stacks of the
// same item the one in the lower group, then the lower index, is taken. When nothing is found the
// address stays and the result is false.
bool UIItemSlot::refreshObject() {
    UIItemInfo item;
    if (getItem(item) && item.entry == objectEntry) return true;
    if (!objectEntry) return false;
    for (int32_t g = 0; g <= InventoryGroupIndex::Bag4; ++g) {
        const int32_t slots = uiClient().groupSlots(g);
        for (int32_t i = 0; i < slots; ++i) {
            UIItemInfo found;
            if (uiClient().item(g, i, found) && found.entry == objectEntry) {
                group = g;
                index = i;
                return true;
            }
        }
    }
    return false;
}

// Uses the item on a given entity, which must be on the player's side. True means that the command
// was sent, and callers then skip their other handling of the drop.
bool UIItemSlot::forceUse(int32_t entity) {
    UIItemInfo item;
    if (!getItem(item) || !item.canForceUse || entity < 0 || !uiClient().entityOnPlayerSide(entity)) return false;
    char line[64];
    std::snprintf(line, sizeof line, "forceUse %d %d %d", entity, group, index);
    uiClient().sendCommand(line);
    return true;
}

// The first matching case wins: a quest item shows its text, a throwable or fillable one arms a
// mode with this address, and the rest are used at once. Each path returns false, so the result
// does not tell whether anything happened.
bool UIItemSlot::use(bool repeat) {
    (void)repeat;
    UIItemInfo item;
    if (!getItem(item)) return false;
    if (item.questStart) {
        // A quest item in a vendor's stock does not show its story on use.
        if (group == kLoot && targetIsVendor()) return false;
        if (gUIWidgetHost) gUIWidgetHost->showStoryText(item.textFile, "Story");
        return false;
    }
    if (item.canBeThrown) {
        uiClient().armThrowMode(group, index);
        return false;
    }
    if (item.canBeFilled) {
        uiClient().armFillMode(group, index);
        return false;
    }
    if (item.canBeUsed) {
        if (item.equipmentInBag) uiClient().playItemDropSound(group, index);
        uiClient().useItem(group, index);
    }
    return false;
}

// ---- Finding the item and the rules ----

bool UIItemSlot::getItem(UIItemInfo& out) const {
    // Every reading of this slot's own item passes here, so a slot without a place or a client
    // without a hero behaves as empty.
    if (index == -1 || !uiClient().hasHero()) return false;
    return uiClient().item(group, index, out);
}

bool UIItemSlot::hasItem() const {
    UIItemInfo item;
    return getItem(item);
}

bool UIItemSlot::targetIsVendor() {
    UIEntityInfo t;
    return target(t) && t.vendor;
}

// Tests the target and the index but not the group, which is why the picture and outline code also
// checks for the loot group.
bool UIItemSlot::isGambleSlot() {
    UIEntityInfo t;
    return target(t) && t.gambler && index != 22 && index != 23;
}

// False for an empty slot as well as for too little money; buy tells the two apart with hasItem. A
// sum equal to the price is enough.
bool UIItemSlot::canAfford() {
    UIItemInfo item;
    if (!getItem(item)) return false;
    float multiplier = 1.0f;
    if (repurchaseSlot && gGameData) multiplier = gGameData->sellPercentForPrice(item.value);
    // The scaled price is rounded down: a value of 150 at a multiplier of 0.25 is 37.5 and costs
    // 37. A gamble price is taken as it is.
    const int32_t price = isGambleSlot() ? item.gamblePrice : int32_t(std::floor(float(item.value) * multiplier));
    int32_t money = 0;
    if (item.buyWithCrystals) {
        // If the covenant cannot be read, money stays 0.
        UICovenantInfo own;
        if (uiClient().covenant(UIClientAccess::kPlayerCovenant, own)) money = own.money;
    } else {
        money = uiClient().heroStat(kHeroMoney);
    }
    return money >= price;
}

// Asks whether a's item may go to b's place; an empty a has nothing to object to. A move may be a
// swap, so activate asks in both directions.
bool UIItemSlot::canHold(const UIItemSlot& a, const UIItemSlot& b) {
    if (!a.hasItem()) return true;
    return uiClient().canEquipAt(a.group, a.index, b.itemSlotType, b.group, b.index);
}

// A noDrop item may move just within the groups from kMain to Bag4, which relies on those groups
// being numbered in one run. Without a hero nothing may move.
bool UIItemSlot::mustStay(const UIItemSlot& a, const UIItemSlot& b) {
    if (!uiClient().hasHero()) return true;
    UIItemInfo item;
    return a.getItem(item) && item.noDrop && !(b.group >= kMain && b.group <= InventoryGroupIndex::Bag4);
}

// Looks at the slot type alone, whereas canHold also passes the address of the destination.
// activate uses it to choose the message after canHold has failed.
bool UIItemSlot::fits(const UIItemSlot& a, const UIItemSlot& b) {
    if (!a.hasItem()) return true;
    return uiClient().itemFits(a.group, a.index, b.itemSlotType);
}

// The group that holds a bag's contents follows from the bag's place: index 1 in the main group
// opens group 3, index 1 in the loot group opens group 17. Other slots give -1.
int32_t UIItemSlot::bagGroup() const {
    if (itemSlotType != ItemSlotType::Bag) return -1;
    if (group == kMain) return index + 2;
    if (group == kLoot) return index + 16;
    return -1;
}

// False when b lies inside the bag at a, so a bag cannot be put into itself: the bag at main index
// 0 owns group 2. The offsets must match those in bagGroup.
bool UIItemSlot::notOwnBag(const UIItemSlot& a, const UIItemSlot& b) {
    if (a.group == kMain && a.index + 2 == b.group) return false;
    if (a.group == kLoot && a.index + 16 == b.group) return false;
    return true;
}

bool UIItemSlot::bagHasItems() const {
    const int32_t bag = bagGroup();
    return bag >= 0 && uiClient().groupItems(bag) > 0;
}

// Things in the loot group need a target that is a vendor, the hero's own stash or of the player's
// covenant; with no target they are refused. A bag must be empty before it can be taken.
bool UIItemSlot::canTake() {
    if (!uiClient().hasHero()) return false;
    if (group == kLoot) {
        UIEntityInfo t;
        const bool have = target(t);
        // A stash of the hero's own has no covenant, yet its places are the
        // hero's to fill.
        if (!(have && (t.vendor || t.ownStash)) &&
            !(have && t.covenant == uiClient().number(UINumber::PlayerCovenantIndex, 0, 0, std::string())))
            return false;
    }
    return itemSlotType != ItemSlotType::Bag || !bagHasItems();
}

// A full bag still accepts an item that already lies in it, since that adds nothing to its count.
bool UIItemSlot::bagAccepts(const UIItemSlot* dropped) const {
    if (!dropped || itemSlotType != ItemSlotType::Bag || (group != kMain && group != kLoot)) return false;
    const int32_t bag = bagGroup();
    return uiClient().groupItems(bag) < uiClient().groupSlots(bag) || dropped->group == bag;
}

void UIItemSlot::refuse(const std::string& text) const { uiClient().showInvalidAction(text); }

// ---- Gestures ----

void UIItemSlot::activate(int32_t button, bool down, int32_t x, int32_t y) {
    (void)x, (void)y;
    if (!down) return;
    // With this setting button 0 takes the use path and returns there, so repairing, splitting and
    // dragging below are not reached.
    if (button == 0 && eitherButtonUses()) button = 1;
    if (button == 1) {
        if (vendorSlot) {
            // No destination is named; kAnyGroup and -1 go into the command as they are.
            buy(kAnyGroup, -1);
        } else if (itemSlotType == ItemSlotType::Bag) {
            char line[48];
            if (group == kMain) {
                // The menu's name is made from the slot's index, so index 2 toggles "bag2"; the
                // loot group has names of its own.
                std::snprintf(line, sizeof line, "pushPopMenu bag%d", index);
                runCommands({line});
            } else if (group == kLoot) {
                std::snprintf(line, sizeof line, "pushPopMenu stashBag%d", index);
                runCommands({line});
            }
        } else {
            use(false);
        }
        return;
    }
    if (button != 0) return;
    char line[64];
    if (uiClient().repairModeArmed()) {
        // Disarmed before the slot is tested for an item, so a click on an empty slot ends repair
        // mode too.
        uiClient().disarmRepairMode();
        if (hasItem()) uiClient().repairItem(group, index);
        return;
    }
    if (shiftHeld() && !vendorSlot) {
        std::snprintf(line, sizeof line, "splitItem %d %d", group, index);
        uiClient().sendCommand(line);
        return;
    }
    if (!canMove) return;
    UIItemSlot* dragged = dynamic_cast<UIItemSlot*>(uiDragObject());
    // An in-use slot, like a widget of another type, counts as nothing dragged, so the click goes
    // on as a possible pick-up.
    if (dragged && dragged->inUseSlot) dragged = nullptr;
    // A bag with items fails canTake, yet a drop on it is allowed while it has room; the click is
    // refused when both tests fail.
    if (!canTake() && !bagAccepts(dragged)) {
        if (dragged && dragged->hasItem())
            refuse(makeLocToken("BagIsFull"));
        else if (itemSlotType == ItemSlotType::Bag)
            refuse(makeLocToken("CantPickupBagsWithItems"));
        else
            refuse(makeLocToken("CantTakeThisItem"));
        // The drag is left running, so the player can try another slot.
        return;
    }
    if (dragged) {
        // Crossing between a vendor slot and an ordinary one is a trade; two slots of the same
        // kind go on to the move below.
        if (vendorSlot && !dragged->vendorSlot) {
            dragged->sell();
        } else if (dragged->vendorSlot && !vendorSlot) {
            dragged->buy(group, index);
        } else if (canHold(*this, *dragged) && canHold(*dragged, *this)) {
            // Checked both ways because the two slots may exchange their items, and either one
            // could be the bag that contains the other.
            if (notOwnBag(*dragged, *this) && notOwnBag(*this, *dragged)) {
                if (mustStay(*this, *dragged) || mustStay(*dragged, *this)) {
                    refuse(makeLocToken("ItemMustStayInInventory"));
                } else {
                    // Source address first, then destination.
                    std::snprintf(line, sizeof line, "moveItem %d %d %d %d", dragged->group, dragged->index, group,
                                  index);
                    uiClient().sendCommand(line);
                }
            } else {
                refuse(makeLocToken("CantMoveItemHere"));
            }
        } else if (!fits(*dragged, *this)) {
            // These tests just pick the message. If both types fit and canHold failed for another
            // reason, nothing is shown.
            refuse(onlyHoldText(itemSlotType));
        } else if (!fits(*this, *dragged)) {
            refuse(onlyHoldText(dragged->itemSlotType));
        }
        // The drag ends here whether the item was moved, traded or refused.
        setUIDragObject(nullptr);
        if (dragged->hasItem()) uiClient().playItemDropSound(dragged->group, dragged->index);
        return;
    }
    // Such a slot takes drops, handled above, but does not start a drag.
    if (onlyDrop) return;
    UIItemInfo item;
    if (getItem(item) && !pictureOf(item).empty()) {
        setUIDragObject(this);
        uiClient().playGameSound(UIGameSound::ItemPickup);
    }
}

// The command carries the vendor's address, then the destination. An empty slot is passed over in
// silence; a price that is too high is reported.
void UIItemSlot::buy(int32_t toGroup, int32_t toIndex) {
    if (!vendorSlot) return;
    if (canAfford()) {
        char line[64];
        std::snprintf(line, sizeof line, "buyItem %d %d %d %d", group, index, toGroup, toIndex);
        uiClient().sendCommand(line);
        uiClient().playGameSound(UIGameSound::BuyItem);
    } else if (hasItem()) {
        refuse(makeLocToken("CantAffordItem"));
    }
}

void UIItemSlot::sell() {
    UIItemInfo item;
    UIEntityInfo t;
    if (!getItem(item) || !target(t) || !(t.vendor || t.guardVendor)) return;
    // The target is a remembered one, so it does not prove that a trade is going on; the menu must
    // be open as well.
    if (!gUIWidgetHost || !gUIWidgetHost->isMenuShown("Buy-sell")) return;
    if (group == kLoot) return;
    if (item.noDrop) return refuse(makeLocToken("CantSellItem"));
    if (itemSlotType == ItemSlotType::Bag && bagHasItems()) return refuse(makeLocToken("CantSellBagsWithItems"));
    // Guard items and guard vendors must go together: each of these two lines refuses one of the
    // mixed pairs.
    if (item.hasGuard && !t.guardVendor) return refuse(makeLocToken("CanOnlySellGuardsToGuardVendor"));
    if (!item.hasGuard && t.guardVendor) return refuse(makeLocToken("CanOnlySellItemsToVendor"));
    char line[48];
    std::snprintf(line, sizeof line, "sellItem %d %d", group, index);
    uiClient().sendCommand(line);
    uiClient().playGameSound(UIGameSound::SellItem);
}

// Makes no checks of its own; clearSlot tests noDrop before calling it.
void UIItemSlot::dropOnGround() {
    char line[48];
    std::snprintf(line, sizeof line, "dropItem %d %d", group, index);
    uiClient().sendCommand(line);
}

// Ends a drag released outside the slots: the item is used on the current target if forceUse
// allows it, otherwise dropped. The use comes before the noDrop test, so an item that cannot be
// dropped can still be used this way.
void UIItemSlot::clearSlot() {
    UIItemInfo item;
    if (!getItem(item)) return;
    setUIDragObject(nullptr);
    UIEntityInfo under;
    if (uiClient().entity(UIClientAccess::kCurrentTarget, 0, under) && forceUse(under.number)) return;
    if (item.noDrop)
        refuse(makeLocToken("CantDropItem"));
    else
        dropOnGround();
}

// Lets an item be used on a party member by dropping it on that member's widget. The drag is
// cleared on success alone; after false it is still active for the caller to deal with.
bool UIItemSlot::acceptDrop(UIWidget* widget) {
    if (!widget || widget->entityType != kPartyMember) return false;
    UIEntityInfo member;
    if (!widget->getTargetEntity(member) || !forceUse(member.number)) return false;
    setUIDragObject(nullptr);
    return true;
}

// ---- Every frame ----

std::string UIItemSlot::pictureOf(const UIItemInfo& item) {
    // At a gambler, items of Set rarity or above show their base picture, so the picture does not
    // reveal them. Without a base picture the item's own is used.
    if (group == kLoot && targetIsVendor() && isGambleSlot() && item.rarity >= ItemRarity::Set &&
        !item.baseTexture.empty())
        return item.baseTexture;
    return item.texture;
}

void UIItemSlot::refreshAppearance() {
    // The content has changed under a running drag, so the drag no longer stands for the item
    // picked up.
    if (uiDragObject() == this) setUIDragObject(nullptr);
    UIItemInfo item;
    if (getItem(item)) {
        // Set for a found item and cleared at the end for an empty slot, so update does not
        // refresh again until the entry changes.
        shownEntry = item.entry;
        const std::string picture = pictureOf(item);
        if (picture.empty())
            clearTexture();
        else
            setTexture(picture);
        std::copy(item.colour, item.colour + 3, color);
        return;
    }
    // An empty slot shows its own picture if it has one, else nothing with hideIfEmpty, else
    // black.
    if (!emptyTextureName.empty())
        setTexture(emptyTextureName);
    else if (hideIfEmpty)
        clearTexture();
    else
        setTexture("Textures/black.tga");
    std::copy(emptyColor, emptyColor + 3, color);
    shownEntry = nullptr;
}

// Queues the hint at the step from not ready to ready, not on each ready frame; wasReady carries
// the last state. An item without a timer counts as ready.
void UIItemSlot::updateReadyHint() {
    if (!inUseSlot) return;
    UIItemInfo item;
    if (!getItem(item) || !item.showSkillHint) return;
    const bool ready = item.timerLength <= 0.0f || item.timerLeft <= 0.0f;
    if (ready && !wasReady) uiClient().queueHelpHint(&textureHandle);
    wasReady = ready;
}

void UIItemSlot::update(float seconds) {
    UIWidget::update(seconds);
    if (index == -1) return;
    UIItemInfo item;
    // Comparing entry pointers keeps the frame's work small, but a change within the same entry,
    // such as its count, does not refresh the picture; draw reads such values itself.
    const DatabaseEntry* now = getItem(item) ? item.entry : nullptr;
    if (now != shownEntry) refreshAppearance();
    updateReadyHint();
}

void UIItemSlot::finishLoading() {
    // An empty slot whose shownEntry is already null causes no refresh in update, so its black
    // background has to be set here.
    if (!hideIfEmpty && emptyTextureName.empty()) setTexture("Textures/black.tga");
}

// Marks this slot while an item is dragged. A slot of the wrong type gets no mark; one of the
// right type gets the good or the bad image, depending on canHold.
void UIItemSlot::dropHighlight(const UIItemSlot& dragged, float x, float y, float w, float h) {
    const bool place =
        group == kMain || group == kEquipment || group == kHouse || group == kBookshelf ||
        (group == kLoot && (itemSlotType == ItemSlotType::Bag || itemSlotType == ItemSlotType::Chest ||
                            itemSlotType == ItemSlotType::Hands || itemSlotType == ItemSlotType::Legs ||
                            itemSlotType == ItemSlotType::Feet || itemSlotType == ItemSlotType::HandPrimary ||
                            itemSlotType == ItemSlotType::HandSecondary));
    if (!place) return;
    UIItemInfo item;
    if (!dragged.getItem(item) || !uiClient().itemFits(dragged.group, dragged.index, itemSlotType)) return;
    // An item tied to one index is marked at that index alone; -1 means it is not tied.
    if (item.forcedSlot != -1 && item.forcedSlot != index) return;
    float white[3];
    uitext::tableColour(0, white);
    const ResourceHandle& image = canHold(dragged, *this) ? shaders[Highlight] : shaders[HighlightBad];
    gGraphicsSystem->drawImage(image, x, y, x + w, y + h, white, 1.0f, false, false, false);
}

// Later images cover earlier ones: the base picture, the timer, the requirement tint, the texts,
// the highlight or outline, and last the state marks.
void UIItemSlot::draw() {
    UIWidget::draw();
    if (!gGraphicsSystem || !isVisible(false) || !drawn) return;
    const Vec2 p = getScreenPosition(false);
    const Vec2 s = getScreenSize();
    UIItemInfo item;
    const bool have = getItem(item);
    float c0[3], c1[3], c10[3];
    uitext::tableColour(0, c0);
    uitext::tableColour(1, c1);
    uitext::tableColour(10, c10);
    const ResourceHandle& black = gGraphicsSystem->standardHandle(1);
    const ResourceHandle& white = gGraphicsSystem->standardHandle(0);
    // The length is tested first so that the division cannot be by zero. With 3 seconds left of 12
    // the wipe gets 0.25.
    if (have && item.timerLength > 0.0f && item.timerLeft / item.timerLength > 0.0f)
        gGraphicsSystem->drawClockWipe(white, p.x, p.y, s.x, s.y, c10, 0.5f, item.timerLeft / item.timerLength);
    if (!uiClient().hasHero()) return;
    if (have && !item.requirementsMet)
        gGraphicsSystem->drawImage(black, p.x, p.y, p.x + s.x, p.y + s.y, c1, 0.25f, false, false, false);
    // Depends on the largest stack, so a stackable item shows its count even when it is 1.
    if (have && item.maxStack > 1) {
        const std::string count = std::to_string(item.count);
        const ResourceHandle& font = gGraphicsSystem->standardHandle(3);
        const TextSize t = gGraphicsSystem->measureText(count, font);
        // Aligned to the lower right corner and rounded down to whole pixels: a slot at x 100, 32
        // wide, with text 8 wide puts it at 123.
        const float x = std::floor(p.x + s.x - t.width - 1.0f), y = std::floor(p.y + s.y - t.height + 2.0f);
        gGraphicsSystem->drawText(count, font, x, y, c0, true, 1.0f);
        gGraphicsSystem->drawText(count, font, x, y, c0, false, 1.0f);
    }
    const int32_t bag = bagGroup();
    if (have && bag >= 0) {
        const std::string fill =
            std::to_string(uiClient().groupItems(bag)) + "/" + std::to_string(uiClient().groupSlots(bag));
        const TextSize t = gGraphicsSystem->measureText(fill, fontHandle);
        gGraphicsSystem->drawText(fill, fontHandle, std::floor(p.x + (s.x - t.width) / 2.0f),
                                  std::floor(p.y + s.y - t.height), c0, true, 1.0f);
    }
    // At a gambler the outline and the unidentified mark are left out, as either would tell
    // something about the item.
    const bool vendorGamble = group == kLoot && targetIsVendor() && isGambleSlot();
    const UIItemSlot* dragged = dynamic_cast<const UIItemSlot*>(uiDragObject());
    if (dragged && dragged->hasItem()) {
        dropHighlight(*dragged, p.x, p.y, s.x, s.y);
    } else if (have && gUIWidgetHost && gUIWidgetHost->rarityOutlinesShown() && !vendorGamble && gGameData) {
        const Color rarity = parseColor(gGameData->getItemNameColor(item.itemType, item.entry, item.rarity));
        const float rc[3] = {rarity.red, rarity.green, rarity.blue};
        gGraphicsSystem->drawImage(shaders[Outline], p.x, p.y, p.x + s.x, p.y + s.y, rc, 1.0f, false, false, false);
    }
    if (!have) return;
    if (item.unidentified && !vendorGamble)
        gGraphicsSystem->drawImage(shaders[Unidentified], p.x, p.y, p.x + s.x, p.y + s.y, c0, 1.0f, false, false,
                                   false);
    // One wear mark at most is drawn; broken takes precedence over badly worn.
    if (item.broken)
        gGraphicsSystem->drawImage(shaders[Broken], p.x, p.y, p.x + s.x, p.y + s.y, c0, 0.6f, false, false, false);
    else if (item.badlyWorn)
        gGraphicsSystem->drawImage(shaders[AlmostBroken], p.x, p.y, p.x + s.x, p.y + s.y, c0, 0.6f, false, false,
                                   false);
}

// ---- Texts ----

bool UIItemSlot::getToolTip(int32_t x, int32_t y, std::string& tip, std::string& extra) {
    if (!uiClient().hasHero()) return false;
    UIItemInfo item;
    if (getItem(item)) {
        UIEntityInfo t;
        const bool haveTarget = target(t);
        UIItemTipFlags flags;
        flags.atVendorBuy = group == kLoot && haveTarget && t.vendor;
        flags.gamble = isGambleSlot();
        flags.repurchase = repurchaseSlot;
        flags.atVendorSell = haveTarget && t.vendor;
        flags.showHints = simpleTips();
        UIItemInfo shelved;
        // True when the bookshelf place this quest item belongs to is already filled; shelved
        // itself is not read.
        flags.tomeOnBookshelf =
            item.questStart && item.forcedSlot >= 0 && uiClient().item(kBookshelf, item.forcedSlot, shelved);
        // Another player's things, or another covenant's, are not the hero's to loot.
        flags.noLootHint =
            haveTarget && (uiClient().isOtherPlayer(t.number) ||
                           t.covenant != uiClient().number(UINumber::PlayerCovenantIndex, 0, 0, std::string()));
        tip = uiClient().itemToolTip(group, index, flags);
        if (item.identified) {
            if (item.itemsChance >= 1 || item.magicChance >= 1) uiClient().showHelpTopic("FindCombatPercents");
            if (item.ego) uiClient().showHelpTopic("EgoItems");
            if (item.fragile) uiClient().showHelpTopic("FragileItems");
        }
        if (item.timerLength > 0.0f) {
            // Rounded up, so 0.4 seconds left uses the singular text and 1.2 seconds reads as 2.
            // At 0 neither sentence is added.
            const int32_t seconds = int32_t(std::ceil(item.timerLeft));
            tip += "^c001";
            if (seconds == 1)
                tip += "\n" + makeLocToken("CantUseForAnotherSecond");
            else if (seconds >= 2)
                tip += "\n" + makeLocToken("CantUseForAnotherXSeconds", "%d", seconds);
            tip += "^c145";
        }
        // Items in the equipment and house groups get no comparison.
        if (group != kEquipment && group != kHouse) tip += uiClient().itemComparisonText(group, index, flags);
        UIWidget::getToolTip(x, y, tip, extra);
        return true;
    }
    // An empty vendor slot has no tip, and an empty General slot has one just while simple tips
    // are on. Other empty slots name the kind of item they take.
    if (group == kLoot && targetIsVendor()) return false;
    if (itemSlotType == ItemSlotType::General && !simpleTips()) return false;
    tip = makeLocToken(std::string(slotTypeName(itemSlotType)) + "ItemSlot");
    return true;
}

std::string UIItemSlot::getObjectName() {
    UIItemInfo item;
    return getItem(item) ? item.textFile : std::string();
}

bool UIItemSlot::readProperty(const std::string& key, TextParser& parser) {
    auto is = [&](const char* word) { return compareNoCaseC(key, word) == 0; };
    if (is("inventorySlot")) {
        group = inventoryGroupIndexFromName(parser.readString(false));
        const std::string place = parser.readString(false);
        // The place may be a number, such as 3 or -1, or the name of an equipment location. The
        // cast is needed because isdigit is undefined for negative char values.
        if (!place.empty() && (std::isdigit((unsigned char)place[0]) || place[0] == '-'))
            index = textToInt(place);
        else
            index = equipedLocationFromName(place);
    } else if (is("itemSlotType")) {
        itemSlotType = itemSlotTypeFromName(parser.readString(false));
    } else if (is("vendorSlot")) {
        vendorSlot = parser.boolOrFalse();
    } else if (is("repurchaseSlot")) {
        repurchaseSlot = parser.boolOrFalse();
    } else if (is("onlyDrop")) {
        onlyDrop = parser.boolOrFalse();
    } else if (is("texture")) {
        // Kept apart because an item's picture replaces the widget's texture; refreshAppearance
        // returns to this one when the slot empties.
        emptyTextureName = parser.readString(false);
        setTexture(emptyTextureName);
    } else if (is("color")) {
        const bool read = UIWidget::readProperty(key, parser);
        // The base class has just read the colour into color, which an item's own colour will
        // overwrite, so a copy is kept for the empty slot.
        std::copy(color, color + 3, emptyColor);
        return read;
    } else if (is("hideIfEmpty")) {
        hideIfEmpty = parser.boolOrFalse();
    } else if (is("canMove")) {
        canMove = parser.boolOrFalse();
    } else {
        return UIWidget::readProperty(key, parser);
    }
    // True only ends the block.
    return false;
}
