// Text editing as a desktop text field does it: the editing rules on their own, then a
// field driven through the input feed (typed text and keys in order, shift-selection,
// clipboard, Escape), the items it draws (caret, selection, text) and the pointer.
#include "UiFixture.h"

#include "platform/input/Clipboard.h"
#include "platform/text/TextMetrics.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextEditing.h"
#include "platform/ui/UiDrawList.h"

#include <functional>
#include <map>
#include <sstream>

namespace {
// `caret` and `anchor` are byte offsets into the UTF-8 text. Equal values mean that nothing is
// selected; otherwise the selection lies between them, whichever is larger.
struct EditCase {
    const char* start; // the text, the caret at its end
    const char* steps; // space-separated: L R H E (shift: SL SR SH SE; word: CL CR), B D CB CD, A (all), T:text
    const char* text;
    std::size_t caret;
    std::size_t anchor;
};

// Steps are split at whitespace, so text after `T:` cannot contain a space. `limit` reaches only
// the insertions, and 0 means no limit.
void Edit(TextEditing& editing, const std::string& steps, int limit) {
    using Step = std::function<void(TextEditing&)>;
    // The table is built on the first call and shared afterwards, which is possible because the
    // lambdas capture nothing. In the left and right moves the first flag extends the selection
    // and the second moves by words.
    static const std::map<std::string, Step> kNamed = {
        {"L", [](TextEditing& e) { e.MoveLeft(false, false); }},
        {"R", [](TextEditing& e) { e.MoveRight(false, false); }},
        {"SL", [](TextEditing& e) { e.MoveLeft(true, false); }},
        {"SR", [](TextEditing& e) { e.MoveRight(true, false); }},
        {"CL", [](TextEditing& e) { e.MoveLeft(false, true); }},
        {"CR", [](TextEditing& e) { e.MoveRight(false, true); }},
        {"H", [](TextEditing& e) { e.MoveHome(false); }},
        {"E", [](TextEditing& e) { e.MoveEnd(false); }},
        {"SH", [](TextEditing& e) { e.MoveHome(true); }},
        {"SE", [](TextEditing& e) { e.MoveEnd(true); }},
        {"B", [](TextEditing& e) { e.Backspace(false); }},
        {"D", [](TextEditing& e) { e.Delete(false); }},
        {"CB", [](TextEditing& e) { e.Backspace(true); }},
        {"CD", [](TextEditing& e) { e.Delete(true); }},
        {"A", [](TextEditing& e) { e.SelectAll(); }},
    };
    std::istringstream in(steps);
    std::string step;
    while (in >> step) {
        // `rfind` with position 0 tests for a prefix. It has to come before the lookup, because
        // insertion steps carry arbitrary text and have no entry in the table.
        if (step.rfind("T:", 0) == 0) {
            editing.Insert(step.substr(2), limit, false);
            continue;
        }
        auto found = kNamed.find(step);
        // A fatal assertion leaves only this helper, not the calling test, but it does keep the
        // end iterator from being dereferenced on the next line.
        ASSERT_NE(found, kNamed.end()) << "unknown step " << step;
        found->second(editing);
    }
}
} // namespace

