/*
 * Implements the common widget: it is filled from a menu file's key and value pairs, placed and
 * drawn each frame, and turns mouse and key input into commands, sounds and user variable changes.
 * readBlock feeds each key to the virtual readProperty, so a derived class handles its own keys
 * and passes the rest down. Visibility gates drawing and input alike through isVisible. Presses
 * come in by mouseButton or handleKey, which run the commands and then call the hooks onHotKey and
 * activate. The host is an optional global that tracks hover, focus and mouse repeat;
 * mouseRepeating must agree with what it was told.
 */
#include "ui/widgets/UIWidget.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "engine/console/CommandSystem.h"
#include "engine/console/HostContracts.h"
#include "engine/console/VirtualKeySystem.h"
#include "engine/core/ColorSystem.h"
#include "engine/core/Print.h"
#include "engine/core/StringUtils.h"
#include "engine/core/TextParser.h"
#include "engine/core/TimerSystem.h"
#include "engine/core/WorldPosition.h"
#include "engine/data/LocalizationSystem.h"
#include "engine/data/LocalizationTokens.h"
#include "engine/files/FilePaths.h"
#include "engine/files/FileSystem.h"
#include "engine/resources/ResourceSystem.h"
#include "gamedata/GameData.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/InputSystem.h"
#include "sound/SoundSystem.h"
#include "ui/widgets/UINameTables.h"
#include "ui/widgets/UITextSupport.h"
#include "ui/widgets/UIWidgetHost.h"
#include "ui/widgets/UIWidgetKinds.h"

namespace {
void readColour(TextParser& parser, float out[3]) {
    const Color c = parseColor(parser.readString(false));
    out[0] = c.red, out[1] = c.green, out[2] = c.blue;
}

using uitext::readPair;
using uitext::requestImage;
using uitext::tableColour;
using uitext::withNewlines;

void loadSound(const std::string& soundName, ResourceHandle& handle) {
    if (gResourceSystem) gResourceSystem->request(soundName, handle);
}

// How much wider the screen is than 4:3: 1920 by 1080 gives 1.7778 / 1.3333, about 1.333, while
// 640 by 480 gives 1. An unknown height yields 1, which also avoids dividing by zero.
float widescreenFactor() {
    if (!gGraphicsSystem || gGraphicsSystem->height <= 0) return 1.0f;
    return (float(gGraphicsSystem->width) / float(gGraphicsSystem->height)) / 1.3333334f;
}

bool centring() { return gUIWidgetHost && gUIWidgetHost->useWidescreenCentering(); }
}  // namespace

UIWidgetHost* gUIWidgetHost = nullptr;

UIWidget::UIWidget() {
    tableColour(0, color);
    tableColour(0, hoverColor);
    // The game data's second font when it lists two or more, else its first.
    if (gGameData && !gGameData->fontNames.empty() && gResourceSystem) {
        const std::string font = gGameData->getFontName(gGameData->fontNames.size() >= 2 ? 1 : 0);
        if (!font.empty()) gResourceSystem->request(font, fontHandle);
    }
}

UIWidget::~UIWidget() {
    // The host is handed raw widget pointers, for instance by startMouseRepeat, so it has to drop
    // this one before the memory goes.
    if (gUIWidgetHost) gUIWidgetHost->forgetWidget(this);
}

UIWidget* UIWidget::cloneSelf() const {
    UIWidget* copy = new UIWidget();
    *copy = *this;
    // The host was told of the original's repeat only. With the flag left set, captureMouseButton
    // would send the copy's mouse input straight to activate.
    copy->mouseRepeating = false;
    // Buttons, model widgets and decrease slots clone as plain widgets.
    if (!cloneKeepsType(typeName)) copy->typeName = "Widget";
    return copy;
}

bool UIWidget::cloneKeepsType(const std::string& type) {
    const UIWidgetKind* kind = findWidgetKind(type);
    return kind && kind->cloneKeepsType;
}

bool UIWidget::isStandIn() const {
    // Only a plain widget made for another type stands in for that class.
    return typeid(*this) == typeid(UIWidget) && !compareTypeName("Widget") && !compareTypeName("SkillSlotDecrease");
}

bool UIWidget::compareTypeName(const char* type) const { return compareNoCaseC(typeName, type) == 0; }

// ---- Reading ----

bool UIWidget::isMenuText(const std::string& token) {
    for (const char c : token) {
        // Where char is signed, a byte such as 0xE9 would be negative and fall below 0x20; the
        // cast keeps bytes from 0x80 up acceptable as text.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && byte != '\t' && byte != '\r' && byte != '\n') || byte == 0x7F) return false;
    }
    return true;
}

