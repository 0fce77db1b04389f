// The graphics options: the option lists the menus show, anisotropic
// filtering, the shadow mode and the ground detail.
#include <algorithm>

#include "engine/console/CommandSystem.h"
#include "engine/core/StringUtils.h"
#include "engine/resources/ResourceSystem.h"
#include "graphics/GlApi.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/textures/TextureResource.h"

namespace {
void add(std::vector<OptionEntry>& list, std::string text, std::string value) {
    list.push_back(OptionEntry{std::move(text), std::move(value)});
}

// Each name here needs a branch of the same spelling in fillOptionList. The callbacks made in
// registerOptionLists ignore its result, so a name without a branch would show as an empty list.
const char* const kProviderNames[] = {
    "getShadowTypes",           "getFilteringQualityTypes",      "getTextureQualityTypes",
    "getAvailableDisplayModes", "getAvailableScreenFrequencies", "getScreenshotTypes",
    "getGroundDetailTypes",     "getAntiAliasingModes",
};
}  // namespace

const std::vector<std::string>& GraphicsSystem::optionListNames() {
    static const std::vector<std::string> names(std::begin(kProviderNames), std::end(kProviderNames));
    return names;
}

// Appends to the list without clearing it. An unknown provider gives false and leaves the list as
// it was.
bool GraphicsSystem::fillOptionList(const std::string& provider, std::vector<OptionEntry>& list) {
    if (provider == "getShadowTypes") {
        add(list, "$$ShadowsNone$$", "0");
        add(list, "$$ShadowsSimple$$", "1");
        // The lists are in the order shown, not in the order of their values: here 3 stands before
        // 2. The value is what updateShadowMode reads, so entries may be moved but not renumbered.
        add(list, "$$ShadowsComplexLowRes$$", "3");
        add(list, "$$ShadowsComplex$$", "2");
        add(list, "$$ShadowsAdvanced$$", "4");
    } else if (provider == "getFilteringQualityTypes") {
        add(list, "$$FilteringNone$$", "0");
        add(list, "$$FilteringBilinear$$", "1");
        add(list, "$$FilteringTrilinear$$", "2");
    } else if (provider == "getTextureQualityTypes") {
        // Plain texts; the menu files bind the list to what they choose.
        add(list, "High", "0");
        add(list, "Medium", "1");
        add(list, "Low", "2");
    } else if (provider == "getAvailableDisplayModes") {
        // The size now in the variables comes first under value 0, which no display mode uses
        // because the modes are numbered from 1.
        add(list, formatString("%dx%d", r_width.intValue(), r_height.intValue()), "0");
        std::vector<const DisplayMode*> listed;
        for (size_t i = 0; i < displayModes.size(); ++i) {
            const DisplayMode& mode = displayModes[i];
            if (mode.bitsPerPixel < 24 || mode.width < 800 || mode.height < 600) continue;
            // A size is listed once, however many refresh rates the display offers for it; the
            // first mode of that size stands for all of them.
            const bool seen = std::any_of(listed.begin(), listed.end(), [&](const DisplayMode* other) {
                return other->width == mode.width && other->height == mode.height;
            });
            if (seen) continue;
            listed.push_back(&mode);
            // The value is the place in displayModes plus one, not the place in this list, since
            // skipped modes leave gaps. A mode at index 4 gets "5", and initialize finds it again
            // as displayModes[5 - 1].
            add(list, formatString("%dx%d", mode.width, mode.height), formatString("%d", int32_t(i) + 1));
        }
    } else if (provider == "getAvailableScreenFrequencies") {
        int32_t w = r_width.intValue(), h = r_height.intValue();
        const int32_t mode = r_mode.intValue();
        // A mode picked in r_mode but not yet applied by initialize takes precedence, so the rates
        // belong to the picked size and not to the one in use. Zero, -1 or a number past the end
        // keeps r_width and r_height.
        if (mode > 0 && size_t(mode) <= displayModes.size()) {
            w = displayModes[size_t(mode) - 1].width;
            h = displayModes[size_t(mode) - 1].height;
        }
        add(list, "$$FreqDefault$$", "0");
        std::vector<int32_t> seen;
        for (const DisplayMode& m : displayModes) {
            // Modes without a known rate are left out; 0 already means the default entry above.
            if (m.bitsPerPixel < 24 || m.width != w || m.height != h || m.frequency <= 0) continue;
            if (std::find(seen.begin(), seen.end(), m.frequency) != seen.end()) continue;
            seen.push_back(m.frequency);
            add(list, formatString("%d $$FreqHz$$", m.frequency), formatString("%d", m.frequency));
        }
    } else if (provider == "getScreenshotTypes") {
        add(list, "png", "1");
        add(list, "tga", "2");
        add(list, "$$JpgLow$$", "3");
        add(list, "$$JpgMedium$$", "0");
        add(list, "$$JpgHigh$$", "4");
    } else if (provider == "getGroundDetailTypes") {
        add(list, "$$GroundDetailLow$$", "0");
        add(list, "$$GroundDetailNormal$$", "1");
        add(list, "$$GroundDetailHigh$$", "2");
    } else if (provider == "getAntiAliasingModes") {
        // Probed when first listed: a start that asks for no mode opens one window.
        findMultisampleFormats();
        add(list, "$$AntiAliasingNone$$", "0");
        for (const MultisampleFormat& format : multisampleFormats)
            add(list, formatString("%d $$AntiAliasingSamples$$", format.samples), formatString("%d", format.samples));
    } else {
        return false;
    }
    return true;
}

