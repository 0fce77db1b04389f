/*
 * Lets the player walk through folders and choose a file, a folder or a list provider's entry.
 * refreshEntries builds the rows for subPath, activate selects, opens or accepts a row, and the
 * buttons made by finishLoading send their actions to widgetCommand. Accepting ends in
 * completeChoice, which stores the result, runs the success command, resets the picker and hides
 * the menu. With a name field, a temporary user variable links field and list: a click writes the
 * name there, and update drops the selection once the two differ. selectedIndex is a place in
 * entries, so moving to another folder must also clear it.
 */
#include "ui/widgets/UIFilePicker.h"

#include <algorithm>
#include <cmath>

#include "engine/console/CommandSystem.h"
#include "engine/core/Print.h"
#include "engine/core/StringUtils.h"
#include "engine/core/TextParser.h"
#include "engine/files/FilePaths.h"
#include "engine/files/FileSystem.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/InputSystem.h"
#include "ui/widgets/UIClientAccess.h"
#include "ui/widgets/UIScrollBar.h"
#include "ui/widgets/UITextInput.h"
#include "ui/widgets/UITextSupport.h"
#include "ui/widgets/UIWidgetHost.h"

namespace {
// Space kept above the rows for the folder line, and below them for the buttons and the name
// field.
constexpr float kHeader = 30.0f;
constexpr float kRowHeight = 15.0f;
constexpr float kFooter = 30.0f;

// The picker's own buttons, label and name field: a copy of its menu gets
// new ones from the copied picker, so they are not copied themselves.
class PickerPart : public UIWidget {
public:
    UIWidget* cloneSelf() const override { return nullptr; }
};
class PickerNameField : public UITextInput {
public:
    UIWidget* cloneSelf() const override { return nullptr; }
};

// A picker 240 high with a header leaves 240 - 30 - 30 = 180 for rows 15 high.
int32_t rowsFor(float height, float header) { return uitext::rowsIn(double(height) - header - kFooter, kRowHeight); }
}  // namespace

UIFilePicker::UIFilePicker() {
    // makeButton puts this name into the button commands, which is how they find their way back to
    // the picker.
    internalName = "FilePicker";
    canClick = true;
    if (gGraphicsSystem) backgroundHandle = gGraphicsSystem->standardHandle(0);
}

UIFilePicker::~UIFilePicker() = default;

UIWidget* UIFilePicker::cloneSelf() const {
    auto* copy = new UIFilePicker(*this);
    // The copy does not take over the original's hold on the mouse.
    copy->mouseRepeating = false;
    // The clone makes its own buttons, field and bar in its menu.
    copy->cancelButton = copy->okButton = copy->backButton = nullptr;
    copy->fileNameInput = nullptr;
    copy->scrollBar = nullptr;
    return copy;
}

// The header line shows the folder path. A provider's list has none, so its rows start at the very
// top.
float UIFilePicker::headerHeight() const { return infoProc.empty() ? kHeader : 0.0f; }

int32_t UIFilePicker::visibleRowCount() const { return rowsFor(getScreenSize().y, headerHeight()); }

Vec2 UIFilePicker::rowPosition(int32_t row) const {
    const Vec2 p = getScreenPosition(false);
    return Vec2{p.x, p.y + headerHeight() + float(row) * kRowHeight};
}

// Turns a height into an index of entries, scroll included. With the picker at 100, a header of 30
// and a scroll of 4, a y of 165 is 35 into the rows: row 2 and so entry 6.
int32_t UIFilePicker::rowAt(int32_t y) const {
    const double d = double(y) - (double(getScreenPosition(false).y) + headerHeight());
    // Tested before trunc, which would turn a height just above the rows, such as -0.5 of a row,
    // into the first row.
    if (d < 0.0) return -1;
    const double r = std::trunc(d / kRowHeight);
    if (!(r < double(visibleRowCount()))) return -1;
    const int64_t index = int64_t(r) + (scrollBar ? scrollBar->scrollPosition : 0);
    return index < int64_t(entries.size()) ? int32_t(index) : -1;
}

// The pointer leads into entries and must not be kept across refreshEntries.
const FilePickerEntry* UIFilePicker::entryAt(int32_t index) const {
    if (index < 0 || index >= int32_t(entries.size())) return nullptr;
    return &entries[size_t(index)];
}