// Reads keys until readProperty returns true, which marks the closing brace. The three results let
// the caller tell a finished block from text that ran out and from data with control bytes, and
// keys read before a bad token stay applied.
UIWidget::BlockEnd UIWidget::readBlock(TextParser& parser) {
    std::string token;
    if (!parser.nextTokenString(token, true)) return BlockEnd::EndOfText;
    if (!isMenuText(token)) return BlockEnd::NotText;
    if (token != "{") {
        // Taken as the first key, so a block without its brace still ends.
        if (readProperty(token, parser)) return BlockEnd::Closed;
    }
    while (parser.nextTokenString(token, true)) {
        if (!isMenuText(token)) return BlockEnd::NotText;
        if (readProperty(token, parser)) return BlockEnd::Closed;
    }
    return BlockEnd::EndOfText;
}

// Takes the remaining tokens of the line as a chain of sources, each with at most one argument.
// With A, 3, B, where A takes no text, 3 becomes A's intArgument and B starts the next entry.
// Entries are appended, so a second line adds to the first.
void UIWidget::readTextSource(TextParser& parser, std::vector<TextSourceEntry>& out) {
    std::string token;
    bool haveToken = parser.nextTokenString(token, false);
    while (haveToken) {
        TextSourceEntry entry;
        entry.source = uiTextSourceFromName(token);
        haveToken = parser.nextTokenString(token, false);
        // haveToken describes a token not yet used: one that is no argument stays in place and is
        // read as the next source's name.
        if (haveToken) {
            if (textSourceTakesText(entry.source)) {
                entry.stringArgument = token;
                haveToken = parser.nextTokenString(token, false);
            } else if (!token.empty() && (isdigit((unsigned char)token[0]) || token[0] == '-')) {
                entry.intArgument = textToInt(token);
                haveToken = parser.nextTokenString(token, false);
            }
        }
        out.push_back(std::move(entry));
    }
}

