// What every frame task's coroutine carries in its own frame, whatever its result
// type: the fields the scheduler reads and writes on every resume of a waiting task
// sit here, beside the resume pointer, rather than in the task's shared book-keeping
// (TaskState), which only handles, names and parent links read.
// Rules: an exception that leaves a step is caught here, logged with the task's
// name, and ends that task only; a parent awaiting it goes on as for any end.
#pragma once

#include <coroutine>
#include <cstddef>

struct TaskState;

class TaskPromiseBase {
public:
    TaskState* state = nullptr; // set when the scheduler takes the task over
    // Where the task's entry was put in the scheduler's next-frame queue when it last
    // waited for the next frame, so a stop can clear the entry without searching.
    std::coroutine_handle<>* nextFrameSlot = nullptr;

    // Coroutine frames come from a pool of fixed-size blocks, so the frames of tasks
    // made one after another lie one after another, as a resume loop reads them. The
    // promise is two pointers: a small task's frame is 48 bytes.
    static void* operator new(std::size_t size);
    static void operator delete(void* frame, std::size_t size) noexcept;

    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        template <class Promise>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> handle) noexcept {
            return Finished(handle.promise());
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void unhandled_exception();

private:
    // Marks the task ended and gives the parent that awaits it, to run at once.
    static std::coroutine_handle<> Finished(TaskPromiseBase& promise) noexcept;
};
