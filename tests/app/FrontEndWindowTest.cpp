// The sample pack's front end in the real window under Xvfb, from a fresh
// user folder, through xdotool alone: the options screen names the screen
// size in use and offers only the players' languages; the empty user and
// hero lists stand in their frames; the new hero's gender buttons show the
// chosen one and the covenant's field is marked for as long as it is empty;
// every drop-down box of the new hero and the new world starts on a choice.
// Each step waits for what it reads, never for a fixed time.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/RoadSession.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/StringUtils.h"
#include "ui/widgets/UIDropDown.h"
#include "ui/widgets/UIList.h"
#include "ui/widgets/UINameTables.h"

namespace {
using namespace road;

UIWidget* widget(const std::string& name) { return gUISystem ? gUISystem->findWidget(name) : nullptr; }

// Drawn as chosen: its selection condition holds.
bool chosen(const std::string& name) {
    UIWidget* w = widget(name);
    return w && w->selectedCondition != 0 && w->evaluateCondition(w->selectedCondition);
}

bool visible(const std::string& name) {
    UIWidget* w = widget(name);
    return w && w->isVisible(true);
}

// What a list shows on its menu: its rows, and whether a visible picture
// of the same menu frames its whole rectangle.
struct ListSeen {
    int rows = -1;
    bool framed = false;
    bool hinted = false;
};

ListSeen lookAtList(const std::string& list, const std::string& frame, const std::string& hint) {
    ListSeen seen;
    auto* l = dynamic_cast<UIList*>(widget(list));
    UIWidget* f = widget(frame);
    if (!l || !f) return seen;
    seen.rows = int(l->items.size());
    const Vec2 lp = l->getScreenPosition(false), ls = l->getScreenSize();
    const Vec2 fp = f->getScreenPosition(false), fs = f->getScreenSize();
    seen.framed = f->isVisible(true) && !f->textureName.empty() && fp.x <= lp.x && fp.y <= lp.y &&
                  fp.x + fs.x >= lp.x + ls.x && fp.y + fs.y >= lp.y + ls.y;
    seen.hinted = visible(hint) && !shownText(widget(hint)).empty();
    return seen;
}

std::string boxText(const std::string& name) {
    auto* box = dynamic_cast<UIDropDownBox*>(widget(name));
    return box ? box->currentText() : "<none>";
}
}  // namespace

