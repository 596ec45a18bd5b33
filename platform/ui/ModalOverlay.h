// Whether an overlay that takes the keyboard is open (the key help): while one is,
// the back bindings leave the back input to it and screens leave their own keys
// alone. One owner at a time; only the owner's Close counts.
#pragma once

class ModalOverlay {
public:
    static void Open(const void* owner);
    static void Close(const void* owner);
    static bool IsOpen();
};
