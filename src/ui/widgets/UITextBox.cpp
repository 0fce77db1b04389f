/*
 * Breaks a long text into lines that fit the box and shows the page of them at the scroll bar's
 * position. update fetches the text from its source, showWide translates it and drops it if
 * nothing changed, and layoutLines does the wrapping. refreshText later joins the visible lines
 * into wideText. Two members link these steps: linesChanged tells refreshText to give the bar a
 * new range, and shownFirstLine set to -1 makes it build the page again.
 */
#include "ui/widgets/UITextBox.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>

#include "engine/console/UserVarSystem.h"
#include "engine/core/StringUtils.h"
#include "engine/core/TextParser.h"
#include "engine/data/LocalizationSystem.h"
#include "engine/resources/Resource.h"
#include "engine/resources/ResourceSystem.h"
#include "graphics/GraphicsSystem.h"
#include "ui/widgets/UINameTables.h"
#include "ui/widgets/UIScrollBar.h"
#include "ui/widgets/UITextSupport.h"
#include "ui/widgets/UIWidgetHost.h"

namespace {
constexpr int32_t kHome = 199;
constexpr int32_t kUp = 200;
constexpr int32_t kPageUp = 201;
constexpr int32_t kEnd = 207;
constexpr int32_t kDown = 208;
constexpr int32_t kPageDown = 209;
// The box keeps this much of its width free of text.
constexpr float kRightMargin = 24.0f;

// Widths add up character by character unless the text holds inline codes
// ("^c", "^f", "^l") or localisation tokens, which a walk must see whole.
bool widthsAddUp(const std::u16string& value) {
    if (value.find(u'^') != std::u16string::npos) return false;
    return value.find(u"$$") == std::u16string::npos;
}
}  // namespace

UITextBox::UITextBox() { ignoreRepeatedKeys = false; }

UITextBox::~UITextBox() = default;

UIWidget* UITextBox::cloneSelf() const {
    auto* copy = new UITextBox(*this);
    copy->mouseRepeating = false;
    // The clone makes its own bar when its menu finishes loading it.
    copy->scrollBar = nullptr;
    return copy;
}

// Only the first text source decides where a file comes from; sources of other kinds are composed
// together. With no source at all, a text set by the key "text" stays. Unless onlyUpdateOnShow is
// set, this runs on each update, and showWide keeps that cheap by not wrapping an unchanged text
// again.
void UITextBox::update(float seconds) {
    (void)seconds;
    if (!needsUpdate) return;
    const int32_t source = firstTextSourceId();
    if (source == UITextSource::TextFile) {
        const std::string story = gUIWidgetHost ? gUIWidgetHost->storyFileName() : std::string();
        if (story != textFileName) loadTextFile(story);
    } else if (source == UITextSource::TextFileDirect) {
        loadTextFile(firstTextSourceArgument());
    } else if (source == UITextSource::TextFileUserVar) {
        if (hasUserVar && gUserVarSystem && gUserVarSystem->ready) {
            const std::string named = getUserVarText();
            if (named != textFileName) loadTextFile(named);
        }
    } else if (source != UITextSource::None) {
        setBoxText(composeSourceText(textSources));
    }
    if (onlyUpdateOnShow) needsUpdate = false;
}

void UITextBox::onShow(bool firstTime) {
    (void)firstTime;
    needsUpdate = true;
}

// The bar is a separate widget of the menu, so it has to be shown and hidden along with the box.
void UITextBox::setVisible(bool value) {
    visible = value;
    if (scrollBar) scrollBar->setVisible(value);
}

void UITextBox::loadTextFile(const std::string& fileName) {
    if (fileName.empty() || !gResourceSystem) return;
    // The name is kept even if the file turns out to be missing, so the branches of update that
    // compare names do not ask for it again each time.
    textFileName = fileName;
    ResourceHandle handle;
    gResourceSystem->request(fileName, handle);
    const auto* file = dynamic_cast<const TextResource*>(gResourceSystem->getResourceIfPresent(handle.index));
    // A missing file has no bytes: the lines stay as they are.
    if (!file || !file->buffer) return;
    std::u16string wide;
    // The text must be copied out before the handle is released, since the buffer belongs to the
    // resource.
    textBytesToWide(file->buffer, size_t(std::max(file->size, 0)), wide);
    handle.release();
    showWide(std::move(wide));
}