// A named provider replaces the folder listing altogether, and its entries count as files.
// Otherwise folders come first and files after them, each group sorted on its own.
void UIFilePicker::refreshEntries() {
    entries.clear();
    if (!infoProc.empty()) {
        std::vector<ListEntry> list;
        if (gCommandSystem) gCommandSystem->fillList(list, infoProc);
        for (const ListEntry& item : list) entries.push_back({item.text, item.value, false});
    } else if (gFileSystem) {
        const std::string folder = baseDirectory + subPath;
        std::vector<std::string> folders;
        gFileSystem->listSubdirectories(folder, folders, Asset);
        // std::string compares by character code, so upper-case ASCII names come before lower-case
        // ones.
        std::sort(folders.begin(), folders.end());
        for (const std::string& name : folders) entries.push_back({name, std::string(), true});
        std::vector<std::string> files;
        for (const std::string& extension : extensions)
            gFileSystem->listFiles(folder, extension, files, Asset, false, false, false, false);
        std::sort(files.begin(), files.end());
        for (const std::string& name : files) entries.push_back({name, std::string(), false});
    }
    // The bar does not exist until finishLoading has run.
    if (scrollBar) scrollBar->setRange(int32_t(entries.size()), rowsFor(size.y, headerHeight()));
}

void UIFilePicker::onShow(bool firstTime) {
    (void)firstTime;
    // Listed anew on showing, so files added or removed in the meantime are picked up.
    refreshEntries();
}

UIWidget* UIFilePicker::makeButton(float x, float y, const char* label, const char* word) {
    auto* button = new PickerPart();
    button->position = Vec2{x, y};
    button->size = Vec2{50.0f, 15.0f};
    button->setText(label);
    button->canClick = true;
    uitext::tableColour(2, button->hoverColor);
    button->hasHoverColor = true;
    uitext::requestSystemSound("SoundNameUISelect", button->clickSoundHandle);
    // The last word is the action that widgetCommand compares with. In a menu called load, the Ok
    // button sends "widgetCommand load::FilePicker ok".
    button->clickCommands.push_back(
        formatString("widgetCommand %s::%s %s", getMenuName().c_str(), internalName.c_str(), word));
    button->drawOrder = drawOrder + 1.0f;
    menu->addWidget(button);
    button->menu = menu;
    // Comes last, when the button's place, text and menu are set.
    button->finishLoading();
    return button;
}

void UIFilePicker::finishLoading() {
    if (!menu) return;
    const Vec2 s = getScreenSize();
    const float x0 = position.x + 10.0f;
    // The parts are laid out upwards from the picker's lower edge: at y 50 and 240 high, the
    // buttons stand at 275 and the name field one row above them at 260.
    const float bottom = position.y + s.y - 15.0f;
    if (textBox) {
        auto* label = new PickerPart();
        label->position = Vec2{x0, bottom - 15.0f};
        label->size = Vec2{50.0f, 15.0f};
        label->setText("$$FileName$$:");
        label->drawOrder = drawOrder + 1.0f;
        menu->addWidget(label);
        label->menu = menu;
        label->finishLoading();
        auto* field = new PickerNameField();
        field->typeName = "TextInput";
        field->position = Vec2{x0 + 70.0f, bottom - 15.0f};
        field->size = Vec2{50.0f, 20.0f};
        field->drawOrder = drawOrder + 1.0f;
        // Bound to the variable that activate writes and typedName reads, so clicks and typing
        // meet in one place.
        if (UserVar* var = tempUserVarRef.get(); var && gUserVarSystem && gUserVarSystem->ready)
            field->bindUserVar(var->name, std::string());
        menu->addWidget(field);
        field->menu = menu;
        field->finishLoading();
        fileNameInput = field;
    }
    // A provider's list has no folders to go back from. Cancel and Ok keep their places whether or
    // not Back is there.
    if (infoProc.empty()) backButton = makeButton(x0, bottom, "$$Back$$", "back");
    cancelButton = makeButton(x0 + 70.0f, bottom, "$$Cancel$$", "cancel");
    okButton = makeButton(x0 + 140.0f, bottom, "$$Ok$$", "ok");
    auto* bar = new UIScrollBar();
    bar->position = Vec2{position.x + s.x - 16.0f, position.y};
    bar->size = Vec2{16.0f, s.y};
    bar->attachTo(*this);
    scrollBar = bar;
}

