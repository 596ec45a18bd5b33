// The account panel of LibraryScreens: a centred dialog over a dimmed screen with the
// e-mail and password fields, the outcome message, sign-in, sign-out, the help link
// and close.
#include "app/LibraryScreens.h"

#include "app/ScreenKit.h"
#include "app/ScreenNavigator.h"
#include "library/OVRA_Accounts.h"
#include "library/OVRA_LessonLibrary.h"
#include "platform/core/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/LayoutFill.h"
#include "platform/ui/StackLayoutGroup.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiImage.h"
#include "support/EnableSelection.h"
#include "support/InputBinding.h"
#include "support/MenuEventHandler.h"

namespace {

// A field under its small label ("E-mail" over the e-mail field), as one item of a
// column; the field is named NAME + "Input", its label NAME + "Label".
InputField& LabelledField(ScreenKit& kit, SceneObject& column, const std::string& name, const std::string& label,
                          const std::string& placeholder, bool password) {
    SceneObject& group = kit.Column(column, name + "Field", Place::Size(0, 18 + 4 + 44), Spacing::kUnit / 2).Object();
    kit.Label(group, name + "Label", Place::Size(0, 18), label, TypeSize::kSmall, Palette::kQuiet);
    return kit.Field(group, name + "Input", Place::Size(0, 44), placeholder, password);
}

} // namespace

void LibraryScreens::BuildAccount(Scene& scene, SceneObject& root, OVRA::OVRA_ServiceLayer& serviceLayer,
                                  const LibraryScreenSettings& settings) {
    ScreenKit kit(scene);
    UiImage& dim = kit.Panel(root, "AccountPanel", Place::Fill(), Palette::kDim);
    SceneObject& panel = dim.Object();
    accountMenu = &kit.Menu(panel, false);
    OVRA_Accounts& account = panel.AddComponent<OVRA_Accounts>();
    accounts = &account;
    account.serviceLayer = &serviceLayer;
    account.accountHelpAddress = settings.accountHelpAddress;

    // One column: the heading with close, the intro, the two fields under their
    // labels, the outcome (the room left) and the actions at the foot.
    SceneObject& box = kit.DialogBox(panel, 520, 430).Object();
    SceneObject& heading = kit.Row(box, "HeadingRow", Place::Size(0, 40)).Object();
    Text& title = kit.Label(heading, "Heading", Place::Size(0, 40), "Your account", TypeSize::kSection, Palette::kText,
                            true, TextAnchor::MiddleLeft);
    title.Object().AddComponent<LayoutFill>();
    Button& close = kit.TextButton(heading, "CloseAccountButton", Place::Size(40, 40), "\xC3\x97");
    account.closeButton = &close;
    close.Object().AddComponent<InputBinding>().button = &close;
    account.labelText = &kit.Label(box, "Intro", Place::Size(0, 40), "", TypeSize::kSmall, Palette::kQuiet);
    account.userInput = &LabelledField(kit, box, "Email", "E-mail", "you@example.com", false);
    account.passInput = &LabelledField(kit, box, "Password", "Password", "Password", true);
    panel.AddComponent<EnableSelection>().defaultSelection = &account.userInput->Object();
    account.outputText = &kit.Label(box, "Message", Place::Fill(), "", TypeSize::kSmall, Color::White());
    account.outputText->Object().AddComponent<LayoutFill>();

    SceneObject& actions = kit.Row(box, "Actions", Place::Size(0, 40), Spacing::kButtonGap).Object();
    // A link in the accent colour, its words starting where the fields' text does.
    Button& help = kit.TextButton(actions, "HelpLink", Place::Size(180, 40), "Forgot your password?", false,
                                  Color::Clear());
    Text* helpLabel = help.Object().GetComponentInChildren<Text>();
    helpLabel->alignment = TextAnchor::MiddleLeft;
    helpLabel->color = Palette::kAccent;
    helpLabel->fontStyle = FontStyle::Normal;
    kit.Spacer(actions);
    Button& logOut = kit.TextButton(actions, "LogOutButton", Place::Size(110, 40), "Log Out");
    logOutButton = &logOut;
    Button& submit = kit.TextButton(actions, "SubmitButton", Place::Size(130, 40), "Sign In", true);

    Ref<OVRA_Accounts> self(account);
    Ref<MenuEventHandler> menu(accountMenu);
    Ref<OVRA::OVRA_LessonLibrary> lib(library);
    close.onClick.Add([menu] {
        if (menu) menu->_DisableMenu();
    });
    submit.onClick.Add([self] {
        if (self) self->SubmitCredentials();
    });
    logOut.onClick.Add([self, lib] {
        if (!self) return;
        bool wasSignedIn = self->isSignedIn;
        self->LogOutEvent();
        if (wasSignedIn && lib) lib->RegenerateTiles();
    });
    help.onClick.Add([self] {
        if (self) self->OpenAccountHelp();
    });
    // Enter in either field signs in, as in any sign-in form.
    for (InputField* field : {account.userInput.Get(), account.passInput.Get()})
        field->onSubmit.Add([self](const std::string&) {
            if (self) self->SubmitCredentials();
        });
}

