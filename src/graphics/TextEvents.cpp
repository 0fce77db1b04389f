// Timed lines over the picture: notices, centre texts and the event history,
// which the player scrolls and the character file keeps.
#include <algorithm>

#include "engine/console/CommandSystem.h"
#include "engine/core/TimerSystem.h"
#include "engine/data/LocalizationSystem.h"
#include "engine/files/SaveVersions.h"
#include "engine/net/BitStream.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/InputSystem.h"

// Keeps timed lines of text in one list, oldest first, and draws them over the picture.
// addTextEvent adds or reuses a line, updateTextEvents removes what has run out, and
// drawTextEvents has placeTextEvents choose position and alpha before it batches the layouts.
// History lines are only hidden when their time is up, so scrolling can bring them back. The
// counts of stored and shown lines and the scroll offset therefore have to follow every change to
// the list. Saving keeps just the history texts, and loading adds them again as new lines.
GraphicsSystem::TextEventHooks GraphicsSystem::textEventHooks;

namespace {
constexpr int32_t kHistoryKind = 4;
constexpr int32_t kMenuAsideKind = 6;
constexpr int32_t kCentreKind = 8;
// One above the highest kind in use. placeTextEvents counts stacked lines per kind and puts kinds
// outside this range under 0, so stackedLines_ needs at least this many entries.
constexpr int32_t kKinds = 9;
constexpr float kCentreTextSeconds = 1.5f;

GameClock now() { return gTimerSystem ? gTimerSystem->runClock : GameClock{}; }

GameClock later(const GameClock& clock, float seconds) {
    GameClock moved = clock;
    moved.seconds += seconds;
    moved.normalize();
    return moved;
}

// Translating here lets extraLines count the breaks of the text that is shown and not of the one
// passed in.
std::u16string widened(const std::string& text) {
    std::u16string wide;
    wide.reserve(text.size());
    for (const char c : text) wide.push_back(char16_t(uint8_t(c)));
    if (gLocalizationSystem) gLocalizationSystem->translate(wide, false);
    return wide;
}

bool isBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// Newlines that something visible follows.
int32_t extraLines(const std::u16string& text) {
    // Walking backwards tells inner breaks from trailing ones: "A\n\nB\n" gives 2, as the last
    // break has nothing visible after it. An empty text gives 0.
    int32_t lines = 0;
    bool visibleAfter = false;
    for (size_t i = text.size(); i-- > 0;) {
        if (text[i] == u'\n') {
            if (visibleAfter) ++lines;
        } else if (!isBlank(text[i])) {
            visibleAfter = true;
        }
    }
    return lines;
}

// A hook that is not set counts as off.
bool hookOn(bool (*hook)()) { return hook && hook(); }
}  // namespace

// Without stacking, a line of a kind other than 0 takes over the first one of the same kind and
// keeps its place in the list. Kind 0 and stacking lines get an entry of their own.
void GraphicsSystem::addTextEvent(const std::string& text, float x, float y, float seconds, int32_t kind, bool centred,
                                  bool stacking) {
    TextEvent* event = !stacking && kind != 0 ? findTextEvent(kind) : nullptr;
    const bool reused = event != nullptr;
    // Has to be read before visible is set below, because the shown count rises only for a line
    // that was not showing.
    const bool wasVisible = reused && event->visible;
    if (!event) event = &textEvents_.emplace_back();
    event->text = text;
    event->wide = widened(text);
    event->lineBreaks = extraLines(event->wide);
    // A layout's key covers fonts and line spacing but not the text, so a reused line would
    // otherwise go on showing its old words.
    event->layout = TextLayout{};
    event->kind = kind;
    event->stacking = stacking ? 1 : 0;
    event->centred = centred ? 1 : 0;
    event->displayEnd = later(now(), seconds);
    // The extra second is the fade: a line of 1.5 seconds is fully visible until 1.5 and is
    // removed or hidden after 2.5.
    event->removal = later(event->displayEnd, 1.0f);
    if (centred) {
        // Measured in the font drawTextEvents uses for lines outside the history. The position is
        // fixed here, so a later change of font does not centre the line again.
        const TextSize size = measureTextWide(event->wide, fonts_[1]);
        event->x = x - size.width / 2.0f;
        event->y = y - size.height / 2.0f;
    } else {
        event->x = x;
        event->y = y;
    }
    if (kind == kHistoryKind) {
        // A reused line is still the one stored line; it shows again only
        // when it was hidden.
        if (!reused) ++historyStored_;
        if (!wasVisible) ++historyShown_;
    }
    event->visible = true;
}

