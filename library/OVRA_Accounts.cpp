#include "library/OVRA_Accounts.h"

#include "platform/core/Log.h"
#include "platform/core/Platform.h"

void OVRA_Accounts::OnStart() {
    if (labelText) labelText->SetText(kHeading);
    Ref<OVRA_Accounts> self(this);
    if (serviceLayer)
        serviceLayer->onAuthResponse.Add([self] {
            if (self) self->TakeAuthResponse();
        });
    if (userInput) userInput->SetTextWithoutNotify(RecordEmail());
    isSignedIn = serviceLayer && serviceLayer->IsSignedIn();
    UpdateMenuLabel();
}

void OVRA_Accounts::SubmitCredentials() {
    if (!serviceLayer || !userInput || !passInput) return;
    const std::string& email = userInput->GetText();
    const std::string& password = passInput->GetText();
    if (email.empty() || password.empty() || password == email) {
        ShowMessage(kRefusedText, Red());
        return;
    }
    lastSignedIn = isSignedIn;
    awaitingReply = true;
    ShowMessage(kWaitingText, White());
    authTask = serviceLayer->StartTask(serviceLayer->AuthRoutine(email, password), "AuthRoutine");
}

// A reply without a body (no connection, a 503, the service gone) runs no callback:
// the sign-in ended all the same, and a later background refresh is no answer to it.
void OVRA_Accounts::OnUpdate() {
    if (!awaitingReply || !authTask.HasEnded()) return;
    awaitingReply = false;
    authTask = {};
    std::string typed = userInput ? userInput->GetText() : std::string();
    Log::Info("Account: the sign-in got no answer");
    ShowMessage(FailureText(typed), Red());
}

std::string OVRA_Accounts::FailureText(const std::string& email) {
    return "Failed to sign in as: " + email + " \n \nPlease check your account information is correct!";
}

// A refresh nobody asked for (a token renewed in the background) only updates the
// state and the label: it neither replaces the message nor closes the panel, unless
// it ended the sign-in, which the user must be told.
void OVRA_Accounts::TakeAuthResponse() {
    if (awaitingReply) {
        awaitingReply = false;
        SetOutputMessage();
        return;
    }
    bool wasSignedIn = isSignedIn;
    isSignedIn = serviceLayer && serviceLayer->IsSignedIn();
    if (wasSignedIn && !isSignedIn) {
        ShowMessage(kExpiredText, White());
        onSignInEnded.Run();
    }
    UpdateMenuLabel();
}

void OVRA_Accounts::SetOutputMessage() {
    isSignedIn = serviceLayer && serviceLayer->IsSignedIn();
    if (!lastSignedIn && !isSignedIn) {
        std::string typed = userInput ? userInput->GetText() : std::string();
        Log::Info("Account: the sign-in failed");
        ShowMessage(FailureText(typed), Red());
    } else if (isSignedIn) {
        std::string email = RecordEmail();
        std::string msg = serviceLayer && serviceLayer->userQuery ? serviceLayer->userQuery->msg : std::string();
        ShowMessage("Signed in as: " + email + " \n \n" + msg, Green());
        Log::Info("Account: signed in");
        if (userInput) userInput->SetTextWithoutNotify(email);
        // The password has done its work; it does not stay on the screen.
        if (passInput) passInput->SetTextWithoutNotify("");
    } else {
        ShowMessage(kSignedOutText, White());
        Log::Info("Account: signed out");
    }
    if (isSignedIn && closeButton) closeButton->onClick.Run();
    UpdateMenuLabel();
}

void OVRA_Accounts::LogOutEvent() {
    if (!serviceLayer || !isSignedIn) return;
    // Makes SetOutputMessage report a sign-out and not a failed sign-in once the service layer no
    // longer counts as signed in.
    lastSignedIn = true;
    isSignedIn = serviceLayer->LogOut();
    SetOutputMessage();
}

void OVRA_Accounts::OpenAccountHelp() {
    if (!Platform::IsWebAddress(accountHelpAddress)) {
        Log::Info("OVRA: the password-reset address is not an http or https address; nothing opened");
        return;
    }
    Platform::OpenUrl(accountHelpAddress);
}

void OVRA_Accounts::SetEnabledFields() {
    if (userInput) userInput->SetInteractable(!isSignedIn);
    if (passInput) passInput->SetInteractable(!isSignedIn);
}

void OVRA_Accounts::ShowMessage(const std::string& text, Color color) {
    if (!outputText) return;
    outputText->SetText(text);
    outputText->SetColor(color);
}

void OVRA_Accounts::UpdateMenuLabel() {
    if (menuButtonText) menuButtonText->SetText(isSignedIn ? kLogOutLabel : kLogInLabel);
}

std::string OVRA_Accounts::RecordEmail() const {
    // Each link may be missing before a sign-in, and the result is then an empty string.
    if (!serviceLayer || !serviceLayer->userQuery || !serviceLayer->userQuery->data) return {};
    return serviceLayer->userQuery->data->user.email;
}