// In the style of every short note: the surface at 94 % with an accent edge, low in
// the middle, above the main menu's bottom bar and clear of the details' texts. It is a screen of the navigator's while
// shown, so the keyboard reaches its action and Escape puts it away.
void LibraryScreens::BuildSessionNotice(Scene& scene, SceneObject& root, ScreenNavigator& navigator) {
    ScreenKit kit(scene);
    // In the notice style: an accent edge at the left, the text, then Log In at the
    // right, in a row so a wider button takes its room from the text.
    UiImage& panel = kit.Panel(root, "SessionNotice", Place::BottomCentre(112, 560, 64),
                               Color::FromBytes(0x14, 0x1C, 0x2E, 0xF0));
    SceneObject& object = panel.Object();
    MenuEventHandler& menu = kit.Menu(object, false, 8);
    noticeMenu = &menu;
    auto& row = object.AddComponent<HorizontalLayoutGroup>();
    row.padding.right = Spacing::kControlPadding;
    row.spacing = 2 * Spacing::kUnit;
    row.childAlignment = TextAnchor::MiddleLeft;
    row.childForceExpandAcross = false;
    kit.Panel(object, "Edge", Place::Size(4, 64), Palette::kAccent).raycastTarget = false;
    noticeText = &kit.Label(object, "NoticeText", Place::Size(0, 48), "", TypeSize::kSmall, Palette::kText, false,
                            TextAnchor::MiddleLeft);
    noticeText->Object().AddComponent<LayoutFill>();
    Button& logIn = kit.TextButton(object, "NoticeLogInButton", Place::Size(120, 40), OVRA_Accounts::kLogInLabel, true);
    object.AddComponent<EnableSelection>().defaultSelection = &logIn.Object();

    Ref<MenuEventHandler> notice(menu);
    Ref<ScreenNavigator> nav(navigator);
    Ref<Text> text(noticeText);
    logIn.onClick.Add([notice, nav] {
        if (notice) notice->_DisableMenu();
        if (nav) nav->OpenAccount();
    });
    accounts->onSignInEnded.Add([notice, text] {
        if (text) text->SetText(OVRA_Accounts::kExpiredText);
        if (notice) notice->_EnableMenu();
    });
    // A sign-in made meanwhile (from the panel) leaves nothing to tell.
    Ref<OVRA::OVRA_ServiceLayer> layer(accounts->serviceLayer);
    layer->onAuthResponse.Add([notice, layer] {
        if (notice && layer && layer->IsSignedIn() && notice->IsShown()) notice->_DisableMenu();
    });
    navigator.AddScreen("notice", menu, [notice] {
        if (notice) notice->_DisableMenu();
    });
}