TEST(TextEditing, FollowsTheRulesOfADesktopTextField) {
    // In "SL SL" the caret goes from 5 to 3 while the anchor stays at 5. A word move stops at the
    // start of a word: in "one two  three" the starts are 0, 4 and 9, and the double space is
    // crossed in one step. Deleting a word forwards therefore takes the space after it too,
    // leaving "two".
    const EditCase cases[] = {
        {"hello", "L L T:X", "helXlo", 4, 4},
        {"hello", "H T:X", "Xhello", 1, 1},
        {"hello", "SL SL", "hello", 3, 5},     // shift extends from the anchor
        {"hello", "SL SL L", "hello", 3, 3},   // a plain move collapses to the start
        {"hello", "H SR SR R", "hello", 2, 2}, // ... or to the end
        {"hello", "SL SL T:p", "help", 4, 4},  // typing replaces the selection
        {"hello", "SH B", "", 0, 0},
        {"hello", "H D D", "llo", 0, 0},
        {"hello", "B B", "hel", 3, 3},
        {"hello", "H B", "hello", 0, 0},           // nothing before the caret
        {"hello", "D", "hello", 5, 5},             // nothing after it
        {"h\xC3\xA9llo", "H R R B", "hllo", 1, 1}, // a two-byte character goes whole
        {"one two  three", "CL", "one two  three", 9, 9},
        {"one two  three", "CL CL", "one two  three", 4, 4},
        {"one two  three", "H CR", "one two  three", 4, 4},
        {"one two  three", "CB", "one two  ", 9, 9},
        {"one two", "H CD", "two", 0, 0},
        {"abc", "A T:z", "z", 1, 1},
        {"abc", "H SE", "abc", 3, 0},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " / " + c.steps);
        // A new object per row keeps one case's selection out of the next, and `Reset` leaves the
        // caret at the end of the text, where the step lists assume it starts.
        TextEditing editing;
        editing.Reset(c.start);
        Edit(editing, c.steps, 0);
        EXPECT_EQ(editing.Text(), c.text);
        EXPECT_EQ(editing.Caret(), c.caret);
        EXPECT_EQ(editing.Anchor(), c.anchor);
    }
}

TEST(TextEditing, CaretMovesAndDeletesTakeWholeGraphemeClusters) {
    // e + combining acute; man ZWJ woman ZWJ girl; a Hangul syllable of three jamo.
#define E_ACUTE "e\xCC\x81"
// Macros are used because the preprocessor's results are joined as adjacent literals. Keeping the
// pieces separate also ends each hex escape: in "a" FAMILY "b" a directly attached b would be read
// as another hex digit.
#define FAMILY "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"
#define HAN "\xE1\x84\x92\xE1\x85\xA1\xE1\x86\xAB"
    // Offsets follow from the byte lengths: the accented e takes 3 bytes, the family 4 + 3 + 4 + 3
    // + 4 = 18 and the syllable 9. So extending over the family from offset 1 ends at 19. In the
    // Hebrew row of 7 bytes, three steps left reach offset 4, and Backspace removes a two-byte
    // letter, leaving the caret at 2.
    const EditCase cases[] = {
        {"caf" E_ACUTE, "B", "caf", 3, 3},
        {"caf" E_ACUTE, "L T:x", "cafx" E_ACUTE, 4, 4},
        {"caf" E_ACUTE "s", "L L D", "cafs", 3, 3},
        {"caf" E_ACUTE, "SL", "caf" E_ACUTE, 3, 6},
        {"a" FAMILY "b", "L B", "ab", 1, 1},
        {"a" FAMILY "b", "H R D", "ab", 1, 1},
        {"a" FAMILY "b", "H R SR", "a" FAMILY "b", 19, 1},
        {HAN "x", "L B", "x", 0, 0},
        {HAN HAN, "H R", HAN HAN, 9, 9},
        // Hebrew letters and Latin digits: logical order, one letter or digit a step.
        {"\xD7\xAA\xD7\x90 24", "L L L B", "\xD7\xAA 24", 2, 2},
        {"\xD7\xAA\xD7\x90 24", "CL", "\xD7\xAA\xD7\x90 24", 5, 5},
        {"\xD7\xAA\xD7\x90 24", "CB CB", "", 0, 0},
        {"caf" E_ACUTE " " FAMILY, "CL CL", "caf" E_ACUTE " " FAMILY, 0, 0},
    };
#undef E_ACUTE
#undef FAMILY
#undef HAN
    for (const EditCase& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " / " + c.steps);
        TextEditing editing;
        editing.Reset(c.start);
        Edit(editing, c.steps, 0);
        EXPECT_EQ(editing.Text(), c.text);
        EXPECT_EQ(editing.Caret(), c.caret);
        EXPECT_EQ(editing.Anchor(), c.anchor);
    }
}

