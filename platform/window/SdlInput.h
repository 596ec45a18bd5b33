// Turns SDL's events into the input feed: keys by their InputBindings names (repeats
// go to text fields only), mouse buttons, motion and wheel in drawing pixels with the origin at the
// bottom-left (pointer at the pixel's centre), touches, game controllers (opened as
// they are plugged in; axes scaled to -1..1, triggers to 0..1), typed text and an
// input method's composition. Mouse events SDL synthesises from touches are dropped:
// the touches themselves arrive. While an immediate-GUI text box has the keyboard,
// characters go to it alone; while a widget text field has it, character keys (but
// control shortcuts) arrive only as typed text, not also as key presses.
#pragma once

#include "platform/input/GameController.h"

#include <map>
#include <string>

union SDL_Event;
struct SDL_Window;
struct _SDL_GameController;
class InputFeed;

class SdlInput {
public:
    SdlInput(SDL_Window* window, InputFeed& feed);
    ~SdlInput();
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    void Handle(const SDL_Event& event);
    // Whether the immediate GUI's text entry owns the keyboard this frame.
    void SetTextCaptured(bool captured) { textCaptured = captured; }
    // Whether a widget text field is being edited this frame.
    void SetFieldEditing(bool editing) { fieldEditing = editing; }
    // Whether a game controller is open (the event pump reads its state).
    bool HasControllers() const { return !controllers.empty(); }
    // The feed's name for an SDL key code, empty when the table has none.
    static std::string KeyName(int keycode);
    // The SDL key code for a feed key name, 0 when there is none.
    static int KeyCode(const std::string& keyName);
    // SDL's number for a controller button.
    static int SdlButton(ControllerButton button);

private:
    void HandleKey(const SDL_Event& event, bool down);
    void HandleController(const SDL_Event& event);
    void OpenController(int joystickIndex);
    void CloseController(int instanceId);
    float ToPixelsX(float windowX) const;
    float ToPixelsY(float windowY) const;

    SDL_Window* window;
    InputFeed& feed;
    bool textCaptured = false;
    bool fieldEditing = false;
    std::map<int, _SDL_GameController*> controllers; // by joystick instance id
};