// True ends the block in readBlock, so a handled key must return false. Key names match without
// regard to case, and a repeated key overwrites the earlier value except for the lists, which
// grow.
bool UIWidget::readProperty(const std::string& key, TextParser& parser) {
    auto is = [&](const char* word) { return compareNoCaseC(key, word) == 0; };
    if (key == "}") return true;
    if (is("texture")) {
        setTexture(parser.readString(false));
    } else if (is("hoverTexture")) {
        setHoverTexture(parser.readString(false));
    } else if (is("glowTexture")) {
        requestImage(parser.readString(false), glowTextureHandle);
    } else if (is("position")) {
        position = readPair(parser);
    } else if (is("offset")) {
        offset = readPair(parser);
    } else if (is("size")) {
        size = readPair(parser);
    } else if (is("text")) {
        setText(parser.readString(false));
        // Text brings the default hover colour with it, so a hoverColor key has to follow the text
        // key or its colour is overwritten.
        if (gUIWidgetHost) gUIWidgetHost->copyDefaultHoverColor(hoverColor);
        hasHoverColor = true;
    } else if (is("color")) {
        readColour(parser, color);
    } else if (is("hoverColor")) {
        readColour(parser, hoverColor);
        hasHoverColor = true;
    } else if (is("selectedColor")) {
        readColour(parser, selectedColor);
    } else if (is("useDefaultHoverColor")) {
        if (gUIWidgetHost) gUIWidgetHost->copyDefaultHoverColor(hoverColor);
        hasHoverColor = true;
    } else if (is("canClick")) {
        canClick = parser.boolOrFalse();
    } else if (is("mouseCanRepeat")) {
        mouseCanRepeat = parser.boolOrFalse();
    } else if (is("keysCanRepeat")) {
        ignoreRepeatedKeys = !parser.boolOrFalse();
    } else if (is("addCommand")) {
        clickCommands.push_back(parser.readString(false));
    } else if (is("addRightClickCommand")) {
        rightClickCommands.push_back(parser.readString(false));
    } else if (is("addFailCommand")) {
        failCommands.push_back(parser.readString(false));
    } else if (is("hotKey")) {
        hotKey = keyCodeFromName(parser.readString(false));
    } else if (is("altHotKey")) {
        altHotKey = keyCodeFromName(parser.readString(false));
    } else if (is("name")) {
        name = parser.readString(false);
    } else if (is("showCondition")) {
        showCondition = uiConditionFromName(parser.readString(false));
    } else if (is("hideCondition")) {
        hideCondition = uiConditionFromName(parser.readString(false));
    } else if (is("blinkCondition")) {
        blinkCondition = uiConditionFromName(parser.readString(false));
    } else if (is("blinkIntensity")) {
        blinkIntensity = parser.floatOrZero(false);
    } else if (is("glowCondition")) {
        glowCondition = uiConditionFromName(parser.readString(false));
    } else if (is("selectedCondition")) {
        selectedCondition = uiConditionFromName(parser.readString(false));
    } else if (is("conditionText")) {
        conditionText = parser.readString(false);
    } else if (is("textSource")) {
        readTextSource(parser, textSources);
    } else if (is("entityType")) {
        entityType = uiEntityFromName(parser.readString(false));
    } else if (is("entityIndex")) {
        entityIndex = parser.intOrZero(false);
    } else if (is("colorSource")) {
        colorSource = uiColorSourceFromName(parser.readString(false));
    } else if (is("selectable")) {
        selectable = parser.boolOrFalse();
    } else if (is("startsSelected")) {
        // The key's presence is enough: no value is read, so one written after it would be taken
        // as the next key.
        selected = true;
    } else if (is("internalName")) {
        internalName = parser.readString(false);
    } else if (is("userVar")) {
        const std::string varName = parser.readString(false);
        const std::string value = parser.readString(false);
        bool save = false;
        // The third value is optional; hasSave tells a missing flag from an explicit one, and a
        // missing or false flag leaves the variable's save setting as it was.
        const bool hasSave = parser.readBool(save);
        bindUserVar(varName, value);
        if (hasSave && save && userVarRef.get()) {
            // A password typed into a menu is never written to the user's
            // configuration in the clear.
            if (userVarRef.get()->isSecret())
                printDeveloper("User variable %s holds a secret and is not saved\n", varName.c_str());
            else
                userVarRef.get()->save = true;
        }
    } else if (is("parentWidget")) {
        // The name is looked up at once, so the parent must already exist when this key is read.
        parentWidget = gUIWidgetHost ? gUIWidgetHost->findWidget(parser.readString(false)) : nullptr;
        // A widget linked to itself would make isVisible call itself without end.
        if (parentWidget == this) parentWidget = nullptr;
    } else if (is("setVarOnButtonPress")) {
        setVarOnButtonPress = parser.boolOrFalse();
    } else if (is("drawOrder")) {
        drawOrder = parser.floatOrZero(false);
        if (menu) {
            menu->removeWidget(this);
            menu->addWidget(this);
        }
    } else if (is("highlightBackgroundAlpha")) {
        highlightBackgroundAlpha = parser.floatOrZero(false);
    } else if (is("highlightText")) {
        highlightText = withNewlines(parser.readString(false));
    } else if (is("highlightTextSource")) {
        readTextSource(parser, highlightTextSources);
    } else if (is("textAlignment")) {
        textAlignment = textOrientationFromName(parser.readString(false));
    } else if (is("textBold")) {
        textBold = parser.boolOrFalse();
    } else if (is("subMenuIndex")) {
        subMenuIndex = parser.intOrZero(false);
    } else if (is("textOffset")) {
        textOffset = readPair(parser);
    } else if (is("clickSound")) {
        loadSound(parser.readString(false), clickSoundHandle);
    } else if (is("hoverSound")) {
        loadSound(parser.readString(false), hoverSoundHandle);
    } else if (is("showHighlightInfo")) {
        showHighlightInfo = parser.boolOrFalse();
    } else if (is("font")) {
        setFont(parser.readString(false));
    } else if (is("useTextBackdrop")) {
        useTextBackdrop = parser.boolOrFalse();
    } else if (is("draw")) {
        drawn = parser.boolOrFalse();
    } else if (is("tiled")) {
        tiled = parser.boolOrFalse();
    } else if (is("tiledToFit")) {
        tiledToFit = parser.boolOrFalse();
    } else if (is("verifyProc")) {
        verifyProcs.push_back(parser.readString(false));
    } else if (is("blocksMouse")) {
        blocksMouse = parser.boolOrFalse();
    } else if (is("alpha")) {
        alpha = parser.floatOrZero(false);
    } else if (is("subMenuTab")) {
        subMenuTab = parser.boolOrFalse();
    } else if (is("highlightRedirect")) {
        highlightRedirect = parser.readString(false);
    } else if (is("highlightProtectedZone")) {
        protectedZonePosition = readPair(parser);
        protectedZoneSize = readPair(parser);
        hasProtectedZone = true;
    } else if (is("parentLinked")) {
        // The link works only together with parentWidget; update and isVisible ignore it while
        // that is null.
        parentLinkOffset = readPair(parser);
        isParentLinked = true;
    } else if (is("unlockName")) {
        unlockName = parser.readString(false);
    } else if (is("ignoreRepeatedKeys")) {
        ignoreRepeatedKeys = parser.boolOrFalse();
    } else if (is("showHotKey")) {
        showHotKey = parser.boolOrFalse();
    } else if (is("IgnoreWidescreenCenter")) {
        IgnoreWidescreenCenter = parser.boolOrFalse();
    } else if (is("PartiallyIgnoreWidescreenCenter")) {
        PartiallyIgnoreWidescreenCenter = parser.boolOrFalse();
    } else if (is("AutoClick")) {
        autoClickUserVar = parser.readString(false);
        autoClickInterval = parser.floatOrZero(false);
    } else if (isStandIn()) {
        // A key of a class not built yet: its values stand on the key's line,
        // so the rest of the line goes with it, up to a closing brace.
        std::string_view rest;
        while (parser.nextTokenView(rest, false))
            if (rest == "}") return true;
    } else {
        printDeveloper("Unknown widget parm %s\n", key.c_str());
    }
    return false;
}