// The limit counts the text already present, so an insertion into "ab" with a limit of 5 has room
// for three more characters and drops the rest.
TEST(TextEditing, CharacterLimitTakesOnlyWhatFitsAndDropsControlCharacters) {
    TextEditing editing;
    editing.Reset("ab");
    Edit(editing, "H T:123456", 5);
    EXPECT_EQ(editing.Text(), "123ab") << "three of six fit, at the caret";
    Edit(editing, "T:x", 5);
    EXPECT_EQ(editing.Text(), "123ab") << "a full field takes nothing";
    // The caret stands after "123", so the selection is "3". Replacing it frees one place out of
    // five, and one of the two accented letters goes in, although it takes two bytes.
    Edit(editing, "SL T:\xC3\xA9\xC3\xA9", 5);
    EXPECT_EQ(editing.Text(), "12\xC3\xA9"
                              "ab")
        << "a selection's room counts; characters, not bytes";
    editing.Reset("");
    // The literal is split after \x01 because the following d is a hex digit and would otherwise
    // become part of the escape.
    editing.Insert("a\tb\nc\x01"
                   "d\r",
                   0, false);
    EXPECT_EQ(editing.Text(), "a\tbcd") << "one line: breaks and control characters dropped, tab kept";
    editing.Reset("");
    editing.Insert("a\r\nb", 0, true);
    EXPECT_EQ(editing.Text(), "a\n\nb");
    // The second argument is the caret. The text has 4 bytes, so 99 becomes 4 instead of pointing
    // past the end.
    editing.Select(1, 99);
    EXPECT_EQ(editing.Caret(), editing.Text().size()) << "positions are clamped";
}

// "second" occupies offsets 6 to 12. Home must stop after the preceding break and End before the
// following one, so the selected text contains neither newline.
TEST(TextEditing, HomeAndEndStayOnTheCaretsLine) {
    TextEditing editing;
    editing.Reset("first\nsecond\nthird");
    editing.Select(8, 8); // inside "second"
    editing.MoveHome(false);
    EXPECT_EQ(editing.Caret(), 6u);
    editing.MoveEnd(true);
    EXPECT_EQ(editing.SelectedText(), "second");
}

// The field is a 300 x 40 box at (100, 100) whose label covers it exactly, which lets the tests
// turn screen x into a text position by subtracting 100. Listeners record each change and each
// finished edit for later checks.
class InputFieldEditingTest : public UiTest {
protected:
    InputFieldEditingTest() : canvas(MakeCanvas()), events(MakeEventSystem()) {
        RectTransform& rect = MakeRect("User", canvas, At(100, 100, 300, 40));
        rect.Object().AddComponent<UiImage>();
        RectTransform& labelRect = MakeRect("Text", rect.Object(), At(0, 0, 300, 40));
        field = &rect.Object().AddComponent<InputField>();
        label = &labelRect.Object().AddComponent<Text>();
        label->fontSize = 20;
        label->alignment = TextAnchor::MiddleLeft;
        // The field draws and measures through this label, so font size and alignment set on the
        // label decide where the caret lands.
        field->textComponent = label;
        field->onValueChanged.Add([this](const std::string& text) { changes.push_back(text); });
        field->onEndEdit.Add([this](const std::string& text) { ends.push_back(text); });
        Frames(1);
    }

    // Keys pressed and released within one frame, in order, with shift held for those
    // written with a leading '+'.
    void Keys(const std::string& keys) {
        InputFeed& feed = Input::Feed();
        std::istringstream in(keys);
        std::string key;
        while (in >> key) {
            bool shift = key[0] == '+';
            // A leading '^' holds control in the same way. One prefix is read per key, so shift
            // and control cannot be combined here.
            bool control = key[0] == '^';
            if (shift || control) key = key.substr(1);
            // Keys are separated by spaces, so a key whose name contains one is written with an
            // underscore.
            std::replace(key.begin(), key.end(), '_', ' ');
            // The modifier is pressed and released around each single key, all before the frame
            // runs. The field must therefore take events in order; looking at the modifier's state
            // at the end of the frame would find it released.
            if (shift) feed.KeyDown("left shift");
            if (control) feed.KeyDown("left ctrl");
            feed.KeyDown(key);
            feed.KeyUp(key);
            if (shift) feed.KeyUp("left shift");
            if (control) feed.KeyUp("left ctrl");
        }
        Frames(1);
    }

