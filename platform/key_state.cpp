#include "platform/key_state.h"

#include <array>

namespace kelm {

namespace {
struct KeyBits {
    bool down = false;
    bool pressedSinceQuery = false;
};
std::array<KeyBits, 256> g_keys{};

bool valid(int key) { return key > 0 && key < static_cast<int>(g_keys.size()); }
}  // namespace

short asyncKeyState(int virtualKey) {
    if (!valid(virtualKey)) return 0;
    KeyBits& k = g_keys[static_cast<unsigned>(virtualKey)];
    // The high bit while down, the low bit for a press since the last query,
    // as the Windows call reports it.
    unsigned bits = (k.down ? 0x8000u : 0u) | (k.pressedSinceQuery ? 1u : 0u);
    k.pressedSinceQuery = false;
    return static_cast<short>(bits);
}

void noteKeyTransition(int virtualKey, bool down) {
    if (!valid(virtualKey)) return;
    KeyBits& k = g_keys[static_cast<unsigned>(virtualKey)];
    if (down && !k.down) k.pressedSinceQuery = true;
    k.down = down;
}

void resetKeyState() { g_keys.fill(KeyBits{}); }

}  // namespace kelm
