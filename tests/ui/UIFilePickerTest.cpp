// The file picker over a folder tree the test makes (a/, b/, save1.wld,
// save2.WLD, notes.txt under Saves): listing order, double clicks, its own
// buttons, typed names, folders and a list provider's entries.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "driver/HeadlessSystems.h"
#include "engine/console/CommandSystem.h"
#include "engine/console/UserVarSystem.h"
#include "graphics/InputSystem.h"
#include "support/PrintCapture.h"
#include "support/TestSupport.h"
#include "ui/HeadlessUi.h"
#include "ui/core/UIMenu.h"
#include "ui/core/UISystem.h"
#include "ui/widgets/UIFilePicker.h"
#include "ui/widgets/UIScrollBar.h"

namespace {
// Filled through the command that registerNoteCommand sets up and emptied by the rig's destructor,
// so each test sees only its own notes.
std::vector<std::string> gNotes;

// Gives each test a folder of its own: the menus and databases are copied from the fixtures, and
// the saves are made here with "x" as content, since only their names matter.
bool prepareTree(const std::string& root) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const char* fixture :
         {"Assets/Database/database.dbl", "Assets/Database/system.gdb", "Assets/UI/picker.mnu", "Assets/UI/typed.mnu",
          "Assets/UI/listed.mnu", "Assets/UI/folders.mnu", "Assets/UI/copied.mnu"})
        files.emplace_back(fixture, readWholeFile(fixturePath(std::string("ui/controls/picker/") + fixture)));
    // Made in an order unlike the expected listing, with save2 before save1 and the folders last,
    // so the picker has to sort. notes.txt and keep.txt have an extension the pickers leave out.
    for (const char* made : {"Assets/Saves/save2.WLD", "Assets/Saves/notes.txt", "Assets/Saves/save1.wld",
                             "Assets/Saves/a/save1.wld", "Assets/Saves/b/keep.txt"})
        files.emplace_back(made, "x");
    return writeFileTree(root, files);
}

struct PickerRig {
    PickerRig() : prepared(prepareTree(base.path)), env(headlessUiSetup(base.path)) {
        registerNoteCommand(gNotes);
        // Registered before the menus are initialized and pushed, so the provider is there when
        // the Listed picker asks for it.
        gCommandSystem->registerListProvider("testFiles", [](std::vector<ListEntry>& list) {
            for (const char* name : {"First", "Second"}) {
                ListEntry entry;
                entry.text = name;
                // Differs from the shown text on purpose, so a test can tell which of the two is
                // stored: "Second" is shown, "id-Second" is the value.
                entry.value = std::string("id-") + name;
                list.push_back(entry);
            }
        });
        gInputSystem->cursorX = -1000;
        gInputSystem->cursorY = -1000;
        gUISystem->initialize();
        for (const char* menu : {"Picker", "Typed", "Listed", "Folders"}) gUISystem->pushMenuByName(menu);
    }
    ~PickerRig() { gNotes.clear(); }

    // Null when the menu has no Files widget or when that widget is no file picker, so the tests
    // check the result before using it.
    static UIFilePicker* picker(const std::string& menu) {
        return dynamic_cast<UIFilePicker*>(gUISystem->findWidget(menu + "::Files"));
    }
    // Marks folders with a slash and keeps the picker's own order, so one comparison covers names,
    // kinds and sorting.
    static std::vector<std::string> names(const UIFilePicker* p) {
        std::vector<std::string> out;
        for (const FilePickerEntry& e : p->entries) out.push_back(e.name + (e.isDirectory ? "/" : ""));
        return out;
    }
    // A left click on row r of the picker (rows 15 high under a 30 header).
    static void clickRow(UIFilePicker* p, int32_t r) {
        const Vec2 at = p->rowPosition(r);
        // The press goes straight to the picker and not through gUISystem, so none of the other
        // pushed menus can take it. No release is needed.
        p->mouseButton(0, true, int32_t(at.x) + 5, int32_t(at.y) + 5);
    }
    static void clickButton(UIWidget* button) {
        // A fatal failure ends only this helper; the calling test goes on to its next line.
        ASSERT_NE(button, nullptr);
        const Vec2 p = button->getScreenPosition(false);
        button->mouseButton(0, true, int32_t(p.x) + 2, int32_t(p.y) + 2);
    }
    static std::string var(const char* name) {
        UserVar* v = gUserVarSystem->findVar(name);
        return v ? v->value : std::string("<none>");
    }

    // The order of these three members matters: the folder exists before the tree is written into
    // it, and the tree before the environment reads it. Destruction runs the other way, so the
    // systems are gone before the folder.
    TempFolder base{"thornvale-picker-"};
    // Kept as a flag because gtest's fatal assertions can't be used in a constructor; a test
    // asserts it instead.
    bool prepared;
    SystemsEnvironment env;
};