    // The whole string arrives as one text event, with no key presses around it.
    void Type(const std::string& text) {
        Input::Feed().TextInput(text);
        Frames(1);
    }

    // This frame's items of the field with a part (caret, selection, text).
    std::vector<UiDrawItem> Drawn(int part) {
        std::vector<UiDrawItem> found;
        // The draw list is collected anew on each call, so changes to the field show without
        // running a frame. Requiring a null graphic separates what the field draws itself from the
        // items of its image and label.
        for (const UiDrawItem& item : UiDrawList::Collect(scene()))
            if (item.control == field && item.graphic == nullptr && item.part == part) found.push_back(item);
        return found;
    }

    SceneObject& canvas;
    EventSystem& events;
    InputField* field = nullptr;
    Text* label = nullptr;
    std::vector<std::string> changes, ends;
};

// All of the first input is handled in a single frame: "hello" puts the caret at 5, left moves it
// to 4, and X goes in there, leaving the caret at 5. Handling all text before all keys would give
// "helloX".
TEST_F(InputFieldEditingTest, KeysMoveTheCaretAndShiftSelectsInTheOrderTyped) {
    field->Select();
    Input::Feed().TextInput("hello");
    Input::Feed().KeyDown("left");
    Input::Feed().KeyUp("left");
    Input::Feed().TextInput("X"); // typed after the move in the same frame: lands before the 'o'
    Frames(1);
    EXPECT_EQ(field->GetText(), "hellXo");
    EXPECT_EQ(field->CaretPosition(), 5);

    // Three steps back from 5 leave the anchor there and the caret at 2, which covers "llX".
    Keys("+left +left +left");
    EXPECT_EQ(field->SelectedText(), "llX");
    EXPECT_EQ(field->SelectionAnchorPosition(), 5);
    EXPECT_EQ(field->CaretPosition(), 2);
    Type("y");
    EXPECT_EQ(field->GetText(), "heyo") << "typing replaces the selection";
    Keys("home +end");
    EXPECT_EQ(field->SelectedText(), "heyo");
    Keys("backspace");
    EXPECT_EQ(field->GetText(), "");
    Type("ab");
    Keys("home delete end");
    EXPECT_EQ(field->GetText(), "b");
    EXPECT_EQ(label->text, "b") << "the label follows every change";
    EXPECT_EQ(changes.back(), "b");
}

TEST_F(InputFieldEditingTest, HeldBackspaceRepeatsAndKeysOutsideEditingDoNothing) {
    // Nothing has been selected yet, so these keys and this text must not be kept for later
    // either: the field starts empty once it is selected below.
    Keys("backspace");
    Type("ignored");
    EXPECT_EQ(field->GetText(), "") << "only a field being edited takes keys";
    field->Select();
    Type("abcd");
    // The press deletes once and each repeat once more, three in all, which takes "abcd" to "a".
    // The key stays down during the frame, and its release afterwards must delete nothing.
    Input::Feed().KeyDown("backspace");
    Input::Feed().KeyRepeat("backspace");
    Input::Feed().KeyRepeat("backspace");
    Frames(1);
    Input::Feed().KeyUp("backspace");
    Frames(1);
    EXPECT_EQ(field->GetText(), "a");
}

