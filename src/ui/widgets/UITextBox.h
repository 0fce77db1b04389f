#pragma once
// The text box of the menu files ("Text"): a long text, word-wrapped to the
// box once whenever it changes, shown from the scroll bar's position on. The
// text comes from a text file (the story file, a named file or one a user
// variable names), from the widget's text sources or from its key "text".
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Vector.h"
#include "ui/widgets/UIWidget.h"

class UIScrollBar;

class UITextBox : public UIWidget {
public:
    UITextBox();
    ~UITextBox() override;
    UITextBox(const UITextBox&) = default;
    UITextBox& operator=(const UITextBox&) = default;

    void update(float seconds) override;
    void setVisible(bool value) override;
    bool keyInput(int32_t key, bool down) override;
    void refreshText() override;
    void onShow(bool firstTime) override;
    void finishLoading() override;
    bool readProperty(const std::string& key, TextParser& parser) override;
    UIWidget* cloneSelf() const override;

    // Reads a text file (bytes, or UTF-16 little-endian after FF FE) and
    // shows it; a name that gives no text leaves the lines as they are.
    void loadTextFile(const std::string& fileName);
    void setBoxText(const std::string& value);
    // Wraps a wide text into `lines` at the box's width less 24.
    void layoutLines(const std::u16string& value);

    std::string textFileName;
    std::vector<std::u16string> lines;
    int32_t linesPerPage = 0;
    int32_t shownFirstLine = -1;
    UIScrollBar* scrollBar = nullptr;  // belongs to the menu
    bool linesChanged = false;
    Vec2 scrollBarOffset;
    Vec2 scrollBarSize;
    bool keyboardControl = false;
    bool resetOnShow = false;
    bool onlyUpdateOnShow = false;
    bool needsUpdate = true;

private:
    // Translates and unescapes a new text; wraps it when it differs from
    // the one shown or the box's width changed.
    void showWide(std::u16string value);
    float measureWidth(const std::u16string& value);
    std::u16string laidOut_;
    float laidOutWidth_ = -1.0f;
    bool hasLaidOut_ = false;
};
