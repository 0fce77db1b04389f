// The text box over the small font (glyphs 6 wide, 1 apart, 10 high): where
// lines wrap, what the keys scroll to, the two encodings of a text file, and
// that an unchanged text is not wrapped again.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "driver/HeadlessSystems.h"
#include "engine/console/UserVarSystem.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/InputSystem.h"
#include "support/TestSupport.h"
#include "ui/core/UIMenu.h"
#include "ui/core/UISystem.h"
#include "ui/widgets/UIScrollBar.h"
#include "ui/widgets/UITextBox.h"

namespace {
// Checks a text box against exact pixel arithmetic. The rig builds headless systems over a small
// fixture, turns off two user variables before graphics starts, and then starts the interface.
// Tests either wrap text in the rig's own loose box or look up a box that belongs to the fixture's
// Texts menu. For a menu box, update() must run before refreshText(): the first takes in the text
// and marks the lines as changed, and the second makes the shown text and clears that mark. Lines
// are compared as plain strings after narrowing.
struct TextRig {
    TextRig()
        : env(SystemsSetup{
              .base = fixturePath("ui/controls/fields"),
              .graphics = new HeadlessGraphicsSystem(),
              .input = new HeadlessInputSystem(),
              .console = true,
              .registerCommands = true,
              .colors = true,
              .database = true,
              .loadDatabase = true,
              .rows = {"localization", "resources", "shaders", "graphics", "ui", "input", "gameData"},
              .steps = {"localization.register", "resources.register", "shaders.register", "graphics.register"}}) {
        gUserVarSystem->setTextByName("autoBuildTextures", "0");
        gUserVarSystem->setTextByName("r_higherResFonts", "0");
        gGraphicsSystem->initialize(nullptr);
        gUISystem->initialize();
        box.setFont("small");
    }
    // The cast gives null when the widget found is of another type, so callers assert on the
    // result before they use it.
    UITextBox* menuBox(const char* name) const {
        return dynamic_cast<UITextBox*>(gUISystem->findWidget(std::string("Texts::") + name));
    }

    // Declared before the box, so the systems are built first and torn down last, and the box
    // never outlives them.
    SystemsEnvironment env;
    UITextBox box;
};

std::vector<std::string> narrow(const std::vector<std::u16string>& lines) {
    std::vector<std::string> out;
    // Cuts each 16-bit unit down to a char, which is only faithful for ASCII text such as these
    // fixtures use.
    for (const std::u16string& line : lines) out.emplace_back(line.begin(), line.end());
    return out;
}

using Lines = std::vector<std::string>;
}  // namespace

// 87 less 24 leaves 63, exactly the width of "aaaa bbbb", while 86 leaves 62 and forces a break.
// The space at a break stays on the upper line and may overhang: "aaaa bbbb " would need 70. At 45
// there is room for 21, or three glyphs.
TEST(UITextBox, WrapsAtTheBoxWidthLessItsMargin) {
    struct Row {
        const char* text;
        float width;  // of the box; the text may use 24 less
        Lines expected;
    };
    // "aaaa bbbb" is 9 glyphs of 7: 63 wide.
    const std::vector<Row> rows = {
        {"aaaa bbbb", 87.0f, {"aaaa bbbb"}},
        {"aaaa bbbb", 86.0f, {"aaaa ", "bbbb"}},
        {"aaaa bbbb cc", 87.0f, {"aaaa bbbb ", "cc"}},
        {"a  b ", 87.0f, {"a  b "}},
        {"one\r\ntwo", 87.0f, {"one", "two"}},
        {"one\\ntwo\n\nthree", 87.0f, {"one", "two", "", "three"}},
        // A word wider than the box is broken at its width.
        {"abcdefgh", 45.0f, {"abc", "def", "gh"}},
        {"xx abcdefgh", 45.0f, {"xx ", "abc", "def", "gh"}},
        // Translated first: the token's text is what is wrapped.
        {"$$Long$$ cc", 87.0f, {"aaaa bbbb ", "cc"}},
        {"", 87.0f, {}},
    };
    TextRig rig;
    for (const Row& row : rows) {
        // The width has to be in place before the text is set, since the lines are compared
        // straight afterwards with no update in between.
        rig.box.size = Vec2{row.width, 100.0f};
        rig.box.setBoxText(row.text);
        EXPECT_EQ(narrow(rig.box.lines), row.expected) << row.text << " in " << row.width;
    }
    // A height of 100 over glyphs 10 high gives ten lines, even though the last row left the box
    // empty.
    EXPECT_EQ(rig.box.linesPerPage, 10);
}

