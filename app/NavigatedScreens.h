// The screens and controls of the library that the navigator routes between and
// wires, handed over by whoever builds them (LibraryScreens is one). References
// only; any may be absent, and each part of the navigator checks what it reads.
#pragma once

#include "library/Menu_Downloader.h"
#include "library/OVRA_Accounts.h"
#include "library/OVRA_LessonLibrary.h"
#include "platform/core/Ref.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "support/MenuEventHandler.h"

struct NavigatedScreens {
    Ref<Canvas> canvas;
    Ref<OVRA::OVRA_LessonLibrary> library;
    Ref<OVRA_Accounts> accounts;
    Ref<Menu_Downloader> downloader;
    Ref<MenuEventHandler> mainMenu, detailsMenu, accountMenu;
    Ref<SceneObject> deleteDialog;
    // The controls the navigator wires, handed over as they are built.
    Ref<Button> accountButton, logOutButton, detailsBackButton, emptyActionButton, clearSearchButton;
    Ref<SceneObject> emptyCard;
    Ref<Text> pageLabel;
};
