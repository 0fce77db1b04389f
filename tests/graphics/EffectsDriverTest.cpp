// The effect scripts of the sample content (the expansion's too) through the
// real start-up: each loads as its kind, none holds a word the readers do not
// know, and the log stays clean.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "driver/Driver.h"
#include "engine/resources/ResourceSystem.h"
#include "graphics/effects/EffectSystem.h"
#include "support/PrintCapture.h"
#include "support/TestSupport.h"

namespace {
// The same root serves twice: packScripts() lists its folders directly, and the driver gets it as
// base folder. The names asked for therefore come from the tree the driver runs on.
const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";

std::vector<std::string> packScripts() {
    std::vector<std::string> names;
    for (const std::string& folder : {kContent + "/Assets/Effects", kContent + "/Expansions/Ashgrave/Assets/Effects"})
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back("Effects/" + entry.path().filename().string());
    return names;
}
}  // namespace

TEST(EffectsDriver, EveryScriptOfThePackLoadsWithoutUnknownWords) {
    const std::vector<std::string> names = packScripts();
    // An empty or shortened listing would let the loops below pass without checking anything.
    ASSERT_GE(names.size(), 9u);
    DriverOptions options;
    options.baseFolder = kContent;
    options.frames = 2;
    std::vector<std::string> wrongKind;
    // Set up before runDriver, so that messages printed during start-up are counted too.
    PrintCapture errors({MessageError, MessageWarning});
    // The check runs inside the driver's run, once, after frame 0. It captures by reference, which
    // holds because names and wrongKind outlive runDriver.
    options.afterFrame = [&](int frame) {
        if (frame != 0) return;
        std::vector<ResourceHandle> handles(names.size());
        // Everything is requested first and waited for once; the kinds are looked at only after
        // that wait.
        for (size_t i = 0; i < names.size(); ++i) gResourceSystem->request(names[i], handles[i]);
        gResourceSystem->waitUntilLoaded();
        for (size_t i = 0; i < names.size(); ++i) {
            // A script that did not load may give null here. The dynamic_cast of null is null, so
            // it lands in wrongKind like one of the wrong class.
            Resource* r = gResourceSystem->getResourceIfPresent(handles[i].index);
            const std::string& name = names[i];
            // The extension picks the expected class. Whatever is neither .eff nor .bem has to be
            // a swipe, so a stray file of another type in these folders fails the test.
            const bool right = name.ends_with(".eff")   ? dynamic_cast<EffectDefinition*>(r) != nullptr
                               : name.ends_with(".bem") ? dynamic_cast<BeamDefinition*>(r) != nullptr
                                                        : dynamic_cast<SwipeDefinition*>(r) != nullptr;
            if (!right) wrongKind.push_back(name);
            // A file the pack lacks would read as the default script.
            if (auto* effect = dynamic_cast<EffectDefinition*>(r); effect && effect->spawnInterval == 0.1f)
                wrongKind.push_back(name + " (the default script)");
        }
    };
    const DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(wrongKind, std::vector<std::string>{});
    EXPECT_EQ(errors.countWith("Unknown"), 0);
    EXPECT_EQ(errors.countWith("not finite"), 0);
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    for (const char* trouble : {"Unknown effects parm", "Unknown beam parm", "^c001"})
        EXPECT_EQ(log.find(trouble), std::string::npos) << trouble << "\n" << log;
}