TEST_F(InputFieldEditingTest, CutCopyAndPasteGoThroughTheClipboard) {
    // The clipboard is reached through static calls and not owned by the fixture, so it is emptied
    // before use.
    Clipboard::SetText("");
    field->characterLimit = 10;
    field->Select();
    Type("copy me");
    // End drops the selection left by select-all, so the paste appends instead of replacing. Seven
    // characters are present, which leaves room for "cop".
    Keys("^a ^c end ^v");
    EXPECT_EQ(field->GetText(), "copy mecop") << "the paste takes only what the limit leaves";
    EXPECT_EQ(Clipboard::GetText(), "copy me");
    // Four extended steps from the start select "copy". Cutting it leaves six characters, so the
    // next paste of four fits the limit of 10 exactly.
    Keys("home +right +right +right +right ^x");
    EXPECT_EQ(field->GetText(), " mecop");
    EXPECT_EQ(Clipboard::GetText(), "copy");
    Keys("end ^v");
    EXPECT_EQ(field->GetText(), " mecopcopy");

    field->SetText("secret");
    field->contentType = InputContentType::Password;
    // Cut has to refuse as a whole: removing the text without handing it over would lose it. The
    // clipboard keeps "copy" from the earlier cut.
    Keys("^a ^c ^x");
    EXPECT_EQ(Clipboard::GetText(), "copy") << "a password field hands nothing to the clipboard";
    EXPECT_EQ(field->GetText(), "secret");
}

// Both keys report the end of the edit, but only Return also submits.
TEST_F(InputFieldEditingTest, EscapeAndReturnEndEditingKeepingTheText) {
    int submits = 0;
    field->onSubmit.Add([&](const std::string&) { ++submits; });
    field->Select();
    Type("draft");
    Keys("escape");
    EXPECT_FALSE(field->IsFocused());
    EXPECT_EQ(field->GetText(), "draft") << "escape keeps the text";
    EXPECT_EQ(ends, std::vector<std::string>{"draft"});
    EXPECT_EQ(submits, 0);
    Type("more");
    EXPECT_EQ(field->GetText(), "draft") << "typing after the edit ended goes nowhere";

    // Reactivating the field continues with the kept text: the "!" is appended to "draft", not
    // typed over it.
    field->ActivateInputField();
    Type("!");
    Keys("return");
    EXPECT_EQ(field->GetText(), "draft!");
    EXPECT_EQ(submits, 1);
    // One entry comes from Escape and one from Return.
    EXPECT_EQ(ends.size(), 2u);
    EXPECT_EQ(events.CurrentSelectedSceneObject(), &field->Object()) << "the selection stays";
}

// A form: Tab goes down to the next field (or button), Shift+Tab back up, each text
// kept and selected in the field reached, from a field being edited or a control only
// selected; below the last control Tab changes nothing.
TEST_F(InputFieldEditingTest, TabAndShiftTabMoveBetweenTheFormsControlsKeepingTheText) {
    // The three controls share an x and lie 60 units apart, each lower than the one before, so
    // their positions give Tab an unambiguous order.
    RectTransform& below = MakeRect("Password", canvas, At(100, 40, 300, 40));
    below.Object().AddComponent<UiImage>();
    auto& password = below.Object().AddComponent<InputField>();
    RectTransform& last = MakeRect("Sign in", canvas, At(100, -20, 300, 40));
    last.Object().AddComponent<UiImage>();
    auto& button = last.Object().AddComponent<Button>();
    Frames(1);

    field->Select();
    Type("me@example.com");
    Keys("tab");
    EXPECT_FALSE(field->IsFocused());
    EXPECT_TRUE(password.IsFocused()) << "Tab goes on to the field below";
    EXPECT_EQ(ends, std::vector<std::string>{"me@example.com"});
    Type("secret");
    Keys("+tab");
    EXPECT_TRUE(field->IsFocused()) << "Shift+Tab goes back up";
    EXPECT_FALSE(password.IsFocused());
    EXPECT_EQ(field->GetText(), "me@example.com");
    EXPECT_EQ(password.GetText(), "secret");
    EXPECT_EQ(field->SelectedText(), "me@example.com") << "a field reached by Tab has its text selected";
    // Arriving by Tab selects the existing "secret", which is why the text typed next replaces it
    // instead of being added to it.
    Keys("tab");
    Type("better");
    EXPECT_EQ(password.GetText(), "better") << "typing replaces the selected text";
    // Starting in the password field, the three calls go up to the first field, back down to the
    // password, and on to the button. Each has a frame of its own, so focus has settled before the
    // next key.
    Keys("+tab");
    Keys("tab");
    Keys("tab");
    EXPECT_EQ(events.CurrentSelectedSceneObject(), &button.Object()) << "from the last field on to the button";
    EXPECT_FALSE(password.IsFocused());

    // With the button inactive the password field is the lowest control left, which sets up the
    // case where Tab finds no target.
    button.Object().SetActive(false);
    password.Select();
    Keys("tab");
    EXPECT_TRUE(password.IsFocused()) << "nothing below: the edit goes on";

    Keys("return");
    // These two are fatal because the following step is about a control that is selected but not
    // being edited; from any other state it would test something else.
    ASSERT_FALSE(password.IsFocused());
    ASSERT_EQ(events.CurrentSelectedSceneObject(), &password.Object()) << "Return ends the edit, the selection stays";
    // `Keys("+tab")` would release shift before its frame runs. Pressing it separately keeps it
    // down while the frame is processed.
    Input::Feed().KeyDown("left shift"); // held across the frame, as a hand holds it
    Keys("tab");
    Input::Feed().KeyUp("left shift");
    EXPECT_TRUE(field->IsFocused()) << "Shift+Tab also moves on from a control that is only selected";
    EXPECT_EQ(field->SelectedText(), "me@example.com");
}

