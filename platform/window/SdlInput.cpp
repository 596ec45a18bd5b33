/*
 * Translates each SDL event into calls on the input feed. Handle is the entry point: it deals with
 * text, pointer and touch events itself and passes keys and controllers to their own methods, with
 * SDL's codes mapped by the tables and small functions at the top. The two text flags, set from
 * outside, decide which key presses and typed characters get through. Open controllers live in a
 * map from the moment they are opened until they are unplugged or this object goes, and whether
 * any is open is told to the feed.
 */
#include "platform/window/SdlInput.h"

#include "platform/input/InputFeed.h"

#include <SDL.h>

#include <algorithm>

namespace {
// Shared by KeyName and KeyCode, so both directions agree. Letters and digits are not listed
// because those two methods compute them.
const std::map<SDL_Keycode, std::string>& NamedKeys() {
    static const std::map<SDL_Keycode, std::string> kNames = {
        {SDLK_SPACE, "space"},
        {SDLK_RETURN, "return"},
        {SDLK_KP_ENTER, "enter"},
        {SDLK_ESCAPE, "escape"},
        {SDLK_TAB, "tab"},
        {SDLK_BACKSPACE, "backspace"},
        {SDLK_DELETE, "delete"},
        {SDLK_INSERT, "insert"},
        {SDLK_HOME, "home"},
        {SDLK_END, "end"},
        {SDLK_PAGEUP, "page up"},
        {SDLK_PAGEDOWN, "page down"},
        {SDLK_UP, "up"},
        {SDLK_DOWN, "down"},
        {SDLK_LEFT, "left"},
        {SDLK_RIGHT, "right"},
        {SDLK_LSHIFT, "left shift"},
        {SDLK_RSHIFT, "right shift"},
        {SDLK_LCTRL, "left ctrl"},
        {SDLK_RCTRL, "right ctrl"},
        {SDLK_LALT, "left alt"},
        {SDLK_RALT, "right alt"},
        {SDLK_F1, "f1"},
        {SDLK_F2, "f2"},
        {SDLK_F3, "f3"},
        {SDLK_F4, "f4"},
        {SDLK_F5, "f5"},
        {SDLK_F6, "f6"},
        {SDLK_F7, "f7"},
        {SDLK_F8, "f8"},
        {SDLK_F9, "f9"},
        {SDLK_F10, "f10"},
        {SDLK_F11, "f11"},
        {SDLK_F12, "f12"},
        {SDLK_LEFTBRACKET, "["},
        {SDLK_RIGHTBRACKET, "]"},
        {SDLK_COMMA, ","},
        {SDLK_PERIOD, "."},
        {SDLK_SLASH, "/"},
        {SDLK_QUESTION, "?"},
        {SDLK_AUDIOPLAY, "audio play"},
        {SDLK_AUDIOSTOP, "audio stop"},
        {SDLK_AUDIONEXT, "audio next"},
        {SDLK_AUDIOPREV, "audio prev"},
    };
    return kNames;
}

// Keys that produce characters: while a text box has the keyboard they type
// instead of acting as input.
bool IsCharacterKey(SDL_Keycode key) {
    return key == SDLK_SPACE || (key >= SDLK_a && key <= SDLK_z) || (key >= SDLK_0 && key <= SDLK_9) ||
           key == SDLK_COMMA || key == SDLK_PERIOD || key == SDLK_SLASH || key == SDLK_QUESTION;
}

// Returns false and leaves out unset for an axis the feed has no name for; the caller must then
// drop the event.
bool ControllerAxisOf(Uint8 axis, ControllerAxis& out) {
    switch (axis) {
    case SDL_CONTROLLER_AXIS_LEFTX: out = ControllerAxis::LeftX; return true;
    case SDL_CONTROLLER_AXIS_LEFTY: out = ControllerAxis::LeftY; return true;
    case SDL_CONTROLLER_AXIS_RIGHTX: out = ControllerAxis::RightX; return true;
    case SDL_CONTROLLER_AXIS_RIGHTY: out = ControllerAxis::RightY; return true;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT: out = ControllerAxis::LeftTrigger; return true;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: out = ControllerAxis::RightTrigger; return true;
    default: return false;
    }
}

// Read in both directions: ControllerButtonOf looks up SDL's number, SdlButton ours. Each side
// must therefore stay unique, or the first match wins.
const std::pair<Uint8, ControllerButton> kButtonTable[] = {
    {SDL_CONTROLLER_BUTTON_A, ControllerButton::A},
    {SDL_CONTROLLER_BUTTON_B, ControllerButton::B},
    {SDL_CONTROLLER_BUTTON_X, ControllerButton::X},
    {SDL_CONTROLLER_BUTTON_Y, ControllerButton::Y},
    {SDL_CONTROLLER_BUTTON_BACK, ControllerButton::Back},
    {SDL_CONTROLLER_BUTTON_GUIDE, ControllerButton::Guide},
    {SDL_CONTROLLER_BUTTON_START, ControllerButton::Start},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, ControllerButton::LeftStick},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, ControllerButton::RightStick},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, ControllerButton::LeftShoulder},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, ControllerButton::RightShoulder},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, ControllerButton::DPadUp},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, ControllerButton::DPadDown},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, ControllerButton::DPadLeft},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, ControllerButton::DPadRight},
};

