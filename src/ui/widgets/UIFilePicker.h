#pragma once
// The file picker of the menu files ("FilePicker"): a scrolling list of the
// folders and files under a base folder (or of a list provider's entries),
// with its own Back, Cancel and Ok buttons, scroll bar and, on request, a
// name field. The choice goes into its bound user variable, relative to the
// base folder, and then its success command runs.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/console/UserVarSystem.h"
#include "engine/core/GameClock.h"
#include "engine/resources/Resource.h"
#include "ui/widgets/UIWidget.h"

class UIScrollBar;
class UITextInput;

struct FilePickerEntry {
    std::string name;
    std::string identifier;
    bool isDirectory = false;
};

class UIFilePicker : public UIWidget {
public:
    // Typed names longer than this are refused.
    static constexpr size_t kMaxTypedName = 64;

    UIFilePicker();
    ~UIFilePicker() override;
    UIFilePicker(const UIFilePicker&) = default;
    UIFilePicker& operator=(const UIFilePicker&) = default;

    void draw() override;
    void update(float seconds) override;
    void activate(int32_t button, bool down, int32_t x, int32_t y) override;
    void onShow(bool firstTime) override;
    void finishLoading() override;
    bool readProperty(const std::string& key, TextParser& parser) override;
    void widgetCommand(const std::string& command) override;
    UIWidget* cloneSelf() const override;

    void refreshEntries();
    int32_t visibleRowCount() const;
    Vec2 rowPosition(int32_t row) const;
    int32_t rowAt(int32_t y) const;
    void enterDirectory(const FilePickerEntry& entry);
    void clearSelection();
    void resetToBase();
    void storeResult();
    std::string composeResult() const;
    bool hasValidChoice() const;
    bool hasAllowedExtension(const std::string& fileName) const;
    const FilePickerEntry* entryAt(int32_t index) const;
    // A name typed into the field may only name a file of this folder: no
    // folder parts, no "..", nothing hidden, not too long.
    static bool isPlainFileName(const std::string& fileName);

    std::string baseDirectory;
    std::string subPath;
    std::vector<std::string> extensions;
    ResourceHandle backgroundHandle;
    std::vector<FilePickerEntry> entries;
    int32_t selectedIndex = -1;
    GameClock lastClickTime;
    // Made by finishLoading; they belong to the menu.
    UIWidget* cancelButton = nullptr;
    UIWidget* okButton = nullptr;
    UIWidget* backButton = nullptr;
    UITextInput* fileNameInput = nullptr;
    UIScrollBar* scrollBar = nullptr;
    bool pickingFile = true;
    std::string successCommand;
    std::string infoProc;
    bool textBox = false;
    UserVarRef tempUserVarRef;
    bool useIdentifier = false;

private:
    float headerHeight() const;
    std::string typedName() const;
    void completeChoice();
    UIWidget* makeButton(float x, float y, const char* label, const char* word);
};