TEST_F(InputFieldEditingTest, EditedFieldDrawsItsTextCaretAndSelectionInsteadOfTheLabel) {
    field->Select();
    Type("abcdef");
    // The caret is now after four characters and the anchor after six, so the caret and the left
    // edge of the selection must share an x.
    Keys("+left +left");
    auto all = UiDrawList::Collect(scene());
    EXPECT_TRUE(std::none_of(all.begin(), all.end(), [&](const UiDrawItem& item) { return item.graphic == label; }))
        << "the label gives way while editing";
    // Where the text's own layout puts the glyphs (headless measures as the window draws).
    const TextMetrics& metrics = TextMetrics::Current();
    // Expected positions come from the same metrics as the layout and not from fixed numbers. The
    // selection's width is the difference between the two prefix widths.
    float four = metrics.Width("abcd", 20), six = metrics.Width("abcdef", 20);
    auto caret = Drawn(InputField::kCaretPart);
    // The count is asserted fatally here and below because the next line indexes the first item.
    ASSERT_EQ(caret.size(), 1u);
    EXPECT_NEAR(caret[0].screenRect.x, 100 + four, 0.5f) << "after four characters";
    EXPECT_GT(caret[0].screenRect.height, 19);
    auto selection = Drawn(InputField::kSelectionPart);
    ASSERT_EQ(selection.size(), 1u);
    EXPECT_NEAR(selection[0].screenRect.x, 100 + four, 0.5f);
    EXPECT_NEAR(selection[0].screenRect.width, six - four, 0.5f);
    auto text = Drawn(InputField::kTextPart);
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(text[0].text, "abcdef");
    EXPECT_FLOAT_EQ(text[0].fontPixels, 20);
    EXPECT_TRUE(text[0].clipped);
    EXPECT_EQ(text[0].clipRect, Rect(100, 100, 300, 40)) << "clipped to the label";

    // The mark is one character of three bytes. Six letters must give six marks, so masking has to
    // count characters in the text and copy the whole string for each.
    field->contentType = InputContentType::Password;
    field->asteriskChar = "\xE2\x80\xA2";
    text = Drawn(InputField::kTextPart);
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(text[0].text, "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2")
        << "masked, one mark a character";

    // Ending the edit removes the field's own caret and hands drawing back to the label. The list
    // is collected again because `all` still holds the items from before.
    field->DeactivateInputField();
    EXPECT_TRUE(Drawn(InputField::kCaretPart).empty());
    all = UiDrawList::Collect(scene());
    EXPECT_TRUE(std::any_of(all.begin(), all.end(), [&](const UiDrawItem& item) { return item.graphic == label; }))
        << "the label is back";
}