void UIFilePicker::draw() {
    if (!gGraphicsSystem) return;
    const Vec2 p = getScreenPosition(false);
    const Vec2 s = getScreenSize();
    float white[3], red[3], green[3], yellow[3];
    uitext::tableColour(0, white);
    uitext::tableColour(1, red);
    uitext::tableColour(2, green);
    uitext::tableColour(5, yellow);
    gGraphicsSystem->drawImage(backgroundHandle, p.x, p.y, p.x + s.x, p.y + s.y, white, 1.0f, false, false, false);
    if (infoProc.empty()) drawTextAt(p, baseDirectory + subPath, white, false);
    const int32_t first = scrollBar ? scrollBar->scrollPosition : 0;
    const int32_t hovered = rowAt(gInputSystem ? gInputSystem->cursorY : -1);
    // Summed in 64 bits so that it cannot overflow. An empty list gives -1 and no row is drawn.
    const int64_t last = std::min<int64_t>(int64_t(first) + visibleRowCount() - 1, int64_t(entries.size()) - 1);
    for (int64_t i = std::max(first, 0); i <= last; ++i) {
        const FilePickerEntry& entry = entries[size_t(i)];
        const float* colour = white;
        // Selected goes before hovered and hovered before folder, so a selected folder is red and
        // not yellow.
        if (i == selectedIndex)
            colour = red;
        else if (i == hovered)
            colour = green;
        else if (entry.isDirectory)
            colour = yellow;
        // rowPosition counts from the first visible row, not from the start of the list.
        drawTextAt(rowPosition(int32_t(i - first)), entry.name, colour, false);
    }
}

// A press selects the row under it; a second one on the same row, soon enough, opens a folder or,
// when files are picked, accepts the file. A press outside the rows gives -1 and so clears the
// selection.
void UIFilePicker::activate(int32_t button, bool down, int32_t x, int32_t y) {
    (void)x;
    if (button != 0 || !down) return;
    const int32_t c = rowAt(y);
    const GameClock now = gUIWidgetHost ? gUIWidgetHost->clickClock() : GameClock();
    if (c != -1 && c == selectedIndex && gUIWidgetHost && gUIWidgetHost->isDoubleClick(lastClickTime, now)) {
        // A copy, because enterDirectory refills the list that the entry lives in.
        const FilePickerEntry entry = entries[size_t(c)];
        if (entry.isDirectory) {
            enterDirectory(entry);
            return;
        }
        if (pickingFile) {
            completeChoice();
            return;
        }
    }
    selectedIndex = c;
    lastClickTime = now;
    // Writes the row's name into the variable behind the name field; if the two differed, update
    // would drop the new selection.
    if (textBox && c != -1)
        if (UserVar* var = tempUserVarRef.get()) var->setText(entries[size_t(c)].name);
    if (c != -1 && entries[size_t(c)].isDirectory && okButton) okButton->setText("Open");
}

void UIFilePicker::enterDirectory(const FilePickerEntry& entry) {
    // subPath grows with a leading slash: from empty to "/maps" and then to "/maps/old".
    // composeResult and storeResult take that slash off again.
    if (subPath.empty() || subPath.back() != '/') subPath += "/";
    subPath += entry.name;
    refreshEntries();
    // The old index would point at an unrelated row of the new list.
    clearSelection();
    if (okButton) okButton->setText("Ok");
}

void UIFilePicker::update(float seconds) {
    (void)seconds;
    const FilePickerEntry* chosen = entryAt(selectedIndex);
    if (!textBox || !chosen) return;
    UserVar* var = tempUserVarRef.get();
    // Once the player edits the name, the row no longer stands for it: with a.sav selected,
    // changing the text to ab.sav leaves no row selected.
    if (var && var->value != chosen->name) clearSelection();
}

// The order matters: the result is made from the selection and subPath, which resetToBase wipes,
// and the success command may read the variable just stored. Hiding the menu comes last.
void UIFilePicker::completeChoice() {
    storeResult();
    if (!successCommand.empty()) widgetCommand(successCommand);
    resetToBase();
    widgetCommand("menuCommand hide");
}

void UIFilePicker::widgetCommand(const std::string& command) {
    std::string word;
    CommandArgs args;
    CommandSystem::splitLine(command, word, args, false);
    // Commands with another first word belong to the base class, which is also how the hide
    // command of completeChoice gets through.
    if (word != "widgetCommand") {
        UIWidget::widgetCommand(command);
        return;
    }
    if (args.empty()) return;
    const std::string& action = args[0];
    if (action == "back") {
        stripLastPathPart(subPath);
        refreshEntries();
        clearSelection();
    } else if (action == "cancel") {
        // Leaves the bound variable as it was and skips the success command.
        resetToBase();
        UIWidget::widgetCommand("menuCommand hide");
    } else if (action == "ok") {
        // A selected folder is opened first: Ok reads "Open" then.
        const FilePickerEntry* chosen = entryAt(selectedIndex);
        if (chosen && chosen->isDirectory) {
            const FilePickerEntry entry = *chosen;
            enterDirectory(entry);
            clearSelection();
            return;
        }
        const std::string typed = typedName();
        // A typed name that breaks the rules gets a message of its own; an empty field is left to
        // the test below.
        if (pickingFile && textBox && !typed.empty() && !isPlainFileName(typed)) {
            uiClient().showInvalidAction("$$InvalidFileName$$");
            return;
        }
        // When folders are picked no file is asked for, as the folder now open is the result.
        if (pickingFile && !hasValidChoice()) {
            uiClient().showInvalidAction("$$NothingSelected$$");
            return;
        }
        completeChoice();
    }
}