TEST(UITextBox, ReadsBytesAndMarkedWideFilesAlike) {
    TextRig rig;
    rig.box.size = Vec2{87.0f, 100.0f};
    rig.box.loadTextFile("Text/bytes.txt");
    const Lines fromBytes = narrow(rig.box.lines);
    EXPECT_EQ(fromBytes, (Lines{"aaaa bbbb", "cc", "dd"}));
    rig.box.loadTextFile("Text/wide.txt");
    EXPECT_EQ(narrow(rig.box.lines), fromBytes);
    EXPECT_EQ(rig.box.textFileName, "Text/wide.txt");
    // A missing file keeps the lines and is remembered.
    rig.box.loadTextFile("Text/none.txt");
    EXPECT_EQ(narrow(rig.box.lines), fromBytes);
    EXPECT_EQ(rig.box.textFileName, "Text/none.txt");
}

TEST(UITextBox, KeysScrollByLineAndPage) {
    TextRig rig;
    UITextBox* box = rig.menuBox("Scroll");
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->scrollBar, nullptr);
    box->update(0.0f);
    box->refreshText();
    ASSERT_EQ(box->lines.size(), 30u);
    ASSERT_EQ(box->linesPerPage, 10);
    // The rows build on each other, each key starting where the previous one left the bar. A page
    // moves by 9, one less than the ten lines shown, and positions stay within 0 and 29. A key
    // that cannot move any further is still reported as handled.
    struct Row {
        int32_t key;
        int32_t expected;
    };
    // From the top: Page Down shows line 9 again at the top.
    const std::vector<Row> rows = {{209, 9},  {209, 18}, {208, 19}, {200, 18}, {201, 9},
                                   {207, 29}, {208, 29}, {199, 0},  {200, 0},  {201, 0}};
    for (const Row& row : rows) {
        EXPECT_TRUE(box->keyInput(row.key, true)) << row.key;
        EXPECT_EQ(box->scrollBar->scrollPosition, row.expected) << row.key;
    }
    EXPECT_FALSE(box->keyInput(30, true));
    EXPECT_FALSE(box->keyInput(209, false));
    box->scrollBar->scrollPosition = 9;
    box->refreshText();
    const std::string shown(box->wideText.begin(), box->wideText.end());
    EXPECT_EQ(shown.substr(0, 8), "line 09\n");
    EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 10);
    box->keyboardControl = false;
    EXPECT_FALSE(box->keyInput(209, true));
}

TEST(UITextBox, ItsOwnTextReadBeforeItsSizeIsShown) {
    TextRig rig;
    UITextBox* box = rig.menuBox("Written");
    ASSERT_NE(box, nullptr);
    box->update(0.0f);
    box->refreshText();
    EXPECT_EQ(narrow(box->lines), (Lines{"aaaa bbbb ", "cc"}));
    EXPECT_EQ(box->linesPerPage, 10);
    EXPECT_EQ(std::string(box->wideText.begin(), box->wideText.end()), "aaaa bbbb \ncc\n");
}

TEST(UITextBox, AnUnchangedFileIsNotWrappedAgain) {
    TextRig rig;
    UITextBox* box = rig.menuBox("Direct");
    ASSERT_NE(box, nullptr);
    box->update(0.0f);
    EXPECT_TRUE(box->linesChanged);
    box->refreshText();
    EXPECT_FALSE(box->linesChanged);
    // Later updates see the same file, so they must not raise the mark again that refreshText()
    // cleared.
    for (int frame = 0; frame < 3; ++frame) {
        box->update(0.0f);
        EXPECT_FALSE(box->linesChanged) << frame;
    }
    EXPECT_EQ(narrow(box->lines), (Lines{"aaaa bbbb", "cc", "dd"}));
    box->onlyUpdateOnShow = true;
    box->update(0.0f);
    EXPECT_FALSE(box->needsUpdate);
    // Being told of a change in visibility asks for an update again, even when the argument is
    // false.
    box->onShow(false);
    EXPECT_TRUE(box->needsUpdate);
}
