/*
 * Plays scripted input into a GUI pass and keeps a record of each control drawn in it. Queued
 * clicks, typing and scrolling wait in one set of containers; BeginPass swaps them into the "Now"
 * set, from which the control methods take entries as they match. Records collect in current
 * through Record and are copied to last by EndPass, so searches see a finished pass. The scroll
 * stack, tint and field and view counters are shared by the controls of a pass and start afresh
 * with it.
 */
#include "platform/gui/GuiRecorder.h"

#include "platform/core/Log.h"
#include "platform/text/TextBreaks.h"

#include <algorithm>

// What the test asked for before this pass is what this pass plays.
void GuiRecorder::BeginPass() {
    current.clear();
    scrollStack.clear();
    color = Color::White();
    fieldsThisPass = 0;
    viewsThisPass = 0;
    lastLabel.clear();
    clicksNow.swap(clicks);
    // After the swap this holds the previous pass's leftovers; clearing it keeps stale input from
    // being played one pass later.
    clicks.clear();
    typingNow.swap(typing);
    typing.clear();
    scrollingNow.swap(scrolling);
    scrolling.clear();
    inPass = true;
}

// Input meant for a control that this pass did not draw is dropped, as a real click
// on nothing would be, with a warning that names it.
void GuiRecorder::EndPass() {
    if (!scrollStack.empty()) Log::Warning("GUI: a scroll view was begun and not ended in this pass");
    last = current;
    ++passes;
    inPass = false;
    for (const auto& caption : clicksNow) Log::Warning("GUI: no button \"" + caption + "\" to click in this pass");
    if (!typingNow.empty()) Log::Warning("GUI: a text field to type into was not drawn in this pass");
    clicksNow.clear();
    typingNow.clear();
    scrollingNow.clear();
}

// Sums over all open views, so nesting adds up. With an area whose Min() is (10, 20) scrolled to
// (0, 50), the origin is (10, -30), and a control at (5, 60) lands at (15, 30).
Vector2 GuiRecorder::Origin() const {
    Vector2 origin;
    for (const auto& [area, position] : scrollStack) origin += area.Min() - position;
    return origin;
}

// The returned reference points into current, and the next Record call may move the vector's
// storage, so callers finish with it before drawing another control.
GuiRecord& GuiRecorder::Record(GuiControl kind, const Rect& rect, const std::string& text) {
    GuiRecord record;
    record.kind = kind;
    record.rect = rect;
    Vector2 origin = Origin();
    record.screenRect = {rect.x + origin.x, rect.y + origin.y, rect.width, rect.height};
    record.text = text;
    record.shownText = text;
    record.tint = color;
    record.scrollDepth = static_cast<int>(scrollStack.size());
    current.push_back(std::move(record));
    return current.back();
}

void GuiRecorder::Box(const Rect& rect, const std::string& caption) { Record(GuiControl::Box, rect, caption); }

void GuiRecorder::Label(const Rect& rect, const std::string& text, const GuiStyle* style) {
    GuiRecord& record = Record(GuiControl::Label, rect, text);
    if (style) record.style = *style;
    lastLabel = text;
}

std::string GuiRecorder::Field(GuiControl kind, const Rect& rect, const std::string& text, const std::string& shown) {
    int index = fieldsThisPass++;
    std::string result = text;
    auto match = std::find_if(typingNow.begin(), typingNow.end(), [&](const Typing& t) {
        // TypeNext entries carry an empty afterLabel, and lastLabel is empty at the start and
        // after each field; without the emptiness test they would match such a field whatever its
        // index.
        return t.fieldIndex == index || (!t.afterLabel.empty() && t.afterLabel == lastLabel);
    });
    if (match != typingNow.end()) {
        result = match->text;
        typingNow.erase(match);
    }
    GuiRecord& record = Record(kind, rect, result);
    record.shownText = kind == GuiControl::PasswordField ? std::string() : result;
    // The mask is repeated per code point, not per byte: a three-character text with one two-byte
    // letter shows three masks.
    if (kind == GuiControl::PasswordField)
        for (std::size_t i = 0, n = TextBreaks::CodePoints(result); i < n; ++i) record.shownText += shown;
    lastLabel.clear();
    return result;
}

std::string GuiRecorder::TextField(const Rect& rect, const std::string& text) {
    return Field(GuiControl::TextField, rect, text, {});
}

std::string GuiRecorder::PasswordField(const Rect& rect, const std::string& text, const std::string& maskChar) {
    return Field(GuiControl::PasswordField, rect, text, maskChar);
}

bool GuiRecorder::Button(const Rect& rect, const std::string& caption) {
    Record(GuiControl::Button, rect, caption);
    auto match = std::find(clicksNow.begin(), clicksNow.end(), caption);
    if (match == clicksNow.end()) return false;
    // One queued click serves one button, so two clicks on the same caption reach the first two
    // buttons that carry it.
    clicksNow.erase(match);
    return true;
}

Vector2 GuiRecorder::BeginScrollView(const Rect& area, Vector2 scrollPosition, const Rect& content) {
    int index = viewsThisPass++;
    GuiRecord& record = Record(GuiControl::ScrollView, area, {});
    record.scrollPosition = scrollPosition;
    record.content = content;
    Vector2 result = scrollPosition;
    auto match = std::find_if(scrollingNow.begin(), scrollingNow.end(),
                              [index](const Scrolling& s) { return s.viewIndex == index; });
    if (match != scrollingNow.end()) {
        result = match->position;
        scrollingNow.erase(match);
    }
    // Pushed after Record, so the view's own rectangle and depth count just the enclosing views.
    // The scripted position is used here, so the contents already move in this pass.
    scrollStack.emplace_back(area, result);
    return result;
}

void GuiRecorder::EndScrollView() {
    if (scrollStack.empty()) {
        Log::Warning("GUI: EndScrollView without BeginScrollView");
        return;
    }
    scrollStack.pop_back();
}

void GuiRecorder::ClickNext(const std::string& caption) { clicks.push_back(caption); }

void GuiRecorder::TypeNext(int fieldIndex, const std::string& text) { typing.push_back({fieldIndex, {}, text}); }

void GuiRecorder::TypeNextAfterLabel(const std::string& labelText, const std::string& text) {
    // Field indices start at 0, so -1 leaves the label as the sole way to match.
    typing.push_back({-1, labelText, text});
}

void GuiRecorder::ScrollNext(int viewIndex, Vector2 position) { scrolling.push_back({viewIndex, position}); }

std::vector<GuiRecord> GuiRecorder::Find(GuiControl kind) const {
    std::vector<GuiRecord> found;
    for (const auto& record : last)
        if (record.kind == kind) found.push_back(record);
    return found;
}

// Returns the first match in drawing order, or null. The pointer refers into last and must not be
// kept past the next EndPass, which overwrites it.
const GuiRecord* GuiRecorder::Find(GuiControl kind, const std::string& text) const {
    for (const auto& record : last)
        if (record.kind == kind && record.text == text) return &record;
    return nullptr;
}
