// The screens a user meets: the main menu (the library grid with its filters, search
// and page buttons, the account button, the download indicator, the notice), the
// lesson details menu with its delete confirmation, and the account panel, on one
// canvas over the background stage. Menus switch only through their
// MenuEventHandler. Built the same for the window and headless; the objects a script
// presses carry stable names.
#pragma once

#include "app/NavigatedScreens.h"
#include "library/ContinueLesson.h"
#include "library/Menu_Downloader.h"
#include "library/Menu_LessonDetails.h"
#include "library/OVRA_Accounts.h"
#include "library/OVRA_LessonLibrary.h"
#include "platform/core/Ref.h"
#include "platform/ui/Canvas.h"
#include "service/WatchHistory.h"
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

// What the navigator needs (NavigatedScreens) is handed to it as it is built.
struct LibraryScreens : NavigatedScreens {
    Ref<Menu_LessonDetails> details;
    // Where the account left off, kept in the state store when the engine has one:
    // the details' marks, the tiles' bars, "Continue" and the player read it.
    std::shared_ptr<OVRA::WatchHistory> watchHistory;
    Ref<ContinueLesson> continueLesson;
    // A note over whichever screen is in front when the service ended the sign-in,
    // with a way to sign in again.
    Ref<MenuEventHandler> noticeMenu;
    Ref<Text> noticeText;
    // The top bar's row: the title and Continue at the left, the filters, search and
    // account at the right.
    Ref<SceneObject> topBarActions;
    // The column of small lines at the bottom left of the main menu (the connection,
    // the notice), growing upwards: a line made in it first goes above the others.
    Ref<SceneObject> statusLines;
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
    void BuildWatchHistory(Scene& scene, OVRA::OVRA_ServiceLayer& serviceLayer);
    void BuildEmptyCard(Scene& scene, SceneObject& view);
    void BuildContinueButton(Scene& scene, SceneObject& topBar, SceneObject& row,
                             OVRA::OVRA_ServiceLayer& serviceLayer);
    void BuildIndicator(Scene& scene, SceneObject& root, OVRA::OVRA_ServiceLayer& serviceLayer);
    void BuildDetails(Scene& scene, SceneObject& root, OVRA::OVRA_ServiceLayer& serviceLayer);
    void BuildDeleteDialog(Scene& scene, SceneObject& root);
    void BuildAccount(Scene& scene, SceneObject& root, OVRA::OVRA_ServiceLayer& serviceLayer,
                      const LibraryScreenSettings& settings);
    void BuildSessionNotice(Scene& scene, SceneObject& root, ScreenNavigator& navigator);
};
