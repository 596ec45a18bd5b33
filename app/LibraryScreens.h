// The screens a user meets: the main menu (the library grid with its filters, search
// and page buttons, the account button, the download indicator, the notice), the
// lesson details menu with its delete confirmation, and the account panel, on one
// canvas over the background stage. Menus switch only through their
// MenuEventHandler. Built the same for the window and headless; the objects a script
// presses carry stable names.
#pragma once

#include "library/Menu_Downloader.h"
#include "library/Menu_LessonDetails.h"
#include "library/OVRA_Accounts.h"
#include "library/OVRA_LessonLibrary.h"
#include "platform/core/Ref.h"
#include "platform/ui/Canvas.h"
#include "support/MenuEventHandler.h"

#include <string>

class Button;
class Scene;
class SceneObject;
class ScreenKit;
class ScreenNavigator;

struct LibraryScreenSettings {
    std::string serviceAddress;
    std::string copyrightNotice;
    std::string accountHelpAddress;
};

struct LibraryScreens {
    Ref<Canvas> canvas;
    Ref<OVRA::OVRA_LessonLibrary> library;
    Ref<Menu_LessonDetails> details;
    Ref<OVRA_Accounts> accounts;
    Ref<Menu_Downloader> downloader;
    Ref<MenuEventHandler> mainMenu, detailsMenu, accountMenu;
    Ref<SceneObject> deleteDialog;
    // A note over whichever screen is in front when the service ended the sign-in,
    // with a way to sign in again.
    Ref<MenuEventHandler> noticeMenu;
    Ref<Text> noticeText;
    // The controls the navigator wires, handed over as they are built.
    Ref<Button> accountButton, logOutButton, detailsBackButton, emptyActionButton, clearSearchButton;
    Ref<SceneObject> emptyCard;
    Ref<Text> pageLabel;
    // The row of the top bar's controls (filters, search, account), right-aligned.
    Ref<SceneObject> topBarActions;
    // A button in that row just before the account button, `width` wide; the row
    // makes room for it. The main menu must have been built.
    Button& AddTopBarButton(ScreenKit& kit, const std::string& name, const std::string& text, float width);
    // The navigator is on the canvas's object.
    ScreenNavigator* Navigator() const;

    static LibraryScreens Build(Scene& scene, OVRA::OVRA_ServiceLayer& serviceLayer,
                                const LibraryScreenSettings& settings);

private:
    void BuildMainMenu(Scene& scene, SceneObject& root, OVRA::OVRA_ServiceLayer& serviceLayer,
                       const LibraryScreenSettings& settings);
    void BuildTileTemplate(Scene& scene, SceneObject& grid);
    void BuildIndicator(Scene& scene, SceneObject& root, OVRA::OVRA_ServiceLayer& serviceLayer);
    void BuildDetails(Scene& scene, SceneObject& root, OVRA::OVRA_ServiceLayer& serviceLayer);
    void BuildDeleteDialog(Scene& scene, SceneObject& root);
    void BuildAccount(Scene& scene, SceneObject& root, OVRA::OVRA_ServiceLayer& serviceLayer,
                      const LibraryScreenSettings& settings);
    void BuildSessionNotice(Scene& scene, SceneObject& root, ScreenNavigator& navigator);
};
