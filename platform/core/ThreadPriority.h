// Work that should give way to the rest of the program (the demo catalogue made behind
// the window at a first start): the calling thread is marked as batch work for the
// system's scheduler, which then lets a waking thread (the window's frame) run first
// instead of sharing the core with it. Its share of a busy machine is not cut, so the
// work still ends as soon as it would otherwise. Threads it starts afterwards inherit
// the mark. Where the system has no such class it does nothing.
#pragma once

namespace ThreadPriority {
// False when the system refused (or has no batch class).
bool MarkCurrentAsBackground();
// Whether the calling thread is marked so.
bool IsCurrentBackground();
} // namespace ThreadPriority