void GraphicsSystem::registerOptionLists() {
    if (!gCommandSystem) return;
    for (const std::string& name : optionListNames()) {
        // The callback keeps its own copy of the name and looks up gGraphicsSystem when it is
        // called, so it gives an empty list when the system is gone instead of using a dead
        // pointer.
        gCommandSystem->registerListProvider(name, [name](std::vector<ListEntry>& list) {
            if (!gGraphicsSystem) return;
            std::vector<OptionEntry> entries;
            gGraphicsSystem->fillOptionList(name, entries);
            for (OptionEntry& option : entries) {
                ListEntry entry;
                entry.text = std::move(option.text);
                entry.value = std::move(option.value);
                list.push_back(std::move(entry));
            }
        });
    }
}

// ---- Anisotropic filtering ----

void GraphicsSystem::readAnisotropySupport() {
    // Cleared first, because a video restart may end in a context without the extension and must
    // not keep the old one's limit.
    maxAnisotropy = 0.0f;
    currentAnisotropy = 0.0f;
    anisotropySupported = false;
    if (glExtensionText.find("GL_EXT_texture_filter_anisotropic") == std::string::npos) return;
    anisotropySupported = true;
    GLfloat largest = 0.0f;
    gl.getFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &largest);
    maxAnisotropy = largest;
    // Worked out at once, as uploadTexture gives the current value to each texture it makes from
    // here on.
    updateAnisotropy();
}

// Maps r_anisotropicValue, meant as a fraction from 0 to 1, onto the range from 1 to the driver's
// maximum. With a maximum of 16 and 0.5 the result is 15 * 0.5 + 1 = 8.5.
void GraphicsSystem::updateAnisotropy() {
    const float a = r_anisotropicValue.isValid(false) ? r_anisotropicValue.floatValue() : 0.0f;
    // Without the extension the maximum is 0; raising the upper bound to 1 keeps it from falling
    // below the lower one, for which std::clamp is undefined.
    const float top = std::max(maxAnisotropy, 1.0f);
    currentAnisotropy = std::clamp((maxAnisotropy - 1.0f) * a + 1.0f, 1.0f, top);
}

// 1.0 is OpenGL's value for no anisotropic filtering, so switching the option off also resets
// textures that had more.
float GraphicsSystem::textureAnisotropy() const {
    return r_anisotropic.isValid(false) && r_anisotropic.intValue() != 0 ? currentAnisotropy : 1.0f;
}

void GraphicsSystem::applyAnisotropy() {
    if (!anisotropySupported) return;
    updateAnisotropy();
    const float value = textureAnisotropy();
    if (!gResourceSystem) return;
    // Anisotropy is a parameter of each texture, so every loaded one has to be bound and set
    // again. Textures without an OpenGL name are passed over; uploadTexture gives them the value
    // later.
    for (const char* extension : {"ctx", "rtx", "tga"}) {
        gResourceSystem->forEachLoaded(extension, [&](Resource* resource) {
            const auto* texture = dynamic_cast<const TextureResource*>(resource);
            if (!texture || texture->glName < 0) return;
            // Bound through the graphics system so the cached wrap and filter modes follow. The
            // last texture visited stays bound.
            bindTexture(GLuint(texture->glName));
            gl.texParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, value);
        });
    }
}

// ---- Shadows and ground detail ----

void GraphicsSystem::updateShadowMode() {
    const int32_t value = r_shadows.isValid(false) ? r_shadows.intValue() : 0;
    // Values outside the listed modes are pulled to the nearest end: 7 becomes 4 and -2 becomes 0.
    shadowMode = std::clamp(value, 0, 4);
}

// The model editor turns shadows off only for the answer; shadowMode keeps the player's choice for
// when the editor closes.
int32_t GraphicsSystem::getShadowMode() const {
    if (frameHooks.modelEditorActive && frameHooks.modelEditorActive()) return 0;
    return shadowMode;
}

void GraphicsSystem::rebuildGroundDetail() {
    if (frameHooks.rebuildGroundDetail) frameHooks.rebuildGroundDetail();
}