// Kind 0 marks lines without an identity and finds nothing. The pointer is valid only until the
// list grows or is compacted.
TextEvent* GraphicsSystem::findTextEvent(int32_t kind) {
    if (kind == 0) return nullptr;
    for (TextEvent& event : textEvents_)
        if (event.kind == kind) return &event;
    return nullptr;
}

// As the text does not stack, a new centre text replaces the one still showing and restarts its
// time.
void GraphicsSystem::showCenterText(const std::string& text) {
    addTextEvent(text, textEventLayout.centerTextPosition.x, textEventLayout.centerTextPosition.y, kCentreTextSeconds,
                 kCentreKind, true, false);
}

void GraphicsSystem::updateTextEvents() {
    const GameClock clock = now();
    const int32_t maxSaved = std::max(0, ui_maxTextEventsSaved.get() ? ui_maxTextEventsSaved.intValue() : 100);
    // The list is compacted in place: lines that stay move down to index kept and the rest is cut
    // off at the end, so their order is preserved.
    size_t kept = 0;
    for (size_t i = 0; i < textEvents_.size(); ++i) {
        TextEvent& event = textEvents_[i];
        bool remove = false;
        if (event.visible && clock.isAfter(event.removal)) {
            if (event.kind == kHistoryKind) {
                event.visible = false;
                --historyShown_;
                // Keeps a scrolled view still. With 10 stored, 3 shown and a scroll of 2,
                // placeTextEvents skips 10 - 2 - 3 = 5 lines; after one is hidden it is 10 - 3 -
                // 2, again 5.
                if (historyScroll_ >= 1) ++historyScroll_;
            } else {
                remove = true;
            }
        }
        // The stored count falls with each removal, so trimming starts at the oldest line and
        // stops at the limit: with 103 stored and a limit of 100 the first three go.
        if (!remove && event.kind == kHistoryKind && historyStored_ > maxSaved) {
            --historyStored_;
            // A trimmed line that was still shown leaves the shown count too,
            // or the count would never come back to 0.
            if (event.visible) --historyShown_;
            // The scroll must not reach past the oldest line that is left. With 100 stored, 3
            // shown and a scroll of 98 it is drawn back to 97.
            if (historyScroll_ != 0 && historyStored_ < historyScroll_ + historyShown_)
                historyScroll_ = std::max(0, historyStored_ - historyShown_);
            remove = true;
        }
        if (remove) continue;
        if (kept != i) textEvents_[kept] = std::move(event);
        ++kept;
    }
    textEvents_.resize(kept);
    historyShown_ = std::max(0, historyShown_);
}

