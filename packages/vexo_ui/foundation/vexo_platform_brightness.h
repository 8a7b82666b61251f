#pragma once

// The brightness the operating system asks applications to use, when it says: on Windows the
// "AppsUseLightTheme" value of the user's Personalize key; elsewhere nothing, which themes light.
// Tests put their own answer in place for the scope of a Replacement.
//
//     VexoPlatformBrightness::Replacement dark([] { return std::optional(VexoBrightness::dark); });
//     VexoTheme::of(widget);  // the dark preset, when no scope says otherwise

#include <functional>
#include <optional>

#include "vexo_ui/foundation/vexo_shadows.h"

namespace vexo {

class VexoPlatformBrightness {
public:
    using Source = std::function<std::optional<VexoBrightness>()>;

    static std::optional<VexoBrightness> current();

    class Replacement {
    public:
        explicit Replacement(Source source);
        ~Replacement();
        Replacement(const Replacement &) = delete;
        Replacement &operator=(const Replacement &) = delete;

    private:
        Source previous_;
    };
};

}  // namespace vexo
