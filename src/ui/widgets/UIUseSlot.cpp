/*
 * Lets a quick-use button stand for an item or skill through a hidden slot in innerSlot, which
 * does the real using, drawing and tool tips. A drop reaches activate, which reads the dragged
 * slot's address, has assign build a new hidden slot and then writes the record with saveToPlayer;
 * refreshFromPlayer takes the opposite way, from record to assign. assign itself does not save, so
 * whoever changes the reference must call saveToPlayer afterwards. While held is set, update
 * repeats a skill for as long as its hot key stays down.
 */
#include "ui/widgets/UIUseSlot.h"

#include "engine/core/StringUtils.h"
#include "engine/core/TextParser.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/data/LocalizationTokens.h"
#include "gamedata/GameData.h"
#include "graphics/GraphicsSystem.h"
#include "ui/widgets/UIClientAccess.h"
#include "ui/widgets/UIItemSlot.h"
#include "ui/widgets/UITextSupport.h"
#include "ui/widgets/UIWidgetHost.h"

UIUseSlot::UIUseSlot() {
    canClick = true;
    showHotKey = true;
    // No press of button 0 or 1 equals this, so UIWidget::mouseButton skips the click commands,
    // onHotKey and click sound and goes to its later branches, which hand both buttons to
    // activate.
    clickButton = 6;
    if (gGameData) setFont(gGameData->getFontName(2));
}

UIUseSlot::UIUseSlot(const UIUseSlot& other) : UIWidget(other), index(other.index), held(other.held) {
    // The destructor deletes innerSlot, so a shared pointer would be freed twice; the clone gets
    // its own slot from refreshFromPlayer or assign.
    innerSlot = nullptr;
    mouseRepeating = false;
}

UIUseSlot::~UIUseSlot() { destroyInnerSlot(); }

UIWidget* UIUseSlot::cloneSelf() const { return new UIUseSlot(*this); }

void UIUseSlot::reference(int32_t& kind, int32_t& container, int32_t& slotIndex) const {
    kind = int32_t(SlotKind::None), container = -1, slotIndex = -1;
    if (innerSlot) innerSlot->getSlotAddress(kind, container, slotIndex);
}

bool UIUseSlot::usedUp() const {
    int32_t kind, container, slotIndex;
    reference(kind, container, slotIndex);
    return kind == int32_t(SlotKind::Item) && slotIndex == -1;
}

void UIUseSlot::assign(int32_t kind, int32_t container, int32_t slotIndex, int32_t objectId, bool explain) {
    // The old slot goes first, and with it a drag of this button; an unknown kind or a failed
    // creation therefore leaves the button empty.
    destroyInnerSlot();
    UISlotBase* slot = nullptr;
    if (kind == int32_t(SlotKind::Item)) {
        slot = new UIItemSlot();
        slot->typeName = "ItemSlot";
    } else if (kind == int32_t(SlotKind::Skill)) {
        // The skill slot class lives with the interface's factory.
        UIWidget* made = gUIWidgetHost ? gUIWidgetHost->makeWidget("SkillSlot") : nullptr;
        slot = dynamic_cast<UISlotBase*>(made);
        if (!slot) delete made;
    }
    if (!slot) return;
    slot->setSlotAddress(container, slotIndex);
    slot->setObjectById(objectId);
    slot->fullDisplay = false;
    slot->inUseSlot = true;
    if (kind == int32_t(SlotKind::Item) && slotIndex == -1 && objectId != -1 && gDatabase) {
        // A used-up kind keeps its picture.
        if (const DatabaseEntry* entry = gDatabase->getEntry(objectId))
            slot->setTexture(std::string(entry->getString("TextureName")));
    }
    slot->update(0.0f);
    slot->parentWidget = this;
    innerSlot = slot;
    if (explain) slot->explainUnavailable();
}

void UIUseSlot::destroyInnerSlot() {
    if (!innerSlot) return;
    // The hint is known by the address of the slot's texture handle, so it must be withdrawn while
    // the slot still exists.
    uiClient().removeHelpHint(&innerSlot->textureHandle);
    if (uiDragObject() == this) setUIDragObject(nullptr);
    UISlotBase* doomed = innerSlot;
    // Cleared before the delete so that nothing reached from the slot's destructor finds a dying
    // slot through this button.
    innerSlot = nullptr;
    delete doomed;
}

void UIUseSlot::saveToPlayer() {
    if (!uiClient().hasHero()) return;
    // The record holds kind, container, index and object id in that order, as refreshFromPlayer
    // reads them; an empty button writes None and three -1 values, which replace the old
    // reference.
    int32_t record[4] = {int32_t(SlotKind::None), -1, -1, -1};
    if (innerSlot) {
        innerSlot->getSlotAddress(record[0], record[1], record[2]);
        record[3] = innerSlot->getObjectId();
    }
    uiClient().setUseSlotRecord(index, record);
}

void UIUseSlot::refreshFromPlayer() {
    int32_t record[4];
    if (!uiClient().useSlotRecord(index, record)) return;
    assign(record[0], record[1], record[2], record[3], false);
}

bool UIUseSlot::useReferencedSlot(bool repeat) {
    if (!innerSlot) return false;
    int32_t kind, container, slotIndex;
    reference(kind, container, slotIndex);
    // Only a skill is latched for repeating, and only when the key is really down; an item is used
    // once for each press.
    if (!held && isHotKeyHeld() && kind == int32_t(SlotKind::Skill)) held = true;
    if (innerSlot->use(repeat)) return true;
    held = false;
    return false;
}