// Besides filling its outputs this extends the times of held lines and may reset the scroll, so a
// second call for the same pass in one frame would hold the lines twice as long. The placements
// point into textEvents_ and are valid only while that list is unchanged.
void GraphicsSystem::placeTextEvents(int32_t pass, std::vector<TextEventPlacement>& placed, ScreenRect& historyBox) {
    placed.clear();
    historyBox = ScreenRect{};
    if (!hookOn(textEventHooks.drawUI)) return;
    const float historyLine = measureText("T", fonts_[0]).height;
    const float otherLine = measureText("T", fonts_[1]).height;
    const GameClock clock = now();
    if (historyScroll_ > 0 && clock.isAfter(scrollReturn_)) historyScroll_ = 0;
    const int32_t limit = textEventHooks.maxShown ? textEventHooks.maxShown() : 0;
    // A limit below 1 means no limit.
    const int32_t shown = limit >= 1 && limit < historyShown_ ? limit : historyShown_;
    // The number of oldest history lines to pass over. With 10 stored, a scroll of 2 and 3 shown
    // it is 5, and the other five are placed: scrolling back adds older lines to the view and
    // drops none of the newer ones.
    const int32_t skip = historyStored_ - historyScroll_ - shown;
    const int32_t historyPass = textEventLayout.eventTextOnTopOfUI ? 0 : 1;
    const bool menuShown = hookOn(frameHooks.fullScreenMenuShown);
    const bool connected = hookOn(textEventHooks.connected);
    const bool paused = hookOn(textEventHooks.paused);
    const float baseAlpha = textEventHooks.eventTextAlpha ? textEventHooks.eventTextAlpha() : 1.0f;
    const bool centres = InputSystem::centresOnWideScreens && InputSystem::centresOnWideScreens();
    const float aspect = height > 0 ? float(width) / float(height) : 1.3333334f;
    auto historyPlace = [&](float& x, float& y) {
        // Stretches the distance from the middle of the 640-wide space: at 16:9 the factor is
        // 1.333, so an x of 20 becomes 320 - 300 * 1.333 = -80.
        if (centres && aspect > 1.3333334f) x = 320.0f + (x - 320.0f) * (aspect / 1.3333334f);
        if (fullUseSlots.get() && fullUseSlots.boolValue()) {
            x += textEventLayout.fullUseSlotsOffset.x;
            y += textEventLayout.fullUseSlotsOffset.y;
        }
    };

    if (pass == historyPass && !menuShown) {
        float widest = 0.0f;
        int32_t extra = 0, index = 0;
        const TextLayoutKey key = textLayoutKey(fonts_[0]);
        for (const TextEvent& event : textEvents_) {
            // The index advances for history lines only, since the first test ends the condition
            // for others. The placing loop below skips by the same rule, and the two must agree or
            // the box would not fit its lines.
            if (event.kind != kHistoryKind || index++ < skip) continue;
            widest = std::max(widest, layoutOfTextEvent(event, fonts_[0], key).size.width);
            extra += event.lineBreaks;
        }
        if (widest > 0.0f && connected) {
            const float lines = float(shown + historyScroll_ + extra);
            float x = textEventLayout.eventsTextPosition.x, y = textEventLayout.eventsTextPosition.y;
            historyPlace(x, y);
            historyBox.left = x - 2.0f;
            // The bottom edge lies one line below the text position and the box grows upwards:
            // with y at 400, a line of 12 and 5 lines it runs from 352 to 412.
            historyBox.top = y + historyLine - lines * historyLine;
            historyBox.right = historyBox.left + widest + 4.0f;
            historyBox.bottom = historyBox.top + lines * historyLine;
        }
    }

    std::fill(std::begin(stackedLines_), std::end(stackedLines_), 0);
    int32_t historyIndex = 0;
    for (TextEvent& event : textEvents_) {
        const bool history = event.kind == kHistoryKind;
        if ((history ? historyPass : 0) != pass) continue;
        if (history) {
            // Held lines wait: their time does not run out meanwhile.
            if (menuShown || paused || historyScroll_ > 0) {
                // Moving both ends along by the frame's length leaves the time remaining
                // unchanged. This comes before the skip test, so lines outside the view are held
                // as well.
                event.displayEnd = later(event.displayEnd, frameSeconds);
                event.removal = later(event.removal, frameSeconds);
            }
            if (menuShown || historyIndex++ < skip) continue;
        }
        if (!connected) continue;
        float alpha = baseAlpha;
        // After displayEnd the alpha falls in a straight line to 0 within a second; a quarter of a
        // second in, 75% of the base is left. In a scrolled history the lines stay at the base
        // alpha, including those whose time had run out.
        if (!(history && historyScroll_ > 0) && !clock.isBefore(event.displayEnd))
            alpha = std::max(0.0f, baseAlpha * (1.0f - event.displayEnd.difference(clock).totalSeconds()));
        const float line = history ? historyLine : otherLine;
        float x = event.x, y = event.y;
        if (event.kind == kMenuAsideKind && menuShown) {
            x = 540.0f;
            y = 5.0f;
        }
        const int32_t lines = event.lineBreaks;
        const int32_t kind = event.kind >= 0 && event.kind < kKinds ? event.kind : 0;
        if (event.stacking) {
            // The first line placed stands lowest and later ones go above it. With a line of 12
            // and y at 400, an event with one extra break starts at 388 and counts as two lines,
            // so a single line after it lands at 376.
            y -= float(stackedLines_[kind] + lines) * line;
            stackedLines_[kind] += lines + 1;
        }
        if (history) historyPlace(x, y);
        // A line faded out shows nothing; the stack above it stays put.
        if (alpha > 0.0f) placed.push_back(TextEventPlacement{&event, x, y, alpha});
    }
}