void UITextBox::setBoxText(const std::string& value) {
    std::u16string wide;
    bytesToWide(value.data(), value.size(), wide);
    showWide(std::move(wide));
}

void UITextBox::showWide(std::u16string value) {
    if (gLocalizationSystem) gLocalizationSystem->translate(value, false);
    // Newlines are unescaped after translation, so that escaped ones inside a translated text
    // break lines too.
    unescapeNewlinesWide(value);
    const float width = getScreenSize().x;
    // Only the text and the width are compared. A change of font alone goes unnoticed here, which
    // is why finishLoading clears hasLaidOut_ to force a new wrap.
    if (hasLaidOut_ && value == laidOut_ && width == laidOutWidth_) return;
    layoutLines(value);
    laidOut_ = std::move(value);
    laidOutWidth_ = width;
    hasLaidOut_ = true;
}

float UITextBox::measureWidth(const std::u16string& value) {
    if (!gGraphicsSystem || value.empty()) return 0.0f;
    return gGraphicsSystem->measureTextWide(value, fontHandle).width;
}

// Wraps greedily: line holds the finished words and word the one being read. With characters 10
// wide and a limit of 50, "abc defg" fills line with "abc " (40); "d" still fits at 50, but "e"
// makes 60, so "abc " is stored and "de" goes on in a new line. Without the graphics system widths
// are 0 and, in a box wider than the margin, only newlines break.
void UITextBox::layoutLines(const std::u16string& value) {
    linesChanged = true;
    shownFirstLine = -1;
    lines.clear();
    const float limit = getScreenSize().x - kRightMargin;
    const bool additive = widthsAddUp(value);
    // The additive path measures each character once and keeps running sums.
    float narrowWidth[256];
    std::fill(std::begin(narrowWidth), std::end(narrowWidth), -1.0f);
    std::unordered_map<char16_t, float> wideWidth;
    // A negative entry means the character has not been measured yet. Codes below 256 use the
    // array, the rest the map.
    auto widthOf = [&](char16_t c) {
        float* cached = c < 256 ? &narrowWidth[c] : nullptr;
        if (cached && *cached >= 0.0f) return *cached;
        if (!cached) {
            auto found = wideWidth.find(c);
            if (found != wideWidth.end()) return found->second;
        }
        const float w = measureWidth(std::u16string(1, c));
        if (cached)
            *cached = w;
        else
            wideWidth.emplace(c, w);
        return w;
    };
    std::u16string line, word;
    float lineWidth = 0.0f, wordWidth = 0.0f;
    // No width check is needed here, because each character was tested against the limit as it
    // joined the word.
    auto joinWord = [&] {
        line += word;
        lineWidth += wordWidth;
        word.clear();
        wordWidth = 0.0f;
    };
    auto endLine = [&] {
        lines.push_back(line);
        line.clear();
        lineWidth = 0.0f;
    };
    for (const char16_t c : value) {
        if (c == u'\t' || c == u' ') {
            joinWord();
            line += c;
            // Blanks are added without a check and may run past the limit; the next visible
            // character then breaks the line. When widths do not add up, the sums stay at 0 and
            // the whole string is measured instead.
            lineWidth += additive ? widthOf(c) : 0.0f;
        } else if (c == u'\n') {
            // Two newlines in a row store an empty line, which keeps the gap between paragraphs.
            joinWord();
            endLine();
        } else if (c == u'\r') {
            // Dropping the carriage return makes a CR LF pair count as one break.
            continue;
        } else {
            word += c;
            if (additive) wordWidth += widthOf(c);
            const float together = additive ? lineWidth + wordWidth : measureWidth(line + word);
            if (together <= limit) continue;
            if (!line.empty()) {
                endLine();
                if ((additive ? wordWidth : measureWidth(word)) <= limit) continue;
            }
            // A word wider than the box on its own is broken at the box's
            // width: all but its newest character make a line.
            if (word.size() < 2) continue;
            // With characters 10 wide and a limit of 50, the sixth character makes 60: the first
            // five become a line and the sixth starts the next word.
            lines.push_back(word.substr(0, word.size() - 1));
            word.erase(0, word.size() - 1);
            wordWidth = additive ? widthOf(c) : 0.0f;
        }
    }
    // A text ending in a newline has nothing left here, so it gets no extra empty line.
    if (!word.empty() || !line.empty()) {
        joinWord();
        lines.push_back(line);
    }
    linesPerPage = 0;
    if (gGraphicsSystem) {
        const float lineHeight = gGraphicsSystem->measureText("Test", fontHandle).height +
                                 (gUIWidgetHost ? gUIWidgetHost->textLineSpacing() : 0.0f);
        // Rounded down, so only whole lines count: a box 100 high with lines of 18 shows 5. If the
        // line height is unknown the page stays at 0 and no lines are shown.
        if (lineHeight > 0.0f) linesPerPage = int32_t(getScreenSize().y / lineHeight);
    }
}