using Names = std::vector<std::string>;
}  // namespace

TEST(UIFilePicker, ListsFoldersThenFilesInCharacterOrderAndEntersOnDoubleClick) {
    PickerRig rig;
    ASSERT_TRUE(rig.prepared);
    UIFilePicker* p = PickerRig::picker("Picker");
    ASSERT_NE(p, nullptr);
    // The extension is matched without regard to case, so save2.WLD is listed, and notes.txt is
    // left out.
    EXPECT_EQ(PickerRig::names(p), (Names{"a/", "b/", "save1.wld", "save2.WLD"}));
    // Two fewer than the 11 rows of the Listed picker, which has no header: the 30 of the header
    // are worth two rows of 15.
    EXPECT_EQ(p->visibleRowCount(), 9);
    ASSERT_NE(p->scrollBar, nullptr);
    ASSERT_NE(p->backButton, nullptr);

    // One click on a folder selects it and renames Ok; the second enters it.
    PickerRig::clickRow(p, 0);
    EXPECT_EQ(p->selectedIndex, 0);
    EXPECT_EQ(p->okButton->text, "Open");
    // The second press on the row already selected counts as the double click.
    PickerRig::clickRow(p, 0);
    EXPECT_EQ(p->subPath, "/a");
    // The index belonged to the old listing, so entering a folder must drop it.
    EXPECT_EQ(p->selectedIndex, -1);
    EXPECT_EQ(p->okButton->text, "Ok");
    EXPECT_EQ(PickerRig::names(p), (Names{"save1.wld"}));

    // Ok on a file stores it under the base, runs the command and hides.
    PickerRig::clickRow(p, 0);
    PickerRig::clickButton(p->okButton);
    // The stored path is relative to the base and has no leading slash, although subPath was "/a".
    EXPECT_EQ(PickerRig::var("pick_result"), "a/save1.wld");
    EXPECT_EQ(gNotes, Names{"picked"});
    // A finished choice also takes the picker back to the base folder.
    EXPECT_EQ(p->subPath, "");
    EXPECT_FALSE(gUISystem->findMenu("Picker")->isShown());
}

TEST(UIFilePicker, BackAtTheBaseStaysAndOkWithoutAChoiceIsRefused) {
    PickerRig rig;
    UIFilePicker* p = PickerRig::picker("Picker");
    ASSERT_NE(p, nullptr);
    PickerRig::clickButton(p->backButton);
    // An empty subPath is the base itself, and Back must not climb above it.
    EXPECT_EQ(p->subPath, "");
    EXPECT_EQ(PickerRig::names(p), (Names{"a/", "b/", "save1.wld", "save2.WLD"}));

    // Starts listening only now, so the single refusal counted below comes from Ok and not from
    // the Back click.
    PrintCapture refused({MessageDeveloper});
    PickerRig::clickButton(p->okButton);
    EXPECT_EQ(refused.countWith("Refused", "$$NothingSelected$$"), 1);
    EXPECT_EQ(PickerRig::var("pick_result"), "");
    EXPECT_TRUE(gUISystem->findMenu("Picker")->isShown());

    // A click on the folder, then Ok, enters it; Back comes out again.
    PickerRig::clickRow(p, 1);
    EXPECT_EQ(p->selectedIndex, 1);
    PickerRig::clickButton(p->okButton);
    EXPECT_EQ(p->subPath, "/b");
    // The folder holds only keep.txt, which the filter leaves out, so an empty listing is right.
    EXPECT_EQ(PickerRig::names(p), Names{});
    PickerRig::clickButton(p->backButton);
    EXPECT_EQ(p->subPath, "");

    PickerRig::clickButton(p->cancelButton);
    EXPECT_FALSE(gUISystem->findMenu("Picker")->isShown());
    // Cancel hides the menu without running the command that notes "picked".
    EXPECT_TRUE(gNotes.empty());
}