const TextLayout& GraphicsSystem::layoutOfTextEvent(const TextEvent& event, const ResourceHandle& font,
                                                    const TextLayoutKey& key) {
    TextLayout& layout = event.layout;
    // The layout is kept in the event and rebuilt only when its key changes. One that is not
    // cacheable, such as a text with a font code, is laid out on every call.
    if (!layout.cacheable || !(layout.key == key)) layoutTextWide(event.wide, font, true, layout);
    return layout;
}

void GraphicsSystem::drawTextEvents(int32_t pass) {
    ScreenRect box;
    placeTextEvents(pass, placedTextEvents_, box);
    const float colour0[3] = {1.0f, 1.0f, 1.0f};
    const float baseAlpha = textEventHooks.eventTextAlpha ? textEventHooks.eventTextAlpha() : 1.0f;
    // The box is empty when no history is to be shown in this pass. It is drawn ahead of the lines
    // so that they lie on top of it.
    if (box.right > box.left)
        drawImage(uiBlack_, box.left, box.top, box.right, box.bottom, colour0, baseAlpha * 0.5f, false, false, false);
    if (placedTextEvents_.empty()) return;
    const TextLayoutKey keys[2] = {textLayoutKey(fonts_[0]), textLayoutKey(fonts_[1])};
    // Lines in one font go out in one batch, in list order; a box or a line
    // drawn on its own sends what is queued first.
    Shader* queued = nullptr;
    auto sendQueued = [&] {
        if (queued) flushShaderBatch(nullptr);
        queued = nullptr;
    };
    for (const TextEventPlacement& place : placedTextEvents_) {
        const TextEvent& event = *place.event;
        const bool history = event.kind == kHistoryKind;
        const ResourceHandle& font = history ? fonts_[0] : fonts_[1];
        const TextLayout& layout = layoutOfTextEvent(event, font, keys[history ? 0 : 1]);
        // The centre text's backing goes out on its own, so the lines queued before it are sent
        // first and its own text is queued after it.
        if (event.kind == kCentreKind) {
            sendQueued();
            drawImage(uiBlack_, place.x, place.y, place.x + layout.size.width, place.y + layout.size.height, colour0,
                      place.alpha * 0.75f, false, false, false);
        }
        // Without a cacheable layout there is no single shader to batch under. drawTextWide opens
        // and flushes batches itself, so none may be open when it is called.
        if (!layout.cacheable) {
            sendQueued();
            drawTextWide(font, event.wide, place.x, place.y, colour0, true, place.alpha);
            continue;
        }
        if (layout.key.shader != queued) {
            sendQueued();
            beginShaderBatch(layout.key.shader);
            queued = layout.key.shader;
        }
        queueTextLayout(layout, place.x, place.y, place.alpha);
    }
    // The last run of lines has no successor to send it.
    sendQueued();
}

void GraphicsSystem::nextTextEvent() {
    // While scrolled back this moves one line towards the newest. At the newest it hides the
    // oldest line still showing, so repeated calls clear the history from the screen one by one.
    if (--historyScroll_ < 0) {
        historyScroll_ = 0;
        for (TextEvent& event : textEvents_) {
            if (event.kind != kHistoryKind || !event.visible) continue;
            event.visible = false;
            historyShown_ = std::max(0, historyShown_ - 1);
            break;
        }
    }
    scrollReturn_ = later(now(), ui_textEventsTime.get() ? ui_textEventsTime.floatValue() : 30.0f);
}