void UIUseSlot::update(float seconds) {
    UIWidget::update(seconds);
    if (innerSlot) {
        if (!innerSlot->refreshObject()) {
            // When the object is gone the address is cleared and saved at once, so the hero's
            // record does not keep pointing at the old place.
            innerSlot->clearSlotAddress();
            saveToPlayer();
            return;
        }
        innerSlot->update(seconds);
    }
    if (held && (!isHotKeyHeld() || !useReferencedSlot(true))) held = false;
}

void UIUseSlot::onHotKey() { useReferencedSlot(false); }

void UIUseSlot::activate(int32_t button, bool down, int32_t x, int32_t y) {
    (void)x, (void)y;
    if (!down) return;
    if (button == 1) {
        useReferencedSlot(false);
        return;
    }
    if (button != 0) return;
    UIWidget* dragged = uiDragObject();
    UIUseSlot* fromUseSlot = dynamic_cast<UIUseSlot*>(dragged);
    UISlotBase* source = fromUseSlot ? fromUseSlot->innerSlot : dynamic_cast<UISlotBase*>(dragged);
    if (source) {
        int32_t kind, container, slotIndex;
        // Address and object id are copied out before assign, because a button dropped on itself
        // has its own inner slot as the source and assign deletes it.
        source->getSlotAddress(kind, container, slotIndex);
        const int32_t objectId = source->getObjectId();
        assign(kind, container, slotIndex, objectId, true);
        setUIDragObject(nullptr);
        saveToPlayer();
        // Moving from another button empties that one and its record; the test against this keeps
        // a self-drop from erasing what was just assigned.
        if (fromUseSlot && fromUseSlot != this) {
            fromUseSlot->destroyInnerSlot();
            fromUseSlot->saveToPlayer();
        }
        uiClient().playGameSound(UIGameSound::UseSlot);
        return;
    }
    if (innerSlot) setUIDragObject(this);
}

void UIUseSlot::clearSlot() {
    UIEntityInfo under;
    if (innerSlot && uiClient().entity(UIClientAccess::kCurrentTarget, 0, under)) innerSlot->forceUse(under.number);
    setUIDragObject(nullptr);
}

bool UIUseSlot::acceptDrop(UIWidget* widget) {
    if (!innerSlot || !innerSlot->acceptDrop(widget)) return false;
    setUIDragObject(nullptr);
    return true;
}

void UIUseSlot::clearUseSlot() {
    destroyInnerSlot();
    saveToPlayer();
    uiClient().playGameSound(UIGameSound::UseSlot);
}

void UIUseSlot::forgetObject(const void* object) {
    if (innerSlot) innerSlot->forgetObject(object);
}

void UIUseSlot::draw() {
    if (!isVisible(false) || !gGraphicsSystem) return;
    const Vec2 p = getScreenPosition(false);
    const Vec2 s = getScreenSize();
    if (!innerSlot) {
        float white[3];
        uitext::tableColour(0, white);
        gGraphicsSystem->drawImage(gGraphicsSystem->standardHandle(0), p.x, p.y, p.x + s.x, p.y + s.y, white, 1.0f,
                                   false, false, false);
        drawHotKey(p);
        return;
    }
    UISlotBase& inner = *innerSlot;
    const Vec2 position = inner.position, size = inner.size;
    UIWidgetMenu* const owner = inner.menu;
    const int32_t key = inner.hotKey;
    const bool showKey = inner.showHotKey;
    const float innerAlpha = inner.alpha;
    inner.position = p;
    inner.size = s;
    // p already contains the menu's position, and getScreenPosition would add it again if the
    // inner slot kept a menu. The borrowed fields are put back after drawing.
    inner.menu = nullptr;
    inner.hotKey = hotKey;
    inner.showHotKey = showHotKey;
    inner.alpha = alpha;
    inner.draw();
    inner.position = position, inner.size = size, inner.menu = owner;
    inner.hotKey = key, inner.showHotKey = showKey, inner.alpha = innerAlpha;
    if (usedUp()) {
        float dark[3];
        uitext::tableColour(1, dark);
        gGraphicsSystem->drawImage(gGraphicsSystem->standardHandle(1), p.x, p.y, p.x + s.x, p.y + s.y, dark, 0.5f,
                                   false, false, false);
    }
}

bool UIUseSlot::getToolTip(int32_t x, int32_t y, std::string& text, std::string& extra) {
    if (innerSlot) {
        if (usedUp()) text += "^c001" + makeLocToken("RanOutOfThisItem") + "^c145";
        innerSlot->getToolTip(x, y, text, extra);
        text += "\n\n" + makeLocToken("ToRemoveFromSlotPressDelete");
        return true;
    }
    UIWidget::getToolTip(x, y, text, extra);
    if (text.empty()) text = makeLocToken("PutSkillsOrItemsHere");
    return true;
}

bool UIUseSlot::readProperty(const std::string& key, TextParser& parser) {
    if (compareNoCaseC(key, "index") == 0) {
        index = textToInt(parser.readString(false));
        return false;  // true only ends the block
    }
    return UIWidget::readProperty(key, parser);
}