int32_t UIWidget::keyCodeFromName(const std::string& keyName) {
    if (gVirtualKeySystem) {
        // Virtual key names come first, and their index is shifted by 256, which sets them apart
        // from plain key codes: index 3 is stored as 259. Only an unknown name is looked up as a
        // physical key.
        const int32_t index = gVirtualKeySystem->findVirtualKey(keyName, false);
        if (index >= 0) return index + 256;
    }
    if (gLocalizationSystem) return gLocalizationSystem->findKeyCode(keyName, true);
    return 2;
}

std::string UIWidget::keyDisplayName(int32_t key) {
    std::string shown;
    if (gVirtualKeySystem) shown = gVirtualKeySystem->getKeyName(key);
    if (shown.empty() && gLocalizationSystem) shown = gLocalizationSystem->getKeyName(key);
    return shown;
}

void UIWidget::setFont(const std::string& fontName) {
    if (fontName.empty()) return;
    std::string file = fontName;
    // Type 0 means the name is not one of the known font kinds and is itself the file name;
    // another type is swapped for the game data's font. Folder and extension are added in both
    // cases.
    const int32_t type = fontTypeFromName(fontName);
    if (type != 0 && gGameData) file = gGameData->getFontName(type);
    file = ensureExtension(FileSystem::prependFolder("Fonts", file), "fnt");
    if (gResourceSystem) gResourceSystem->request(file, fontHandle);
}

void UIWidget::setTexture(const std::string& imageName) {
    // The same name is not requested again, so this may be called every frame. clearTexture
    // empties the name too, or a later call with the old image would stop here.
    if (imageName == textureName) return;
    // The widescreen flags are looked at now, not when drawing, so their keys must stand before
    // the texture key for parameter 7 to be used.
    if (!imageName.empty())
        requestImage(imageName, textureHandle, IgnoreWidescreenCenter || PartiallyIgnoreWidescreenCenter ? 7 : 6);
    else
        textureHandle.release();
    textureName = imageName;
}

void UIWidget::setHoverTexture(const std::string& imageName) {
    if (imageName == hoverTextureName) return;
    if (!imageName.empty())
        requestImage(imageName, hoverTextureHandle);
    else
        hoverTextureHandle.release();
    hoverTextureName = imageName;
}

void UIWidget::clearTexture() {
    textureHandle.release();
    textureName.clear();
}

void UIWidget::setText(const std::string& value) { text = withNewlines(value); }

// ---- Placement ----

Vec2 UIWidget::getScreenPosition(bool ignoreCentring) const {
    Vec2 p = position;
    if (menu) {
        const Vec2 at = menu->menuPosition();
        p.x += at.x, p.y += at.y;
    }
    // Stretches x around 320, the middle of a 640-wide layout. At a factor of 1.333 an x of 0
    // becomes about -106.7 and 640 becomes 746.7, while 320 stays put.
    if (!ignoreCentring && (IgnoreWidescreenCenter || PartiallyIgnoreWidescreenCenter) && centring())
        p.x = (p.x - 320.0f) * widescreenFactor() + 320.0f;
    // Added after the stretch, so an offset keeps its size at any screen shape.
    p.x += offset.x, p.y += offset.y;
    return p;
}

Vec2 UIWidget::getScreenSize() const {
    Vec2 s = size;
    // Only the full flag widens the widget, so 90 becomes 120 at 16:9; the partial flag moves it
    // in getScreenPosition but keeps its width.
    if (IgnoreWidescreenCenter && centring()) s.x *= widescreenFactor();
    return s;
}

bool UIWidget::containsPoint(int32_t x, int32_t y) const {
    const Vec2 p = getScreenPosition(false);
    return p.x <= float(x) && float(x) <= p.x + size.x && p.y <= float(y) && float(y) <= p.y + size.y;
}

// Built from the protected zone's corner and the menu's position; the widget's own position,
// offset and widescreen stretch play no part.
Vec2 UIWidget::getToolTipPosition() const {
    Vec2 p = protectedZonePosition;
    if (menu) {
        const Vec2 at = menu->menuPosition();
        p.x += at.x, p.y += at.y;
    }
    return p;
}

// ---- Conditions, colours and text sources ----

// The vocabulary of conditions is filled in by the client; until then only
// None is known and every named condition fails.