// `CaretPosition()` counts characters: the three letters take six bytes, yet the end of the text
// is position 3. Since the text runs leftwards, position 3 lies at the left edge and position 0 at
// the right.
TEST_F(InputFieldEditingTest, ArrowsMoveAsSeenAndTheCaretSitsOnTheGlyphsOfRightToLeftText) {
    field->Select();
    Type("\xD7\x90\xD7\x91\xD7\x92"); // three Hebrew letters: the text's end is at the left
    // Returns -1 when no caret is drawn, a value left of the field, so a missing caret does not
    // crash the comparisons.
    auto caretX = [&] {
        auto caret = Drawn(InputField::kCaretPart);
        return caret.empty() ? -1.0f : caret[0].screenRect.x;
    };
    float atEnd = caretX();
    Keys("left");
    EXPECT_EQ(field->CaretPosition(), 3) << "already at the left edge";
    Keys("right");
    EXPECT_EQ(field->CaretPosition(), 2) << "right is a step back in the text";
    EXPECT_GT(caretX(), atEnd);
    Keys("right right");
    EXPECT_EQ(field->CaretPosition(), 0);
    // From the left edge to the right edge is the full width of the three letters, which ties the
    // caret to the glyphs and not just to the position number.
    float atStart = caretX();
    EXPECT_NEAR(atStart - atEnd, TextMetrics::Current().Width("\xD7\x90\xD7\x91\xD7\x92", 20), 1)
        << "the text's start at its right edge";
    // From position 0 at the right edge, a step left goes forward in the text, so it selects the
    // first letter.
    Keys("+left");
    EXPECT_EQ(field->SelectedText(), "\xD7\x90") << "shift extends as seen too";
    // End goes by the text's order, to its end at the left edge, while the word move goes by what
    // is seen, to the right and so back to position 0.
    Keys("end ^right");
    EXPECT_EQ(field->CaretPosition(), 0) << "a word move to the right goes back in the text";

    // A press lands between the letters it is nearest to, counted from the right.
    backend.MoveMouse(atStart - 1, 120);
    backend.PressMouse();
    Frames(1);
    backend.ReleaseMouse();
    Frames(20);
    EXPECT_EQ(field->CaretPosition(), 0);
}

TEST_F(InputFieldEditingTest, LongTextScrollsToKeepTheCaretInView) {
    field->Select();
    Type(std::string(40, 'w')); // 400 pixels in a 300 pixel label
    auto caret = Drawn(InputField::kCaretPart);
    ASSERT_EQ(caret.size(), 1u);
    // The label ends at x = 100 + 300 = 400, while an unscrolled caret would stand at about 500.
    // The lower limit of 390 checks that the text scrolls just far enough and leaves no wide gap
    // behind the caret.
    EXPECT_LE(caret[0].screenRect.XMax(), 400.5f) << "the caret at the end shows";
    EXPECT_GE(caret[0].screenRect.x, 390);
    Keys("home");
    caret = Drawn(InputField::kCaretPart);
    EXPECT_FLOAT_EQ(caret[0].screenRect.x, 100) << "home scrolls back to the start";
}