void GraphicsSystem::prevTextEvent() {
    // The upper end is where placeTextEvents skips nothing: with 10 stored and 3 shown the scroll
    // stops at 7. The outer max keeps it from going below 0.
    historyScroll_ = std::max(0, std::min(historyScroll_ + 1, historyStored_ - historyShown_));
    scrollReturn_ = later(now(), ui_textEventsTime.get() ? ui_textEventsTime.floatValue() : 30.0f);
}

void GraphicsSystem::resetTextEvent() { historyScroll_ = 0; }

// The lines stay in the list and in the stored count, so prevTextEvent can still bring them back.
void GraphicsSystem::hideTextEvents() {
    for (TextEvent& event : textEvents_)
        if (event.kind == kHistoryKind) event.visible = false;
    historyShown_ = 0;
    historyScroll_ = 0;
}

void GraphicsSystem::saveTextEvents(BitStream& stream) const {
    int32_t count = 0;
    // The loader relies on this count to know how many strings follow, so both loops must pick
    // lines by the same test. The text is written as it was given, and loading translates it
    // again.
    for (const TextEvent& event : textEvents_) count += event.kind == kHistoryKind ? 1 : 0;
    stream.writeInt(32, count);
    for (const TextEvent& event : textEvents_)
        if (event.kind == kHistoryKind) stream.writeString(event.text);
}

bool GraphicsSystem::loadTextEvents(BitStream& stream, int32_t fileVersion) {
    // Empties the whole list, not just the history, so notices and centre texts go as well. The
    // counts are reset with it, as addTextEvent counts the loaded lines from 0.
    textEvents_.clear();
    historyStored_ = historyShown_ = historyScroll_ = 0;
    // An older file holds no history. Nothing is read from the stream, and the empty history
    // counts as success.
    if (fileVersion < SaveVersion::kWithTextHistory) return true;
    const int32_t count = int32_t(stream.readInt(32));
    // Each line takes at least its terminating byte.
    const int64_t fits = stream.remainingBits() / 8;
    const int32_t maxSaved = std::max(0, ui_maxTextEventsSaved.get() ? ui_maxTextEventsSaved.intValue() : 100);
    if (stream.hasFailed() || count < 0 || count > fits || count > maxSaved) {
        stream.markFailed();
        return false;
    }
    // All strings are read before the first is added, so a stream that fails midway leaves an
    // empty history and not half of one.
    std::vector<std::string> lines(static_cast<size_t>(count));
    for (std::string& line : lines) {
        stream.readString(line);
        if (stream.hasFailed()) return false;
    }
    // Stacking is needed here: without it each line would take over the one before, since all are
    // of the same kind. With 0 seconds they begin to fade at once and are hidden after a second,
    // but can be scrolled back to.
    for (const std::string& line : lines)
        addTextEvent(line, textEventLayout.eventsTextPosition.x, textEventLayout.eventsTextPosition.y, 0.0f,
                     kHistoryKind, false, true);
    return true;
}

void GraphicsSystem::registerTextEventCommands() {
    if (!gCommandSystem) return;
    // The commands look up gGraphicsSystem when they run, so they do nothing while there is no
    // graphics system.
    gCommandSystem->registerCommand(
        [](const CommandArgs&) {
            if (gGraphicsSystem) gGraphicsSystem->nextTextEvent();
        },
        "", "nextTextEvent", "", "Scrolls the event history to the next line");
    gCommandSystem->registerCommand(
        [](const CommandArgs&) {
            if (gGraphicsSystem) gGraphicsSystem->prevTextEvent();
        },
        "", "prevTextEvent", "", "Scrolls the event history back a line");
    gCommandSystem->registerCommand(
        [](const CommandArgs&) {
            if (gGraphicsSystem) gGraphicsSystem->resetTextEvent();
        },
        "", "resetTextEvent", "", "Returns the event history to its newest line");
    gCommandSystem->registerCommand(
        [](const CommandArgs&) {
            if (gGraphicsSystem) gGraphicsSystem->hideTextEvents();
        },
        "", "hideTextEvents", "", "Hides the event history");
}