std::string UIWidget::composeSourceText(const std::vector<TextSourceEntry>& list) {
    std::string out;
    for (const TextSourceEntry& entry : list)
        out += textFromSource(entry.source, entry.intArgument, entry.stringArgument);
    return out;
}

void UIWidget::addTextSource(int32_t source, const std::string& value) { textSources.push_back({source, -1, value}); }
void UIWidget::addHighlightTextSource(int32_t source, const std::string& value) {
    highlightTextSources.push_back({source, -1, value});
}
int32_t UIWidget::firstTextSourceId() const { return textSources.empty() ? 0 : textSources.front().source; }
std::string UIWidget::firstTextSourceArgument() const {
    return textSources.empty() ? std::string() : textSources.front().stringArgument;
}

std::string UIWidget::getObjectName() {
    // The player's area needs the client; without a local player it is empty.
    return std::string();
}

void UIWidget::refreshText() {
    // The first entry decides: if it is None the list is ignored and text set by hand survives.
    // Otherwise each refresh replaces text, so setText has no lasting effect.
    if (textSources.empty() || textSources.front().source == UITextSource::None) return;
    text = withNewlines(composeSourceText(textSources));
}

// With a period of half a second the widget is bright in the first half of each second and dimmed
// in the second half.
bool UIWidget::isBlinkDimmed() { return blinkCondition != 0 && evaluateCondition(blinkCondition) && !blinkPhase(0.5f); }

bool UIWidget::blinkPhase(float period) {
    if (period <= 0.0f) return false;
    const float seconds = gTimerSystem ? gTimerSystem->runClock.totalSeconds() : 0.0f;
    // Counts whole periods and is true on even ones: 1.3 seconds at 0.5 gives 2, so true; 1.6
    // gives 3, so false.
    return int64_t(std::floor(seconds / period)) % 2 == 0;
}

void UIWidget::getSelectedColor(float out[3]) const {
    // All zeros stand for a colour never set, so pure black asked for by a menu also ends up as
    // table colour 1.
    if (selectedColor[0] == 0.0f && selectedColor[1] == 0.0f && selectedColor[2] == 0.0f)
        tableColour(1, out);
    else
        std::copy(selectedColor, selectedColor + 3, out);
}

// Hover beats selection and selection beats the plain colour. The hover colour counts only once
// hasHoverColor is set, which the text, hoverColor and useDefaultHoverColor keys do.
void UIWidget::textColour(float brightness, float out[3]) {
    if (hasHoverColor && gUIWidgetHost && gUIWidgetHost->isHovered(this))
        std::copy(hoverColor, hoverColor + 3, out);
    else if ((selectable && selected) || (selectedCondition != 0 && evaluateCondition(selectedCondition)))
        getSelectedColor(out);
    else
        std::copy(color, color + 3, out);
    for (int i = 0; i < 3; ++i) out[i] *= brightness;
}

// ---- Drawing ----

namespace {
// True when placeText needs the text's size: a centred alignment in a sized box.
bool placedBySize(const UIWidget& widget) {
    const Vec2 s = widget.getScreenSize();
    const int32_t a = widget.textAlignment;
    return (a == 1 || a == 2 || a == 3) && s.x > 0.0f && s.y > 0.0f;
}
}  // namespace

// In a sized box with alignment 1, 2 or 3 the text is centred vertically and set to the middle,
// left or right; textOffset is ignored there. For a box at x 100, 200 wide, and text 50 wide, x
// comes out as 175, 100 or 250.
Vec2 UIWidget::placeText(Vec2 p, float textWidth, float textHeight) const {
    if (!placedBySize(*this)) return Vec2{p.x + textOffset.x, p.y + textOffset.y};
    const Vec2 s = getScreenSize();
    Vec2 out;
    out.y = p.y + s.y * 0.5f - textHeight * 0.5f;
    if (textAlignment == 1)
        out.x = p.x + s.x * 0.5f - textWidth * 0.5f;
    else if (textAlignment == 2)
        out.x = p.x;
    else
        out.x = p.x + s.x - textWidth;
    return out;
}

void UIWidget::drawTextAt(Vec2 origin, const std::string& value, const float colour[3], bool backdrop) {
    if (!gGraphicsSystem) return;
    // Left-aligned text is placed without its size: no second walk of it.
    const TextSize t = placedBySize(*this) ? gGraphicsSystem->measureText(value, fontHandle) : TextSize{};
    const Vec2 at = placeText(origin, t.width, t.height);
    const float x = float(int32_t(at.x)), y = float(int32_t(at.y));
    gGraphicsSystem->drawText(value, fontHandle, x, y, colour, backdrop, 1.0f);
    // The second pass lands on the same spot, so bold text needs no extra width and its placement
    // stays right.
    if (textBold) gGraphicsSystem->drawText(value, fontHandle, x, y, colour, backdrop, 1.0f);
}