bool ControllerButtonOf(Uint8 button, ControllerButton& out) {
    for (const auto& [sdl, ours] : kButtonTable)
        if (sdl == button) {
            out = ours;
            return true;
        }
    return false;
}

// The feed counts left, right, middle as 0, 1, 2, while SDL puts middle before right. Other
// buttons give -1, which Handle drops.
int MouseButtonOf(Uint8 button) {
    switch (button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return -1;
    }
}
} // namespace

// Opens what is plugged in already. SDL may announce the same devices again as added events, which
// OpenController recognises as duplicates.
SdlInput::SdlInput(SDL_Window* window, InputFeed& feed) : window(window), feed(feed) {
    for (int i = 0; i < SDL_NumJoysticks(); ++i) OpenController(i);
}

SdlInput::~SdlInput() {
    for (auto& [id, controller] : controllers) SDL_GameControllerClose(controller);
}

// SDL's codes for letters and digits are their ASCII values, so each range is contiguous and the
// offset gives the character: SDLK_a + 3 becomes "d". An empty result makes HandleKey ignore the
// key.
std::string SdlInput::KeyName(int keycode) {
    if (keycode >= SDLK_a && keycode <= SDLK_z) return std::string(1, static_cast<char>('a' + (keycode - SDLK_a)));
    if (keycode >= SDLK_0 && keycode <= SDLK_9) return std::string(1, static_cast<char>('0' + (keycode - SDLK_0)));
    auto found = NamedKeys().find(keycode);
    return found == NamedKeys().end() ? std::string() : found->second;
}

// The inverse of KeyName. The table is keyed by code, so a name is found by walking it; names are
// matched exactly, and an upper-case "A" gives 0.
int SdlInput::KeyCode(const std::string& name) {
    if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') return SDLK_a + (name[0] - 'a');
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') return SDLK_0 + (name[0] - '0');
    for (const auto& [code, text] : NamedKeys())
        if (text == name) return code;
    return 0;
}

int SdlInput::SdlButton(ControllerButton button) {
    for (const auto& [sdl, ours] : kButtonTable)
        if (ours == button) return sdl;
    return SDL_CONTROLLER_BUTTON_INVALID;
}

// Window units and drawable pixels differ on a high-density display. With a window 800 wide and a
// drawable of 1600, x = 10 gives (10 + 0.5) * 2 = 21, the middle of the two pixels that unit
// covers. A window of zero width uses a scale of 1 instead of dividing by zero.
float SdlInput::ToPixelsX(float windowX) const {
    int w = 0, h = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(window, &w, &h);
    SDL_GL_GetDrawableSize(window, &pw, &ph);
    float scale = w > 0 ? static_cast<float>(pw) / static_cast<float>(w) : 1.0f;
    return (windowX + 0.5f) * scale;
}

// As ToPixelsX, but flipped, because SDL counts from the top and the feed from the bottom. With a
// window 600 high and a drawable of 1200, the top row y = 0 gives 1200 - 0.5 * 2 = 1199.
float SdlInput::ToPixelsY(float windowY) const {
    int w = 0, h = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(window, &w, &h);
    SDL_GL_GetDrawableSize(window, &pw, &ph);
    float scale = h > 0 ? static_cast<float>(ph) / static_cast<float>(h) : 1.0f;
    return static_cast<float>(ph) - (windowY + 0.5f) * scale;
}

