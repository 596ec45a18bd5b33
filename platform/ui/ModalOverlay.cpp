/*
 * Keeps the latest opener's pointer purely for comparison, so a late Close from a replaced owner
 * changes nothing.
 */
#include "platform/ui/ModalOverlay.h"

namespace {
const void* openOwner = nullptr; // main thread only
} // namespace

void ModalOverlay::Open(const void* owner) { openOwner = owner; }

void ModalOverlay::Close(const void* owner) {
    if (openOwner == owner) openOwner = nullptr;
}

bool ModalOverlay::IsOpen() { return openOwner != nullptr; }