void UITextBox::refreshText() {
    // The flag stays set while there is no bar, so lines wrapped before finishLoading creates one
    // still reach it.
    if (linesChanged && scrollBar) {
        scrollBar->setRange(int32_t(lines.size()), linesPerPage);
        linesChanged = false;
    }
    const int32_t first = scrollBar ? scrollBar->scrollPosition : 0;
    if (first == shownFirstLine) return;
    wideText.clear();
    for (int64_t i = std::max(first, 0); i < int64_t(first) + linesPerPage && i < int64_t(lines.size()); ++i) {
        wideText += lines[size_t(i)];
        wideText += u'\n';
    }
    unescapeNewlinesWide(wideText);
    shownFirstLine = first;
}

// Moves only the bar; refreshText notices the new position and rebuilds the page. Paging keeps one
// line in common: with 10 lines per page, Page Down goes from 20 to 29 and Page Up from 20 to 11.
bool UITextBox::keyInput(int32_t key, bool down) {
    if (!keyboardControl || !down || !scrollBar) return false;
    const int32_t p = scrollBar->scrollPosition;
    const int32_t n = linesPerPage;
    const auto count = int32_t(lines.size());
    int32_t next = 0;
    switch (key) {
        case kHome:
            next = 0;
            break;
        case kUp:
            next = p - 1;
            break;
        case kPageUp:
            next = p - n + 1;
            break;
        case kEnd:
            next = count;
            break;
        case kDown:
            next = p + 1;
            break;
        case kPageDown:
            next = p + n - 1;
            break;
        default:
            return false;
    }
    // The outer max matters for an empty text, where count - 1 is -1. The bar then applies its own
    // limits.
    scrollBar->scrollPosition = std::max(0, std::min(next, count - 1));
    scrollBar->clampPosition();
    return true;
}

void UITextBox::finishLoading() {
    // A "text" read before the box's size and font was laid out without
    // them: with its size and font known it is laid out again.
    if (hasLaidOut_) {
        std::u16string kept = std::move(laidOut_);
        hasLaidOut_ = false;
        showWide(std::move(kept));
    }
    if (!menu) return;
    auto* bar = new UIScrollBar();
    // All four numbers at zero count as no placement given, and the bar is then put beside the
    // box.
    if (scrollBarOffset.x != 0.0f || scrollBarOffset.y != 0.0f || scrollBarSize.x != 0.0f || scrollBarSize.y != 0.0f) {
        bar->position = scrollBarOffset;
        bar->size = scrollBarSize;
    } else {
        bar->placeBeside(getScreenSize(), position);
    }
    bar->resetOnShow = resetOnShow;
    bar->attachTo(*this);
    scrollBar = bar;
}

bool UITextBox::readProperty(const std::string& key, TextParser& parser) {
    auto is = [&](const char* word) { return compareNoCaseC(key, word) == 0; };
    if (is("text"))
        setBoxText(parser.readString(false));
    else if (is("scrollBarOffset"))
        scrollBarOffset = uitext::readPair(parser);
    else if (is("scrollBarSize"))
        scrollBarSize = uitext::readPair(parser);
    else if (is("keyboardControl"))
        keyboardControl = parser.boolOrFalse();
    else if (is("resetOnShow"))
        resetOnShow = parser.boolOrFalse();
    else if (is("onlyUpdateOnShow"))
        onlyUpdateOnShow = parser.boolOrFalse();
    else
        return UIWidget::readProperty(key, parser);
    return false;
}
