// State tied to a frame task's life: a task that marks shared state (a course as
// downloading, the current request, a video as playing) holds an UndoGuard in its
// frame, and the marks are undone however the task ends: at its co_return, by an
// exception, or stopped from outside (its object deactivated, its owner destroyed,
// the program quitting), because stopping a task destroys its locals.
#pragma once

#include <functional>
#include <utility>

class UndoGuard {
public:
    UndoGuard() = default;
    explicit UndoGuard(std::function<void()> undo) : undo(std::move(undo)) {}
    UndoGuard(UndoGuard&& other) noexcept : undo(std::exchange(other.undo, nullptr)) {}
    UndoGuard& operator=(UndoGuard&& other) noexcept {
        if (this != &other) {
            Undo();
            undo = std::exchange(other.undo, nullptr);
        }
        return *this;
    }
    UndoGuard(const UndoGuard&) = delete;
    UndoGuard& operator=(const UndoGuard&) = delete;
    ~UndoGuard() { Undo(); }

    // Undoes the marks now; the guard then does nothing more.
    void Undo() {
        if (auto pending = std::exchange(undo, nullptr)) pending();
    }
    // Keeps the marks: the guard will not undo them.
    void Release() { undo = nullptr; }

private:
    std::function<void()> undo;
};
