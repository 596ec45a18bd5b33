// The sign-in panel: e-mail and password fields, a heading, the outcome message in
// its colour (white, red, green), the label of the menu button that opens the panel
// ("Log In" / "Log Out"), sign-out and the password-reset page. Rules: credentials
// are checked before any request (both given, the password not the e-mail); the
// outcome shows after each sign-in reply; a refresh the user did not ask for keeps
// the message and the panel as they are unless it signs the user out. Passwords
// are never kept here beyond the field, nor logged.
#pragma once

#include "platform/core/CallbackList.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/TaskHandle.h"
#include "platform/render/Color.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "service/OVRA_ServiceLayer.h"

#include <string>

class OVRA_Accounts : public Component {
public:
    static constexpr const char* kHeading =
        "Login using your Studiora/Lernix account to access your full library of courses!";
    static constexpr const char* kRefusedText = "Failed to sign in. Ensure both fields are correct and try again!";
    static constexpr const char* kSignedOutText = "Signed out!";
    // Shown from the press until the reply replaces it: a sign-in waits for the
    // connection and for the service, which may take a while.
    static constexpr const char* kWaitingText = "Signing in...";
    static constexpr const char* kExpiredText = "Your authentification token has expired, you have been logged out.";
    static constexpr const char* kLogInLabel = "Log In";
    static constexpr const char* kLogOutLabel = "Log Out";
    static Color White() { return Color(1, 1, 1); }
    static Color Red() { return Color(1, 0, 0); }
    static Color Green() { return Color(0, 1, 0); }

    Ref<InputField> userInput;
    Ref<InputField> passInput;
    Ref<Text> labelText;
    Ref<Text> outputText;
    Ref<Text> menuButtonText;
    Ref<Button> closeButton;
    Ref<OVRA::OVRA_ServiceLayer> serviceLayer;
    bool isSignedIn = false;
    bool lastSignedIn = false;
    // The password-reset page, a setting ("https://.../forgot-password").
    std::string accountHelpAddress;

    void OnStart() override;
    void OnUpdate() override;
    // Runs when a refresh the user did not ask for ended the sign-in (the service
    // refused it), so the screen in front can say so.
    CallbackList<> onSignInEnded;

    void SubmitCredentials();
    void SetOutputMessage();
    void LogOutEvent();
    void OpenAccountHelp();
    // Whether a sign-in the user asked for is waiting for its reply.
    bool IsAwaitingReply() const { return awaitingReply; }
    static std::string FailureText(const std::string& email);

private:
    void SetEnabledFields();
    void TakeAuthResponse();
    void ShowMessage(const std::string& text, Color color);
    void UpdateMenuLabel();
    std::string RecordEmail() const;

    bool awaitingReply = false;
    TaskHandle authTask;
};
