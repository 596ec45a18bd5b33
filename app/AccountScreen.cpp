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
#include "platform/ui/Text.h"
#include "platform/ui/UiImage.h"
#include "support/EnableSelection.h"
#include "support/InputBinding.h"
#include "support/MenuEventHandler.h"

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

    SceneObject& box = kit.Panel(panel, "Box", Place::Centre(520, 430), Color::FromBytes(0x0E, 0x14, 0x22)).Object();
    kit.Label(box, "Heading", Place::TopLeft(32, 28, 380, 30), "Your account", TypeSize::kSection, Palette::kText,
              true);
    Button& close = kit.TextButton(box, "CloseAccountButton", Place::TopRight(20, 20, 40, 40), "\xC3\x97");
    account.closeButton = &close;
    close.Object().AddComponent<InputBinding>().button = &close;
    account.labelText = &kit.Label(box, "Intro", Place::TopBand(68, 40, 32, 32), "", TypeSize::kSmall, Palette::kQuiet);
    kit.Label(box, "EmailLabel", Place::TopBand(116, 18, 32, 32), "E-mail", TypeSize::kSmall, Palette::kQuiet);
    account.userInput = &kit.Field(box, "EmailInput", Place::TopBand(136, 44, 32, 32), "you@example.com");
    kit.Label(box, "PasswordLabel", Place::TopBand(190, 18, 32, 32), "Password", TypeSize::kSmall, Palette::kQuiet);
    account.passInput = &kit.Field(box, "PasswordInput", Place::TopBand(210, 44, 32, 32), "Password", true);
    panel.AddComponent<EnableSelection>().defaultSelection = &account.userInput->Object();
    account.outputText = &kit.Label(box, "Message", Place::TopBand(266, 80, 32, 32), "", TypeSize::kSmall,
                                    Color::White());

    Button& help = kit.TextButton(box, "HelpLink", Place::BottomLeft(20, 28, 190, 40), "Forgot your password?", false,
                                  Color::Clear());
    Text* helpLabel = help.Object().GetComponentInChildren<Text>();
    helpLabel->color = Palette::kAccent;
    helpLabel->fontStyle = FontStyle::Normal;
    Button& logOut = kit.TextButton(box, "LogOutButton", Place::BottomRight(32 + 130 + 12, 28, 110, 40), "Log Out");
    logOutButton = &logOut;
    Button& submit = kit.TextButton(box, "SubmitButton", Place::BottomRight(32, 28, 130, 40), "Sign In", true);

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
    UiImage& panel = kit.Panel(root, "SessionNotice", Place::BottomCentre(112, 560, 64),
                               Color::FromBytes(0x14, 0x1C, 0x2E, 0xF0));
    SceneObject& object = panel.Object();
    MenuEventHandler& menu = kit.Menu(object, false, 8);
    noticeMenu = &menu;
    kit.Panel(object, "Edge", Place::Fill(0, 0, 556, 0), Palette::kAccent).raycastTarget = false;
    noticeText = &kit.Label(object, "NoticeText", Place::Fill(20, 8, 150, 8), "", TypeSize::kSmall, Palette::kText,
                            false, TextAnchor::MiddleLeft);
    Button& logIn = kit.TextButton(object, "NoticeLogInButton", Place::TopRight(12, 12, 120, 40),
                                   OVRA_Accounts::kLogInLabel, true);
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