void UIWidget::drawWideTextAt(Vec2 origin, const std::u16string& value, const float colour[3], bool backdrop) {
    if (!gGraphicsSystem) return;
    const TextSize t = placedBySize(*this) ? gGraphicsSystem->measureTextWide(value, fontHandle) : TextSize{};
    const Vec2 at = placeText(origin, t.width, t.height);
    const float x = float(int32_t(at.x)), y = float(int32_t(at.y));
    gGraphicsSystem->drawTextWide(fontHandle, value, x, y, colour, backdrop, 1.0f);
    if (textBold) gGraphicsSystem->drawTextWide(fontHandle, value, x, y, colour, backdrop, 1.0f);
}

void UIWidget::drawOwnText(Vec2 origin) {
    float colour[3];
    textColour(1.0f, colour);
    drawTextAt(origin, text, colour, useTextBackdrop);
}

void UIWidget::draw() {
    if (!isVisible(false) || !drawn) return;
    // Must come before the emptiness test, as a widget fed only by sources has no text until then.
    refreshText();
    if (!textureHandle.isSet() && text.empty() && wideText.empty()) return;
    float m = 1.0f;
    if (isBlinkDimmed()) {
        // An intensity of 0 hides the widget during the dimmed half; 0.5 halves its colours.
        m = blinkIntensity;
        if (m <= 0.0f) return;
    }
    const Vec2 p = getScreenPosition(false);
    // Text excludes the picture: a widget with both draws only the text, without overlay, glow or
    // hot key. Wide text goes before plain text.
    if (!wideText.empty() || !text.empty()) {
        float colour[3];
        textColour(m, colour);
        if (!wideText.empty())
            drawWideTextAt(p, wideText, colour, useTextBackdrop);
        else
            drawTextAt(p, text, colour, useTextBackdrop);
        return;
    }
    if (!gGraphicsSystem) return;
    // A widget without a size takes the texture's when drawn and keeps it once it is not zero;
    // until then containsPoint accepts only its corner. A later texture does not alter it.
    if (size.x == 0.0f && size.y == 0.0f) {
        int32_t w = 0, h = 0;
        gGraphicsSystem->getShaderTextureSize(textureHandle, w, h);
        size = Vec2{float(w), float(h)};
    }
    const Vec2 s = getScreenSize();
    const float shade[3] = {color[0] * m, color[1] * m, color[2] * m};
    if (hoverTextureHandle.isSet() && gUIWidgetHost && gUIWidgetHost->isHovered(this))
        gGraphicsSystem->drawImage(hoverTextureHandle, p.x, p.y, p.x + s.x, p.y + s.y, shade, 1.0f, false, false,
                                   false);
    else
        gGraphicsSystem->drawImage(textureHandle, p.x, p.y, p.x + s.x, p.y + s.y, shade, alpha, true, tiled,
                                   tiledToFit);
    float white[3];
    tableColour(0, white);
    if (wantsOverlay())
        gGraphicsSystem->drawImage(gGraphicsSystem->standardHandle(0), p.x, p.y, p.x + s.x, p.y + s.y, white, 0.75f,
                                   false, false, false);
    if (glowCondition != 0 && evaluateCondition(glowCondition)) {
        // sin(2t) repeats about every 3.14 seconds, and the maximum with 0 cuts its negative half,
        // so the glow swells and fades for 1.57 seconds and is absent for the next 1.57.
        const float t = gTimerSystem ? float(gTimerSystem->currentTimeMs()) / 1000.0f : 0.0f;
        gGraphicsSystem->drawImage(gGraphicsSystem->standardHandle(4), p.x, p.y, p.x + s.x, p.y + s.y, white,
                                   std::max(0.0f, std::sin(2.0f * t)), false, false, false);
    }
    drawHotKey(p);
}

void UIWidget::drawHotKey(Vec2 p) {
    if (!showHotKey || hotKey == -1 || !gGraphicsSystem) return;
    const std::string keyName = keyDisplayName(hotKey);
    // A positive result from isSlot serves as the longest key name that is drawn: at 3, F10
    // appears and SPACE is left out.
    const int32_t n = isSlot();
    if (n > 0 && keyName.size() > size_t(n)) return;
    float white[3];
    tableColour(0, white);
    gGraphicsSystem->drawText(keyName, fontHandle, float(int32_t(p.x) + 2), float(int32_t(p.y)), white, true, 1.0f);
}

// ---- Per frame ----

void UIWidget::update(float seconds) {
    if (colorSource != 0) applyColorSource();
    // Follows the parent's position as it stands now, so a parent updated after this widget is
    // caught up with on the next update. A position set on a linked child does not last.
    if (isParentLinked && parentWidget) {
        position.x = parentWidget->position.x + parentLinkOffset.x;
        position.y = parentWidget->position.y + parentLinkOffset.y;
    }
    if (isVisible(false) && !autoClickUserVar.empty() && gUserVarSystem &&
        gUserVarSystem->boolByName(autoClickUserVar)) {
        autoClickCountdown -= seconds;
        if (autoClickCountdown <= 0.0f) {
            click(0, true);
            click(0, false);
        }
    }
}