TEST(UIFilePicker, TypedNamesMustBePlainNamesWithAnAllowedExtension) {
    struct Row {
        const char* typed;
        const char* stored;  // "" when refused
        const char* refusal;
    };
    // new.wld is accepted although no such file exists. Separators of either kind and a leading
    // dot make the name invalid. notes.txt is a plain name with the wrong extension, so it counts
    // as nothing selected, just like an empty text.
    const std::vector<Row> rows = {
        {"save2.WLD", "save2.WLD", nullptr},
        {"new.wld", "new.wld", nullptr},
        {"../x.wld", "", "$$InvalidFileName$$"},
        {"a/save1.wld", "", "$$InvalidFileName$$"},
        {"/etc/x.wld", "", "$$InvalidFileName$$"},
        {"..\\x.wld", "", "$$InvalidFileName$$"},
        {".hidden.wld", "", "$$InvalidFileName$$"},
        {"notes.txt", "", "$$NothingSelected$$"},
        {"", "", "$$NothingSelected$$"},
    };
    for (const Row& row : rows) {
        PickerRig rig;
        UIFilePicker* p = PickerRig::picker("Typed");
        ASSERT_NE(p, nullptr);
        ASSERT_NE(p->fileNameInput, nullptr);
        // Setting the variable behind the edit field has the same effect as typing the name.
        gUserVarSystem->findVar("pick_typed")->setText(row.typed);
        PrintCapture refused({MessageDeveloper});
        PickerRig::clickButton(p->okButton);
        EXPECT_EQ(PickerRig::var("pick_typed_result"), row.stored) << row.typed;
        if (row.refusal) {
            EXPECT_EQ(refused.countWith("Refused", row.refusal), 1) << row.typed;
        }
    }
    // The limit is 64 characters, included. These names have no extension and the shorter one
    // still passes, so the extension is not checked in this function.
    EXPECT_FALSE(UIFilePicker::isPlainFileName(std::string(65, 'a')));
    EXPECT_TRUE(UIFilePicker::isPlainFileName(std::string(64, 'a')));
}

TEST(UIFilePicker, TypingAnotherNameDropsTheSelection) {
    PickerRig rig;
    UIFilePicker* p = PickerRig::picker("Typed");
    ASSERT_NE(p, nullptr);
    // Row 2 is the first file after the folders a and b. Selecting it also writes its name into
    // the typed text.
    PickerRig::clickRow(p, 2);
    EXPECT_EQ(PickerRig::var("pick_typed"), "save1.wld");
    // The typed text still equals the selected name, so the update must keep the selection; only a
    // different name clears it.
    p->update(0.0f);
    EXPECT_EQ(p->selectedIndex, 2);
    gUserVarSystem->findVar("pick_typed")->setText("other.wld");
    p->update(0.0f);
    EXPECT_EQ(p->selectedIndex, -1);
}

TEST(UIFilePicker, FolderPickingStoresTheFolderEntered) {
    PickerRig rig;
    UIFilePicker* p = PickerRig::picker("Folders");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(PickerRig::names(p), (Names{"a/", "b/"}));
    PickerRig::clickRow(p, 0);
    PickerRig::clickRow(p, 0);
    EXPECT_EQ(p->subPath, "/a");
    // Nothing is selected inside /a, yet Ok is accepted here: a folder picker stores the folder it
    // stands in, again without the leading slash.
    PickerRig::clickButton(p->okButton);
    EXPECT_EQ(PickerRig::var("pick_folder"), "a");
}

TEST(UIFilePicker, AListProvidersEntriesStartAtTheTopWithoutBack) {
    PickerRig rig;
    UIFilePicker* p = PickerRig::picker("Listed");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->backButton, nullptr);
    EXPECT_EQ(PickerRig::names(p), (Names{"First", "Second"}));
    // Rows start at 100 and are 15 high: 101 lies in row 0, 116 in row 1, and 99 is above the
    // list.
    EXPECT_EQ(p->rowAt(101), 0);
    EXPECT_EQ(p->rowAt(116), 1);
    EXPECT_EQ(p->rowAt(99), -1);
    EXPECT_EQ(p->visibleRowCount(), 11);
    PickerRig::clickRow(p, 1);
    PickerRig::clickButton(p->okButton);
    EXPECT_EQ(PickerRig::var("pick_listed"), "id-Second");
}

TEST(UIFilePicker, ACopiedMenuGetsOnePickerWithItsOwnButtons) {
    PickerRig rig;
    const UIMenu* original = gUISystem->findMenu("Picker");
    ASSERT_NE(original, nullptr);
    auto* copied = new UIMenu();
    // Named before the widgets are copied, because the copied buttons carry the menu's name in
    // their commands, as the last check shows.
    copied->name = "Copied";
    copied->copyWidgetsFrom(original);
    // Equal counts mean that the picker's own buttons and scroll bar did not come out twice, once
    // copied and once made by the new picker.
    EXPECT_EQ(copied->widgets.size(), original->widgets.size());
    UIFilePicker* copy = nullptr;
    for (UIWidget* widget : copied->widgets)
        if (auto* picker = dynamic_cast<UIFilePicker*>(widget)) copy = picker;
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->okButton, nullptr);
    // The button must belong to the copy's menu; one still tied to the original would act on the
    // wrong picker.
    EXPECT_EQ(copy->okButton->menu, copied);
    ASSERT_NE(copy->scrollBar, nullptr);
    EXPECT_EQ(copy->scrollBar->parentWidget, copy);
    EXPECT_EQ(copy->okButton->clickCommands, std::vector<std::string>{"widgetCommand Copied::Files ok"});
    // This menu was made with new and never handed to gUISystem, so the test deletes it.
    delete copied;
}