std::string UIFilePicker::typedName() const {
    UserVar* var = tempUserVarRef.get();
    return var ? var->value : std::string();
}

bool UIFilePicker::isPlainFileName(const std::string& fileName) {
    // The length is counted in bytes: 64 pass and 65 do not.
    if (fileName.empty() || fileName.size() > kMaxTypedName) return false;
    // The two dots are looked for in the whole name, so a..b is refused as well as ../a.
    if (fileName.front() == '.' || fileName.find("..") != std::string::npos) return false;
    // The cast matters where char is signed: bytes from 0x80 up would be negative there and count
    // as control characters.
    for (const char c : fileName)
        if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20) return false;
    return true;
}

// The part after the last dot is compared without the dot, so an extension must be declared as sav
// and not as .sav. A dot before the last slash belongs to a folder: save.old/game has no
// extension. With no extensions declared the answer is false.
bool UIFilePicker::hasAllowedExtension(const std::string& fileName) const {
    const size_t slash = fileName.find_last_of('/');
    const size_t dot = fileName.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    const std::string extension = fileName.substr(dot + 1);
    return std::any_of(extensions.begin(), extensions.end(),
                       [&](const std::string& allowed) { return compareNoCase(allowed, extension) == 0; });
}

bool UIFilePicker::hasValidChoice() const {
    if (textBox) {
        // A typed name needs no row in the list, so a file that does not exist yet can be named.
        const std::string typed = typedName();
        if (isPlainFileName(typed) && hasAllowedExtension(typed)) return true;
    }
    const FilePickerEntry* chosen = entryAt(selectedIndex);
    return chosen && !chosen->isDirectory;
}

std::string UIFilePicker::composeResult() const {
    const FilePickerEntry* chosen = entryAt(selectedIndex);
    std::string name;
    if (textBox) {
        name = typedName();
        // Only a plain name of this folder: the result stays under the base.
        if (!isPlainFileName(name)) return std::string();
    } else {
        if (!chosen || chosen->isDirectory) return std::string();
        // refreshEntries fills the identifier from a provider's entries; rows from a folder
        // listing have an empty one.
        name = useIdentifier ? chosen->identifier : chosen->name;
    }
    // Relative to the base folder: the leading "/" of the entered folders
    // is no part of the result.
    std::string result = subPath.empty() || subPath.front() != '/' ? subPath : subPath.substr(1);
    // With subPath "/maps/old" and the name a.map the result is "maps/old/a.map". In the base
    // folder it is a.map alone, without a slash in front.
    if (!result.empty()) result += "/";
    return result + name;
}

void UIFilePicker::storeResult() {
    if (!hasUserVar || !gUserVarSystem || !gUserVarSystem->ready) return;
    // A picked folder is stored without its leading slash, so "/maps" becomes "maps" and the base
    // folder becomes an empty text.
    if (pickingFile)
        setUserVarText(composeResult());
    else
        setUserVarText(subPath.empty() || subPath.front() != '/' ? subPath : subPath.substr(1));
}

// The click time goes with the index, since activate looks at both to recognise a double click.
void UIFilePicker::clearSelection() {
    selectedIndex = -1;
    lastClickTime = GameClock();
}

// The rows are not refilled here; onShow lists the base folder when the picker is shown again.
void UIFilePicker::resetToBase() {
    clearSelection();
    subPath.clear();
}

bool UIFilePicker::readProperty(const std::string& key, TextParser& parser) {
    auto is = [&](const char* word) { return compareNoCaseC(key, word) == 0; };
    if (is("baseDirectory")) {
        baseDirectory = parser.readString(false);
    } else if (is("addExtension")) {
        extensions.push_back(parser.readString(false));
    } else if (is("pickingFile")) {
        pickingFile = parser.boolOrFalse();
    } else if (is("successCommand")) {
        successCommand = parser.readString(false);
    } else if (is("tempUserVar")) {
        const std::string varName = parser.readString(false);
        if (gUserVarSystem && !varName.empty()) tempUserVarRef = gUserVarSystem->getVar(varName, std::string());
    } else if (is("textBox")) {
        textBox = parser.boolOrFalse();
    } else if (is("infoProc")) {
        infoProc = parser.readString(false);
    } else if (is("useIdentifier")) {
        // The key alone switches this on; unlike textBox or pickingFile it reads no value.
        useIdentifier = true;
    } else {
        return UIWidget::readProperty(key, parser);
    }
    return false;
}
