// A label's text made from a few inputs, made again only when they change: screens
// that show counts or states ask for their texts every frame, and building them is
// most of what those steps cost. The inputs are the whole key (the text is made from
// them alone), so the kept text is always what making it now would give. The key
// given may view what the kept key owns (a tuple holding a string_view for a kept
// std::string), so that asking costs no copy.
#pragma once

#include <string>
#include <utility>

template <class Key>
class KeptText {
public:
    template <class Given = Key, class Make>
    const std::string& For(const Given& key, Make&& make) {
        if (!made || !(key == kept)) {
            text = std::forward<Make>(make)();
            kept = key;
            made = true;
        }
        return text;
    }

private:
    bool made = false;
    Key kept{};
    std::string text;
};