TEST(FrontEndWindow, DefaultsChoicesAndEmptyListsShowFromTheStart) {
    if (!programOnPath("Xvfb") || !programOnPath("xdotool")) GTEST_SKIP() << "needs Xvfb and xdotool";
    PrivateDisplay display;
    ASSERT_TRUE(display.ok());
    TempFolder home("thornvale-frontend-");

    std::map<std::string, std::string> boxes;
    std::vector<std::string> languages;
    ListSeen users, heroes;
    // The gender buttons' chosen state: before any click, after Female.
    bool maleFirst = false, femaleFirst = true, maleAfter = true, femaleAfter = false;
    bool markedWhileEmpty = false, markGoneWhenNamed = false;
    const auto readBoxes = [&](std::initializer_list<const char*> names) {
        for (const char* name : names) boxes[name] = boxText(name);
    };

    Session session;
    session.steps = {
        {"the options",
         [&](int call) {
             if (shown("Options")) return true;
             if (call % 60 == 0) clickWidget("Main::Options");
             return false;
         }},
        {"the options read",
         [&](int) {
             auto* list = dynamic_cast<UIList*>(widget("Options::Languages"));
             if (!list || list->items.empty()) return false;
             for (const UIList::Item& item : list->items) languages.push_back(item.value);
             readBoxes({"Options::Display"});
             return clickWidget("Options::Back");
         }},
        {"New: no user yet, so the users",
         [&](int call) {
             if (shown("Users")) return true;
             if (call % 60 == 0 && shown("Main")) clickWidget("Main::New");
             return false;
         }},
        {"the empty user list",
         [&](int) {
             users = lookAtList("Users::UserList", "Users::UserListFrame", "Users::UserListHint");
             return clickWidget("Users::NewUser");
         }},
        {"the user's name",
         [&](int) {
             if (!shown("NewUser") || !clickWidget("NewUser::Name")) return false;
             typeText("Tester");
             return true;
         }},
        {"the user accepted",
         [&](int call) {
             if (shown("Characters")) return true;
             if (call % 60 == 0 && gUserVarSystem->textByName("NewUserName") == "Tester")
                 clickWidget("NewUser::Accept");
             return false;
         }},
        {"the empty hero list",
         [&](int) {
             heroes = lookAtList("Characters::CharacterList", "Characters::CharacterListFrame",
                                 "Characters::CharacterListHint");
             return clickWidget("Characters::New");
         }},
        {"the new hero as it opens",
         [&](int) {
             if (!shown("NewCharacter")) return false;
             maleFirst = chosen("NewCharacter::Male");
             femaleFirst = chosen("NewCharacter::Female");
             markedWhileEmpty = visible("NewCharacter::CovenantRequired");
             readBoxes({"NewCharacter::Class"});
             return clickWidget("NewCharacter::Female");
         }},
        {"Female chosen",
         [&](int call) {
             if (chosen("NewCharacter::Female")) {
                 maleAfter = chosen("NewCharacter::Male");
                 femaleAfter = true;
                 return true;
             }
             if (call % 60 == 59) clickWidget("NewCharacter::Female");
             return false;
         }},
        {"the covenant named",
         [&](int) {
             if (!clickWidget("NewCharacter::Covenant")) return false;
             typeText("Thorns");
             return true;
         }},
        {"the mark gone with the name",
         [&](int) {
             if (gUserVarSystem->textByName("CovenantName") != "Thorns") return false;
             markGoneWhenNamed = !visible("NewCharacter::CovenantRequired");
             return clickWidget("NewCharacter::Accept");
         }},
        {"the new world's set-up",
         [&](int) {
             if (!shown("NewWorld")) return false;
             readBoxes({"NewWorld::Adventure", "NewWorld::Pace", "NewWorld::Covenants", "NewWorld::Size"});
             return true;
         }},
    };

    DriverOptions options;
    options.baseFolder = kContent;
    options.dataHome = home.path;
    options.window = true;
    options.skipIntro = true;
    options.frames = 100000000;
    options.afterFrame = [&](int) { session.frame(); };
    const DriverResult result = runDriver(options);
    gPending.clear();
    EXPECT_EQ(result.exitCode, 0);
    ASSERT_TRUE(session.failed.empty()) << "stuck at: " << session.failed;

    // Each box names its choice from the start: the defaults of the pack.
    const struct {
        const char* box;
        std::string shows;  // empty: any choice
    } kBoxes[] = {
        {"Options::Display", "800x600"},
        {"NewCharacter::Class", ""},
        {"NewWorld::Adventure", ""},
        {"NewWorld::Pace", "$$WorldModifierNormalPace$$"},
        {"NewWorld::Covenants", "3 $$NumCovenantsCovenants$$"},
        {"NewWorld::Size", "$$WorldModifierSizeNormal$$"},
    };
    for (const auto& row : kBoxes) {
        const std::string& shows = boxes[row.box];
        EXPECT_FALSE(shows.empty()) << row.box;
        if (!row.shows.empty()) {
            EXPECT_EQ(shows, row.shows) << row.box;
        }
    }

    // The players' languages: the test language stays out of the list.
    EXPECT_EQ(languages, std::vector<std::string>{"English"});

    // The empty lists: no rows, yet their frames and hints stand.
    for (const auto& [name, list] : {std::pair{"users", users}, std::pair{"heroes", heroes}}) {
        EXPECT_EQ(list.rows, 0) << name;
        EXPECT_TRUE(list.framed) << name;
        EXPECT_TRUE(list.hinted) << name;
    }

    EXPECT_TRUE(maleFirst);
    EXPECT_FALSE(femaleFirst);
    EXPECT_TRUE(femaleAfter);
    EXPECT_FALSE(maleAfter);
    EXPECT_TRUE(markedWhileEmpty);
    EXPECT_TRUE(markGoneWhenNamed);
}