// A hide condition beats a show condition, and a linked child is never visible while its parent is
// not. checkMenu adds the test of the widget's own menu; drawing and input here pass false.
bool UIWidget::isVisible(bool checkMenu) {
    if (checkMenu && menu && !menu->isShown()) return false;
    if (!visible) return false;
    if (isParentLinked && parentWidget && !parentWidget->isVisible(false)) return false;
    if (hideCondition != 0 && evaluateCondition(hideCondition)) return false;
    if (showCondition != 0) return evaluateCondition(showCondition);
    return true;
}

void UIWidget::onShow(bool firstTime) {
    (void)firstTime;
    // The value from the menu file is written on the first show rather than at load, and only
    // once, so a later show does not undo what the user has changed since.
    if (userVarValuePending) {
        setUserVarText(userVarValue);
        userVarValuePending = false;
    }
    if (!autoClickUserVar.empty()) autoClickCountdown = autoClickInterval;
}

// ---- Input ----

void UIWidget::click(int32_t button, bool down) {
    const Vec2 p = getScreenPosition(false);
    const Vec2 s = getScreenSize();
    mouseButton(button, down, int32_t(p.x + s.x * 0.5f), int32_t(p.y + s.y * 0.5f));
}

bool UIWidget::mouseButton(int32_t button, bool down, int32_t x, int32_t y) {
    if (!isVisible(false)) return false;
    // A hot key bound to a mouse button works wherever the pointer is: this comes before canClick
    // and containsPoint, and runs the click commands without verifyProcs, selection or sound.
    if ((hotKey != -1 || altHotKey != -1) && down && gVirtualKeySystem &&
        ((hotKey != -1 && gVirtualKeySystem->isBoundTo(hotKey, button, DeviceMouse)) ||
         (altHotKey != -1 && gVirtualKeySystem->isBoundTo(altHotKey, button, DeviceMouse)))) {
        runCommands(clickCommands);
        onHotKey();
        return true;
    }
    if (!canClick) return false;
    if (!down) {
        // The release is checked without containsPoint, so a repeat ends even if the pointer has
        // left the widget. The answer stays false, leaving the release to others as well.
        if (button == clickButton && mouseCanRepeat && mouseRepeating) {
            stopMouseRepeat();
            if (gUIWidgetHost) gUIWidgetHost->endMouseRepeat(this);
        }
        return false;
    }
    if (!containsPoint(x, y)) return false;
    if (button == clickButton) {
        // A refused click runs the fail commands and still reports the press as handled; nothing
        // below happens, so neither selection nor repeat changes.
        if (!verifyProcsPass()) {
            runCommands(failCommands);
            return true;
        }
        runCommands(clickCommands);
        onHotKey();
        if (selectable) selected = !selected;
        uitext::playInterfaceSound(clickSoundHandle);
        if (mouseCanRepeat) {
            startMouseRepeat();
            if (gUIWidgetHost) gUIWidgetHost->startMouseRepeat(this, button);
        }
        if (button == 0 || button == 1) {
            activate(button, down, x, y);
            return true;
        }
        return false;
    }
    // Reached only when clickButton is a different button. These presses skip verifyProcs, the
    // click sound and mouse repeat.
    if (button == 1) {
        runCommands(rightClickCommands);
        activate(1, down, x, y);
        return true;
    }
    if (button == 0) {
        activate(0, down, x, y);
        return true;
    }
    return false;
}

void UIWidget::startMouseRepeat() { mouseRepeating = true; }
void UIWidget::stopMouseRepeat() { mouseRepeating = false; }

void UIWidget::holdMouse() {
    // The guards here and in releaseMouse absorb repeated calls, so the host hears of one start
    // and one end for each hold.
    if (mouseRepeating) return;
    startMouseRepeat();
    if (gUIWidgetHost) gUIWidgetHost->startMouseRepeat(this, 0);
}

void UIWidget::releaseMouse() {
    if (!mouseRepeating) return;
    stopMouseRepeat();
    if (gUIWidgetHost) gUIWidgetHost->endMouseRepeat(this);
}

bool UIWidget::captureMouseButton(int32_t button, bool down, int32_t x, int32_t y) {
    // While the mouse is held every button event goes to activate, wherever the pointer is and
    // including releases, so a drag can leave the widget's area.
    if (mouseRepeating) {
        activate(button, down, x, y);
        return true;
    }
    // Named with its class so that an override of mouseButton that calls this method is not
    // entered again.
    return UIWidget::mouseButton(button, down, x, y);
}