void SdlInput::Handle(const SDL_Event& event) {
    switch (event.type) {
    case SDL_KEYDOWN: HandleKey(event, true); break;
    case SDL_KEYUP: HandleKey(event, false); break;
    case SDL_TEXTINPUT:
        if (!textCaptured) feed.TextInput(event.text.text);
        break;
    case SDL_TEXTEDITING:
        if (!textCaptured) feed.TextComposition(event.edit.text, event.edit.start);
        break;
    case SDL_MOUSEMOTION:
        if (event.motion.which == SDL_TOUCH_MOUSEID) break;
        feed.MouseMove({ToPixelsX(static_cast<float>(event.motion.x)), ToPixelsY(static_cast<float>(event.motion.y))});
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (event.button.which == SDL_TOUCH_MOUSEID) break;
        int button = MouseButtonOf(event.button.button);
        if (button < 0) break;
        // The position goes first, so the press or release counts at the place of the click even
        // when no motion event led up to it.
        feed.MouseMove({ToPixelsX(static_cast<float>(event.button.x)), ToPixelsY(static_cast<float>(event.button.y))});
        if (event.type == SDL_MOUSEBUTTONDOWN)
            feed.MouseButtonDown(button);
        else
            feed.MouseButtonUp(button);
        break;
    }
    case SDL_MOUSEWHEEL: {
        if (event.wheel.which == SDL_TOUCH_MOUSEID) break;
        // With a flipped wheel direction SDL reports both amounts negated; the sign turns them
        // back, so the feed sees one convention.
        float sign = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
        feed.MouseWheel({event.wheel.preciseX * sign, event.wheel.preciseY * sign});
        break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        int pw = 0, ph = 0;
        SDL_GL_GetDrawableSize(window, &pw, &ph);
        // Finger positions are fractions of the window from its top-left, so they scale by the
        // drawable size directly, without the window size. On a drawable 1000 high, y = 0.25
        // becomes 1000 * 0.75 = 750 from the bottom.
        Vector2 position(event.tfinger.x * static_cast<float>(pw), static_cast<float>(ph) * (1.0f - event.tfinger.y));
        int finger = static_cast<int>(event.tfinger.fingerId);
        if (event.type == SDL_FINGERDOWN) feed.TouchDown(finger, position);
        if (event.type == SDL_FINGERMOTION) feed.TouchMove(finger, position);
        if (event.type == SDL_FINGERUP) feed.TouchUp(finger, position);
        break;
    }
    // The same field means different things in these two events: a device index when a controller
    // is added, an instance id when one is removed. That is why the two methods take different
    // arguments.
    case SDL_CONTROLLERDEVICEADDED: OpenController(event.cdevice.which); break;
    case SDL_CONTROLLERDEVICEREMOVED: CloseController(event.cdevice.which); break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
    case SDL_CONTROLLERAXISMOTION: HandleController(event); break;
    case SDL_WINDOWEVENT:
        // Keys let go while another window has the focus would otherwise stay held.
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) feed.ReleaseAll();
        // Hit tests stop while no pointer is over the window (an idle window's cost).
        if (event.window.event == SDL_WINDOWEVENT_LEAVE || event.window.event == SDL_WINDOWEVENT_HIDDEN ||
            event.window.event == SDL_WINDOWEVENT_MINIMIZED)
            feed.MouseLeave();
        break;
    default: break;
    }
}

void SdlInput::HandleKey(const SDL_Event& event, bool down) {
    SDL_Keycode key = event.key.keysym.sym;
    // Control lets a character key through while a widget field is edited, but not while
    // textCaptured is set. Ctrl+C thus reaches the feed in the first case and is swallowed in the
    // second. Keys such as escape or the arrows pass in both.
    bool shortcut = (event.key.keysym.mod & KMOD_CTRL) != 0;
    // A release always passes, so nothing stays held after the text box lets go.
    if (down && IsCharacterKey(key) && (textCaptured || (fieldEditing && !shortcut))) return;
    std::string name = KeyName(key);
    if (name.empty()) return;
    // A held key makes SDL send more key-down events. They go out as KeyRepeat, never as a second
    // KeyDown, so one hold counts as one press.
    if (down && event.key.repeat) {
        if (!textCaptured) feed.KeyRepeat(name);
        return;
    }
    if (down)
        feed.KeyDown(name);
    else
        feed.KeyUp(name);
}

void SdlInput::HandleController(const SDL_Event& event) {
    if (event.type == SDL_CONTROLLERAXISMOTION) {
        ControllerAxis axis;
        if (!ControllerAxisOf(event.caxis.axis, axis)) return;
        // SDL's axis values run from -32768 to 32767, so the lowest one divides to slightly under
        // -1 and needs the clamp. Triggers start at 0 and so end up in 0..1.
        float value = std::clamp(static_cast<float>(event.caxis.value) / 32767.0f, -1.0f, 1.0f);
        feed.ControllerAxisMove(axis, value);
        return;
    }
    ControllerButton button;
    if (!ControllerButtonOf(event.cbutton.button, button)) return;
    if (event.type == SDL_CONTROLLERBUTTONDOWN)
        feed.ControllerButtonDown(button);
    else
        feed.ControllerButtonUp(button);
}

// Ignores joysticks SDL has no controller mapping for, as well as devices that fail to open. The
// map is keyed by instance id because a device index can shift when another device comes or goes,
// while the id stays for as long as the device is connected.
void SdlInput::OpenController(int joystickIndex) {
    if (!SDL_IsGameController(joystickIndex)) return;
    SDL_GameController* controller = SDL_GameControllerOpen(joystickIndex);
    if (!controller) return;
    int id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    if (controllers.count(id)) {
        // SDL counts opens of the same device, so this close gives back only the extra one just
        // taken; the controller in the map stays open.
        SDL_GameControllerClose(controller);
        return;
    }
    controllers[id] = controller;
    feed.ControllerConnected(true);
}

// An id that was never opened here is ignored, which covers removed events for unmapped devices.
void SdlInput::CloseController(int instanceId) {
    auto found = controllers.find(instanceId);
    if (found == controllers.end()) return;
    SDL_GameControllerClose(found->second);
    controllers.erase(found);
    // Asked after the erase, so it tells whether one is left: with two open, unplugging one still
    // reports true.
    feed.ControllerConnected(!controllers.empty());
}