TEST_F(InputFieldEditingTest, PressPlacesTheCaretShiftPressSelectsDoubleClickSelectsAll) {
    field->SetText("abcdef");
    // At this font size each letter measures 10 pixels, so x = 150 is 50 into the text, the gap
    // after five letters.
    backend.MoveMouse(150, 120);
    backend.PressMouse();
    Frames(1);
    backend.ReleaseMouse();
    Frames(20); // past the double-click time
    ASSERT_TRUE(field->IsFocused()) << "a press starts editing";
    EXPECT_EQ(field->CaretPosition(), 5) << "the press that starts editing places the caret too";
    backend.MoveMouse(124, 120);
    backend.PressMouse();
    Frames(1);
    backend.ReleaseMouse();
    Frames(20); // past the double-click time
    EXPECT_EQ(field->CaretPosition(), 2) << "nearest gap to 24 pixels in";
    // Shift stays down through the frame that handles the press, so the selection extends from the
    // caret at 2. The press is 53 pixels in, nearest to the gap at 5, and covers "cde".
    Input::Feed().KeyDown("left shift");
    backend.MoveMouse(153, 120);
    backend.PressMouse();
    Frames(1);
    backend.ReleaseMouse();
    Input::Feed().KeyUp("left shift");
    Frames(1);
    EXPECT_EQ(field->SelectedText(), "cde");
    // The mouse has not moved, and only one frame has passed since the last release, so this
    // counts as a double click. Shift is up again and plays no part.
    backend.PressMouse();
    Frames(1);
    backend.ReleaseMouse();
    Frames(1);
    EXPECT_EQ(field->SelectedText(), "abcdef") << "a second press soon after selects everything";
}

TEST_F(InputFieldEditingTest, CompositionShowsAtTheCaretUntilCommitted) {
    field->Select();
    Type("ab");
    // The caret has to stand inside the text, between a and b, so that the composition cannot pass
    // by simply being appended.
    Keys("left");
    Input::Feed().TextComposition("\xE3\x81\x8B", 1);
    Frames(1);
    auto text = Drawn(InputField::kTextPart);
    ASSERT_EQ(text.size(), 1u);
    // The literal is split because the b after the escape would be read as a further hex digit.
    EXPECT_EQ(text[0].text, "a\xE3\x81\x8B"
                            "b")
        << "shown at the caret";
    EXPECT_EQ(field->GetText(), "ab") << "not yet part of the text";
    ASSERT_EQ(Drawn(InputField::kCompositionPart).size(), 1u) << "underlined";
    // The committed text arrives as ordinary text input. It takes the place of the composition, so
    // the composed character must not remain next to it.
    Input::Feed().TextInput("\xE6\xBC\xA2");
    Frames(1);
    EXPECT_EQ(field->GetText(), "a\xE6\xBC\xA2"
                                "b");
    EXPECT_TRUE(Drawn(InputField::kCompositionPart).empty());
    Input::Feed().TextComposition("", 0);
}

TEST_F(InputFieldEditingTest, MultiLineFieldBreaksLinesAndDrawsTheCaretOnItsLine) {
    field->lineType = InputLineType::MultiLine;
    // Top alignment puts the first line at the label's top edge, y = 140, which gives the check on
    // the caret's line a known starting point.
    label->alignment = TextAnchor::UpperLeft;
    int submits = 0;
    field->onSubmit.Add([&](const std::string&) { ++submits; });
    field->Select();
    Type("first");
    Keys("return");
    Type("second");
    EXPECT_EQ(field->GetText(), "first\nsecond");
    EXPECT_TRUE(field->IsFocused()) << "return breaks the line instead of ending the edit";
    EXPECT_EQ(submits, 0);
    Keys("home");
    // "first" and the line break take six characters, so the second line starts at position 6.
    EXPECT_EQ(field->CaretPosition(), 6) << "home goes to the start of the caret's line";
    auto caret = Drawn(InputField::kCaretPart);
    ASSERT_EQ(caret.size(), 1u);
    EXPECT_FLOAT_EQ(caret[0].screenRect.x, 100);
    // One line of 20 pixels below 140 is 120, with 3 pixels allowed for line metrics. A caret
    // drawn on the first line would reach higher and fail.
    EXPECT_LT(caret[0].screenRect.YMax(), 140 - 20 + 3) << "on the second line, one line below the top";
    Keys("+end");
    // The selection lies within one line, so it is drawn as a single rectangle as wide as
    // "second".
    ASSERT_EQ(Drawn(InputField::kSelectionPart).size(), 1u);
    EXPECT_NEAR(Drawn(InputField::kSelectionPart)[0].screenRect.width, TextMetrics::Current().Width("second", 20),
                0.5f);
}