void UIWidget::activate(int32_t button, bool down, int32_t x, int32_t y) {
    (void)down, (void)x, (void)y;
    if (button == 0 && setVarOnButtonPress && !text.empty()) setUserVarText(stripLocMarkers(text));
}

bool UIWidget::handleKey(int32_t key, bool down, bool isRepeat) {
    if (ignoreRepeatedKeys && isRepeat) return false;
    if (!isVisible(false)) return false;
    if ((hotKey != -1 || altHotKey != -1) && down) {
        const bool matches =
            key == hotKey || key == altHotKey ||
            (gVirtualKeySystem && ((hotKey != -1 && gVirtualKeySystem->isBoundTo(hotKey, key, DeviceKeyboard)) ||
                                   (altHotKey != -1 && gVirtualKeySystem->isBoundTo(altHotKey, key, DeviceKeyboard))));
        if (matches) {
            // Hot keys go before focus, so a focused widget's keyInput never sees the press of its
            // own hot key.
            runCommands(clickCommands);
            onHotKey();
            return true;
        }
    }
    if (hasKeyboardFocus()) return keyInput(key, down);
    return false;
}

bool UIWidget::hasKeyboardFocus() { return gUIWidgetHost && gUIWidgetHost->hasFocus(this); }

bool UIWidget::isHotKeyHeld() {
    if (!gInputSystem) return false;
    return (hotKey != -1 && gInputSystem->isKeyDown(hotKey)) || (altHotKey != -1 && gInputSystem->isKeyDown(altHotKey));
}

bool UIWidget::verifyProcsPass() {
    // An empty list passes. A name without a validator, or with an empty one, counts as failure,
    // so a mistyped name blocks the click rather than allowing it.
    for (const std::string& procName : verifyProcs) {
        Validator* validator = gCommandSystem ? gCommandSystem->findValidator(procName) : nullptr;
        if (!validator || !*validator || !(*validator)()) return false;
    }
    return true;
}

void UIWidget::runCommands(const std::vector<std::string>& list) {
    if (menu)
        menu->runCommands(list);
    else if (gUIWidgetHost)
        gUIWidgetHost->runCommandList(list);
}

void UIWidget::widgetCommand(const std::string& command) {
    if (menu)
        menu->menuCommand(command);
    else if (gCommandSystem)
        gCommandSystem->executeLine(command, true);
}

// ---- Tool tips ----

bool UIWidget::getToolTip(int32_t x, int32_t y, std::string& tip, std::string& extra) {
    if (!highlightRedirect.empty() && gUIWidgetHost) {
        UIWidget* other = gUIWidgetHost->findWidget(highlightRedirect);
        // A redirect that yields nothing falls back to this widget's own text. The test against
        // this stops a widget that names itself from calling itself forever.
        if (other && other != this && other->getToolTip(x, y, tip, extra)) return true;
    }
    bool gave = false;
    if (!highlightText.empty()) {
        tip = highlightText;
        gave = true;
    }
    if (!highlightTextSources.empty() && highlightTextSources.front().source != UITextSource::None) {
        if (gave) tip += "\n";
        tip += composeSourceText(highlightTextSources);
        gave = true;
    }
    // blocksMouse makes the answer true even when the tip is empty, so true does not promise any
    // text.
    return gave || blocksMouse;
}

std::string UIWidget::hotKeyText(const std::string& action) {
    if (hotKey == -1) return std::string();
    std::string line = "^c008";
    if (!action.empty())
        line += makeLocToken("PressHotKeyAction", "%s %s", keyDisplayName(hotKey).c_str(), action.c_str());
    else
        line += makeLocToken("PressHotKey", "%s", keyDisplayName(hotKey).c_str());
    return line + "^c145";
}

void UIWidget::playHoverSound() { uitext::playInterfaceSound(hoverSoundHandle); }

std::string UIWidget::getMenuName() const { return menu ? menu->menuName() : std::string(); }

// ---- User variables ----

void UIWidget::bindUserVar(const std::string& varName, const std::string& value) {
    if (gUserVarSystem) {
        userVarRef = gUserVarSystem->getVar(varName, std::string());
        hasUserVar = true;
    }
    userVarValue = value;
    // Only noted here; onShow writes it. An empty value leaves the variable as it is.
    userVarValuePending = !value.empty();
}

void UIWidget::setUserVarText(const std::string& value) {
    if (!hasUserVar || !gUserVarSystem || !gUserVarSystem->ready) return;
    if (UserVar* var = userVarRef.get()) var->setText(value);
}

// Unbound, missing and empty variables all give an empty string, so a caller cannot tell them
// apart.
std::string UIWidget::getUserVarText() const {
    if (!hasUserVar) return std::string();
    UserVar* var = userVarRef.get();
    return var ? var->value : std::string();
}
